// The command line of kivocheck: -@, -, and -a with kivo's meaning and
// spelling, -T for tag files, -h; then the files.
#pragma once

#include <deque>
#include <string>

#include "data/record_syntax.h"
#include "edge/charset.h"

namespace kivo {

struct CheckOptions {
  RecordSyntax syntax;
  Address address;
  bool key_checks = false;            // -a given
  bool tag_files = false;             // -T
  int first_file = 0;                 // index of the first file argument
  const char* bad_value = nullptr;    // a value that could not be converted
  std::deque<std::string> converted;  // option values typed in UTF-8, in Shift-JIS
};

enum class CheckParse { Run, Help, Usage, BadValue };

// Reads argv[1..] into *options. The text values of -@, -, and -a are read
// as `charset` says kivo reads its values (typed in UTF-8 where the rule
// says so, converted to Shift-JIS).
CheckParse parse_check_options(int argc, char** argv, CharsetRule& charset, CheckOptions* options);

}  // namespace kivo

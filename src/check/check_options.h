// The command line of kivocheck: -@, -, and -a with kivo's meaning and
// spelling, -T for tag files, -h; then the files.
#pragma once

#include <deque>
#include <string>

#include "data/record_syntax.h"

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

// Reads argv[1..] into *options. With `convert_values` (KIVO_CHARSET=utf-8)
// the text values of -@ and -a are converted from UTF-8, as kivo converts
// them.
CheckParse parse_check_options(int argc, char** argv, bool convert_values, CheckOptions* options);

}  // namespace kivo

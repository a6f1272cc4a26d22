// The command line of kivocheck: -@, -, and -a with kivo's meaning and
// spelling, -T for tag files, -h; then the files.
#pragma once

#include <string>

#include "data/record_syntax.h"
#include "edge/value_conversion.h"

namespace kivo {

struct CheckOptions {
  RecordSyntax syntax;
  Address address;
  bool key_checks = false;          // -a given
  bool tag_files = false;           // -T
  int first_file = 0;               // index of the first file argument
  const char* bad_value = nullptr;  // a value that could not be converted
};

enum class CheckParse { Run, Help, Usage, BadValue };

// Reads argv[1..] into *options. The text values of -@, -, and -a are read
// through `values`, as kivo reads its values; the converted ones are kept
// there, and the options point at them.
CheckParse parse_check_options(int argc, char** argv, ValueConversion& values,
                               CheckOptions* options);

}  // namespace kivo

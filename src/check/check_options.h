// The command line of kivocheck, read by kivo's reader of option words:
// -@, -, and -a with kivo's meaning and spelling, -T for tag files, -h,
// --format=json; then the files. kivo's other options are refused by name.
#pragma once

#include "data/record_syntax.h"
#include "edge/value_conversion.h"
#include "options/option_reader.h"

namespace kivo {

struct CheckOptions {
  RecordSyntax syntax;
  Address address;
  bool key_checks = false;          // -a given
  bool tag_files = false;           // -T
  bool json = false;                // --format=json: findings as JSON Lines
  int first_file = 0;               // index of the first file argument
  const char* bad_value = nullptr;  // a value that could not be converted
  const char* refused_word = nullptr;  // NotTaken: the word as given
  OptionKind refused = OptionKind::Help;  // NotTaken: the option it names
};

enum class CheckParse { Run, Help, Usage, NotTaken, BadValue };

// Reads argv[1..] into *options, every word as kivo reads it. The text
// values of -@, -, and -a are read through `values`, as kivo reads its
// values; the converted ones are kept there, and the options point at them.
// A value missing at the end of the words is a usage error.
CheckParse parse_check_options(int argc, char** argv, ValueConversion& values,
                               CheckOptions* options);

}  // namespace kivo

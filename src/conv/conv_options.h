// The command line of kivoconv: the direction (--to-kivo, --to-utf8 or
// --mend-line-ends), --crlf for --to-utf8, --strict (not for the mend,
// which refuses nothing), where the output goes (standard output, -o OUT,
// or --in-place), -h; then the files.
#pragma once

namespace kivo {

// MendLineEnds: --mend-line-ends, Shift-JIS kept, line ends made CR LF.
enum class Direction { ToKivo, ToUtf8, MendLineEnds };

struct ConvOptions {
  Direction direction = Direction::ToKivo;
  bool crlf = false;             // --to-utf8 keeps CR LF
  bool strict = false;           // a character whose trip changes it is an error
  const char* output = nullptr;  // -o OUT
  bool in_place = false;
  int first_file = 0;
};

enum class ConvParse { Run, Help, Usage };

ConvParse parse_conv_options(int argc, char** argv, ConvOptions* options);

}  // namespace kivo

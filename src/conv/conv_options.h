// The command line of kivoconv: the direction (--to-kivo, --to-utf8 or
// --mend-line-ends or --to-sqlite DB), --crlf for --to-utf8, --strict (not
// for the mend, which refuses nothing), where the output goes (standard
// output, -o OUT, or --in-place), -h; the words of --to-sqlite; then the
// files.
#pragma once

#include <vector>

namespace kivo {

// MendLineEnds: --mend-line-ends, Shift-JIS kept, line ends made CR LF.
enum class Direction { ToKivo, ToUtf8, MendLineEnds, ToSqlite };

// --to-sqlite DB [--table T] [--replace] [--fts] [--template FILE |
// --column NAME=ADDRESS ...]: the words as given.
struct SqliteWords {
  const char* database = nullptr;
  const char* table = nullptr;
  bool replace = false;
  bool fts = false;
  const char* template_file = nullptr;
  std::vector<char*> columns;
};

struct ConvOptions {
  Direction direction = Direction::ToKivo;
  bool crlf = false;             // --to-utf8 keeps CR LF
  bool strict = false;           // a character whose trip changes it is an error
  const char* output = nullptr;  // -o OUT
  bool in_place = false;
  SqliteWords sqlite;
  int first_file = 0;
};

enum class ConvParse { Run, Help, Usage };

ConvParse parse_conv_options(int argc, char** argv, ConvOptions* options);

}  // namespace kivo

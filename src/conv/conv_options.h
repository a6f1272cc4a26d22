// The command line of kivoconv: the direction (--to-kivo, --to-utf8,
// --mend-line-ends, --to-sqlite DB, or rows: --to-csv, --to-tsv,
// --from-csv, --from-tsv), --crlf for --to-utf8, --strict (not for the
// mend, which refuses nothing), the words of --to-sqlite and of rows, where
// the output goes (standard output, -o OUT, or --in-place for the
// recodings), -h; then the files.
#pragma once

#include <vector>

namespace kivo {

// MendLineEnds: --mend-line-ends, Shift-JIS kept, line ends made CR LF.
enum class Direction { ToKivo, ToUtf8, MendLineEnds, ToSqlite, ToCsv, ToTsv, FromCsv, FromTsv };

// ---- Rows as CSV or TSV (--to-csv, --to-tsv, --from-csv, --from-tsv) ----
struct DelimitedOptions {
  const char* layout = nullptr;       // --template FILE
  std::vector<const char*> columns;   // --column NAME=ADDRESS, as typed (--to-*)
  std::vector<const char*> comments;  // --comment TEXT, as typed (--from-*)
  bool escape = false;                // --escape (TSV)
  bool bom = false;                   // --bom (--to-*)
  bool sjis = false;                  // --sjis: code page 932 as stored, not UTF-8
  bool spreadsheet = false;           // --spreadsheet (--to-*): --bom and "'" before formulas
  bool no_header = false;             // --no-header
  bool ignore_extra = false;          // --ignore-extra (--from-*)
};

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
  DelimitedOptions rows;
};

enum class ConvParse { Run, Help, Usage };

ConvParse parse_conv_options(int argc, char** argv, ConvOptions* options);

}  // namespace kivo

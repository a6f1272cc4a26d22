// The command line of kivoconv: the mode (--to-kivo, --to-utf8,
// --mend-line-ends, --to-sqlite DB, --to-jsonl or --from-jsonl, or rows:
// --to-csv, --to-tsv, --from-csv, --from-tsv), --crlf for --to-utf8,
// --strict (not for the mend, which refuses nothing), where the output goes
// (standard output, -o OUT, or --in-place for the modes that convert one
// file into one), -h; the selection words of kivo for the modes that select
// records, read by the one reader of kivo's option words; the words of
// --to-sqlite; then the files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options/options.h"

namespace kivo {

class ValueConversion;

// MendLineEnds: --mend-line-ends, Shift-JIS kept, line ends made CR LF.
enum class Direction {
  ToKivo,
  ToUtf8,
  MendLineEnds,
  ToSqlite,
  ToJsonl,
  FromJsonl,
  ToCsv,
  ToTsv,
  FromCsv,
  FromTsv
};

// Does this mode select records (and so take kivo's selection words)?
inline bool selects_records(Direction d) {
  return d == Direction::ToJsonl || d == Direction::ToSqlite || d == Direction::ToCsv ||
         d == Direction::ToTsv;
}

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
  std::vector<const char*> columns;
};

struct ConvOptions {
  Direction direction = Direction::ToKivo;
  bool crlf = false;             // --to-utf8 keeps CR LF
  bool strict = false;           // a character whose trip changes it is an error
  const char* output = nullptr;  // -o OUT
  bool in_place = false;
  SqliteWords sqlite;
  int first_file = 0;
  // The selection (-a, -k, -K, -s, -r, -u, -d, -@, -,, -c, -D) as kivo
  // reads it, for the modes that select records.
  Options selection;
  std::optional<std::string> stdin_name;  // -D, converted and upper-cased
  std::string keyword;                    // the keyword as the -kw rule shortened it
  const char* bad_value = nullptr;        // BadValue: the word as given
  DelimitedOptions rows;
};

enum class ConvParse { Run, Help, Usage, BadValue };

// Reads the words. `values` converts the text values of the selection words
// by the character set rule (null: taken as typed). `options->selection`
// holds STDIN_REDIRECTED already when standard input is redirected.
ConvParse parse_conv_options(int argc, char** argv, ConvOptions* options,
                             ValueConversion* values = nullptr);

}  // namespace kivo

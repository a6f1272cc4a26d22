// Rows as CSV and TSV text, both ways, on Shift-JIS bytes: the writer
// builds a row's bytes from its cells, the reader splits text into rows of
// cells. Converting between Shift-JIS and UTF-8 is the caller's step: every
// byte that the syntax looks at (comma, double quote, TAB, CR, LF) is below
// 0x40, so it is never a trail byte and never part of a UTF-8 sequence, and
// the syntax reads alike in either. The backslash of TSV's escapes is
// another matter: 0x5C is a trail byte too, so escaping and unescaping go by
// characters and take Shift-JIS.
//
// CSV is RFC 4180's: cells separated by commas, CR LF after each row, a cell
// quoted when it holds a comma, a double quote, CR or LF, its quotes
// doubled; a row of one empty cell is written as "". TSV: a TAB between
// cells, LF after each row; a cell holding TAB, CR or LF cannot be written
// unless escaped (backslash t, n or r, and two backslashes for one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::rows {

struct DelimitedFormat {
  bool tsv = false;
  bool escape = false;       // TSV: TAB, CR, LF and backslash escaped
  bool spreadsheet = false;  // writing: "'" before a cell that begins with = + - @ TAB CR
  // Writing: the cells are UTF-8, not Shift-JIS, so that escapes go by
  // bytes (a backslash is never part of a UTF-8 character).
  bool utf8 = false;
};

// Appends the row of `cells` (Shift-JIS, or UTF-8 by f.utf8) to *out, with
// its row end.
// Returns the index of the first cell that TSV cannot hold (a TAB, CR or LF
// without escape), with *out unchanged; else cells.size().
size_t append_row(const DelimitedFormat& f, std::span<const std::string_view> cells,
                  std::string* out);

// Reads rows from text given in pieces (each row may span pieces). CSV:
// rows end at CR LF, LF or a lone CR outside quotes; TSV: at LF (a CR before
// it dropped). A last row without a row end counts; an empty line is a row
// of no cells. Cells are the text's bytes, with CSV's quotes taken off and
// TSV's escapes left in (see unescape_tsv).
class RowReader {
 public:
  explicit RowReader(bool tsv) : tsv_(tsv) {}

  enum class Fault : uint8_t {
    None,
    StrayQuote,  // CSV: text after the closing quote of a cell
    Unclosed,    // CSV: the text ends inside a quoted cell
  };

  // Feeds the next piece. Rows complete by it are then taken with next().
  void feed(std::string_view piece);
  // The text is complete: a last row without its end is taken too.
  void finish();
  // Takes the next complete row into *cells; false when there is none yet.
  // After a fault no more rows come: fault() says which, at the row (from
  // 1) and cell (from 1) fault_row() and fault_cell() give.
  bool next(std::vector<std::string>* cells);
  Fault fault() const { return fault_; }
  int64_t fault_row() const { return fault_row_; }
  int64_t fault_cell() const { return fault_cell_; }

 private:
  bool scan(bool at_end);

  bool tsv_;
  std::string buf_;
  size_t pos_ = 0;  // where the next row starts in buf_
  bool done_ = false;
  int64_t row_ = 0;
  std::vector<std::string> row_cells_;
  Fault fault_ = Fault::None;
  int64_t fault_row_ = 0;
  int64_t fault_cell_ = 0;
};

// Undoes TSV's escapes in a Shift-JIS cell, by characters: a backslash
// before t, n, r or a backslash makes TAB, LF, CR or a backslash of the two;
// any other backslash stays as it is.
std::string unescape_tsv(std::string_view cell);

}  // namespace kivo::rows

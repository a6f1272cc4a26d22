// The columns of the rows kivoconv writes, and the cells of a record for
// them. A column is a name and an address: where in the record its cell
// comes from. Columns come from a template (template_columns), from
// "--column NAME=ADDRESS" words (parse_column), or, when neither is given,
// from the records themselves (DefaultColumns: the fields of line 1 as
// 1.1 ... 1.N, then one column per label in the order the labels first
// appear).
//
// Addresses, numbers from 1 (0 is refused):
//   L.F      field F of line L          L.F-       line L from field F on
//   L        the whole of line L
//   /LABEL/F field F of the first of lines 2 and later whose field 1 is
//            LABEL (byte for byte)      /LABEL/F-  that line from field F on
//            ("\/" is a slash in LABEL)
//   @file    the file's name            @record    the record's number (from 0)
//   @line    the record line's line number
// Line 1 is the record line without its mark. Fields are split by kivo's
// field rule (data/line_fields.h) with the run's separator. "From field F
// on" is the rest of the line from the first byte of field F, blanks and
// separators included. An address that finds nothing (no such line, label
// or field) gives an empty cell that says it found nothing: a writer that can
// tell the two apart (SQLite: NULL) does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rows/record_row.h"
#include "rows/row_template.h"

namespace kivo::rows {

enum class Source : uint8_t {
  Field,       // line.field (rest: line from field on)
  Line,        // the whole line
  Labelled,    // /label/field (rest: the line from field on)
  File,        // @file
  Record,      // @record
  LineNumber,  // @line
};

struct Address {
  Source source = Source::Field;
  int line = 1;       // Field, Line: from 1
  int field = 1;      // Field, Labelled: from 1
  bool rest = false;  // Field, Labelled: from the field to the end of the line
  // Labelled: every line with the label, in order, their values joined by
  // LF (repeatable template lines, default columns), not only the first.
  bool every = false;
  std::string label;  // Labelled: Shift-JIS
};

struct Column {
  std::string name;  // Shift-JIS
  Address address;
};

// Reads "NAME=ADDRESS" (Shift-JIS bytes, as the driver converted the word).
// NAME runs to the first "=" and is not empty. Returns false when the word is
// not a column (a usage error); a number too large for an int is taken as
// INT_MAX (it addresses nothing a line can hold).
bool parse_column(std::string_view word, Column* column);

// The columns of a template, in the order of its placeholders: those of the
// record line as fields 1, 2, ... (the last from its field on), those of a
// later line as /LABEL/2, /LABEL/3, ... (the last from its field on); a
// repeatable line's as /LABEL/2- of every line with the label.
std::vector<Column> template_columns(const Template& t);

// One cell: its text (Shift-JIS bytes as the record holds them; the values
// of several lines joined by LF) and whether its address found anything.
struct Cell {
  std::string text;
  bool found = false;
  // Where the text stands in the record: each value's line (an index into
  // the row's lines) and the bytes it takes there, in the order of the
  // text. None for @file, @record and @line.
  struct Part {
    uint32_t line;
    uint32_t offset;
    uint32_t size;
  };
  std::vector<Part> parts;
};

// The cells of `row` for `columns`, one each in their order, into *cells
// (resized to columns.size(); the strings' storage is reused). `separator`
// is the run's field separator (0 for blanks).
void row_cells(const RecordRow& row, uint16_t separator, std::span<const Column> columns,
               std::vector<Cell>* cells);

// The columns of records that name no columns themselves, learnt from the
// rows in a first pass: 1.1 ... 1.N for the most fields a record line has,
// then for each label (field 1 of a line 2 or later, the empty field 1 of a
// line that begins with a blank included) in the order of first appearance
// a column of every line with it from field 2 on (/LABEL/2-, joined by LF),
// named by the label (by its address when an earlier column has that name).
// Memory grows with the labels, not with the records.
class DefaultColumns {
 public:
  explicit DefaultColumns(uint16_t separator) : separator_(separator) {}
  void learn(const RecordRow& row);
  std::vector<Column> columns() const;

 private:
  uint16_t separator_;
  int fields_ = 0;
  std::vector<std::string> labels_;
  std::unordered_map<std::string, size_t> seen_;
};

}  // namespace kivo::rows

// kivoconv --to-csv and --to-tsv: selected records as rows of CSV or TSV,
// one row per record, after a header row of the column names (unless
// --no-header). Cells are taken by the columns (rows/columns.h) and written
// by rows/delimited.h, then converted to UTF-8 (unless --sjis, which writes
// the code page 932 bytes as stored). Bytes of a cell that are no Shift-JIS
// character stop the export with their place in the file; a character that
// comes back from UTF-8 as another code is a warning (an error with
// --strict), as --to-utf8 says them, each kind listed up to ten times an
// input and then counted. With a template, a record that would not come back byte for byte
// through --from-csv with the same template is warned of, at its line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conv/finding_report.h"
#include "data/byte_stream.h"
#include "rows/columns.h"
#include "rows/delimited.h"
#include "rows/record_row.h"
#include "rows/row_template.h"
#include "text/conversion.h"
#include "text/cp932_table.h"

namespace kivo {

struct ExportSettings {
  rows::DelimitedFormat format;
  bool sjis = false;       // code page 932 bytes as stored
  bool bom = false;        // a UTF-8 BOM first
  bool no_header = false;  // no row of names
  bool strict = false;     // a character of two forms is an error
  uint16_t separator = 0;
  size_t mark_size = 0;                    // the record mark's bytes, before line 1's columns
  const rows::Template* layout = nullptr;  // the template, for the warnings of records that differ
};

class Exporter {
 public:
  // Null when the C library cannot convert code page 932.
  static std::unique_ptr<Exporter> open(const ExportSettings& s, const Cp932Table& table,
                                        std::vector<rows::Column> columns, OutStream& out,
                                        OutStream& err);

  // The BOM and the header row, once before the first row. Returns false
  // when TSV cannot hold a column's name (a TAB, CR or LF without --escape),
  // which was said.
  bool start();
  // One record's row. After an error nothing more is written, but every
  // record is still checked, its findings listed and counted by input as
  // kivoconv lists them. Returns true (the records go on).
  bool row(const rows::RecordRow& row);
  // The counts of the last input's findings, after the last row.
  void finish();
  // Whether an error was reported (the run's status is 1 then).
  bool refused() const { return refused_; }

 private:
  Exporter(const ExportSettings& s, const Cp932Table& table, std::vector<rows::Column> columns,
           OutStream& out, OutStream& err, std::unique_ptr<TextConverter> to_utf8)
      : s_(s),
        table_(table),
        columns_(std::move(columns)),
        out_(out),
        err_(err),
        to_utf8_(std::move(to_utf8)) {}
  void check_cell(const rows::RecordRow& row, const rows::Cell& cell);
  Place place_of(const rows::RecordRow& row, const rows::Cell::Part& p) const;
  Place tsv_place(const rows::RecordRow& row, const rows::Cell& cell) const;
  void emit(const std::string& sjis);

  const ExportSettings& s_;
  const Cp932Table& table_;
  std::vector<rows::Column> columns_;
  OutStream& out_;
  OutStream& err_;
  std::unique_ptr<TextConverter> to_utf8_;
  std::vector<rows::Cell> cells_;
  std::vector<std::string_view> views_;
  std::vector<std::string> texts_;  // the cells in UTF-8
  std::string sjis_;                // a row as written
  std::string utf8_;
  std::string shown_;               // the input's name as its findings show it
  std::unique_ptr<Report> report_;  // the findings of the input
  bool refused_ = false;
};

}  // namespace kivo

// kivoconv --from-csv and --from-tsv: a KIVO file (Shift-JIS, CR LF) made
// from the rows of CSV or TSV files. One pass over each file reports every
// row and cell that would be refused (up to 10 findings a file, then their
// count) and keeps the records it makes in an unnamed temporary file; once
// every file passed, they are copied to the output, so that nothing is
// written when anything is refused. The first row names the columns
// (--no-header: 1, 2, ...); a template (rows/row_template.h) says which
// line each column's cell goes to, and without one each row is one record
// line of its cells joined by the separator. What would not come back as it
// stands when kivo reads the record is refused (rows/record_build.h), as is
// a character without a Shift-JIS form, and more records than kivo reads.
// A character that comes back from Shift-JIS as another one is a warning
// (an error with --strict).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/byte_stream.h"
#include "rows/row_template.h"
#include "text/conversion.h"
#include "text/cp932_table.h"
#include "text/cp932_trip.h"

namespace kivo {

struct ImportSettings {
  bool tsv = false;
  bool escape = false;        // TSV: \t \n \r and \\ undone, by characters
  bool sjis = false;          // the text is code page 932, not UTF-8
  bool no_header = false;     // every row is data; the columns are 1, 2, ...
  bool ignore_extra = false;  // columns that no template NAME uses are left out
  bool strict = false;        // a character of two forms is an error
  std::string mark = "@";
  uint16_t separator = 0;
  const rows::Template* layout = nullptr;  // null: one record line of all cells
  std::vector<std::string> comments;       // Shift-JIS, written first
};

class Importer {
 public:
  // Null when the C library cannot convert code page 932.
  static std::unique_ptr<Importer> open(const ImportSettings& s, const Cp932Table& table);

  // The check of one file, shown as `name`, which also makes its records.
  // Returns true iff nothing in it is refused; sets *read_failed when a
  // read failed. Counts its records toward the limit of one output file.
  bool check(InStream& in, std::string_view name, OutStream& err, bool* read_failed);
  // The comment lines, then the records of every file checked. REQUIRES:
  // every check passed. Returns false when a write or read of the
  // temporary file failed.
  bool write(OutStream& out);

  ~Importer();

 private:
  Importer(const ImportSettings& s, const Cp932Table& table, std::unique_ptr<Cp932Trips> trips,
           int spool);
  void write_comments(OutStream& out) const;

 public:
  struct Pass;  // what one pass over a file keeps

 private:
  bool run(Pass& pass, InStream& in);
  void take_header(Pass& pass, const std::vector<std::string>& cells, bool convert);
  void take_row(Pass& pass, const std::vector<std::string>& cells);

  const ImportSettings& s_;
  const Cp932Table& table_;
  std::unique_ptr<Cp932Trips> trips_;     // what each character becomes
  int spool_fd_;                          // the records made, until they are written
  std::unique_ptr<OutStream> spool_out_;  // owns spool_fd_
  int64_t records_ = 0;                   // checked so far, over every file
};

// Why a --comment value is refused, or None.
enum class CommentFault { None, BeginsWithMark, Index, LineEnd };
CommentFault comment_fault(std::string_view comment, std::string_view mark);

}  // namespace kivo

// kivoconv --to-jsonl: the rows of the selection as JSON Lines, UTF-8, an LF
// after each object. For each input first its header,
//   {"file": ..., "mark": ..., "separator": ..., "comments": [...]}
// ("separator" null for runs of blanks; "comments" empty without -c), then
// one object per selected record,
//   {"file": ..., "record": N, "line": N, "lines": [...], "fields": [[...]]}
// with the text of each line without its line end (line 1 without the
// mark) and the fields of each line by kivo's field rule. Texts are turned
// from Shift-JIS into UTF-8 by the code page 932 table and written by our
// own JSON escaper; file names by the one rule of edge/json_text.h.
//
// Bytes that are no Shift-JIS character are refused at their place (an
// error finding; the run then writes nothing), a character of two forms is
// a warning (an error under --strict), a user-defined character a note, as
// --to-utf8 says them, listed as kivoconv lists its findings (Report).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conv/finding_report.h"
#include "data/byte_stream.h"
#include "data/record_syntax.h"
#include "rows/selection.h"
#include "text/cp932_table.h"

namespace kivo {

class JsonlWriter final : public rows::RowSink {
 public:
  // Null when the C library cannot convert code page 932.
  static std::unique_ptr<JsonlWriter> open(const Cp932Table& table, bool strict, OutStream& out,
                                           OutStream& err);

  // Can the mark and the separator be written as JSON text (whole
  // Shift-JIS characters)? Says why not to `err` when they cannot.
  static bool syntax_is_text(const Cp932Table& table, const RecordSyntax& syntax, OutStream& err);

  bool input(const rows::InputHeader& header) override;
  bool record(const rows::RecordRow& row) override;
  // Ends the last input's findings (its count of those not listed).
  void finish();
  // Some text was refused: nothing may be written. REQUIRES: finish().
  bool refused() const { return refused_; }

  ~JsonlWriter();

 private:
  JsonlWriter(const Cp932Table& table, bool strict, OutStream& out, OutStream& err)
      : table_(table), strict_(strict), out_(out), err_(err) {}
  void check(std::string_view sjis, uint64_t line, int64_t column);
  void append_text(std::string_view sjis, uint32_t* starts);
  void append_string(std::string_view sjis, uint64_t line, int64_t column, uint32_t* starts);
  void end_input();

  const Cp932Table& table_;
  bool strict_;
  OutStream& out_;
  OutStream& err_;
  // The UTF-8 form of each code (single bytes below 256): its bytes in the
  // low three bytes, its length in the top one; 0 for what is no character.
  std::unique_ptr<uint32_t[]> codes_;
  std::string name_;               // the input's name, as kivo shows it
  int64_t mark_width_ = 0;         // its mark's bytes
  uint16_t separator_ = 0;         // its separator
  std::string file_json_;          // its JSON string
  std::string json_;               // the object being made
  std::vector<std::string_view> fields_;
  std::vector<uint32_t> starts_;  // see record()
  std::unique_ptr<Report> report_;  // the findings of the input
  bool refused_ = false;
};

}  // namespace kivo

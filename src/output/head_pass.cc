#include "output/head_pass.h"

#include <string.h>

#include <string_view>

#include "data/line_reading.h"
#include "output/record_output.h"

namespace kivo {

namespace {

constexpr const char* kIndexMark = "#INDEX";
constexpr int kEntryColumns = 59;

bool is_record_line(InStream& in, std::string_view mark, int64_t pos) {
  int64_t after = 0;
  in.seek(pos);
  return classify_line(in, mark, &after) == LineKind::Record;
}

// The lines before the first record line, unchanged.
void copy_comments(InStream& in, OutStream& out, std::string_view mark) {
  int64_t after = 0;
  in.seek(0);
  for (;;) {
    int64_t line = in.tell();
    if (classify_line(in, mark, &after) != LineKind::Plain) return;
    in.seek(line);
    copy_line(in, out);
  }
}

void write_index_header(OutStream& out, int n) {
  out.write(kIndexMark, strlen(kIndexMark));
  out.put(' ');
  write_number5(out, static_cast<uint16_t>(n), ' ');
  out.crlf();
}

// One entry per record in index order: the name, the record line's number
// in the written file and the first 59 columns of its text after the mark.
void write_index_entries(InStream& in, OutStream& out, std::string_view mark, RecordTable& table,
                         int n, const ShownName& name, int shift) {
  int64_t after = 0;
  for (int i = 0; i < n; ++i) {
    const RecordSlot& slot = table.slot(i);
    write_shown_name(out, name);
    out.put(' ');
    write_number5(out, static_cast<uint16_t>(slot.line_number + n + shift), ' ');
    out.write(": ", 2);
    in.seek(slot.offset);
    classify_line(in, mark, &after);
    in.seek(after);
    copy_columns(in, out, kEntryColumns);
  }
}

// The comment lines up to an old index header (or all of them), a new
// header in place of the old table, and the entries. Every line dropped from
// an old table moves the records up by one line, the inserted header (when
// there was no old one) down by one.
void write_index(InStream& in, OutStream& out, std::string_view mark, RecordTable& table, int n,
                 const ShownName& name) {
  int shift = 0;
  int64_t after = 0;
  in.seek(0);
  for (;;) {
    int64_t line = in.tell();
    LineKind kind = classify_line(in, kIndexMark, &after);
    if (kind == LineKind::End) return;
    if (kind == LineKind::Record) break;
    if (is_record_line(in, mark, line)) {  // the first record, and no old table
      ++shift;
      write_index_header(out, n);
      write_index_entries(in, out, mark, table, n, name, shift);
      return;
    }
    in.seek(line);
    copy_line(in, out);
  }
  // An old index header: everything from it up to the first record line
  // belongs to the old table.
  write_index_header(out, n);
  for (;;) {
    LineKind kind = classify_line(in, mark, &after);
    if (kind == LineKind::End) return;
    if (kind == LineKind::Record) break;
    --shift;
  }
  write_index_entries(in, out, mark, table, n, name, shift);
}

}  // namespace

void head_pass(const Options& options, InStream& in, OutStream& out, RecordTable& table, int n,
               const ShownName& name) {
  if (options.has(INDEX)) {
    write_index(in, out, options.syntax.record_mark, table, n, name);
  } else {
    copy_comments(in, out, options.syntax.record_mark);
  }
}

}  // namespace kivo

#include "select/string_search.h"

#include "data/line_reading.h"
#include "run/options.h"
#include "text/sjis.h"

namespace kivo {

namespace {

// Called just after the CR of a line end: drops the character after it (its
// LF) and tells whether the record goes on. Returns true iff the next line is
// a plain line, with the stream at its start; false at the next record line
// or the end of the file.
bool next_line_of_record(InStream& in) {
  read_char(in);
  int64_t line = in.tell();
  int64_t after_mark = line;
  if (classify_line(in, options.record_mark, &after_mark) != LineKind::Plain) return false;
  in.seek(line);
  return true;
}

}  // namespace

void string_filter(InStream& in, RecordTable& table, int n) {
  for (int i = 0; i < n; ++i) {
    RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    in.seek(slot.offset);
    if (!string_search(in, options.search_string)) slot.flags &= ~SELECTED;
  }
}

bool string_search(InStream& in, const char* s) {
  int64_t after_mark = in.tell();
  if (classify_line(in, options.record_mark, &after_mark) != LineKind::Record) return false;
  in.seek(after_mark);  // the mark itself is never searched
  const uint16_t first = char_code_at(s);
  const char* rest = s + char_width(first);
  for (;;) {
    // Scan for the first character.
    int c = read_char(in);
    if (c == kEof) return false;
    if (c == '\r') {
      if (!next_line_of_record(in)) return false;
      continue;
    }
    if (c != first) continue;
    if (*rest == '\0') return true;
    // Match the rest; on a mismatch scan again from just after `first`.
    int64_t restart = in.tell();
    for (const char* q = rest;;) {
      c = read_char(in);
      if (c == kEof) return false;
      if (c == '\r') {
        if (!next_line_of_record(in)) return false;
        break;
      }
      uint16_t want = char_code_at(q);
      if (c != want) {
        in.seek(restart);
        break;
      }
      q += char_width(want);
      if (*q == '\0') return true;
    }
  }
}

}  // namespace kivo

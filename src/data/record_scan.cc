#include "data/record_scan.h"

#include <stdint.h>
#include <string.h>

#include <string_view>

#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "run/messages.h"
#include "run/options.h"

namespace kivo {

namespace {

// Two strings match when they agree up to the first NUL within 30 bytes.
bool keys_match(const char* a, const char* b) { return strncmp(a, b, kKeyBytes) == 0; }

// REQUIRES: key holds at most kKeyBytes bytes before its NUL. The slot's
// key is zero after the NUL (see RecordSlot).
void select_with(RecordSlot& slot, const char* key) {
  memset(slot.key, 0, sizeof slot.key);
  memcpy(slot.key, key, strlen(key));
  slot.flags = SELECTED;
}

// The first field of the line at `line` whose copy matches s2 decides.
bool select_field_by_content(InStream& in, int64_t line, const char* s2, RecordSlot& slot) {
  in.seek(line);
  if (!position_field_by_content(in, s2)) return false;
  char copy[kKeyBytes + 1];
  copy_field(in, copy, kKeyBytes);
  select_with(slot, copy);
  return true;
}

// The fixed-line forms: line l, then field f or the field that reads s2.
void extract_at_fixed_line(InStream& in, RecordSlot& slot) {
  if (!position_line(in, options.address_line)) return;
  if (*options.field_string != '\0') {
    select_field_by_content(in, in.tell(), options.field_string, slot);
    return;
  }
  if (!position_field(in, options.address_field)) return;
  char copy[kKeyBytes + 1];
  copy_field(in, copy, kKeyBytes);
  select_with(slot, copy);
}

// The content forms: the first line whose field 1 reads s1 and that holds
// the wanted field decides.
void extract_at_found_line(InStream& in, RecordSlot& slot) {
  char copy[kKeyBytes + 1];
  int64_t after = 0;
  for (;;) {
    int64_t line = in.tell();
    if (classify_line(in, options.record_mark, &after) != LineKind::Plain) return;
    in.seek(line);
    copy_field(in, copy, kKeyBytes);
    if (keys_match(copy, options.line_string)) {
      if (*options.field_string != '\0') {
        if (select_field_by_content(in, line, options.field_string, slot)) return;
      } else {
        in.seek(line);
        if (position_field(in, options.address_field)) {
          copy_field(in, copy, kKeyBytes);
          select_with(slot, copy);
          return;
        }
      }
    }
    in.seek(line);
    skip_line(in);
  }
}

// Ends the text of `open` (may be null) at `end`, the start of the next
// record line or of the last, unfinished line: its clean length when all its
// lines were clean.
void close_record(RecordSlot* open, bool clean, int64_t end) {
  if (open == nullptr || !clean) return;
  int64_t length = end - open->offset;
  if (length > 0 && length <= static_cast<int64_t>(UINT32_MAX)) {
    open->clean_length = static_cast<uint32_t>(length);
  }
}

}  // namespace

int scan_records(InStream& in, RecordTable& table) {
  const std::string_view mark = options.record_mark;
  const bool lf_in_mark = mark.find('\n') != std::string_view::npos;
  uint16_t line = 0;
  int n = 0;
  RecordSlot* open = nullptr;  // the record whose lines are being passed
  bool clean = false;          // all of its lines so far are clean
  for (;;) {
    // Clean plain lines in bulk; they leave `clean` as it is.
    if (!mark.empty()) line = static_cast<uint16_t>(line + skip_plain_lines(in, mark));
    int64_t start = in.tell();
    int64_t after = 0;
    LineKind kind = classify_line(in, mark, &after);
    const int64_t next = in.tell();
    if (kind != LineKind::Plain) close_record(open, clean, start);
    if (kind == LineKind::End) return n;
    ++line;
    if (kind == LineKind::Plain) {
      clean = clean && passed_clean_lines(in, start);
      continue;
    }
    if (n >= table.capacity()) {
      report_error(ERR_TOO_MANY_RECORDS);
      return -1;
    }
    RecordSlot& slot = table.slot(n);
    slot.flags = 0;
    memset(slot.key, 0, sizeof slot.key);
    slot.record_number = static_cast<uint16_t>(n);
    slot.line_number = line;
    slot.offset = start;
    slot.clean_length = 0;
    in.seek(after);
    if (*options.line_string != '\0') {
      extract_at_found_line(in, slot);
    } else {
      extract_at_fixed_line(in, slot);
    }
    // Back to the line after the record line. Classification read through
    // the same LF as a skip from the line start unless the mark itself
    // holds an LF.
    if (lf_in_mark) {
      in.seek(start);
      skip_line(in);
    } else {
      in.seek(next);
    }
    clean = passed_clean_lines(in, start);
    open = &slot;
    ++n;
  }
}

}  // namespace kivo

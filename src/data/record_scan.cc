#include "data/record_scan.h"

#include <stdint.h>
#include <string.h>

#include <string_view>

#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "data/plain_lines.h"
#include "data/record_at_once.h"

namespace kivo {

namespace {

// Moves to the field of the line the stream stands at (its start) that the
// address names, by number or by content. Returns false when the line has no
// such field.
bool position_address_field(InStream& in, uint16_t separator, const Address& address) {
  return *address.field_string != '\0'
             ? position_field_by_content(in, separator, address.field_string)
             : position_field(in, separator, address.address_field);
}

// The fixed-line forms: line l, then field f or the field that reads s2.
bool position_at_fixed_line(InStream& in, const RecordSyntax& syntax, const Address& address) {
  if (!position_line(in, syntax.record_mark, address.address_line)) return false;
  return position_address_field(in, syntax.separator, address);
}

// The content forms: the first line whose field 1 reads s1 and that holds
// the wanted field decides.
bool position_at_found_line(InStream& in, const RecordSyntax& syntax, const Address& address) {
  for (;;) {
    if (!position_line_by_content(in, syntax, address.line_string, NextLine::AfterLf)) {
      return false;
    }
    int64_t line = in.tell();
    if (position_address_field(in, syntax.separator, address)) return true;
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

bool position_key_field(InStream& in, const RecordSyntax& syntax, const Address& address) {
  if (*address.line_string != '\0') return position_at_found_line(in, syntax, address);
  return position_at_fixed_line(in, syntax, address);
}

bool scan_records(InStream& in, RecordTable& table, const RecordSyntax& syntax,
                  const Address& address, int* records, const RecordPassed& passed) {
  const std::string_view mark = syntax.record_mark;
  const bool lf_in_mark = mark.find('\n') != std::string_view::npos;
  const bool at_once = reads_records_at_once(syntax, address);
  uint16_t line = 0;
  int n = 0;
  RecordSlot* open = nullptr;  // the record whose lines are being passed
  bool clean = false;          // all of its lines so far are clean
  for (;;) {
    // Clean plain lines in bulk; they leave `clean` as it is.
    if (!mark.empty()) line = static_cast<uint16_t>(line + skip_plain_lines(in, mark));
    int64_t start = in.tell();
    RecordAtOnce read;
    if (at_once && read_record_at_once(in.window(), mark, &read)) {
      close_record(open, clean, start);
      if (open != nullptr && passed) passed(*open, start);
      ++line;
      if (n >= table.capacity()) return false;
      RecordSlot& slot = table.slot(n);
      slot.flags = SELECTED;
      memcpy(slot.key, read.key, sizeof slot.key);
      slot.record_number = static_cast<uint16_t>(n);
      slot.line_number = line;
      slot.offset = start;
      slot.clean_length = 0;
      line = static_cast<uint16_t>(line + read.plain_lines);
      in.seek(start + static_cast<int64_t>(read.length));
      clean = true;
      open = &slot;
      ++n;
      continue;
    }
    int64_t after = 0;
    LineKind kind = classify_line(in, mark, &after);
    const int64_t next = in.tell();
    if (kind != LineKind::Plain) {
      close_record(open, clean, start);
      if (open != nullptr && passed) {
        passed(*open, kind == LineKind::End ? -1 : start);
        if (kind == LineKind::End) in.seek_to_end(next);  // a record line is sought below
      }
    }
    if (kind == LineKind::End) {
      *records = n;
      return true;
    }
    ++line;
    if (kind == LineKind::Plain) {
      clean = clean && passed_clean_lines(in, start);
      continue;
    }
    if (n >= table.capacity()) return false;
    RecordSlot& slot = table.slot(n);
    slot.flags = 0;
    memset(slot.key, 0, sizeof slot.key);
    slot.record_number = static_cast<uint16_t>(n);
    slot.line_number = line;
    slot.offset = start;
    slot.clean_length = 0;
    in.seek(after);
    if (position_key_field(in, syntax, address)) {
      // The slot's key is all zero still (see RecordSlot): the copy goes in
      // up to its first NUL, which ends the key as it ends every C string.
      // Where the stream is left does not matter, the scan seeks on.
      char copy[kKeyBytes + 1];
      copy_field_only(in, syntax.separator, copy, kKeyBytes);
      memcpy(slot.key, copy, strlen(copy));
      slot.flags = SELECTED;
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

// A record read at once: the record scan's reading of one record line, its
// sort key and the plain lines after it, decided from the stream's buffered
// window. The rule it must agree with is the scan's line by line reading in
// record_scan.cc: classify_line (line_reading.h) at each line start,
// position_key_field and copy_field_only (field_positioning.h) for the key
// from the byte after the mark, and passed_clean_lines (plain_lines.h) over
// each line. It takes only the common case: the key at line 1, field 1,
// fields split by blanks, a mark without CR or LF, and lines that are clean
// (each ends in CR LF, with no other CR or LF) and lie whole in the window;
// it finds their line ends sixteen bytes at a time. For anything else it
// stops, and the scan reads on by the rules from the line it stopped at.
// tests/data/record_at_once_test.cc holds it to those rules on random and
// broken records cut at every byte, and the random scans of
// tests/data/fast_path_test.cc hold the whole scan there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "data/record_syntax.h"
#include "data/record_table.h"

namespace kivo {

// Does the scan read its records at once for this syntax and address?
bool reads_records_at_once(const RecordSyntax& syntax, const Address& address);

// A record line read at once, and the plain lines passed after it.
struct RecordAtOnce {
  size_t length = 0;      // the bytes of the lines read, through the last LF
  size_t key_from = 0;    // where the key's bytes begin in the window
  size_t key_length = 0;  // at most kKeyBytes; a clean record line has a key
  // The key's bytes up to the first NUL among them, then zero bytes to the
  // end: a record slot's key as it is stored (see RecordSlot).
  char key[kKeyBytes + 2];
  int plain_lines = 0;    // the plain lines read after the record line
};

// The plain lines read at once start within this many bytes of the record
// line and end within twice as many; a long record goes on in the plain-line
// pass, whose vector steps pass long clean stretches faster.
constexpr size_t kShortRecordBytes = 256;

// REQUIRES: reads_records_at_once(syntax, address) for the mark, and `w`
// begins at a line start. True when w holds a clean record line whole and
// its key was found as the rules find it (a lead byte just before the CR is
// left to the rules); sets *record then. The plain lines after it are read
// as far as they are clean, whole in w, begin neither with an LF nor with
// the mark's first byte, and lie within kShortRecordBytes as above.
bool read_record_at_once(std::span<const uint8_t> w, std::string_view mark, RecordAtOnce* record);

}  // namespace kivo

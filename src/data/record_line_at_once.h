// The record line read at once: the record scan's reading of one record line
// and its sort key, decided from the stream's buffered window. The rule it
// must agree with is the scan's line by line reading in record_scan.cc:
// classify_line (line_reading.h) at the line start, position_key_field and
// copy_field_only (field_positioning.h) for the key from the byte after the
// mark, and passed_clean_lines (plain_lines.h) over the line. It takes only
// the common case: the key at line 1, field 1, fields split by blanks, a
// mark without CR or LF, and a record line that is clean (it ends in CR LF,
// with no other CR or LF) and lies whole in the window; for anything else it
// answers false and the scan reads the line by the rules.
// tests/data/record_line_at_once_test.cc holds it to those rules on random
// and broken lines, and the random scans of tests/data/fast_path_test.cc
// hold the whole scan there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "data/record_syntax.h"

namespace kivo {

// Does the scan read its record lines at once for this syntax and address?
bool reads_record_lines_at_once(const RecordSyntax& syntax, const Address& address);

// A record line read at once.
struct RecordLineAtOnce {
  size_t length = 0;      // its bytes, through its LF
  size_t key_from = 0;    // where its key's bytes begin in the window
  size_t key_length = 0;  // at most kKeyBytes; the key is always there
};

// REQUIRES: reads_record_lines_at_once(syntax, address) for the mark, and
// `w` begins at a line start. True when w holds a clean record line whole
// and its key was found as the rules find it (lead bytes just before the CR
// are left to the rules); sets *line then. A clean record line always has
// its key: the address is line 1, field 1.
bool read_record_line_at_once(std::span<const uint8_t> w, std::string_view mark,
                              RecordLineAtOnce* line);

}  // namespace kivo

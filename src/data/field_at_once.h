// A field of a record line found at once: field n of line 1 of a record,
// decided from the bytes buffered at the record's start. The rule it must
// agree with is the one by one reading in field_positioning.cc and
// line_reading.cc: classify_line (line_reading.h) over the record line for
// the byte after the mark, position_field for field n from there, and the
// characters write_field takes as the field (field_positioning.h). It answers
// only where the window holds the mark and every character it reads up to
// and including the one that ends the field (or the CR that ends the line
// first); for anything else it gives no answer and the caller reads by the
// rules. tests/data/field_at_once_test.cc holds it to those rules on random
// and broken records cut at every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kivo {

struct FieldAtOnce {
  bool found;    // the record line has field n
  size_t start;  // found: the field's first byte, from the window's start
  size_t len;    // found: its bytes, what write_field writes
};

// REQUIRES: w is the window at the start of a line; n >= 1. Returns false
// when the window does not decide (the caller then reads by the rules), else
// sets *field. A line that does not begin with `mark` is not decided.
bool field_at_once(std::span<const uint8_t> w, std::string_view mark, uint16_t separator, int n,
                   FieldAtOnce* field);

}  // namespace kivo

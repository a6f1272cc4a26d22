// The fields of a line held in memory, for the rows that kivoconv writes and
// reads: the rule is field positioning and field write over a stream
// (field_positioning.h), taken on the bytes of one line as if they were the
// whole of a file. A field ends at the separator in force (with separator 0,
// at a run of blanks), at a CR or at the end of the text; a lead byte takes
// the byte after it whatever it is, so a trail byte never ends a field, and
// a lead byte that is the last byte of the text is a character of its own.
// tests/data/line_fields_test.cc holds these to position_field and
// write_field over InStream::from_bytes on random and broken lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kivo {

constexpr size_t kNoField = static_cast<size_t>(-1);

// The offset of the first byte of field n (from 1; n <= 1 is field 1, at
// offset 0) of `line`, or kNoField when the line has no field n: what
// position_field(n) finds when the stream holds `line` alone.
size_t line_field_start(std::string_view line, uint16_t separator, int n);

// The bytes of the field that begins at `start` (REQUIRES: a field start
// given by line_field_start), up to the character that ends it: what
// write_field writes from there.
size_t line_field_length(std::string_view line, size_t start, uint16_t separator);

// The text of field n, or an empty view with *found false when there is
// none.
std::string_view line_field(std::string_view line, uint16_t separator, int n, bool* found);

// The number of fields of `line`: the largest n that line_field_start finds.
int line_field_count(std::string_view line, uint16_t separator);

// Every field of `line` in order, as views into it (at least one): what
// line_field gives for n = 1 up to line_field_count, in one walk.
void line_fields(std::string_view line, uint16_t separator, std::vector<std::string_view>* fields);

// The offset where `line` ends for the field rule: its first CR that is not
// a trail byte, or its size.
size_t line_text_end(std::string_view line);

}  // namespace kivo

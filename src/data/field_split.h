// The fields of one line at once, for the exports that write every field of
// every line: the line's text (without its line end) cut where the field
// positioning of field_positioning.h cuts it. Field 1 starts at the line
// start; a field runs over whole characters (a lead byte takes the byte
// after it, whatever it is) up to the separator in force or the line end.
// With separator 0 the separator is a run of blanks, and blanks that end
// the line start no further field; any other separator is one character,
// and a field after it always exists (empty when the line ends there). A
// lead byte that is the text's last byte is a character alone.
//
// This is a fast path of position_field and write_field over a text held in
// memory; tests/data/field_split_test.cc holds it to them on random lines.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kivo {

// Sets *fields to the fields of `line` (pointing into it), at least one.
// REQUIRES: `line` holds no CR.
void split_fields(std::string_view line, uint16_t separator, std::vector<std::string_view>* fields);

}  // namespace kivo

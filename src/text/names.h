// File names as users type them and as KIVO shows and compares them, and the
// digits that option words and macros use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

// Upper-cases the ASCII letters of the name in place, passing over the trail
// byte of every double-byte character. Returns its argument.
char* upper_case_name(char* name);

// The name with its ASCII letters upper-cased, as upper_case_name does.
std::string upper_cased_name(std::string_view name);

// '0'..'9' give 0..9, 'a'..'z' and 'A'..'Z' give 10..35, any other byte 0.
int digit_value(uint8_t b);

// Two bytes read as decimal digits, not checked: bytes below "0" give
// negative values. Returns the position after them, or nullptr when the
// text ends first.
const char* read_two_digits(const char* p, int* value);

}  // namespace kivo

// UTF-8 as the text of today's editors: one character's sequence decoded at
// a time, by the rules of RFC 3629 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo {

// The length (1..4) of the well-formed UTF-8 sequence at p (n bytes there,
// n >= 1), with its scalar value in *cp; 0 when the bytes there are not
// UTF-8; -1 when they begin a sequence that n bytes do not finish.
int decode_utf8(const uint8_t* p, size_t n, uint32_t* cp);

// "U+" and four hexadecimal digits or more (upper case).
std::string unicode_name(uint32_t cp);

}  // namespace kivo

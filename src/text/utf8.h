// UTF-8 as the text of today's editors: one character's sequence decoded at
// a time, by the rules of RFC 3629 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

// The length (1..4) of the well-formed UTF-8 sequence at p (n bytes there,
// n >= 1), with its scalar value in *cp; 0 when the bytes there are not
// UTF-8; -1 when they begin a sequence that n bytes do not finish.
inline int decode_utf8(const uint8_t* p, size_t n, uint32_t* cp) {
  const uint32_t b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  if (b < 0xC2 || b > 0xF4) return 0;
  if (n < 2) return -1;
  const uint32_t c1 = p[1];
  if (b < 0xE0) {
    if ((c1 & 0xC0) != 0x80) return 0;
    *cp = (b & 0x1F) << 6 | (c1 & 0x3F);
    return 2;
  }
  // The second byte's range rules out the overlong forms, the surrogates
  // and what lies above U+10FFFF.
  const uint32_t lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
  const uint32_t hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
  if (c1 < lo || c1 > hi) return 0;
  if (n < 3) return -1;
  const uint32_t c2 = p[2];
  if ((c2 & 0xC0) != 0x80) return 0;
  if (b < 0xF0) {
    *cp = (b & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F);
    return 3;
  }
  if (n < 4) return -1;
  const uint32_t c3 = p[3];
  if ((c3 & 0xC0) != 0x80) return 0;
  *cp = (b & 0x07) << 18 | (c1 & 0x3F) << 12 | (c2 & 0x3F) << 6 | (c3 & 0x3F);
  return 4;
}

// Whether bytes are well-formed UTF-8, fed in pieces that may cut a
// character: the judgement of decode_utf8 over the bytes joined.
class Utf8Check {
 public:
  void feed(const uint8_t* p, size_t n);
  // True iff everything fed so far is UTF-8 and no character is cut off at
  // the end.
  bool valid() const { return !bad_ && held_count_ == 0; }
  // True iff nothing fed so far is wrong (a character may still be open).
  bool good_so_far() const { return !bad_; }

 private:
  // Adds bytes from p to the held start of a character; returns the bytes
  // taken.
  size_t complete_held(const uint8_t* p, size_t n);

  bool bad_ = false;
  uint8_t held_[4] = {};  // the start of a character cut off by a piece's end
  int held_count_ = 0;
};

// Returns true iff the text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The UTF-8 bytes of a Unicode scalar value.
std::string utf8_of(uint32_t cp);

// "U+" and four hexadecimal digits or more (upper case).
std::string unicode_name(uint32_t cp);

}  // namespace kivo

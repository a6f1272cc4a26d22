// Shift-JIS byte classes shared by every subsystem.
//
// A byte in 0x81..0x9F or 0xE0..0xFC is the lead byte of a double-byte
// character; the byte after it is its trail byte and is never examined as a
// character of its own. A 256-entry table answers the byte-class questions so
// that hot loops make no per-byte branch chains.
#pragma once

#include <array>
#include <cstdint>

namespace kivo {

// Bits of a byte's class.
constexpr uint8_t kLead = 1;   // lead byte of a double-byte character
constexpr uint8_t kBlank = 2;  // space or TAB, the default field separator

constexpr std::array<uint8_t, 256> make_byte_classes() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) t[b] |= kLead;
    if (b == ' ' || b == '\t') t[b] |= kBlank;
  }
  return t;
}

inline constexpr std::array<uint8_t, 256> kByteClasses = make_byte_classes();

inline bool is_lead(uint8_t b) { return kByteClasses[b] & kLead; }
inline bool is_blank(uint8_t b) { return kByteClasses[b] & kBlank; }
inline bool is_lead(int c) { return c >= 0 && c < 256 && is_lead(static_cast<uint8_t>(c)); }

// Is this byte one that code page 932 allows after a lead byte (0x40..0x7E,
// 0x80..0xFC)? CR, LF, blanks and NUL never are.
inline bool is_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Is this double-byte code in the user-defined area (lead bytes 0xF0..0xF9),
// whose characters have no standard form outside the Private Use Area?
inline bool is_user_defined(uint16_t code) { return code >= 0xF040 && code <= 0xF9FC; }

// Character code of the character that starts at `s`: lead * 256 + trail for
// a double-byte character (the lead alone when the trail is NUL), else the
// byte itself. REQUIRES: s points into a NUL-terminated string.
inline uint16_t char_code_at(const char* s) {
  uint8_t b = static_cast<uint8_t>(s[0]);
  if (is_lead(b) && s[1] != '\0') return static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(s[1]));
  return b;
}

// Number of bytes the character with this code takes: 2 above 255, else 1.
inline int char_width(uint16_t code) { return code > 255 ? 2 : 1; }

}  // namespace kivo

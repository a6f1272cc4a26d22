// What code page 932 makes of every double-byte code, asked once of the C
// library's iconv (the conversion every display and file conversion uses):
// which codes are characters, and which characters have a second code, so
// that a conversion to Unicode and back gives another code than the one
// converted.
// The table holds 8 KiB of bits (the assigned codes), a byte for each
// double-byte code that plain_prefix reads (64 KiB), the Unicode value of
// every assigned code and the few hundred codes of two forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

class Cp932Table {
 public:
  // Null when the C library cannot convert code page 932.
  static std::unique_ptr<Cp932Table> build();

  // Is the double-byte code lead * 256 + trail a character? Codes below 256
  // are single bytes (not lead bytes): is that byte a character?
  bool assigned(uint16_t code) const { return has(bits_, code); }
  // The code that the character of `code` comes back as from Unicode, or
  // `code` itself when that is the same. REQUIRES: assigned(code).
  uint16_t comes_back_as(uint16_t code) const;
  // The Unicode scalar value of an assigned double-byte code.
  uint32_t unicode_of(uint16_t code) const;
  // The length of the longest prefix of the n bytes at p made of whole
  // characters that need no second look: one-byte characters of code page
  // 932 but CR, LF, NUL and ^Z, and double-byte characters outside the
  // user-defined area that come back from Unicode as themselves. Judges each
  // byte without a branch on its kind, so that text of mixed kinds runs at
  // the same speed as plain ASCII.
  size_t plain_prefix(const uint8_t* p, size_t n) const;

  // The codes whose round trip changes them, in code order.
  const std::vector<std::pair<uint16_t, uint16_t>>& two_forms() const { return two_forms_; }

 private:
  Cp932Table() = default;

  size_t plain_bytes(const uint8_t* p, size_t n) const;

  static void set(uint64_t* bits, uint16_t code) { bits[code >> 6] |= uint64_t{1} << (code & 63); }
  static bool has(const uint64_t* bits, uint16_t code) {
    return bits[code >> 6] >> (code & 63) & 1;
  }

  uint64_t bits_[1024] = {};  // assigned codes
  // What plain_prefix reads for each byte: bit 0, a one-byte character it
  // passes, or a lead byte; bit 1, a lead byte. And 1 for each double-byte
  // code it passes (a byte per code: one load, no bit arithmetic).
  uint8_t class_[256] = {};
  uint8_t plain_pair_[65536] = {};
  bool blocks_agree_ = true;                            // plain_prefix may take 64 bytes at a time
  std::vector<std::pair<uint16_t, uint32_t>> unicode_;  // assigned codes, in order
  std::vector<std::pair<uint16_t, uint16_t>> two_forms_;
};

}  // namespace kivo

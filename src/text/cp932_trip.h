// What code page 932 makes of a Unicode character and what that gives back:
// asked of the C library's iconv (the conversion kivoconv and kivo's reading
// of UTF-8 use) the first time a character is met, then remembered, so that
// no start-up pays for the whole code space. A character has no form, or
// converts to nothing (iconv drops it), or to a code that comes back as
// itself, or to one that comes back as another character.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

enum class Trip : uint8_t {
  Exact,    // converts to a code that comes back as the character
  Changes,  // converts to a code that comes back as another character
  NoForm,   // iconv refuses it
  Nothing,  // iconv takes it and writes nothing
};

struct CharacterTrip {
  Trip trip;
  uint16_t code = 0;  // Exact, Changes: a byte, or lead * 256 + trail
  uint32_t back = 0;  // Exact, Changes: the character the code comes back as
};

class Cp932Trips {
 public:
  // Null when the C library cannot convert code page 932.
  static std::unique_ptr<Cp932Trips> open();
  ~Cp932Trips();
  Cp932Trips(const Cp932Trips&) = delete;
  Cp932Trips& operator=(const Cp932Trips&) = delete;

  // REQUIRES: cp is a Unicode scalar value.
  CharacterTrip of(uint32_t cp);
  // Returns true iff cp was asked before and comes back as itself (a look
  // that costs no call, for the characters met again and again).
  bool known_exact(uint32_t cp) const {
    return cp < 0x10000 && (asked_[cp] & 0xFFFF0000u) == (kAsked | static_cast<uint32_t>(Trip::Exact) << 16);
  }

 private:
  Cp932Trips(iconv_t to_sjis, iconv_t to_utf8) : to_sjis_(to_sjis), to_utf8_(to_utf8) {}
  CharacterTrip ask(uint32_t cp);

  static constexpr uint32_t kAsked = 1u << 31;

  iconv_t to_sjis_;
  iconv_t to_utf8_;
  // The characters of the Basic Multilingual Plane asked so far: 0 when
  // not yet, else kAsked | trip << 16 | code. The back of a Changes entry is
  // asked again (it is rare and said only in a message).
  std::vector<uint32_t> asked_ = std::vector<uint32_t>(0x10000);
};

}  // namespace kivo

/*
 * Converts a character to code page 932 and back through two iconv descriptors and sorts the
 * outcome by what returns. of() looks in the table first and calls ask() for a character not met
 * yet, one above the table's range, or one whose entry lacks the full answer. The descriptors and
 * the table change during a call, so calls on one object must not overlap.
 */
#include "text/cp932_trip.h"

#include <string>

#include "text/utf8.h"

namespace kivo {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// One conversion from its initial state: the bytes made, or -1 when iconv
// refused the input or left some of it.
int convert_once(iconv_t cd, const std::string& in, char* out, size_t room) {
  // Null buffers put the descriptor back in its initial state, so what an earlier refused input
  // left behind cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t n = in.size();
  char* dst = out;
  if (iconv(cd, &src, &n, &dst, &room) == static_cast<size_t>(-1) || n != 0) return -1;
  return static_cast<int>(dst - out);
}

}  // namespace

std::unique_ptr<Cp932Trips> Cp932Trips::open() {
  iconv_t to_sjis = iconv_open("CP932", "UTF-8");
  if (to_sjis == kNoConversion) return nullptr;
  iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
  if (to_utf8 == kNoConversion) {
    // No object owns the first descriptor yet, so no destructor would close it.
    iconv_close(to_sjis);
    return nullptr;
  }
  return std::unique_ptr<Cp932Trips>(new Cp932Trips(to_sjis, to_utf8));
}

Cp932Trips::~Cp932Trips() {
  iconv_close(to_sjis_);
  iconv_close(to_utf8_);
}

CharacterTrip Cp932Trips::ask(uint32_t cp) {
  char sjis[8];
  const int n = convert_once(to_sjis_, utf8_of(cp), sjis, sizeof sjis);
  if (n < 0 || n > 2) return {Trip::NoForm};
  if (n == 0) return {Trip::Nothing};
  const std::string code_bytes(sjis, static_cast<size_t>(n));
  const uint16_t code = static_cast<uint16_t>(
      n == 1 ? static_cast<uint8_t>(sjis[0])
             : static_cast<uint8_t>(sjis[0]) << 8 | static_cast<uint8_t>(sjis[1]));
  char utf8[8];
  const int m = convert_once(to_utf8_, code_bytes, utf8, sizeof utf8);
  uint32_t back = 0;
  // The code must come back as exactly one character; when decode_utf8 covers fewer than m bytes,
  // U+FFFD stands for the answer.
  if (m <= 0 || decode_utf8(reinterpret_cast<const uint8_t*>(utf8), static_cast<size_t>(m),
                            &back) != m) {
    return {Trip::Changes, code, 0xFFFD};
  }
  return {back == cp ? Trip::Exact : Trip::Changes, code, back};
}

CharacterTrip Cp932Trips::of(uint32_t cp) {
  if (cp >= 0x10000) return ask(cp);
  const uint32_t e = asked_[cp];
  // Stored entries carry kAsked, so an Exact entry with code 0 still differs from one not asked.
  if (e == 0) {
    const CharacterTrip t = ask(cp);
    asked_[cp] = kAsked | static_cast<uint32_t>(t.trip) << 16 | t.code;
    return t;
  }
  // The mask drops kAsked: 0x800082A0 gives trip 0, Exact, with code 0x82A0.
  const Trip trip = static_cast<Trip>(e >> 16 & 0xFF);
  if (trip == Trip::Changes) return ask(cp);
  return {trip, static_cast<uint16_t>(e & 0xFFFF), trip == Trip::Exact ? cp : 0};
}

}  // namespace kivo

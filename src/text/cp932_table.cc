#include "text/cp932_table.h"

#include <iconv.h>

#include <algorithm>

#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// One conversion of `n` bytes; the bytes made, or -1 when iconv refused.
int convert_once(iconv_t cd, const char* in, size_t n, char* out, size_t room) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char* dst = out;
  if (iconv(cd, &src, &n, &dst, &room) == static_cast<size_t>(-1) || n != 0) return -1;
  return static_cast<int>(dst - out);
}

// The code that a Shift-JIS converted string of one character holds, or 0.
uint16_t code_of(const char* s, int n) {
  if (n != 2) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(s[0]) << 8 | static_cast<uint8_t>(s[1]));
}

}  // namespace

std::unique_ptr<Cp932Table> Cp932Table::build() {
  iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
  if (to_utf8 == kNoConversion) return nullptr;
  iconv_t to_sjis = iconv_open("CP932", "UTF-8");
  if (to_sjis == kNoConversion) {
    iconv_close(to_utf8);
    return nullptr;
  }
  std::unique_ptr<Cp932Table> t(new Cp932Table());
  for (int b = 0; b < 0x100; ++b) {
    if (is_lead(static_cast<uint8_t>(b))) continue;
    const char one = static_cast<char>(b);
    char utf8[8];
    if (convert_once(to_utf8, &one, 1, utf8, sizeof utf8) <= 0) continue;
    set(t->bits_, static_cast<uint16_t>(b));
    t->class_[b] = b != '\r' && b != '\n' && b != 0 && b != 0x1A;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead(static_cast<uint8_t>(lead))) continue;
    t->class_[lead] = 3;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_trail(static_cast<uint8_t>(trail))) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char utf8[8], back[8];
      int n = convert_once(to_utf8, pair, 2, utf8, sizeof utf8);
      if (n <= 0) continue;
      uint32_t cp = 0;
      if (decode_utf8(reinterpret_cast<const uint8_t*>(utf8), static_cast<size_t>(n), &cp) != n) {
        continue;  // more than one character: not a code of its own
      }
      const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
      set(t->bits_, code);
      t->unicode_.emplace_back(code, cp);
      uint16_t again =
          code_of(back, convert_once(to_sjis, utf8, static_cast<size_t>(n), back, sizeof back));
      if (again != code) {
        t->two_forms_.emplace_back(code, again);
      } else if (!is_user_defined(code)) {
        t->plain_pair_[code] = 1;
      }
    }
  }
  iconv_close(to_utf8);
  iconv_close(to_sjis);
  return t;
}

size_t Cp932Table::plain_prefix(const uint8_t* p, size_t n) const {
  // Whether a byte is a trail byte is the one thing carried from byte to
  // byte; a trail byte is judged by the code it makes with the byte before,
  // any other byte by itself.
  uint32_t trail = 0;
  uint32_t prev = 0;
  size_t i = 0;
  for (; i < n; ++i) {
    const uint32_t b = p[i];
    const uint32_t c = class_[b];
    const uint32_t ok = (trail & plain_pair_[prev << 8 | b]) | ((trail ^ 1) & c);
    if ((ok & 1) == 0) break;
    trail = (trail ^ 1) & (c >> 1);
    prev = b;
  }
  // A lead byte whose pair did not pass, or that ends the bytes, is not
  // passed.
  return trail ? i - 1 : i;
}

uint16_t Cp932Table::comes_back_as(uint16_t code) const {
  auto it =
      std::lower_bound(two_forms_.begin(), two_forms_.end(), std::make_pair(code, uint16_t{0}));
  return it != two_forms_.end() && it->first == code ? it->second : code;
}

uint32_t Cp932Table::unicode_of(uint16_t code) const {
  auto it = std::lower_bound(unicode_.begin(), unicode_.end(), std::make_pair(code, uint32_t{0}));
  return it != unicode_.end() && it->first == code ? it->second : 0;
}

}  // namespace kivo

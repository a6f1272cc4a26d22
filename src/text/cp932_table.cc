#include "text/cp932_table.h"

#include <iconv.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bit j of *lead is set iff block[j] is a lead byte; bit j of *stop iff no
// character it passes starts with block[j] (NUL, LF, CR, ^Z, 0x80, 0xA0,
// 0xFD..0xFF, and the user-defined lead bytes 0xF0..0xF9).
// The bytes block_masks stops at, as a rule of their own.
bool starts_no_plain_character(uint8_t b) {
  return b == 0 || b == '\n' || b == '\r' || b == 0x1A || b == 0x80 || b == 0xA0 || b >= 0xFD ||
         (b >= 0xF0 && b <= 0xF9);
}

void block_masks(const uint8_t* block, uint64_t* lead, uint64_t* stop) {
#if defined(__SSE2__)
  uint64_t l = 0, s = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    // Unsigned ranges as signed ones: b ^ 0x80.
    const __m128i y = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));
    // lo..hi; REQUIRES: 0 < lo <= hi < 0xFF.
    auto in = [&](int lo, int hi) {
      return _mm_and_si128(_mm_cmpgt_epi8(y, _mm_set1_epi8(static_cast<char>((lo - 1) ^ 0x80))),
                           _mm_cmplt_epi8(y, _mm_set1_epi8(static_cast<char>((hi + 1) ^ 0x80))));
    };
    // lo..0xFF.
    auto from = [&](int lo) {
      return _mm_cmpgt_epi8(y, _mm_set1_epi8(static_cast<char>((lo - 1) ^ 0x80)));
    };
    auto is = [&](int b) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(b))); };
    const __m128i leads = _mm_or_si128(in(0x81, 0x9F), in(0xE0, 0xFC));
    __m128i stops =
        _mm_or_si128(_mm_or_si128(is(0x00), is(0x0A)), _mm_or_si128(is(0x0D), is(0x1A)));
    stops = _mm_or_si128(stops, _mm_or_si128(is(0x80), is(0xA0)));
    stops = _mm_or_si128(stops, _mm_or_si128(from(0xFD), in(0xF0, 0xF9)));
    l |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(leads))) << (16 * k);
    s |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(stops))) << (16 * k);
  }
  *lead = l;
  *stop = s;
#else
  uint64_t l = 0, s = 0;
  for (int j = 0; j < 64; ++j) {
    const uint8_t b = block[j];
    l |= static_cast<uint64_t>(is_lead(b)) << j;
    s |= static_cast<uint64_t>(starts_no_plain_character(b)) << j;
  }
  *lead = l;
  *stop = s;
#endif
}

// The trail bytes of a block: bit j set iff block[j] is the trail byte of
// the character before it, `trail_in` telling whether block[0] is. In each
// run of lead-class bytes the bytes at an odd distance from its first one
// are trail bytes, and so is the byte after it when the run is of odd
// length: adding a run's first bit to the run's bits flips exactly the run
// and the byte after it, and the parity of the run's start picks the trails.
uint64_t trail_mask(uint64_t lead, bool trail_in) {
  constexpr uint64_t kEven = 0x5555555555555555ULL;
  constexpr uint64_t kOdd = ~kEven;
  const uint64_t in = trail_in ? 1 : 0;
  const uint64_t l = lead & ~in;  // a trail byte starts no run
  const uint64_t starts = l & ~(l << 1);
  const uint64_t from_even = (l + (starts & kEven)) ^ l;
  const uint64_t from_odd = (l + (starts & kOdd)) ^ l;
  return (from_even & kOdd) | (from_odd & kEven) | in;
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
  // The blocks' fixed set of bytes must be the table's: else byte by byte.
  for (int b = 0; b < 0x100; ++b) {
    const uint8_t c = static_cast<uint8_t>(b);
    const bool starts = (t->class_[b] & 1) && !(c >= 0xF0 && c <= 0xF9);
    if (starts == starts_no_plain_character(c)) t->blocks_agree_ = false;
  }
  return t;
}

// The bytes at p[0..n) that plain_prefix passes, byte by byte from a
// character's start.
size_t Cp932Table::plain_bytes(const uint8_t* p, size_t n) const {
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

// Blocks of 64 bytes at once: which bytes are trail bytes from the lead
// masks, the bytes that start no passed character by a mask, and only the
// pairs looked up one by one; the rest byte by byte.
size_t Cp932Table::plain_prefix(const uint8_t* p, size_t n) const {
  size_t i = 0;
  bool trail_in = false;
  for (; blocks_agree_ && n - i >= 64; i += 64) {
    uint64_t lead = 0, stop = 0;
    block_masks(p + i, &lead, &stop);
    const uint64_t trails = trail_mask(lead, trail_in);
    const uint64_t bad_start = stop & ~trails;
    const uint64_t before = bad_start != 0 ? (bad_start & -bad_start) - 1 : ~uint64_t{0};
    for (uint64_t t = trails & before; t != 0; t &= t - 1) {
      const size_t j = i + static_cast<size_t>(__builtin_ctzll(t));
      if (j == 0 || !plain_pair_[p[j - 1] << 8 | p[j]]) return j == 0 ? 0 : j - 1;
    }
    if (bad_start != 0) return i + static_cast<size_t>(__builtin_ctzll(bad_start));
    trail_in = (lead >> 63 & 1) && !(trails >> 63 & 1);
  }
  if (trail_in) {
    // The block before ended in a lead byte: its pair first.
    if (i >= n || !plain_pair_[p[i - 1] << 8 | p[i]]) return i - 1;
    ++i;
  }
  return i + plain_bytes(p + i, n - i);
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

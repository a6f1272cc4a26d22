#include "data/plain_lines.h"

#include <string.h>

#include "data/lookahead.h"
#include "data/vector_steps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo {

namespace {

// ---- Clean lines, decided from the window ----------------------------------
//
// In a run of bytes where every CR is followed by LF and every LF follows a
// CR, each line ends at its CR LF whichever way it is read: line skip stops
// at the LF, line copy at the CR (taking the LF after it), and line
// classification, meeting a CR, takes the LF after it too. A line that does
// not begin with the mark's first byte is plain there, so such lines pass in
// bulk.
// Does some byte of p[0..16) break the pairing: a CR whose next byte is no
// LF, or an LF whose byte before is no CR? Reads p[16] too.
#if defined(__SSE2__)
bool chunk_breaks_pairing(const uint8_t* c) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 1));
  const __m128i bad =
      _mm_xor_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(y, _mm_set1_epi8('\n')));
  return _mm_movemask_epi8(bad) != 0;
}
#else
bool chunk_breaks_pairing(const uint8_t* c) {
  uint8_t bad = 0;
  for (size_t k = 0; k < 16; ++k) bad += (c[k] == '\r') ^ (c[k + 1] == '\n');
  return bad != 0;
}
#endif

// Does some byte of p[0..n) break the pairing of CR and LF: a CR not followed
// by LF, or an LF (from p[1] on) not after a CR? Reads p[n] too.
bool breaks_pairing(const uint8_t* p, size_t n) {
  constexpr size_t kChunk = 16;
  if (n < kChunk) {
    for (size_t j = 0; j < n; ++j) {
      if ((p[j] == '\r') != (p[j + 1] == '\n')) return true;
    }
    return false;
  }
  for (size_t j = 0;; j += kChunk) {
    if (j + kChunk > n) j = n - kChunk;  // the last chunk overlaps the one before
    if (chunk_breaks_pairing(p + j)) return true;
    if (j + kChunk == n) return false;
  }
}
// ---- Byte masks ---------------------------------------------------------
//
// The window is looked at 64 bytes at a time, as masks with bit j set where
// byte j of the block is a CR, an LF or the mark's first byte.

constexpr size_t kBlock = 64;

struct BlockMasks {
  uint64_t cr = 0;
  uint64_t lf = 0;
  uint64_t first = 0;
};

#if defined(__SSE2__)
uint64_t equal_bits(__m128i a, __m128i b, __m128i c, __m128i d, __m128i x) {
  uint64_t m0 = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, x)));
  uint64_t m1 = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, x)));
  uint64_t m2 = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, x)));
  uint64_t m3 = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, x)));
  return m0 | m1 << 16 | m2 << 32 | m3 << 48;
}

// REQUIRES: p[0..64) readable.
[[gnu::always_inline]] inline BlockMasks block_masks(const uint8_t* p, uint8_t first) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  return {equal_bits(a, b, c, d, _mm_set1_epi8('\r')), equal_bits(a, b, c, d, _mm_set1_epi8('\n')),
          equal_bits(a, b, c, d, _mm_set1_epi8(static_cast<char>(first)))};
}
#else
[[gnu::always_inline]] inline BlockMasks block_masks(const uint8_t* p, uint8_t first) {
  BlockMasks m;
  for (size_t j = 0; j < kBlock; ++j) {
    m.cr |= static_cast<uint64_t>(p[j] == '\r') << j;
    m.lf |= static_cast<uint64_t>(p[j] == '\n') << j;
    m.first |= static_cast<uint64_t>(p[j] == first) << j;
  }
  return m;
}
#endif

// The number of bits set, without the instruction the baseline x86-64 lacks
// (its library call costs more than these steps).
int bits_set(uint64_t x) {
  x -= x >> 1 & 0x5555555555555555;
  x = (x & 0x3333333333333333) + (x >> 2 & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>(x * 0x0101010101010101 >> 56);
}

// The masks of the n bytes at p (n < 64), the bits from n on clear.
BlockMasks short_block_masks(const uint8_t* p, size_t n, uint8_t first) {
  uint8_t block[kBlock] = {};
  memcpy(block, p, n);
  BlockMasks m = block_masks(block, first);
  const uint64_t kept = (uint64_t{1} << n) - 1;
  m.cr &= kept;
  m.lf &= kept;
  m.first &= kept;
  return m;
}
// Bytes looked at in one step of eventless_steps.
constexpr size_t kQuickStep = vector_steps::kStep;
static_assert(kQuickStep == 4 * kBlock);

size_t eventless_steps(const uint8_t* p, size_t n, uint8_t first, int* lfs, size_t* last) {
  static const vector_steps::Steps steps = vector_steps::widest();
  return steps(p, n, first, lfs, last);
}

// The length of the whole clean lines at the start of w (a line start) that
// classification calls plain; sets *lines to their number. A line is passed
// when the window holds it to its first LF, that LF follows a CR and no other
// CR stands in the line, and it begins with neither an LF nor the mark's
// first byte. So the run ends at the start of the line that holds the first
// of these events: a CR not followed by LF or an LF not after a CR (the line
// that holds them), an LF followed by an LF or the mark's first byte (the
// line after it).
size_t plain_run(std::span<const uint8_t> w, uint8_t first, int* lines) {
  const uint8_t* p = w.data();
  const size_t n = w.size();
  *lines = 0;
  if (n == 0 || p[0] == first || p[0] == '\n') return 0;
  int count = 0;
  size_t passed = 0;  // the start of the line after the last LF passed
  // bit 0: the byte before the block is a CR
  uint64_t cr_carry = 0;
  // Blocks first: a record of short lines meets its event (the next record
  // line) within a block or two. After two blocks without one the stretch
  // is most likely long and clean, and the vector steps, which look at a
  // whole step before they answer, pass it faster.
  int clean_blocks = 0;
  for (size_t b = 0; b < n; b += kBlock, ++clean_blocks) {
    if (clean_blocks == 2 && p[b] != '\n') {
      size_t last_lf_step = n;
      const size_t quick = eventless_steps(p + b, n - b, first, &count, &last_lf_step);
      if (last_lf_step < quick) {
        const void* lf = memrchr(p + b + last_lf_step, '\n', kQuickStep);
        passed = static_cast<const uint8_t*>(lf) - p + 1;
      }
      b += quick;
      if (quick > 0) cr_carry = p[b - 1] == '\r';
      clean_blocks = 0;
    }
    const size_t left = n - b;
    const BlockMasks m =
        left >= kBlock ? block_masks(p + b, first) : short_block_masks(p + b, left, first);
    // Bit j of these tells of the byte after byte j, b + j + 1.
    const bool more = left > kBlock;
    const uint64_t lf_next = m.lf >> 1 | static_cast<uint64_t>(more && p[b + kBlock] == '\n') << 63;
    const uint64_t first_next = m.first >> 1 | static_cast<uint64_t>(more && p[b + kBlock] == first)
                                                   << 63;
    const uint64_t has_next = more ? ~uint64_t{0} : (uint64_t{1} << (left - 1)) - 1;
    const uint64_t cr_before = m.cr << 1 | cr_carry;
    cr_carry = m.cr >> 63;
    // Events that end the run at the start of their own line, and LFs that
    // end it at the line after them.
    const uint64_t inside = (m.cr & ~lf_next) | (m.lf & ~cr_before);
    const uint64_t after = m.lf & (lf_next | first_next) & has_next;
    uint64_t lfs = m.lf;
    if ((inside | after) != 0) {
      // The earliest event decides; the LFs before it end the lines passed.
      const size_t in_line = inside != 0 ? __builtin_ctzll(inside) : kBlock;
      const size_t next_line = after != 0 ? __builtin_ctzll(after) + 1 : kBlock;
      const size_t t = in_line < next_line ? in_line : next_line;
      if (t < kBlock) lfs &= (uint64_t{1} << t) - 1;
    }
    count += bits_set(lfs);
    if (lfs != 0) passed = b + kBlock - __builtin_clzll(lfs);
    if ((inside | after) != 0) break;
  }
  *lines = count;
  return passed;
}
// Does a remembered LF search show that the line at the current position
// runs past the window w? Then plain_run would search the whole window for
// nothing.
bool line_runs_past(InStream& in, std::span<const uint8_t> w) {
  const Lookahead& ahead = lookahead(in);
  const int64_t here = in.tell();
  return ahead.lf_from >= 0 && ahead.lf_from <= here && here <= ahead.lf_at &&
         ahead.lf_at - here >= static_cast<int64_t>(w.size());
}

}  // namespace

int skip_plain_lines(InStream& in, std::string_view mark) {
  const uint8_t first = static_cast<uint8_t>(mark[0]);
  int total = 0;
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty() || w[0] == first) return total;  // at a record line, most likely
    if (line_runs_past(in, w)) return total;
    int lines = 0;
    size_t n = plain_run(w, first, &lines);
    if (n == 0) return total;
    in.advance(n);
    total += lines;
  }
}

void copy_plain_lines(InStream& in, OutStream& out, std::string_view mark) {
  const uint8_t first = static_cast<uint8_t>(mark[0]);
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty() || w[0] == first) return;  // at a record line, most likely
    if (line_runs_past(in, w)) return;
    int lines = 0;
    size_t n = plain_run(w, first, &lines);
    if (n == 0) return;
    out.write(w.data(), n);
    in.advance(n);
  }
}

bool passed_clean_lines(InStream& in, int64_t from) {
  std::span<const uint8_t> b = in.behind(from);
  size_t n = b.size();
  if (n < 2 || b[0] == '\n' || b[n - 2] != '\r' || b[n - 1] != '\n') return false;
  return !breaks_pairing(b.data(), n - 1);
}

}  // namespace kivo

#include "data/line_reading.h"

#include <string.h>

#include "data/vector_steps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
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

// Searches for an LF that went at least this far are remembered (see
// Lookahead); shorter ones are cheap to repeat.
constexpr int64_t kRememberedSearch = 1024;

void remember_lf(Lookahead& ahead, int64_t from, int64_t at, bool at_end) {
  if (at - from < kRememberedSearch) return;
  ahead.lf_from = from;
  ahead.lf_at = at;
  ahead.lf_at_end = at_end;
}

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
    const uint8_t* c = p + j;
    uint8_t bad = 0;
    for (size_t k = 0; k < kChunk; ++k) bad += (c[k] == '\r') ^ (c[k + 1] == '\n');
    if (bad != 0) return true;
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

// ---- Stretches with no event ---------------------------------------------
//
// Most stretches of a clean text hold no event at all, which vector operations
// tell without building masks: every CR followed by LF and every LF after a
// CR (byte j against byte j + 1), no LF followed by an LF or the mark's first
// byte.

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Words16 = uint64_t __attribute__((vector_size(16)));
using Words32 = uint64_t __attribute__((vector_size(32)));

template <size_t kWidth>
struct Vectors;
template <>
struct Vectors<16> {
  using Bytes = Bytes16;
  using Words = Words16;
};
template <>
struct Vectors<32> {
  using Bytes = Bytes32;
  using Words = Words32;
};
template <size_t kWidth>
using ByteVector = typename Vectors<kWidth>::Bytes;
template <size_t kWidth>
using WordVector = typename Vectors<kWidth>::Words;

// Vectors go by reference: how one is passed by value depends on the target.
template <size_t kWidth>
[[gnu::always_inline]] inline bool any_set(const ByteVector<kWidth>& v) {
  const WordVector<kWidth> w = reinterpret_cast<WordVector<kWidth>>(v);
  uint64_t any = 0;
  for (size_t i = 0; i < kWidth / 8; ++i) any |= w[i];
  return any != 0;
}

template <size_t kWidth>
[[gnu::always_inline]] inline int lanes_sum(const ByteVector<kWidth>& v) {
  int sum = 0;
  for (size_t i = 0; i < kWidth; ++i) sum += v[i];
  return sum;
}

// Bytes looked at in one step of eventless_steps.
constexpr size_t kQuickStep = vector_steps::kStep;
static_assert(kQuickStep == 4 * kBlock);

// The steps of kQuickStep bytes from p[0] on, while the step and the byte
// after it are in the n bytes and the step holds no event, looked at in
// vectors of kWidth bytes. Returns the bytes passed (a multiple of
// kQuickStep), adds their LFs to *lfs and sets *last_lf_step to the start of
// the last step passed that holds an LF (unchanged when none).
// REQUIRES: p[0] is not an LF.
template <size_t kWidth>
[[gnu::always_inline]] inline size_t eventless_steps_by(const uint8_t* p, size_t n, uint8_t first,
                                                        int* lfs, size_t* last_lf_step) {
  using V = ByteVector<kWidth>;
  const V cr = V{} + static_cast<uint8_t>('\r');
  const V lf = V{} + static_cast<uint8_t>('\n');
  const V mark = V{} + first;
  // A lane counts at most this many LFs per step, and is summed before it
  // can overflow.
  constexpr int kPerStep = static_cast<int>(kQuickStep / kWidth);
  V counts{};
  int summed = 0;
  int steps = 0;
  size_t b = 0;
  for (; n - b > kQuickStep; b += kQuickStep) {
    V bad{};
    V lfs_here{};
    V step_counts{};
    for (size_t i = 0; i < kQuickStep; i += kWidth) {
      V x;
      V y;
      memcpy(&x, p + b + i, kWidth);
      memcpy(&y, p + b + i + 1, kWidth);
      const V x_lf = reinterpret_cast<V>(x == lf);
      const V y_lf = reinterpret_cast<V>(y == lf);
      bad |= reinterpret_cast<V>(x == cr) ^ y_lf;
      bad |= x_lf & (y_lf | reinterpret_cast<V>(y == mark));
      lfs_here |= x_lf;
      step_counts -= x_lf;  // one more per LF
    }
    if (any_set<kWidth>(bad)) break;
    if (any_set<kWidth>(lfs_here)) *last_lf_step = b;
    counts += step_counts;
    if (++steps == 255 / kPerStep) {
      summed += lanes_sum<kWidth>(counts);
      counts = V{};
      steps = 0;
    }
  }
  *lfs += summed + lanes_sum<kWidth>(counts);
  return b;
}

}  // namespace

namespace vector_steps {

size_t steps_16(const uint8_t* p, size_t n, uint8_t first, int* lfs, size_t* last) {
  return eventless_steps_by<16>(p, n, first, lfs, last);
}

// Built for the wider vectors where the C library tells that the processor
// has them (from what it learnt at start-up, without asking the processor
// again).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
namespace {
[[gnu::target("avx2")]] size_t steps_32_avx2(const uint8_t* p, size_t n, uint8_t first, int* lfs,
                                             size_t* last) {
  return eventless_steps_by<32>(p, n, first, lfs, last);
}
}  // namespace

Steps steps_32() { return CPU_FEATURE_ACTIVE(AVX2) ? steps_32_avx2 : nullptr; }
#else
Steps steps_32() { return nullptr; }
#endif

Steps widest() {
  const Steps wide = steps_32();
  return wide != nullptr ? wide : steps_16;
}

}  // namespace vector_steps

namespace {

size_t eventless_steps(const uint8_t* p, size_t n, uint8_t first, int* lfs, size_t* last) {
  static const vector_steps::Steps steps = vector_steps::widest();
  return steps(p, n, first, lfs, last);
}

// Does the block at p hold an event (see plain_run; the byte before p is
// not looked at)? REQUIRES: p[0..kBlock] readable, p[0] is not an LF.
bool event_in_first_block(const uint8_t* p, uint8_t first) {
  const BlockMasks m = block_masks(p, first);
  const uint64_t lf_next = m.lf >> 1 | static_cast<uint64_t>(p[kBlock] == '\n') << 63;
  const uint64_t first_next = m.first >> 1 | static_cast<uint64_t>(p[kBlock] == first) << 63;
  return ((m.cr & ~lf_next) | (m.lf & ~(m.cr << 1)) | (m.lf & (lf_next | first_next))) != 0;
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
  size_t last_lf_step = n;
  // The steps look at a whole step before they answer: not worth it when
  // the first block already holds an event, as a record of short lines
  // does (the next record line comes within a block or two).
  const size_t quick = n > kQuickStep && event_in_first_block(p, first)
                           ? 0
                           : eventless_steps(p, n, first, &count, &last_lf_step);
  if (last_lf_step < quick) {
    const void* lf = memrchr(p + last_lf_step, '\n', kQuickStep);
    passed = static_cast<const uint8_t*>(lf) - p + 1;
  }
  // bit 0: the byte before the block is a CR
  uint64_t cr_carry = quick > 0 && p[quick - 1] == '\r';
  for (size_t b = quick; b < n; b += kBlock) {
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

// The bytes of the whole characters at the start of w that column copy
// writes one by one: at most `columns` of them, none a CR. A lead byte that
// is the window's last byte ends the run, since its trail byte is not in the
// window.
size_t column_run(std::span<const uint8_t> w, size_t columns) {
  const size_t end = w.size() < columns ? w.size() : columns;
  size_t i = 0;
  while (i < end) {
    uint8_t b = w[i];
    if (is_lead(b)) {
      if (i + 2 > end) break;
      i += 2;
    } else {
      if (b == '\r') break;
      ++i;
    }
  }
  return i;
}

// Does a remembered LF search show that the line at the current position
// runs past the window w? Then plain_run would search the whole window for
// nothing.
bool line_runs_past(InStream& in, std::span<const uint8_t> w) {
  const Lookahead& ahead = in.lookahead();
  const int64_t here = in.tell();
  return ahead.lf_from >= 0 && ahead.lf_from <= here && here <= ahead.lf_at &&
         ahead.lf_at - here >= static_cast<int64_t>(w.size());
}

}  // namespace

LineKind classify_line(InStream& in, std::string_view mark, int64_t* after_mark) {
  if (mark.empty()) {
    *after_mark = in.tell();
    if (in.window().empty()) return LineKind::End;
    skip_line(in);
    return LineKind::Record;
  }
  std::span<const uint8_t> w = in.window();
  if (!w.empty() && w[0] != '\r' && w[0] != static_cast<uint8_t>(mark[0])) {
    // The first byte already tells a plain line.
    in.advance(1);
    skip_line(in);
    return LineKind::Plain;
  }
  for (char m : mark) {
    int b = in.get();
    if (b == kEof) return LineKind::End;
    if (b == '\r') {
      in.get();
      return LineKind::Plain;
    }
    if (b != static_cast<uint8_t>(m)) {
      skip_line(in);
      return LineKind::Plain;
    }
  }
  *after_mark = in.tell();
  skip_line(in);
  return LineKind::Record;
}

int skip_line(InStream& in) {
  // A line with no LF for a long way (a file of CR line ends, one long line)
  // is searched to its LF once; a later skip from inside it goes straight
  // there.
  const int64_t from = in.tell();
  Lookahead& ahead = in.lookahead();
  if (ahead.lf_from >= 0 && ahead.lf_from <= from && from <= ahead.lf_at) {
    if (ahead.lf_at_end) {
      in.seek_to_end(ahead.lf_at);
      return kEof;
    }
    in.seek(ahead.lf_at + 1);
    return '\n';
  }
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) {
      remember_lf(ahead, from, in.tell(), true);
      return kEof;
    }
    const void* lf = memchr(w.data(), '\n', w.size());
    if (lf != nullptr) {
      in.advance(static_cast<const uint8_t*>(lf) - w.data());
      remember_lf(ahead, from, in.tell(), false);
      in.advance(1);
      return '\n';
    }
    in.advance(w.size());
  }
}

int read_char_by_bytes(InStream& in) {
  int b1 = in.get();
  if (b1 == kEof) return kEof;
  int b2 = in.get();
  if (b2 == kEof) return b1;
  if (is_lead(static_cast<uint8_t>(b1))) return b1 << 8 | b2;
  in.unget();
  return b1;
}

void copy_line(InStream& in, OutStream& out) {
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) break;
    const void* cr = memchr(w.data(), '\r', w.size());
    if (cr != nullptr) {
      size_t n = static_cast<const uint8_t*>(cr) - w.data();
      out.write(w.data(), n);
      in.advance(n + 1);
      in.get();  // the LF, unexamined
      break;
    }
    out.write(w.data(), w.size());
    in.advance(w.size());
  }
  out.crlf();
}

void copy_columns(InStream& in, OutStream& out, int n) {
  std::span<const uint8_t> w = in.window();
  size_t run = column_run(w, static_cast<size_t>(n));
  if (run > 0) {
    out.write(w.data(), run);
    in.advance(run);
  }
  int count = static_cast<int>(run);
  int held = kEof;  // a lead byte waiting for its trail byte
  while (count < n) {
    int b = in.get();
    if (b == kEof) {
      out.crlf();
      return;
    }
    if (held != kEof) {
      out.put(static_cast<uint8_t>(held));
      out.put(static_cast<uint8_t>(b));
      held = kEof;
      ++count;
    } else if (is_lead(static_cast<uint8_t>(b))) {
      held = b;
      ++count;
    } else if (b == '\r') {
      in.get();
      out.crlf();
      return;
    } else {
      out.put(static_cast<uint8_t>(b));
      ++count;
    }
  }
  skip_line(in);
  out.crlf();
}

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

void copy_bytes(InStream& in, OutStream& out, uint64_t n) {
  while (n > 0) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) return;
    size_t k = w.size() < n ? w.size() : static_cast<size_t>(n);
    out.write(w.data(), k);
    in.advance(k);
    n -= k;
  }
}

void copy_known_bytes(InStream& in, OutStream& out, int64_t offset, uint64_t n) {
  const int64_t end = offset + static_cast<int64_t>(n);
  if (in.fd() >= 0 && out.kernel_copies_allowed()) {
    // In the kernel: a long text, or one that makes a run of texts long.
    // Shorter ones go through the stream's buffer (most often they are
    // still in it), with no system call of their own.
    const bool follows = out.follows_range(in, offset);
    if (n >= OutStream::kKernelCopyMin ||
        (follows && (out.range_waits_at(in, offset) || out.range_run() + n >= OutStream::kKernelCopyMin))) {
      out.write_range(in, offset, n);
      in.seek(end);
      return;
    }
    in.seek(offset);
    copy_bytes(in, out, n);
    out.note_range(in, offset, end);
    return;
  }
  in.seek(offset);
  copy_bytes(in, out, n);
}

}  // namespace kivo

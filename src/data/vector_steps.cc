// The vector steps of the plain-line pass (vector_steps.h): the same loop
// in vectors of 16 and of 32 bytes. The rule each width must agree with is
// the byte-by-byte reading of the events in vector_steps.h; the test that
// holds every width to it is tests/data/vector_steps_test.cc.
#include "data/vector_steps.h"

#include <string.h>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

namespace kivo {

namespace {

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

constexpr size_t kQuickStep = vector_steps::kStep;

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
      // An LF followed by an LF already breaks the pairing above.
      bad |= x_lf & reinterpret_cast<V>(y == mark);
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

}  // namespace kivo

// Every width of the vector steps against the byte-by-byte reading of the
// events they look for (vector_steps.h).
#include "data/vector_steps.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kivo {
namespace {

// The steps of the plain-line pass by the byte rules: steps of kStep bytes
// while the step and the byte after it are there and the step holds no event.
size_t ref_steps(const uint8_t* p, size_t n, uint8_t first, int* lfs, size_t* last_lf_step) {
  constexpr size_t kStep = vector_steps::kStep;
  size_t b = 0;
  for (; n - b > kStep; b += kStep) {
    int here = 0;
    for (size_t i = b; i < b + kStep; ++i) {
      const bool cr = p[i] == '\r';
      const bool lf = p[i] == '\n';
      const bool lf_next = p[i + 1] == '\n';
      if (cr != lf_next || (lf && (lf_next || p[i + 1] == first))) return b;
      here += lf;
    }
    if (here > 0) *last_lf_step = b;
    *lfs += here;
  }
  return b;
}

// The pass takes the widest steps the processor has, so the other widths run
// here alone: each one on long clean texts with faults planted anywhere and
// texts of nothing but CR LF pairs (the most LFs a step can count), from any
// start, against the byte rules.
TEST(FastPaths, PlainLineStepsOfEveryWidthAgreeWithTheRules) {
  std::vector<std::pair<const char*, vector_steps::Steps>> widths = {
      {"16", vector_steps::steps_16}};
  if (vector_steps::steps_32() != nullptr) widths.emplace_back("32", vector_steps::steps_32());
  std::mt19937 rng(160);
  const char* const faults[] = {"\r", "\n", "@", "\n\n", "\r\r\n", "\n@", "\x81\r"};
  for (int round = 0; round < 600; ++round) {
    std::string s;
    const bool pairs = round % 10 == 0;
    for (size_t len = 1024 + rng() % 20000; s.size() < len;) {
      for (size_t n = pairs ? 0 : rng() % 90; n > 0; --n)
        s += static_cast<char>(" a\x81\x40@\t"[rng() % 6]);
      s += "\r\n";
    }
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
      s.insert(rng() % s.size(), faults[rng() % (sizeof faults / sizeof faults[0])]);
    }
    size_t from = rng() % 512;
    while (from < s.size() && s[from] == '\n') ++from;
    const uint8_t first = "@\x81\r"[rng() % 3];
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + from;
    const size_t n = s.size() - from - rng() % 2;  // the byte after the n may be there
    int want_lfs = 0;
    size_t want_last = n;
    const size_t want = ref_steps(p, n, first, &want_lfs, &want_last);
    for (const auto& [name, steps] : widths) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", width " << name << ", from "
                                      << from << " of " << s.size());
      int lfs = 0;
      size_t last = n;
      ASSERT_EQ(steps(p, n, first, &lfs, &last), want);
      ASSERT_EQ(lfs, want_lfs);
      ASSERT_EQ(last, want_last);
    }
  }
}

}  // namespace
}  // namespace kivo

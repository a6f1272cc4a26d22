// Linear matching of a fixed string in a sequence of units (bytes or
// character codes): the Knuth-Morris-Pratt automaton. Each unit of the text
// is looked at once, and a mismatch after a partial match falls back along
// the string's borders instead of reading the text again, so a search costs
// the text's length plus the string's, however repetitive both are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo {

template <typename Unit>
class LinearMatch {
 public:
  LinearMatch() = default;
  // REQUIRES: n >= 1.
  LinearMatch(const Unit* units, size_t n) : units_(units, units + n), border_(n, 0) {
    // border_[i]: the length of the longest proper prefix of units[0..i]
    // that is also a suffix of it.
    for (size_t i = 1, k = 0; i < n; ++i) {
      while (k > 0 && units_[i] != units_[k]) k = border_[k - 1];
      if (units_[i] == units_[k]) ++k;
      border_[i] = static_cast<uint32_t>(k);
    }
  }

  size_t size() const { return units_.size(); }

  // The units matched after unit c, given k matched before it (k < size()).
  size_t step(size_t k, Unit c) const {
    while (k > 0 && units_[k] != c) k = border_[k - 1];
    return units_[k] == c ? k + 1 : 0;
  }
  // The units still matched after a whole match, to find the next one (also
  // overlapping ones).
  size_t after_match() const { return border_.back(); }

 private:
  std::vector<Unit> units_;
  std::vector<uint32_t> border_;
};

}  // namespace kivo

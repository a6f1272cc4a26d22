#include "data/line_ends.h"

#include <string.h>

namespace kivo {

namespace {

// Numbers the places before `upto` (a stream offset, just past an LF or at
// the end): they lie on `line`.
void number_places(std::span<const int64_t> places, std::span<uint64_t> lines, size_t* next,
                   int64_t upto, uint64_t line) {
  while (*next < places.size() && places[*next] < upto) lines[(*next)++] = line;
}

// The stray line end at `offset`, on `line`: the places up to it are
// numbered.
StrayLineEnd stray_at(std::span<const int64_t> places, std::span<uint64_t> lines, size_t* next,
                      bool bare_lf, int64_t offset, uint64_t line, int64_t line_start) {
  number_places(places, lines, next, offset + 1, line);
  return {true, bare_lf, offset, line, line_start};
}

}  // namespace

StrayLineEnd check_line_ends(InStream& in, std::span<const int64_t> places,
                             std::span<uint64_t> lines) {
  uint64_t line = 1;
  int64_t line_start = in.tell();
  size_t next = 0;
  bool after_cr = false;  // the last byte of the window before was a CR
  for (;;) {
    const int64_t base = in.tell();
    std::span<const uint8_t> w = in.window();
    if (w.empty()) break;
    const uint8_t* p = w.data();
    const size_t n = w.size();
    size_t i = 0;
    if (after_cr) {
      if (p[0] != '\n') return stray_at(places, lines, &next, false, base - 1, line, line_start);
      number_places(places, lines, &next, base + 1, line++);
      line_start = base + 1;
      i = 1;
      after_cr = false;
    }
    while (i < n) {
      const void* cr = memchr(p + i, '\r', n - i);
      const size_t at = cr != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - p) : n;
      const void* lf = memchr(p + i, '\n', at - i);
      if (lf != nullptr) {
        return stray_at(places, lines, &next, true, base + (static_cast<const uint8_t*>(lf) - p), line,
                        line_start);
      }
      if (cr == nullptr) break;
      if (at + 1 == n) {
        after_cr = true;
        break;
      }
      if (p[at + 1] != '\n') {
        return stray_at(places, lines, &next, false, base + static_cast<int64_t>(at), line,
                        line_start);
      }
      number_places(places, lines, &next, base + static_cast<int64_t>(at) + 2, line++);
      line_start = base + static_cast<int64_t>(at) + 2;
      i = at + 2;
    }
    in.advance(n);
  }
  number_places(places, lines, &next, INT64_MAX, line);
  return {};
}

}  // namespace kivo

#include "data/line_ends.h"

#include <string.h>

#include <algorithm>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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


namespace {

// The first j with j + 1 < n where the pair p[j], p[j + 1] is broken: p[j]
// a CR and p[j + 1] no LF, or p[j + 1] an LF and p[j] no CR. n when there
// is none. Sixteen pairs at a time where the bytes allow.
size_t first_broken_pair(const uint8_t* p, size_t n) {
  size_t j = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; j + 17 <= n; j += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 1));
    const unsigned broken = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_xor_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(y, lf))));
    if (broken != 0) return j + static_cast<size_t>(__builtin_ctz(broken));
  }
#endif
  for (; j + 1 < n; ++j) {
    if ((p[j] == '\r') != (p[j + 1] == '\n')) return j;
  }
  return n;
}

}  // namespace

int64_t first_unpaired_line_end(InStream& in, int64_t from, int64_t to) {
  bool cr_before = false;  // the byte before `pos` is a CR
  if (from > 0) {
    in.seek(from - 1);
    cr_before = in.get() == '\r';
  } else {
    in.seek(from);
  }
  int64_t pos = from;
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) return kPairedThroughout;  // a CR at the very end breaks nothing
    // The first byte against the one before it: an LF without its CR, or
    // the CR before it (inside the range) without its LF.
    if (w[0] == '\n' && !cr_before && (to < 0 || pos < to)) return pos;
    if (cr_before && w[0] != '\n' && pos > from) return pos - 1;
    if (to >= 0 && pos >= to) return kPairedThroughout;
    size_t n = w.size();
    if (to >= 0 && static_cast<uint64_t>(to - pos) < n) n = static_cast<size_t>(to - pos);
    const size_t j = first_broken_pair(w.data(), n);
    if (j < n) return pos + static_cast<int64_t>(w[j] == '\r' ? j : j + 1);
    cr_before = w[n - 1] == '\r';
    in.advance(n);
    pos += static_cast<int64_t>(n);
  }
}

int64_t first_unpaired_in_records(InStream& in, const RecordTable& table, int n,
                                  int64_t data_start) {
  int64_t unproven = data_start;  // the start of the bytes not known to be clean
  for (int i = 0; i < n; ++i) {
    const RecordSlot& slot = table.slot(i);
    if (slot.clean_length == 0) continue;
    if (slot.offset > unproven) {
      const int64_t at = first_unpaired_line_end(in, unproven, slot.offset);
      if (at != kPairedThroughout || in.failed()) return at;
    }
    unproven = slot.offset + slot.clean_length;
  }
  return first_unpaired_line_end(in, unproven);
}

uint64_t count_line_feeds(InStream& in, int64_t from, int64_t to) {
  in.seek(from);
  uint64_t lfs = 0;
  for (int64_t pos = from; pos < to;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) break;
    const size_t n = static_cast<uint64_t>(to - pos) < w.size() ? static_cast<size_t>(to - pos)
                                                                : w.size();
    lfs += static_cast<uint64_t>(std::count(w.data(), w.data() + n, '\n'));
    in.advance(n);
    pos += static_cast<int64_t>(n);
  }
  return lfs;
}

bool mend_line_ends(InStream& in, OutStream& out) {
  bool cr_before = false;  // the last byte written was a CR that waits for its LF
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) break;
    const uint8_t* p = w.data();
    const size_t n = w.size();
    size_t done = 0;  // bytes of w written
    if (cr_before && p[0] != '\n') out.put('\n');
    if (!cr_before && p[0] == '\n') out.put('\r');
    // From here on each fault is a pair inside w; the byte before w[0] was
    // judged above.
    for (;;) {
      const size_t j = first_broken_pair(p + done, n - done) + done;
      if (j >= n) break;
      out.write(p + done, j + 1 - done);
      done = j + 1;
      // p[j] is a CR without its LF, or p[j + 1] an LF without its CR.
      out.put(p[j] == '\r' ? '\n' : '\r');
    }
    out.write(p + done, n - done);
    cr_before = p[n - 1] == '\r';
    in.advance(n);
  }
  if (cr_before) out.put('\n');
  return !in.failed();
}

}  // namespace kivo

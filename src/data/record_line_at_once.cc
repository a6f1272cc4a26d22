#include "data/record_line_at_once.h"

#include <string.h>

#include "data/record_table.h"
#include "text/sjis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo {

namespace {

// The position of the first CR or LF of p[0..n) when it is a CR followed by
// an LF; 0 when it is not, or when there is none.
#if defined(__SSE2__)
size_t first_line_end(const uint8_t* p, size_t n) {
  constexpr size_t kChunk = 16;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  size_t at = 0;
  for (; at + kChunk <= n; at += kChunk) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const unsigned ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
    if (ends != 0) {
      const size_t e = at + static_cast<size_t>(__builtin_ctz(ends));
      return p[e] == '\r' && e + 1 < n && p[e + 1] == '\n' ? e : 0;
    }
  }
  for (; at < n; ++at) {
    if (p[at] == '\r' || p[at] == '\n') return p[at] == '\r' && at + 1 < n && p[at + 1] == '\n' ? at : 0;
  }
  return 0;
}
#else
size_t first_line_end(const uint8_t* p, size_t n) {
  for (size_t at = 0; at < n; ++at) {
    if (p[at] == '\r' || p[at] == '\n') return p[at] == '\r' && at + 1 < n && p[at + 1] == '\n' ? at : 0;
  }
  return 0;
}
#endif

}  // namespace

bool reads_record_lines_at_once(const RecordSyntax& syntax, const Address& address) {
  const std::string_view mark = syntax.record_mark;
  return !mark.empty() && mark.find_first_of("\r\n") == std::string_view::npos &&
         syntax.separator == 0 && *address.line_string == '\0' && *address.field_string == '\0' &&
         address.address_line == 1 && address.address_field == 1;
}

bool read_record_line_at_once(std::span<const uint8_t> w, std::string_view mark,
                              RecordLineAtOnce* line) {
  const uint8_t* p = w.data();
  const size_t m = mark.size();
  if (w.size() <= m || p[0] != static_cast<uint8_t>(mark[0]) ||
      (m > 1 && memcmp(p + 1, mark.data() + 1, m - 1) != 0)) {
    return false;
  }
  const size_t cr = first_line_end(p, w.size());
  if (cr == 0) return false;
  // Field 1 from the byte after the mark: whole characters up to a blank or
  // the CR, at most kKeyBytes of them, never half of a double-byte one. A
  // lead byte before the CR would take it as its trail byte.
  size_t i = m;
  const size_t limit = m + kKeyBytes;
  while (i < cr) {
    const uint8_t b = p[i];
    if (is_lead(b)) {
      if (i + 1 == cr) return false;
      if (i + 2 > limit) break;
      i += 2;
    } else {
      if (b == ' ' || b == '\t' || i == limit) break;
      ++i;
    }
  }
  line->length = cr + 2;
  line->key_from = m;
  line->key_length = i - m;
  return true;
}

}  // namespace kivo

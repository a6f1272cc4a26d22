#include "data/record_at_once.h"

#include <string.h>

#include "data/record_table.h"
#include "text/sjis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo {

namespace {

constexpr size_t kNoLineEnd = SIZE_MAX;

// The answer of line_end for the first CR or LF, at e.
size_t line_end_at(const uint8_t* p, size_t n, size_t e) {
  return p[e] == '\r' && e + 1 < n && p[e + 1] == '\n' ? e : kNoLineEnd;
}

// The position of the CR that ends the line at p when it is the first CR or
// LF of p[0..n) and an LF follows it; kNoLineEnd when the first is no such
// CR, or when there is none.
#if defined(__SSE2__)
[[gnu::always_inline]] inline size_t line_end(const uint8_t* p, size_t n) {
  constexpr size_t kChunk = 16;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  size_t at = 0;
  for (; at + kChunk <= n; at += kChunk) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const unsigned ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
    if (ends != 0) return line_end_at(p, n, at + static_cast<size_t>(__builtin_ctz(ends)));
  }
  for (; at < n; ++at) {
    if (p[at] == '\r' || p[at] == '\n') return line_end_at(p, n, at);
  }
  return kNoLineEnd;
}
#else
[[gnu::always_inline]] inline size_t line_end(const uint8_t* p, size_t n) {
  for (size_t at = 0; at < n; ++at) {
    if (p[at] == '\r' || p[at] == '\n') return line_end_at(p, n, at);
  }
  return kNoLineEnd;
}
#endif

// The end of the run of ASCII bytes that are no blank from `from` on, cut
// to `to` (the CR or the key's limit, at most kKeyBytes on): the walk of a
// key passes such bytes one at a time, and this passes them at once. From
// `from` itself where the window holds too few bytes to look at at once.
#if defined(__SSE2__)
size_t ascii_run(const uint8_t* p, size_t n, size_t from, size_t to) {
  static_assert(kKeyBytes <= 32);
  if (from + 32 > n) return from;
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from + 16));
  const __m128i stop_a = _mm_or_si128(a, _mm_or_si128(_mm_cmpeq_epi8(a, space), _mm_cmpeq_epi8(a, tab)));
  const __m128i stop_b = _mm_or_si128(b, _mm_or_si128(_mm_cmpeq_epi8(b, space), _mm_cmpeq_epi8(b, tab)));
  const uint32_t stops = static_cast<uint32_t>(_mm_movemask_epi8(stop_a)) |
                         static_cast<uint32_t>(_mm_movemask_epi8(stop_b)) << 16;
  const size_t run = stops != 0 ? static_cast<size_t>(__builtin_ctz(stops)) : 32;
  return from + run < to ? from + run : to;
}
#else
size_t ascii_run(const uint8_t*, size_t, size_t from, size_t) { return from; }
#endif

// Stores the `length` bytes of the key at p + from in key, up to the first
// NUL among them (a key is a C string), zero bytes after them up to its end
// (kKeyBytes + 2 bytes).
void store_key(const uint8_t* p, size_t n, size_t from, size_t length, char* key) {
  constexpr size_t kStored = kKeyBytes + 2;
#if defined(__SSE2__)
  static_assert(kStored == 32);
  if (from + kStored <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from + 16));
    const __m128i zero = _mm_setzero_si128();
    const uint32_t nuls = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) |
                          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) << 16;
    if (nuls != 0 && static_cast<size_t>(__builtin_ctz(nuls)) < length) {
      length = static_cast<size_t>(__builtin_ctz(nuls));
    }
    // All ones for the key's bytes, zero after them.
    static const uint8_t kKept[2 * kStored] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t* kept = kKept + kStored - length;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(key),
                     _mm_and_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(key + 16),
                     _mm_and_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + 16))));
    return;
  }
#else
  (void)n;
#endif
  memset(key, 0, kStored);
  const void* nul = memchr(p + from, 0, length);
  if (nul != nullptr) length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (p + from));
  memcpy(key, p + from, length);
}

}  // namespace

bool reads_records_at_once(const RecordSyntax& syntax, const Address& address) {
  const std::string_view mark = syntax.record_mark;
  return !mark.empty() && mark.find_first_of("\r\n") == std::string_view::npos &&
         syntax.separator == 0 && *address.line_string == '\0' && *address.field_string == '\0' &&
         address.address_line == 1 && address.address_field == 1;
}

bool read_record_at_once(std::span<const uint8_t> w, std::string_view mark, RecordAtOnce* record) {
  const uint8_t* p = w.data();
  const size_t n = w.size();
  const size_t m = mark.size();
  const uint8_t first = static_cast<uint8_t>(mark[0]);
  if (n <= m || p[0] != first || (m > 1 && memcmp(p + 1, mark.data() + 1, m - 1) != 0)) {
    return false;
  }
  // The mark holds no CR or LF, so the line's first one is past it.
  const size_t cr = line_end(p, n);
  if (cr == kNoLineEnd) return false;
  // Field 1 from the byte after the mark: whole characters up to a blank or
  // the CR, at most kKeyBytes of them, never half of a double-byte one. A
  // lead byte before the CR would take it as its trail byte.
  const size_t limit = m + kKeyBytes;
  size_t i = ascii_run(p, n, m, cr < limit ? cr : limit);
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
  record->key_from = m;
  record->key_length = i - m;
  store_key(p, n, m, i - m, record->key);
  // The plain lines after it, each clean and whole in the window, as far as
  // the record is short.
  size_t at = cr + 2;
  int lines = 0;
  const size_t short_end = n < kShortRecordBytes ? n : kShortRecordBytes;
  const size_t seen = n < 2 * kShortRecordBytes ? n : 2 * kShortRecordBytes;  // line ends sought
  while (at < short_end && p[at] != first && p[at] != '\n') {
    const size_t end = line_end(p + at, seen - at);
    if (end == kNoLineEnd) break;
    at += end + 2;
    ++lines;
  }
  record->length = at;
  record->plain_lines = lines;
  return true;
}

}  // namespace kivo

#include "select/string_search.h"

#include <stdint.h>
#include <string.h>

#include <span>
#include <string_view>
#include <vector>

#include "data/line_reading.h"
#include "select/linear_match.h"
#include "text/sjis.h"

namespace kivo {

namespace {

// ---- Character by character --------------------------------------------

enum class LineScan { Found, LineEnd, End };

// Called just after the CR of a line end: drops the character after it (its
// LF) and tells whether the record goes on. Returns true iff the next line is
// a plain line, with the stream at its start; false at the next record line
// or the end of the file.
bool next_line_of_record(InStream& in, std::string_view mark) {
  read_char(in);
  int64_t line = in.tell();
  int64_t after_mark = line;
  if (classify_line(in, mark, &after_mark) != LineKind::Plain) return false;
  in.seek(line);
  return true;
}

// The string as characters, matched one character of the walk at a time.
LinearMatch<uint16_t> char_match(const char* s) {
  std::vector<uint16_t> codes;
  for (const char* p = s; *p != '\0';) {
    const uint16_t c = char_code_at(p);
    codes.push_back(c);
    p += char_width(c);
  }
  return LinearMatch<uint16_t>(codes.data(), codes.size());
}

// Searches the rest of the current line from the character at the current
// position for the string's characters in a row. LineEnd: the line's CR has
// been read, nothing found (a partial match does not go on into the next
// line).
LineScan scan_line(InStream& in, const LinearMatch<uint16_t>& chars) {
  size_t k = 0;
  for (;;) {
    int c = read_char(in);
    if (c == kEof) return LineScan::End;
    if (c == '\r') return LineScan::LineEnd;
    k = chars.step(k, static_cast<uint16_t>(c));
    if (k == chars.size()) return LineScan::Found;
  }
}

// ---- From the buffered window ------------------------------------------
//
// The window starts at a character boundary of the walk (the byte after the
// mark, or a line start), and the walk runs on across line ends unchanged:
// the character dropped after a CR is read like any other. A CR character
// ends a line unless it is itself the character dropped after a line's CR,
// so in a run of CR bytes every second one ends a line. A match is an
// occurrence of the string's bytes that starts on a boundary, is not the
// character dropped after a line end, and lies before the first line start
// that begins with the mark. Byte equality from a boundary is character
// equality as long as the string neither holds a CR character (a CR never
// matches) nor ends in a lone lead byte (that one matches only at the end of
// the file); such strings, and marks that are empty or hold a CR, take the
// character-by-character path.

constexpr size_t kNone = SIZE_MAX;

// Answers "does a character start at x?" for a window whose first byte
// starts one. The position after a byte that is no lead byte starts a
// character, and a run of lead-range bytes pairs up from its start.
class Boundaries {
 public:
  explicit Boundaries(std::span<const uint8_t> w) : w_(w) {}

  // Cheapest when asked in rising order.
  bool at(size_t x) {
    size_t low = known_ <= x ? known_ : 0;
    size_t j = x;
    while (j > low && is_lead(w_[j - 1])) --j;
    bool starts = (x - j) % 2 == 0;
    known_ = starts ? x : x + 1;
    return starts;
  }

 private:
  std::span<const uint8_t> w_;
  size_t known_ = 0;  // a position known to start a character
};

// How often a byte turns up in Shift-JIS text, roughly: memchr looks for the
// least common byte of the search string.
int commonness(uint8_t b) {
  if (is_blank(b)) return 4;
  if (b >= 0x81 && b <= 0x9F) return 3;  // kana and the common kanji
  if (is_lead(b) || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return 2;
  return 1;
}

// Strings up to this long are found by memchr for their rarest byte and a
// comparison at each hit; a longer one costs too much per hit on repetitive
// text and is matched byte by byte in one pass.
constexpr size_t kShortNeedle = 32;

struct Needle {
  const uint8_t* bytes = nullptr;
  size_t len = 0;
  size_t rare = 0;  // index of the byte that memchr looks for
  LinearMatch<uint8_t> linear;  // for a string longer than kShortNeedle
};

// Returns true iff the window can decide for this string and mark.
bool prepare_needle(const char* s, std::string_view mark, Needle* nd) {
  if (mark.empty() || mark.find('\r') != std::string_view::npos) return false;
  for (const char* p = s; *p != '\0';) {
    uint16_t c = char_code_at(p);
    if (c == '\r' || (c < 256 && is_lead(static_cast<uint8_t>(c)))) return false;
    p += char_width(c);
  }
  nd->bytes = reinterpret_cast<const uint8_t*>(s);
  nd->len = strlen(s);
  for (size_t i = 1; i < nd->len; ++i) {
    if (commonness(nd->bytes[i]) <= commonness(nd->bytes[nd->rare])) nd->rare = i;
  }
  if (nd->len > kShortNeedle) nd->linear = LinearMatch<uint8_t>(nd->bytes, nd->len);
  return true;
}

const uint8_t* find_byte(std::span<const uint8_t> w, size_t from, size_t to, uint8_t b) {
  return static_cast<const uint8_t*>(memchr(w.data() + from, b, to - from));
}

// REQUIRES: w[c] is a CR. Returns true iff it ends a line: it starts a
// character and is not the character dropped after the CR before it.
bool ends_line(std::span<const uint8_t> w, size_t c, Boundaries& b) {
  size_t first = c;
  while (first > 0 && w[first - 1] == '\r') --first;
  // The first CR of the run ends a line when it starts a character; when it
  // is a trail byte, the next one does. From there they alternate.
  return ((c - first) % 2 == 0) == b.at(first);
}

// Returns true iff a match may start at q: q starts a character that is not
// the one dropped after a line end.
bool valid_start(std::span<const uint8_t> w, size_t q, Boundaries& b) {
  if (q > 0 && w[q - 1] == '\r') return !ends_line(w, q - 1, b);
  return b.at(q);
}

// first_match for a long string: every occurrence in one pass, in rising
// order.
size_t first_linear_match(std::span<const uint8_t> w, size_t limit, const Needle& nd,
                          Boundaries& b) {
  size_t k = 0;
  for (size_t i = 0; i < limit; ++i) {
    k = nd.linear.step(k, w[i]);
    if (k < nd.len) continue;
    const size_t q = i + 1 - nd.len;
    if (valid_start(w, q, b)) return q;
    k = nd.linear.after_match();
  }
  return kNone;
}

// The first valid match lying wholly in [0, limit), or kNone.
size_t first_match(std::span<const uint8_t> w, size_t limit, const Needle& nd) {
  if (limit < nd.len) return kNone;
  Boundaries b(w);
  if (nd.len > kShortNeedle) return first_linear_match(w, limit, nd, b);
  const size_t last_hit = limit - nd.len + nd.rare;  // the rare byte of a match ending at limit
  for (size_t from = nd.rare; from <= last_hit;) {
    const uint8_t* hit = find_byte(w, from, last_hit + 1, nd.bytes[nd.rare]);
    if (hit == nullptr) return kNone;
    size_t q = static_cast<size_t>(hit - w.data()) - nd.rare;
    if (memcmp(w.data() + q, nd.bytes, nd.len) == 0 && valid_start(w, q, b)) return q;
    from = q + nd.rare + 1;
  }
  return kNone;
}

// Returns true iff a line starts at m: m follows a line's CR and the
// character dropped after it.
bool is_line_start(std::span<const uint8_t> w, size_t m, Boundaries& b) {
  if (m >= 2 && w[m - 2] == '\r' && !is_lead(w[m - 1])) return ends_line(w, m - 2, b);
  if (m >= 3 && w[m - 3] == '\r' && is_lead(w[m - 2])) return ends_line(w, m - 3, b);
  return false;
}

// The first line start at or before `upto` that begins with the mark (whose
// bytes lie in the window), where the record ends; or kNone.
size_t first_record_end(std::span<const uint8_t> w, size_t upto, std::string_view mark) {
  if (w.size() < mark.size()) return kNone;
  const size_t last = upto < w.size() - mark.size() ? upto : w.size() - mark.size();
  Boundaries b(w);
  for (size_t m = 2; m <= last;) {
    const uint8_t* hit = find_byte(w, m, last + 1, static_cast<uint8_t>(mark[0]));
    if (hit == nullptr) return kNone;
    m = static_cast<size_t>(hit - w.data());
    if (memcmp(hit, mark.data(), mark.size()) == 0 && is_line_start(w, m, b)) return m;
    ++m;
  }
  return kNone;
}

// Returns true iff the record line that the scan found at r shows as one:
// it follows a CR LF whose CR ends a line, and it begins with the mark.
bool is_record_start(std::span<const uint8_t> w, size_t r, std::string_view mark) {
  if (r < 2 || r + mark.size() > w.size() || w[r - 2] != '\r' || w[r - 1] != '\n') return false;
  if (memcmp(w.data() + r, mark.data(), mark.size()) != 0) return false;
  Boundaries b(w);
  return ends_line(w, r - 2, b);
}

// The last line start in the window followed by at least the mark's length
// of bytes, or kNone.
size_t last_line_start(std::span<const uint8_t> w, size_t mark_len) {
  Boundaries b(w);
  for (size_t c = w.size(); c-- > 0;) {
    if (w[c] != '\r' || c + 1 >= w.size()) continue;
    size_t x = c + 1 + (is_lead(w[c + 1]) ? 2 : 1);
    if (x + mark_len <= w.size() && ends_line(w, c, b)) return x;
  }
  return kNone;
}

enum class Verdict { Found, NotFound, Open };

// Decides from the window at the current position (a character boundary in
// a plain line of the record, nothing pending). Open: the window cannot
// decide; the stream has moved to a line start from which the search goes
// on, or stayed.
Verdict search_window(InStream& in, const Needle& nd, std::string_view mark, int64_t next_record) {
  const int64_t start = in.tell();
  std::span<const uint8_t> w = in.window();
  if (w.empty()) return Verdict::Open;
  if (next_record > start && next_record - start <= static_cast<int64_t>(w.size())) {
    size_t r = static_cast<size_t>(next_record - start);
    if (is_record_start(w, r, mark)) {
      size_t q = first_match(w, r, nd);
      if (q == kNone || first_record_end(w, q, mark) != kNone) return Verdict::NotFound;
      return Verdict::Found;
    }
  }
  size_t q = first_match(w, w.size(), nd);
  if (first_record_end(w, q == kNone ? w.size() : q, mark) != kNone) return Verdict::NotFound;
  // A match is sure once the mark's length of bytes follows it: the line
  // cannot then be a last, unsearched beginning of the mark.
  if (q != kNone && q + mark.size() <= w.size()) return Verdict::Found;
  size_t line = last_line_start(w, mark.size());
  if (line != kNone) in.advance(line);
  return Verdict::Open;
}

// string_search with the window's preparation of s done once: `nd` is null
// when the window cannot decide for s.
bool search_record(InStream& in, const LinearMatch<uint16_t>& chars, std::string_view mark,
                   const Needle* nd, int64_t next_record) {
  int64_t after_mark = in.tell();
  if (classify_line(in, mark, &after_mark) != LineKind::Record) return false;
  in.seek(after_mark);  // the mark itself is never searched
  for (;;) {
    if (nd != nullptr) {
      Verdict v = search_window(in, *nd, mark, next_record);
      if (v != Verdict::Open) return v == Verdict::Found;
    }
    LineScan r = scan_line(in, chars);
    if (r == LineScan::Found) return true;
    if (r == LineScan::End || !next_line_of_record(in, mark)) return false;
  }
}

}  // namespace

struct RecordSearch::Prepared {
  std::string_view mark;
  Needle needle;
  bool windowed = false;
  LinearMatch<uint16_t> chars;
};

RecordSearch::RecordSearch(const char* s, std::string_view mark) : prepared_(new Prepared) {
  prepared_->mark = mark;
  prepared_->windowed = prepare_needle(s, mark, &prepared_->needle);
  prepared_->chars = char_match(s);
}

RecordSearch::~RecordSearch() = default;

bool RecordSearch::contains(InStream& in, int64_t offset, int64_t next_record) const {
  const Prepared& p = *prepared_;
  in.seek(offset);
  return search_record(in, p.chars, p.mark, p.windowed ? &p.needle : nullptr, next_record);
}

void string_filter(const Options& options, InStream& in, RecordTable& table, int n) {
  const RecordSearch search(options.search_string, options.syntax.record_mark);
  for (int i = 0; i < n; ++i) {
    RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    int64_t next = i + 1 < n ? table.slot(i + 1).offset : -1;
    if (!search.contains(in, slot.offset, next)) slot.flags &= ~SELECTED;
  }
}

bool string_search(InStream& in, const char* s, std::string_view mark, int64_t next_record) {
  return RecordSearch(s, mark).contains(in, in.tell(), next_record);
}

}  // namespace kivo

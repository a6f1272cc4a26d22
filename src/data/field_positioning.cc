#include "data/field_positioning.h"

#include <stdint.h>
#include <string.h>

#include <span>
#include <string_view>

#include "data/line_reading.h"
#include "data/lookahead.h"
#include "data/plain_lines.h"
#include "text/sjis.h"

namespace kivo {

namespace {

bool is_blank_char(int c) { return c == ' ' || c == '\t'; }

// The field ends here when c is the separator in force.
bool ends_field(int c, uint16_t separator) {
  if (separator != 0) return c == separator;
  return is_blank_char(c);
}

// The bytes of the whole characters at the start of w, at most `limit`, that
// read_char would read one by one without meeting a CR or the end of the
// field. A lead byte that is the window's last byte ends the run, since its
// trail byte is not in the window.
size_t field_run(std::span<const uint8_t> w, size_t limit, uint16_t separator) {
  const size_t end = w.size() < limit ? w.size() : limit;
  size_t i = 0;
  while (i < end) {
    uint8_t b = w[i];
    if (is_lead(b)) {
      if (i + 2 > end || (b << 8 | w[i + 1]) == separator) break;
      i += 2;
    } else {
      if (b == '\r' || (separator == 0 ? is_blank(b) : b == separator)) break;
      ++i;
    }
  }
  return i;
}

// Field walks that went at least this far are remembered (see Lookahead).
constexpr int64_t kRememberedWalk = 1024;

// Walks to the end of the field the stream stands in (a character boundary)
// and reads the character that ends it: a CR, or the separator in force (a
// blank with separator 0). Returns that character, or kEof.
//
// A walk that went a long way is remembered, and a walk from a later
// position inside it that is also a character boundary of the remembered
// walk goes straight to the same end. A position right after a byte that is
// no lead byte is one: that byte ends a character whichever walk reads it.
int read_field_end(InStream& in, uint16_t separator) {
  const int64_t from = in.tell();
  Lookahead& ahead = lookahead(in);
  bool remember = true;
  if (ahead.field_from >= 0 && ahead.separator == separator && ahead.field_from <= from &&
      from <= ahead.field_at) {
    std::span<const uint8_t> before = in.behind(from - 1);
    if (from == ahead.field_from || (!before.empty() && !is_lead(before[0]))) {
      if (ahead.field_at_end) {
        in.seek_to_end(ahead.field_at);
        return kEof;
      }
      in.seek(ahead.field_at);
      remember = false;
    }
  }
  for (;;) {
    in.advance(field_run(in.window(), SIZE_MAX, separator));
    const int64_t at = in.tell();
    int c = read_char(in);
    const bool at_end = c == kEof;
    if (!at_end && c != '\r' && !ends_field(c, separator)) continue;
    if (remember && at - from >= kRememberedWalk) {
      ahead.field_from = from;
      ahead.field_at = at;
      ahead.field_at_end = at_end;
      ahead.separator = separator;
    }
    return c;
  }
}

// Copies the field at the current position into buf: at most m bytes, never
// half of a double-byte character, then a NUL. Returns the bytes stored and
// sets *rest_of_line when the stream stands inside the line still, else it
// has passed the line end.
size_t copy_field_start(InStream& in, uint16_t separator, char* buf, size_t m, bool* rest_of_line) {
  size_t count = 0;
  *rest_of_line = true;
  for (;;) {
    std::span<const uint8_t> w = in.window();
    size_t run = field_run(w, m - count, separator);
    if (run > 0) {
      memcpy(buf + count, w.data(), run);
      count += run;
      in.advance(run);
    }
    int c = read_char(in);
    if (c == kEof) {
      *rest_of_line = false;
      break;
    }
    if (separator != 0 && c == separator) break;
    if (c > 0xFF) {
      if (count + 2 > m) break;
      buf[count++] = static_cast<char>(c >> 8);
      buf[count++] = static_cast<char>(c & 0xFF);
      continue;
    }
    if (c == '\r') {
      in.get();
      *rest_of_line = false;
      break;
    }
    if (separator == 0 && is_blank_char(c)) break;
    if (count == m) break;
    buf[count++] = static_cast<char>(c);
  }
  buf[count] = '\0';
  return count;
}

}  // namespace

bool position_line(InStream& in, std::string_view mark, int n) {
  if (n < 1) return false;
  if (n == 1) return true;
  skip_line(in);
  int64_t start = 0;
  int64_t after = 0;
  for (int i = 2; i <= n; ++i) {
    start = in.tell();
    LineKind kind = classify_line(in, mark, &after);
    if (kind == LineKind::End) return false;
    if (kind == LineKind::Record) {
      in.seek(start);
      return false;
    }
  }
  in.seek(start);
  return true;
}

bool position_field(InStream& in, uint16_t separator, int n) {
  for (int i = 1; i < n; ++i) {
    int c = read_field_end(in, separator);
    if (c == kEof) return false;
    if (c == '\r') {
      in.get();
      return false;
    }
    if (separator == 0) {
      int b;
      do {
        b = in.get();
      } while (is_blank_char(b));
      if (b == kEof) return false;
      if (b == '\r') {
        in.get();
        return false;
      }
      in.unget();
    }
  }
  return true;
}

size_t copy_field(InStream& in, uint16_t separator, char* buf, size_t m) {
  bool rest_of_line = false;
  size_t count = copy_field_start(in, separator, buf, m, &rest_of_line);
  if (rest_of_line) skip_line(in);
  return count;
}

size_t copy_field_only(InStream& in, uint16_t separator, char* buf, size_t m) {
  bool rest_of_line = false;
  return copy_field_start(in, separator, buf, m, &rest_of_line);
}

bool position_line_by_content(InStream& in, const RecordSyntax& syntax, const char* s,
                              NextLine next) {
  char copy[kFieldCompareBytes + 1];
  int64_t after_mark = 0;
  for (;;) {
    int64_t line = in.tell();
    if (classify_line(in, syntax.record_mark, &after_mark) != LineKind::Plain) {
      in.seek(line);
      return false;
    }
    in.seek(line);
    copy_field(in, syntax.separator, copy, kFieldCompareBytes);
    if (strncmp(copy, s, kFieldCompareBytes) == 0) {
      in.seek(line);
      return true;
    }
    if (next == NextLine::AfterLf) {
      in.seek(line);
      skip_line(in);
    }
  }
}

namespace {

// ---- Remembered searches by content ---------------------------------------
//
// A search by content walks the fields of a line; on a line that runs a long
// way (a file whose lines end in LF alone has no line end at all for the
// field walk) the searches of one record after another would walk the same
// fields again. The last long search is remembered: a later search for the
// same string that reaches one of the remembered search's field starts has
// the same answer from there on, since both walks then go through the same
// fields.

bool same_content_search(const Lookahead& ahead, uint16_t separator, const char* s) {
  return ahead.content_from >= 0 && ahead.content_separator == separator &&
         strncmp(ahead.content, s, kFieldCompareBytes) == 0;
}

// Is `field`, a field start that the search reached just after a separator,
// also a field start of the remembered search? It is when it lies inside
// that search and the separator before it starts right after a byte that is
// no lead byte: the position after such a byte starts a character in any
// walk that reads it, so both walks read the same separator, and from there
// the same fields.
bool joins_remembered_search(InStream& in, const Lookahead& ahead, uint16_t sep, int64_t field) {
  const int64_t end = ahead.content_at;
  if (field <= ahead.content_from || (ahead.content_found ? field > end : field >= end)) {
    return false;
  }
  const int64_t width = sep > 0xFF ? 2 : 1;  // the separator's bytes; a blank is one
  const int64_t before = field - width - 1;  // the byte before the separator
  if (before < ahead.content_from) return false;
  std::span<const uint8_t> b = in.behind(before);
  return b.size() == static_cast<size_t>(width + 1) && !is_lead(b[0]);
}

// Gives the remembered search's answer. Stream afterwards: as that search
// left it.
bool remembered_answer(InStream& in, const Lookahead& ahead) {
  if (ahead.content_at_end) {
    in.seek_to_end(ahead.content_at);
  } else {
    in.seek(ahead.content_at);
  }
  return ahead.content_found;
}

// Searches that went at least this far are remembered.
constexpr int64_t kRememberedContentSearch = 1024;

bool remember_content_search(InStream& in, uint16_t separator, const char* s, int64_t from,
                             bool found) {
  const int64_t at = in.tell();
  if (at - from < kRememberedContentSearch) return found;
  Lookahead& ahead = lookahead(in);
  ahead.content_from = from;
  ahead.content_at = at;
  ahead.content_found = found;
  ahead.content_at_end = !found && in.window().empty();
  ahead.content_separator = separator;
  strncpy(ahead.content, s, kFieldCompareBytes);
  ahead.content[kFieldCompareBytes] = '\0';
  return found;
}

}  // namespace

bool position_field_by_content(InStream& in, uint16_t separator, const char* s) {
  char copy[kFieldCompareBytes + 1];
  const int64_t from = in.tell();
  const bool known = same_content_search(lookahead(in), separator, s);
  if (known && from == lookahead(in).content_from) return remembered_answer(in, lookahead(in));
  for (bool first = true;; first = false) {
    const int64_t field = in.tell();
    if (known && !first && joins_remembered_search(in, lookahead(in), separator, field)) {
      return remembered_answer(in, lookahead(in));
    }
    bool rest_of_line = false;
    copy_field_start(in, separator, copy, kFieldCompareBytes, &rest_of_line);
    in.seek(field);
    if (strncmp(copy, s, kFieldCompareBytes) == 0)
      return remember_content_search(in, separator, s, from, true);
    // Field k + 1 from the start of field k is field k + 1 from the line
    // start: each field is walked once.
    if (!position_field(in, separator, 2)) {
      return remember_content_search(in, separator, s, from, false);
    }
  }
}

int write_field(InStream& in, uint16_t separator, OutStream& out) {
  int width = 0;
  for (;;) {
    std::span<const uint8_t> w = in.window();
    size_t run = field_run(w, SIZE_MAX, separator);
    if (run > 0) {
      out.write(w.data(), run);
      width += static_cast<int>(run);
      in.advance(run);
    }
    int c = read_char(in);
    if (c == kEof) break;
    if (c == '\r') {
      in.get();
      break;
    }
    if (ends_field(c, separator)) {
      skip_line(in);
      break;
    }
    if (c > 0xFF) {
      out.put(static_cast<uint8_t>(c >> 8));
      out.put(static_cast<uint8_t>(c & 0xFF));
      width += 2;
    } else {
      out.put(static_cast<uint8_t>(c));
      width += 1;
    }
  }
  return width;
}

bool position_record(InStream& in, std::string_view mark, int n) {
  int64_t after = 0;
  for (int k = 0;;) {
    if (!mark.empty()) skip_plain_lines(in, mark);
    int64_t start = in.tell();
    LineKind kind = classify_line(in, mark, &after);
    if (kind == LineKind::End) return false;
    if (kind == LineKind::Record) {
      if (k == n) {
        in.seek(start);
        return true;
      }
      ++k;
    }
  }
}

}  // namespace kivo

#include "tag/tag_reading.h"

#include <string.h>

#include <span>

#include "data/line_reading.h"
#include "text/sjis.h"

namespace kivo {

namespace {

constexpr int kMaxDigits = 5;

enum class TagState { NameStart, Name, Blanks, Digits };

bool is_digit(int b) { return b >= '0' && b <= '9'; }

// After a CR the next byte is taken to be its LF and dropped unexamined.
TagResult end_at_cr(InStream& in, TagResult result) {
  in.get();
  return result;
}

// Drops everything up to and including the next LF (or up to the end).
TagResult end_after_skip(InStream& in, TagResult result) {
  skip_line(in);
  return result;
}

}  // namespace

TagResult read_tag_line_by_bytes(InStream& in, TagLine* line, const char* completion) {
  int name_len = 0;
  int digits = 0;
  uint32_t value = 0;
  line->buffer[0] = '\0';
  line->number = 0;
  TagState state = TagState::NameStart;
  if (*completion != '\0') {
    line->name = completion;  // kept whole, however long
    state = TagState::Blanks;
  } else {
    line->name = {};
  }
  for (;;) {
    int b = in.get();
    if (b == kEof) return TagResult::End;
    switch (state) {
      case TagState::NameStart:
        if (b == '\r') return end_at_cr(in, TagResult::Improper);
        if (is_blank(static_cast<uint8_t>(b))) return end_after_skip(in, TagResult::Improper);
        line->buffer[name_len++] = static_cast<char>(b);
        state = TagState::Name;
        break;
      case TagState::Name:
        if (b == '\r') return end_at_cr(in, TagResult::Improper);
        if (is_blank(static_cast<uint8_t>(b))) {
          line->buffer[name_len] = '\0';
          // The name buffer is a NUL-terminated string: a NUL byte read into
          // it ends the name there.
          line->name = std::string_view(line->buffer);
          state = TagState::Blanks;
        } else if (name_len == kTagNameBytes) {
          return end_after_skip(in, TagResult::Improper);
        } else {
          line->buffer[name_len++] = static_cast<char>(b);
        }
        break;
      case TagState::Blanks:
        if (is_blank(static_cast<uint8_t>(b))) break;
        if (b == '\r') return end_at_cr(in, TagResult::Improper);
        if (!is_digit(b)) return end_after_skip(in, TagResult::Improper);
        value = static_cast<uint32_t>(b - '0');
        digits = 1;
        state = TagState::Digits;
        break;
      case TagState::Digits:
        if (is_digit(b)) {
          if (digits == kMaxDigits) return end_after_skip(in, TagResult::Improper);
          value = value * 10 + static_cast<uint32_t>(b - '0');
          ++digits;
          break;
        }
        line->number = static_cast<uint16_t>(value);  // modulo 2^16
        if (b == '\r') return end_at_cr(in, TagResult::Line);
        return end_after_skip(in, TagResult::Line);
    }
  }
}

namespace {

// The common line, "NAME blanks DIGITS" and CR or another byte, decided
// from the buffered window as read_tag_line_by_bytes decides it byte by
// byte. Returns false, having read nothing, for any other line or one that
// the window does not hold to its deciding byte.
bool read_common_tag_line(InStream& in, TagLine* line, const char* completion,
                          TagResult* result) {
  const std::span<const uint8_t> w = in.window();
  const size_t n = w.size();
  size_t i = 0;
  if (*completion == '\0') {
    while (i < n && i <= static_cast<size_t>(kTagNameBytes) && w[i] != '\r' && !is_blank(w[i])) ++i;
    if (i == 0 || i > static_cast<size_t>(kTagNameBytes) || i == n || w[i] == '\r') return false;
  }
  const size_t name_end = i;
  while (i < n && is_blank(w[i])) ++i;
  const size_t digits_from = i;
  uint32_t value = 0;
  while (i < n && i - digits_from < static_cast<size_t>(kMaxDigits) && is_digit(w[i])) {
    value = value * 10 + static_cast<uint32_t>(w[i++] - '0');
  }
  // The byte after the digits decides; after a CR, the byte it takes along.
  if (i == digits_from || i >= n || is_digit(w[i]) || (w[i] == '\r' && i + 1 >= n)) return false;
  if (*completion == '\0') {
    memcpy(line->buffer, w.data(), name_end);
    line->buffer[name_end] = '\0';
    line->name = std::string_view(line->buffer);
  } else {
    line->buffer[0] = '\0';
    line->name = completion;
  }
  line->number = static_cast<uint16_t>(value);  // modulo 2^16
  *result = TagResult::Line;
  if (w[i] == '\r') {
    in.advance(i + 2);
  } else {
    in.advance(i + 1);
    skip_line(in);
  }
  return true;
}

}  // namespace

TagResult read_tag_line(InStream& in, TagLine* line, const char* completion) {
  TagResult result = TagResult::End;
  if (read_common_tag_line(in, line, completion, &result)) return result;
  return read_tag_line_by_bytes(in, line, completion);
}

}  // namespace kivo

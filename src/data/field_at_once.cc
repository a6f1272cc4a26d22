#include "data/field_at_once.h"

#include "text/sjis.h"

namespace kivo {

namespace {

// The character at w[i] as read_char reads it, and its bytes; 0 bytes when
// the window ends inside it (a lead byte that is the last byte).
struct Char {
  int code;
  size_t bytes;
};

Char char_at(std::span<const uint8_t> w, size_t i) {
  uint8_t b = w[i];
  if (!is_lead(b)) return {b, 1};
  if (i + 1 >= w.size()) return {0, 0};
  return {b << 8 | w[i + 1], 2};
}

bool ends_field(int c, uint16_t separator) {
  if (separator != 0) return c == separator;
  return c == ' ' || c == '\t';
}

}  // namespace

bool field_at_once(std::span<const uint8_t> w, std::string_view mark, uint16_t separator, int n,
                   FieldAtOnce* field) {
  // A CR in the mark ends the line before it matches: no record line.
  if (w.size() < mark.size()) return false;
  for (size_t j = 0; j < mark.size(); ++j) {
    if (w[j] != static_cast<uint8_t>(mark[j]) || mark[j] == '\r') return false;
  }
  // An empty window is the end (or a failed read) for the empty mark.
  if (w.empty()) return false;
  size_t i = mark.size();
  for (int k = 1;; ++k) {
    // Field k starts at i; walk to the character that ends it.
    const size_t start = i;
    int c = 0;
    for (;;) {
      if (i >= w.size()) return false;
      Char ch = char_at(w, i);
      if (ch.bytes == 0) return false;
      i += ch.bytes;
      c = ch.code;
      if (c == '\r' || ends_field(c, separator)) break;
    }
    if (k == n) {
      *field = {true, start, i - start - (c > 0xFF ? 2 : 1)};
      return true;
    }
    if (c == '\r') {
      *field = {false, 0, 0};
      return true;
    }
    if (separator == 0) {
      // Blanks after the first one belong to no field.
      for (;;) {
        if (i >= w.size()) return false;
        uint8_t b = w[i];
        if (b != ' ' && b != '\t') break;
        ++i;
      }
      if (w[i] == '\r') {
        *field = {false, 0, 0};
        return true;
      }
    }
  }
}

}  // namespace kivo

#include "data/line_fields.h"

#include "text/sjis.h"

namespace kivo {

namespace {

// One character as read_char reads it from a stream that ends where the
// line ends.
struct Char {
  uint16_t code;
  size_t width;
};

Char char_at(std::string_view line, size_t i) {
  const uint8_t b = static_cast<uint8_t>(line[i]);
  if (i + 1 < line.size() && is_lead(b)) {
    return {static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(line[i + 1])), 2};
  }
  return {b, 1};
}

bool ends_field(uint16_t code, uint16_t separator) {
  return separator != 0 ? code == separator : code == ' ' || code == '\t';
}

// The offset of the character that ends the field starting at i (a CR, the
// separator or a blank), or the line's size.
size_t field_end(std::string_view line, size_t i, uint16_t separator) {
  while (i < line.size()) {
    const Char c = char_at(line, i);
    if (c.code == '\r' || ends_field(c.code, separator)) return i;
    i += c.width;
  }
  return i;
}

// The start of the field after the one that starts at i, or kNoField when
// the line ends first (blanks at its end start no field).
size_t next_field(std::string_view line, size_t i, uint16_t separator) {
  i = field_end(line, i, separator);
  if (i == line.size() || line[i] == '\r') return kNoField;
  i += char_at(line, i).width;
  if (separator == 0) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size() || line[i] == '\r') return kNoField;
  }
  return i;
}

}  // namespace

size_t line_field_start(std::string_view line, uint16_t separator, int n) {
  size_t i = 0;
  for (int f = 1; f < n && i != kNoField; ++f) i = next_field(line, i, separator);
  return i;
}

size_t line_field_length(std::string_view line, size_t start, uint16_t separator) {
  return field_end(line, start, separator) - start;
}

std::string_view line_field(std::string_view line, uint16_t separator, int n, bool* found) {
  const size_t start = line_field_start(line, separator, n);
  *found = start != kNoField;
  if (!*found) return {};
  return line.substr(start, line_field_length(line, start, separator));
}

int line_field_count(std::string_view line, uint16_t separator) {
  int n = 1;
  for (size_t i = next_field(line, 0, separator); i != kNoField;
       i = next_field(line, i, separator)) {
    ++n;
  }
  return n;
}

void line_fields(std::string_view line, uint16_t separator, std::vector<std::string_view>* fields) {
  // One walk over the characters: next_field's rule, with field_end's.
  fields->clear();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(line.data());
  const size_t n = line.size();
  size_t start = 0;
  size_t i = 0;
  for (;;) {
    while (i < n) {
      const uint8_t b = p[i];
      if (is_lead(b) && i + 1 < n) {
        if ((b << 8 | p[i + 1]) == separator) break;
        i += 2;
      } else if (b == '\r' || (separator == 0 ? is_blank(b) : b == separator)) {
        break;
      } else {
        ++i;
      }
    }
    fields->push_back(line.substr(start, i - start));
    if (i == n || p[i] == '\r') return;
    i += is_lead(p[i]) && i + 1 < n ? 2 : 1;
    if (separator == 0) {
      while (i < n && is_blank(p[i])) ++i;
      if (i == n || p[i] == '\r') return;
    }
    start = i;
  }
}

size_t line_text_end(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    const Char c = char_at(line, i);
    if (c.code == '\r') return i;
    i += c.width;
  }
  return i;
}

}  // namespace kivo

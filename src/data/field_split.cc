#include "data/field_split.h"

#include "text/sjis.h"

namespace kivo {

namespace {

// The end of the field that starts at `from`: the offset of the character
// that ends it (the separator, a blank with separator 0), or the line's
// length.
size_t field_end(std::string_view line, size_t from, uint16_t separator) {
  const size_t n = line.size();
  size_t i = from;
  while (i < n) {
    const uint8_t b = static_cast<uint8_t>(line[i]);
    if (is_lead(b) && i + 1 < n) {
      if ((b << 8 | static_cast<uint8_t>(line[i + 1])) == separator) return i;
      i += 2;
      continue;
    }
    if (separator == 0 ? is_blank(b) : b == separator) return i;
    ++i;
  }
  return n;
}

}  // namespace

void split_fields(std::string_view line, uint16_t separator, std::vector<std::string_view>* fields) {
  fields->clear();
  const size_t n = line.size();
  const size_t width = separator > 0xFF ? 2 : 1;
  size_t from = 0;
  for (;;) {
    const size_t end = field_end(line, from, separator);
    fields->push_back(line.substr(from, end - from));
    if (end == n) return;
    from = end + width;
    if (separator == 0) {
      while (from < n && is_blank(static_cast<uint8_t>(line[from]))) ++from;
      if (from == n) return;
    }
  }
}

}  // namespace kivo

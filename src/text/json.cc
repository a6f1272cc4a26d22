#include "text/json.h"

#include <cstdint>
#include <memory>

#include "text/conversion.h"

namespace kivo {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Whether the byte needs an escape in a JSON string.
bool needs_escape(uint8_t b) { return b < 0x20 || b == '"' || b == '\\'; }

void append_escape(uint8_t b, std::string* out) {
  switch (b) {
    case '"':
      out->append("\\\"");
      return;
    case '\\':
      out->append("\\\\");
      return;
    case '\b':
      out->append("\\b");
      return;
    case '\f':
      out->append("\\f");
      return;
    case '\n':
      out->append("\\n");
      return;
    case '\r':
      out->append("\\r");
      return;
    case '\t':
      out->append("\\t");
      return;
    default:
      break;
  }
  const char u[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
  out->append(u, sizeof u);
}

}  // namespace

void append_json_escaped(std::string_view utf8, std::string* out) {
  size_t from = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    if (!needs_escape(b)) continue;
    out->append(utf8.data() + from, i - from);
    append_escape(b, out);
    from = i + 1;
  }
  out->append(utf8.data() + from, utf8.size() - from);
}

void append_json_name(std::string_view name, std::string* out) {
  out->push_back('"');
  if (is_valid_utf8(name)) {
    append_json_escaped(name, out);
    out->push_back('"');
    return;
  }
  std::string utf8;
  std::unique_ptr<TextConverter> cp932 = TextConverter::open("UTF-8", "CP932");
  if (cp932 && cp932->convert(reinterpret_cast<const uint8_t*>(name.data()), name.size(), &utf8) ==
                   name.size()) {
    append_json_escaped(utf8, out);
    out->push_back('"');
    return;
  }
  std::string escaped;
  for (char c : name) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b > 0x7F || b == '%') {
      const char e[] = {'%', kHex[b >> 4], kHex[b & 15]};
      escaped.append(e, sizeof e);
    } else {
      escaped.push_back(c);
    }
  }
  append_json_escaped(escaped, out);
  out->push_back('"');
}

}  // namespace kivo

/*
 * Builds JSON string text by copying the stretches that need no escape and rewriting the single
 * bytes between them. A name is first turned into valid text by one of three readings, tried in
 * order, and each result passes through the same escaping. Multi-byte UTF-8 goes through whole,
 * since its bytes all lie above 0x7F.
 */
#include "text/json.h"

#include <cstdint>
#include <memory>

#include "text/conversion.h"

namespace kivo {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Whether the byte needs an escape in a JSON string.
bool needs_escape(uint8_t b) { return b < 0x20 || b == '"' || b == '\\'; }

}  // namespace

void json_escape(uint8_t b, char** out) {
  char* o = *out;
  char short_form = 0;
  switch (b) {
    case '"': short_form = '"'; break;
    case '\\': short_form = '\\'; break;
    case '\b': short_form = 'b'; break;
    case '\f': short_form = 'f'; break;
    case '\n': short_form = 'n'; break;
    case '\r': short_form = 'r'; break;
    case '\t': short_form = 't'; break;
    default: break;
  }
  o[0] = '\\';
  if (short_form != 0) {
    o[1] = short_form;
    *out = o + 2;
    return;
  }
  o[1] = 'u';
  o[2] = '0';
  o[3] = '0';
  o[4] = kHex[b >> 4];
  o[5] = kHex[b & 15];
  *out = o + 6;
}

void append_json_escaped(std::string_view utf8, std::string* out) {
  size_t from = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    if (!needs_escape(b)) continue;
    // For a"b this appends a, the escape follows, and from becomes 2, so the append after the loop
    // adds b.
    out->append(utf8.data() + from, i - from);
    char escape[6];
    char* end = escape;
    json_escape(b, &end);
    out->append(escape, static_cast<size_t>(end - escape));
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
  // Unless the count returned covers the whole name, whatever utf8 holds is dropped and the third
  // reading starts again from the name.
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
  // Quotes, backslashes and control characters are still in the text here, so it needs the JSON
  // escapes too.
  append_json_escaped(escaped, out);
  out->push_back('"');
}

}  // namespace kivo

/*
 * Turns findings into lines of JSON, bringing each piece of text to UTF-8 before it is quoted.
 * write_finding_json assembles the line: names go through name_text, the message through
 * finding_message_text, and append_json_string escapes the results. The converters are opened
 * afresh for each call, so the functions share no state.
 */
#include "edge/json_text.h"

#include <stdio.h>

#include <memory>

#include "data/byte_stream.h"
#include "text/conversion.h"
#include "text/utf8.h"

namespace kivo {

namespace {

// Indexed by the numeric value of a finding's level, so the order here must match that
// enumeration.
constexpr const char* kLevelNames[] = {"error", "warning", "note"};

// Shift-JIS bytes as UTF-8: U+FFFD for what is not a character.
std::string sjis_text(std::string_view sjis) {
  std::string out;
  std::unique_ptr<DisplayConverter> c = DisplayConverter::open();
  if (!c) return out;
  c->convert(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size(), &out);
  c->finish(&out);
  return out;
}

// Code page 932 as UTF-8, when every byte reads so.
bool cp932_text(std::string_view bytes, std::string* out) {
  std::unique_ptr<TextConverter> c = TextConverter::open("UTF-8", "CP932");
  if (!c) return false;
  // Success means the whole input was consumed; on failure *out may already hold the part
  // converted before the stop.
  return c->convert(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out) ==
         bytes.size();
}

}  // namespace

std::string name_text(std::string_view shown) {
  if (is_valid_utf8(shown)) return std::string(shown);
  std::string text;
  if (cp932_text(shown, &text)) return text;
  // Drops whatever the failed conversion left behind.
  text.clear();
  char buf[8];
  for (char ch : shown) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b == '\\') {
      text += "\\\\";
    } else if (b >= 0x80) {
      snprintf(buf, sizeof buf, "\\x%02X", b);
      text += buf;
    } else {
      text += ch;
    }
  }
  return text;
}

void json_escape(uint8_t b, char** out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  char* o = *out;
  o[0] = '\\';
  if (b == '"' || b == '\\') {
    o[1] = static_cast<char>(b);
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

void append_json_string(std::string* out, std::string_view utf8) {
  out->push_back('"');
  size_t from = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    if (!json_needs_escape(b)) continue;
    // Copies the plain run before the escaped byte in one piece. For a"b, i = 1 copies a, the
    // escape follows, from becomes 2, and the append after the loop adds b.
    out->append(utf8.data() + from, i - from);
    char escape[6];
    char* end = escape;
    json_escape(b, &end);
    out->append(escape, static_cast<size_t>(end - escape));
    from = i + 1;
  }
  out->append(utf8.data() + from, utf8.size() - from);
  out->push_back('"');
}

std::string finding_message_text(const FindingLine& f) {
  char buf[1024];
  // Bytes 1 to 4 in the format pass through unchanged and mark where names, text and glyphs go.
  // Output beyond 1023 bytes is cut off.
  snprintf(buf, sizeof buf, f.message, static_cast<long long>(f.a), static_cast<long long>(f.b));
  std::string text, sjis;
  // Converts the pending bytes as one run, so that a two-byte character reaches the converter
  // whole.
  auto flush = [&] {
    text += sjis_text(sjis);
    sjis.clear();
  };
  for (const char* p = buf; *p != '\0'; ++p) {
    if (*p == '\x01' || *p == '\x02' || *p == '\x03' || *p == '\x04') {
      flush();
      if (*p == '\x01') text += name_text(f.file);
      if (*p == '\x02') text += sjis_text(f.text);
      if (*p == '\x03') text += f.glyph.utf8;
      if (*p == '\x04') text += f.glyph2.utf8;
    } else {
      sjis.push_back(*p);
    }
  }
  flush();
  return text;
}

void write_finding_json(OutStream& out, const FindingLine& f, std::string_view kind) {
  std::string line = "{\"file\":";
  append_json_string(&line, name_text(f.name));
  line += ",\"line\":" + std::to_string(f.line) + ",\"column\":" + std::to_string(f.column) +
          ",\"level\":\"" + kLevelNames[static_cast<int>(f.level)] + "\",\"kind\":";
  append_json_string(&line, kind);
  line += ",\"message\":";
  append_json_string(&line, finding_message_text(f));
  line += "}\n";
  out.write_verbatim(line);
}

}  // namespace kivo

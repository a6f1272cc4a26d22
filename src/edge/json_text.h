// Text for the JSON that kivocheck writes (--format=json) and kivoconv's
// exports: always valid UTF-8, whatever bytes a file name or a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "edge/tool_messages.h"

namespace kivo {

class OutStream;

// The one rule by which a file name becomes text: the bytes shown for the
// name (as the program was given them; kStdinName for standard input),
// read as UTF-8 when they are valid UTF-8 (an ordinary Linux name), else as
// code page 932 when every byte reads so; a name that neither reads is
// written with every byte above 0x7F as "\xHH" (upper-case hexadecimal
// digits) and every backslash as "\\", so that the escape cannot be mistaken
// for a name that holds those characters.
std::string name_text(std::string_view shown);

// Appends `utf8` to *out as a JSON string, in quotes, with ", \ and the
// control characters escaped. REQUIRES: `utf8` is valid UTF-8.
void append_json_string(std::string* out, std::string_view utf8);

// The escape of a JSON string, byte by byte, for writers that build their
// strings in place: a byte needs one when it is '"', '\', below 0x20 or DEL;
// json_escape writes it at *out ("\"", "\\" or "\u00XX": at most six
// bytes) and moves *out past it.
inline bool json_needs_escape(uint8_t b) { return b < 0x20 || b == '"' || b == '\\' || b == 0x7F; }
void json_escape(uint8_t b, char** out);

// The message of a finding in UTF-8: its Shift-JIS text converted (U+FFFD
// for bytes that are not Shift-JIS), the file name in it by name_text, its
// glyphs as their UTF-8.
std::string finding_message_text(const FindingLine& f);

// One finding as a line of JSON: {"file", "line", "column", "level", "kind",
// "message"}, written to `out` as its bytes (never converted for display).
void write_finding_json(OutStream& out, const FindingLine& f, std::string_view kind);

}  // namespace kivo

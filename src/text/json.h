// JSON text as RFC 8259 writes it, for the programs' machine-readable
// outputs: strings escaped by our own rule, and file names turned into
// JSON strings by one rule wherever a name is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

// Appends `utf8`, which must be valid UTF-8, as the body of a JSON string
// (without the quotes): '"' and '\' escaped, the control characters
// U+0000..U+001F as \b, \f, \n, \r, \t or \u00XX; every other character as
// it is (DEL and everything above U+007F unescaped, as RFC 8259 allows).
void append_json_escaped(std::string_view utf8, std::string* out);

// Writes the escape of one byte that needs one in a JSON string ('"', '\',
// below 0x20), as append_json_escaped writes it, at *out (at most six
// bytes) and moves *out past it.
void json_escape(uint8_t b, char** out);

// Appends a file name (the bytes a program shows for it) as a JSON string
// with its quotes: read as UTF-8 when it is valid UTF-8 (an ordinary Linux
// name), else as code page 932 when every byte of it reads so (a name made
// on the Shift-JIS side), else escaped: every byte above 0x7F and every
// "%" written as "%" and two upper-case hexadecimal digits, the rest as it
// is (so the escape is undone byte for byte).
void append_json_name(std::string_view name, std::string* out);

}  // namespace kivo

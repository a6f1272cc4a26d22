// The messages that kivocheck and kivoconv write on standard error about
// their inputs and their command line: "<program>: " and a Shift-JIS text,
// ending in LF. A file name or an argument in them keeps its bytes (never
// converted for display), as in kivo's messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivo {

class CharsetRule;
class OutStream;

enum class ToolError {
  BadStdin,       // standard input is a terminal and no file is named
  CannotOpen,     // names the file
  ReadFailed,     // names the file
  CannotWrite,    // names the file
  CannotConvert,  // names the argument
  BadCharset,     // names the KIVO_CHARSET value
  NoCp932,        // the C library cannot convert code page 932
  OtherVersion,   // names where a version saved by another program now is
};

// The name shown for standard input (Shift-JIS).
constexpr std::string_view kStdinName = "\x95W\x8F\x80\x93\xFC\x97\xCD";

// How much a finding weighs: an error (the file is misread, or cannot be
// converted), a warning (read as specified, but likely a surprise), a note.
enum class Level : uint8_t { Error, Warning, Note };

// A character named in a message, which Shift-JIS may not hold: its UTF-8
// bytes, written as they are on a stream that converts to UTF-8, and the
// Shift-JIS bytes it converts to, written elsewhere.
struct Glyph {
  std::string_view utf8;
  std::string_view sjis;
};

// One finding about a place in a file, as compilers write theirs and editors
// read them: "NAME:LINE:COLUMN: level: message" and LF. `message` is a
// Shift-JIS text in which %lld takes `a`, then `b` (snprintf), \x01 stands
// for `file` (a file name, shown as its bytes stand), \x02 for `text`
// (Shift-JIS, shown as messages are), \x03 and \x04 for the two glyphs.
struct FindingLine {
  std::string_view name;  // of the file the finding is about
  int64_t line;
  int64_t column;
  Level level;
  const char* message;
  int64_t a = 0;
  int64_t b = 0;
  std::string_view file = {};
  std::string_view text = {};
  Glyph glyph = {};
  Glyph glyph2 = {};
};
void write_finding_line(OutStream& out, const FindingLine& f);

// The message of the line that ends the list of a kind of finding in a
// file: "同じ指摘がここから先にもあと %lld 件あります" (Shift-JIS).
constexpr const char* kOmittedText =
    "\x93\xAF\x82\xB6\x8Ew\x93" "E\x82\xAA\x82\xB1\x82\xB1\x82\xA9\x82\xE7\x90\xE6\x82\xC9\x82\xE0\x82\xA0\x82\xC6 %lld \x8C\x8F\x82\xA0\x82\xE8\x82\xDC\x82\xB7";

// The start of kivocheck and kivoconv: standard error (`err`) ignores its
// failed writes, as kivo's does, and is set up for display by `rule`, made
// from the environment as kivo makes its own.
// Returns false after a refused KIVO_CHARSET value was reported: the program
// ends with status 2.
bool set_up_tool_errors(OutStream& err, std::string_view program, CharsetRule& rule);

// `name` is shown as it is, unless it is kStdinName (text, shown as the
// messages are).
void report_tool_error(OutStream& err, std::string_view program, ToolError error,
                       std::string_view name = "");

// "<program>: オプション <spelling> (<word>) は <program> では使えません": the
// word names an option of the family (see options/option_reader.h) that
// this program does not take (the word in parentheses only when it is
// spelled otherwise).
void report_option_not_taken(OutStream& err, std::string_view program, std::string_view spelling,
                             std::string_view word);

}  // namespace kivo

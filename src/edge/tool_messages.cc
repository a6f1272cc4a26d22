/*
 * Puts messages together on a stream the caller supplies. Fixed text is Shift-JIS and goes through
 * write, which follows the stream's display setting, while file names and arguments take
 * write_verbatim. For tool errors, text_of supplies the pieces around the name and
 * report_tool_error joins them. set_up_tool_errors belongs before the other reports on the error
 * stream, because it sets the display they rely on.
 */
#include "edge/tool_messages.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "data/byte_stream.h"
#include "edge/charset.h"

namespace kivo {

namespace {

struct Text {
  const char* before;
  const char* after;  // null: the message names nothing
};

// clang-format off
constexpr const char* kFile = "\x83t\x83@\x83" "C\x83\x8B ";  // "file "
Text text_of(ToolError e) {
  switch (e) {
    case ToolError::BadStdin:  // standard input unusable
      return {"\x95W\x8F\x80\x93\xFC\x97\xCD\x82\xAA\x95s\x93K\x93\x96\x82\xC5\x82\xB7\n", nullptr};
    case ToolError::CannotOpen:  // cannot be opened
      return {kFile, " \x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n"};
    case ToolError::ReadFailed:  // reading failed
      return {kFile, " \x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n"};
    case ToolError::CannotWrite:  // writing failed
      return {kFile, " \x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\n"};
    case ToolError::CannotConvert:  // argument cannot be converted
      return {"\x88\xF8\x90\x94 ", " \x82\xF0\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n"};
    case ToolError::BadCharset:  // cannot be used
      return {"KIVO_CHARSET=", " \x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1(sjis, utf-8, auto)\n"};
    case ToolError::NoCp932:  // no conversion of code page 932
      return {"\x95\x84\x8D\x86\x83y\x81[\x83W 932 \x82\xCC\x95\xCF\x8A\xB7\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n", nullptr};
    case ToolError::OtherVersion:  // another version is at
      return {"\x95\xCA\x82\xCC\x94\xC5\x82\xAA ", " \x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7\n"};
  }
  // Reached only by a value that is no enumerator, since each of them returns above. The report is
  // then the program name and ": " without a line end.
  return {"", nullptr};
}
// clang-format on

constexpr const char* kLevelNames[] = {"error", "warning", "note"};

void write_name(OutStream& out, std::string_view name) {
  if (name == kStdinName) {
    out.write(name);
  } else {
    out.write_verbatim(name);
  }
}

void write_number(OutStream& out, int64_t n) {
  // The longest int64_t, -9223372036854775808, takes 20 characters, so 24 bytes also hold the
  // closing NUL.
  char buf[24];
  snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
  out.write(buf);
}

}  // namespace

void write_finding_line(OutStream& out, const FindingLine& f) {
  write_name(out, f.name);
  out.put(':');
  write_number(out, f.line);
  out.put(':');
  write_number(out, f.column);
  out.write(": ");
  // The enumerator's value is the index (Warning is 1, "warning"), so kLevelNames must keep the
  // order of Level.
  out.write(kLevelNames[static_cast<int>(f.level)]);
  out.write(": ");
  char buf[1024];
  // Numbers go in first and names afterwards, so a "%" in a file name is never read as a format.
  // Text beyond 1023 bytes is cut off here, but what the markers bring in does not count towards
  // that.
  snprintf(buf, sizeof buf, f.message, static_cast<long long>(f.a), static_cast<long long>(f.b));
  // The markers 1 to 4 can be sought byte by byte, because the second byte of a Shift-JIS
  // character is 0x40 or above.
  for (const char* p = buf; *p != '\0'; ++p) {
    if (*p == '\x01') {
      out.write_verbatim(f.file);
    } else if (*p == '\x02') {
      out.write(f.text);
    } else if (*p == '\x03' || *p == '\x04') {
      const Glyph& g = *p == '\x03' ? f.glyph : f.glyph2;
      if (out.converts()) {
        out.write_verbatim(g.utf8);
      } else {
        out.write(g.sjis);
      }
    } else {
      out.put(static_cast<uint8_t>(*p));
    }
  }
  out.put('\n');
}

void report_tool_error(OutStream& err, std::string_view program, ToolError error,
                       std::string_view name) {
  const Text t = text_of(error);
  err.write(program);
  err.write(": ");
  err.write(t.before);
  // Without a text after it the name is ignored, and t.before already ends in LF.
  if (t.after != nullptr) {
    write_name(err, name);
    err.write(t.after);
  }
  err.flush();
}

void report_option_not_taken(OutStream& err, std::string_view program, std::string_view spelling,
                             std::string_view word) {
  err.write(program);
  err.write(": \x83I\x83v\x83V\x83\x87\x83\x93 ");  // "option "
  err.write_verbatim(spelling);
  if (word != spelling) {
    err.write(" (");
    err.write_verbatim(word);
    err.put(')');
  }
  err.write(" \x82\xCD ");  // "is"
  err.write(program);
  err.write(" \x82\xC5\x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1\n");  // "not usable in"
  err.flush();
}

bool set_up_tool_errors(OutStream& err, std::string_view program, CharsetRule& rule) {
  err.ignore_failures();
  set_up_display(err, STDERR_FILENO, rule);
  // Checked after set_up_display, so that even this report goes out on a stream set up for
  // display.
  if (rule.mode() != CharsetMode::Unknown) return true;
  const char* value = getenv("KIVO_CHARSET");
  // An unset variable gives a null pointer, from which no string_view may be made.
  report_tool_error(err, program, ToolError::BadCharset, value != nullptr ? value : "");
  return false;
}

}  // namespace kivo

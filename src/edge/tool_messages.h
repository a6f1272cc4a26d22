// The messages that kivocheck and kivoconv write on standard error about
// their inputs and their command line: "<program>: " and a Shift-JIS text,
// ending in LF. A file name or an argument in them keeps its bytes (never
// converted for display), as in kivo's messages.
#pragma once

#include <string_view>

namespace kivo {

class OutStream;

enum class ToolError {
  BadStdin,       // standard input is a terminal and no file is named
  CannotOpen,     // names the file
  ReadFailed,     // names the file
  CannotWrite,    // names the file
  CannotConvert,  // names the argument
  BadCharset,     // names the KIVO_CHARSET value
  NoCp932,        // the C library cannot convert code page 932
};

// The name shown for standard input (Shift-JIS).
constexpr std::string_view kStdinName = "\x95W\x8F\x80\x93\xFC\x97\xCD";

// `name` is shown as it is, unless it is kStdinName (text, shown as the
// messages are).
void report_tool_error(OutStream& err, std::string_view program, ToolError error,
                       std::string_view name = "");

}  // namespace kivo

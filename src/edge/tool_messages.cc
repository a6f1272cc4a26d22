#include "edge/tool_messages.h"

#include "data/byte_stream.h"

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
      return {"KIVO_CHARSET=", " \x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1\n"};
    case ToolError::NoCp932:  // no conversion of code page 932
      return {"\x95\x84\x8D\x86\x83y\x81[\x83W 932 \x82\xCC\x95\xCF\x8A\xB7\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n", nullptr};
  }
  return {"", nullptr};
}
// clang-format on

}  // namespace

void report_tool_error(OutStream& err, std::string_view program, ToolError error,
                       std::string_view name) {
  const Text t = text_of(error);
  err.write(program);
  err.write(": ");
  err.write(t.before);
  if (t.after != nullptr) {
    if (name == kStdinName) {
      err.write(name);
    } else {
      err.write_verbatim(name);
    }
    err.write(t.after);
  }
  err.flush();
}

}  // namespace kivo

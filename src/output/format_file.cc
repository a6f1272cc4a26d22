#include "output/format_file.h"

#include <stddef.h>

#include <string>

#include "data/file_open.h"
#include "run/messages.h"
#include "run/options.h"

namespace kivo {

namespace {

constexpr size_t kFormatFileBytes = 1024;

// Kept for the run: the loaded format text, and the upper-cased name that
// message 2 shows when the file cannot be opened.
struct FormatFile {
  char text[kFormatFileBytes + 1];
  std::string shown_name;
};

FormatFile format_file;

// Stores the file's bytes, each CR taking the byte after it (its LF) along
// unstored, up to 1 024 bytes, then a NUL.
void read_format_text(InStream& in, char* text) {
  size_t n = 0;
  while (n < kFormatFileBytes) {
    int b = in.get();
    if (b == kEof) break;
    text[n++] = static_cast<char>(b);
    if (b == '\r') in.get();
  }
  text[n] = '\0';
}

}  // namespace

bool load_format_file() {
  const char* format = options.format;
  if (format[0] != '$' || format[1] != 'F') return true;
  std::string written = format + 2;
  format_file.shown_name = written;
  upper_case_name(format_file.shown_name.data());
  InStream in = open_data_file(written);
  if (!in.is_open()) {
    options.error_file_name = format_file.shown_name.c_str();
    report_error(ERR_OPEN);
    return false;
  }
  read_format_text(in, format_file.text);
  options.format = format_file.text;
  return true;
}

}  // namespace kivo

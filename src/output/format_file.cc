#include "output/format_file.h"

#include "options/messages.h"
#include "data/byte_stream.h"
#include "data/file_open.h"
#include "text/names.h"

namespace kivo {

namespace {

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

bool load_format_file(const char* format, FormatFile* file, OutStream& err) {
  if (format[0] != '$' || format[1] != 'F') return true;
  std::string written = format + 2;
  file->shown_name = upper_cased_name(written);
  InStream in = open_data_file(written);
  if (!in.is_open()) {
    report_error(err, ERR_OPEN, file->shown_name.c_str());
    return false;
  }
  read_format_text(in, file->text);
  if (in.failed()) {
    file->read_failed = true;
    report_error(err, ERR_OPEN, file->shown_name.c_str());
    return false;
  }
  file->loaded = true;
  file->device = in.file_id().device;
  file->inode = in.file_id().inode;
  return true;
}

}  // namespace kivo

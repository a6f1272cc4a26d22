// Format files: an -e text that begins with "$F" names a file whose content
// (at most 1 024 bytes, each CR LF becoming one CR) becomes the output format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo {

class OutStream;

constexpr size_t kFormatFileBytes = 1024;

// The format file of a run, kept for the run once loaded.
struct FormatFile {
  char text[kFormatFileBytes + 1] = {};
  std::string shown_name;  // upper-cased: what message 2 shows
  bool loaded = false;
  bool read_failed = false;  // it opened, but a read of it failed
  // The file read (when loaded): its device and inode.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Loads the format file into *file when `format` begins with "$F". Returns
// false after reporting message 2 to `err` (the run ends with status 1):
// the file cannot be opened, or a read of it failed.
bool load_format_file(const char* format, FormatFile* file, OutStream& err);

// The output format in force: the format file's text once loaded, else
// `format` itself.
inline const char* format_in_force(const char* format, const FormatFile& file) {
  return file.loaded ? file.text : format;
}

}  // namespace kivo

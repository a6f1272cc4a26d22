// The option state: one record of every option value, written while the
// command line is read (and by the few later writers named below), read by
// every subsystem. String fields point at the command-line words themselves;
// a string that was never set is the empty string.
#pragma once

#include <cstdint>

namespace kivo {

enum Flag : uint16_t {
  STDIN_REDIRECTED = 0x0001,
  KEY_WILDCARD = 0x0002,
  KEY_NUMERIC = 0x0004,
  SORT = 0x0008,
  INVERT = 0x0010,
  REVERSE = 0x0020,
  DEDUPE = 0x0040,
  DEDUPE_BY_LINE = 0x0080,
  COMMENTS = 0x0100,
  INDEX = 0x0200,
  OVERWRITE = 0x0400,
  KEY_PREFIX = 0x0800,
  HEAD_PENDING = 0x1000,
};

struct Options {
  const char* error_file_name = "";  // set just before messages 2 and 7
  uint16_t flags = HEAD_PENDING;     // the pipeline clears HEAD_PENDING
  uint16_t output_count = 0;         // the pipeline counts it up
  int address_line = 1;
  int address_field = 1;
  uint16_t separator = 0;  // 0: runs of blanks; else a character code
  const char* record_mark = "@";
  const char* line_string = "";
  const char* field_string = "";
  const char* keyword = "";
  const char* search_string = "";
  const char* completion_name = "";
  const char* format = "$0";  // replaced by a format file's text

  bool has(uint16_t flag) const { return (flags & flag) != 0; }
};

extern Options options;

// Restores every field to its start-of-run value (tests run many programs).
void reset_options();

// '0'..'9' give 0..9, 'a'..'z' and 'A'..'Z' give 10..35, any other byte 0.
int digit_value(uint8_t b);

// Upper-cases the ASCII letters of a file name in place, passing over the
// trail byte of every double-byte character. Returns its argument.
char* upper_case_name(char* name);

}  // namespace kivo

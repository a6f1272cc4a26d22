// Tag files: each line names a data file and a line number in it
// ("NAME blanks NUMBER rest"), or with -f only the number. read_tag_line
// consumes one line per call.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/byte_stream.h"

namespace kivo {

enum TagResult { TAG_IMPROPER = 0, TAG_LINE = 1, TAG_END = 3 };

constexpr int kTagNameBytes = 32;

struct TagLine {
  char buffer[kTagNameBytes + 1];
  std::string_view name;  // into buffer, or the -f completion name
  uint16_t number;
};

// Reads one line. Returns TAG_LINE with line->name and line->number set,
// TAG_IMPROPER (the line was consumed), or TAG_END. Stream afterwards: after
// the line's LF, or at the end.
int read_tag_line(InStream& in, TagLine* line);

}  // namespace kivo

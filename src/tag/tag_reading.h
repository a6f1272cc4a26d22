// Tag files: each line names a data file and a line number in it
// ("NAME blanks NUMBER rest"), or with -f only the number ("blanks NUMBER
// rest", the name being the -f completion name). read_tag_line consumes one
// line per call, byte by byte, with no translation of line ends: a line ends
// at CR, whose following byte is taken to be the LF, or where the rest of the
// line is skipped through its LF. A bare LF is an ordinary byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/byte_stream.h"

namespace kivo {

enum TagResult { TAG_IMPROPER = 0, TAG_LINE = 1, TAG_END = 3 };

constexpr int kTagNameBytes = 32;

struct TagLine {
  char buffer[kTagNameBytes + 1];
  // Into buffer (up to its NUL; case as read), or the -f completion name
  // kivo::options.completion_name, kept whole even beyond 32 bytes.
  std::string_view name;
  // The 1 to 5 digits read, modulo 2^16.
  uint16_t number;
};

// Reads one line. Reads options.completion_name at every call. Returns
// TAG_LINE with line->name and line->number set, TAG_IMPROPER (the line was
// consumed, nothing delivered), or TAG_END (also when the file ends inside a
// line that was not yet delivered; that line is lost).
// Stream afterwards: after the line's LF (the byte after its CR), or at the
// end.
int read_tag_line(InStream& in, TagLine* line);

}  // namespace kivo

// Tag files: each line names a data file and a line number in it
// ("NAME blanks NUMBER rest"), or with -f only the number ("blanks NUMBER
// rest", the name being the -f completion name). read_tag_line consumes one
// line per call, with no translation of line ends: a line ends
// at CR, whose following byte is taken to be the LF, or where the rest of the
// line is skipped through its LF. A bare LF is an ordinary byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/byte_stream.h"

namespace kivo {

enum class TagResult { Improper, Line, End };

constexpr int kTagNameBytes = 32;

struct TagLine {
  char buffer[kTagNameBytes + 1];
  // Into buffer (up to its NUL; case as read), or the -f completion name,
  // kept whole even beyond 32 bytes.
  std::string_view name;
  // The 1 to 5 digits read, modulo 2^16.
  uint16_t number;
};

// Reads one line; a non-empty `completion` (the -f name) stands for the name
// of every line. Returns TagResult::Line with line->name and line->number
// set, TagResult::Improper (the line was consumed, nothing delivered), or
// TagResult::End (also when the file ends inside a line that was not yet
// delivered; that line is lost).
// Stream afterwards: after the line's LF (the byte after its CR), or at the
// end.
// The common line is decided from the stream's buffered window at once;
// every other line, and one the window does not hold, byte by byte.
TagResult read_tag_line(InStream& in, TagLine* line, const char* completion);

// read_tag_line byte by byte: the rule the window's reading must agree with.
TagResult read_tag_line_by_bytes(InStream& in, TagLine* line, const char* completion);

}  // namespace kivo

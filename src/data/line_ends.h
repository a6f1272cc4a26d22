// The line ends of a data file that a rewrite keeps exactly: every LF comes
// right after a CR, and every CR is followed by an LF (a CR as the file's
// last byte ends its last line). A file that breaks this holds a line end
// that line copy would read another way than the line skip beside it (a
// bare LF, or a CR before any other byte, ^Z included), so a program that
// rewrites or exports its records refuses it. The check is one pass of
// memchr over the stream's buffer, and on the way it numbers the lines at
// the places asked for (the record lines), without the 16-bit wrap of the
// record table.
#pragma once

#include <cstdint>
#include <span>

#include "data/byte_stream.h"

namespace kivo {

// The first line end that breaks the rule, where there is one.
struct StrayLineEnd {
  bool found = false;
  bool bare_lf = false;  // an LF without a CR; else a CR before another byte
  int64_t offset = 0;    // of the LF, or of the CR
  uint64_t line = 0;   // 1 + the LFs before that byte
  int64_t line_start = 0;  // offset of that line's first byte
};

// Checks the stream from its current position (the start of a line) to the
// end. `places` are offsets in increasing order, at line starts at or after
// the current position; lines[k] is set to the line number (from 1 at the
// current position) of the line that starts at places[k], for each place at
// or before the first stray line end (the others are left as they are).
// REQUIRES: lines.size() >= places.size(). A failed read ends the check
// early (in.failed() says so).
// Stream afterwards: at the end, or anywhere after a stray line end.
StrayLineEnd check_line_ends(InStream& in, std::span<const int64_t> places,
                             std::span<uint64_t> lines);

}  // namespace kivo

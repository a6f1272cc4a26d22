// Line-level reading of a data file: line classification, line skip,
// character read, line copy and column copy. Every operation works on the
// stream at its current position and leaves it at a stated place; none keeps
// a line in memory. A line ends at CR LF; the operations that stop at a CR
// take the byte after it to be its LF and consume it unexamined, line skip
// stops at the LF instead.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/byte_stream.h"

namespace kivo {

enum class LineKind { Plain = 0, Record = 1, End = 3 };

// Is the line at the current position a record line (its first bytes equal
// `mark`; with an empty mark every line holding at least one byte is one)?
// Sets *after_mark for a record line (the byte after the mark, or the line
// start for the empty mark); it may be changed for other lines too.
// Stream afterwards: at the start of the next line (for a mismatch against a
// CR, right after its LF), or at the end.
LineKind classify_line(InStream& in, std::string_view mark, int64_t* after_mark);

// Reads through the next LF. Returns '\n', or kEof when the end came first.
// Stream afterwards: after that LF, or at the end.
int skip_line(InStream& in);

// The next character: lead * 256 + trail at a lead byte (the trail taken
// whatever it is), the byte alone otherwise (the lead alone at the end), or
// kEof. Stream afterwards: after the character.
int read_char(InStream& in);

// Copies the rest of the line and writes CR LF in place of its line end (or
// at the end of the file). Stream afterwards: at the start of the next line.
void copy_line(InStream& in, OutStream& out);

// Copies at most n columns (n >= 1) of the rest of the line without cutting a
// double-byte character, then CR LF. Stream afterwards: at the start of the
// next line, or at the end.
void copy_columns(InStream& in, OutStream& out, int n);

}  // namespace kivo

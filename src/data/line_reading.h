// Line-level reading of a data file: line classification, line skip,
// character read, line copy and column copy. Every operation works on the
// stream at its current position and leaves it at a stated place; none keeps
// a line in memory. A line ends at CR LF; the operations that stop at a CR
// take the byte after it to be its LF and consume it unexamined, line skip
// stops at the LF instead.
//
// These are the byte rules of lines. The bulk operations that pass over or
// copy whole runs of lines at once are in plain_lines.h, and the remembered
// searches in lookahead.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/byte_stream.h"
#include "text/sjis.h"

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

// read_char byte by byte, for where the window may end inside the character.
int read_char_by_bytes(InStream& in);

// The next character: lead * 256 + trail at a lead byte (the trail taken
// whatever it is), the byte alone otherwise (the lead alone at the end), or
// kEof. Decided from the window when it holds two bytes or more.
// Stream afterwards: after the character.
inline int read_char(InStream& in) {
  std::span<const uint8_t> w = in.window();
  if (w.size() < 2) return read_char_by_bytes(in);
  if (is_lead(w[0])) {
    in.advance(2);
    return w[0] << 8 | w[1];
  }
  in.advance(1);
  return w[0];
}

// Copies the rest of the line and writes CR LF in place of its line end (or
// at the end of the file). Stream afterwards: at the start of the next line.
void copy_line(InStream& in, OutStream& out);

// Appends the rest of the line to *text without its line end, as copy_line
// copies it: the line ends at a CR, whose next byte is taken as its LF
// unexamined, or at the end of the file. (Where an LF stands without a CR
// before it the line goes on: see data/line_ends.h for the files whose
// line ends are all CR LF.) Stream afterwards: at the start of the next
// line, or at the end.
void read_line_text(InStream& in, std::string* text);

// Copies at most n columns (n >= 1) of the rest of the line without cutting a
// double-byte character, then CR LF. Stream afterwards: at the start of the
// next line, or at the end.
void copy_columns(InStream& in, OutStream& out, int n);

// Counts the lines from the current position (a line start) to the end, as
// the record scan counts them: one for each line that classify_line takes.
// Stream afterwards: at the end.
int64_t count_lines(InStream& in, std::string_view mark);

// Copies the n bytes from `offset` on unchanged, known to be in the file
// (the scan read them); when the file no longer holds them all, the stream
// or the output fails as after a failed read (see InStream::note_cut_short). Text that follows on from the text copied just
// before goes to the output as a range of the file (see OutStream), where
// the output allows it: a run of such texts costs no read of its own.
// Stream afterwards: after them.
void copy_known_bytes(InStream& in, OutStream& out, int64_t offset, uint64_t n);

// Copies the next n bytes unchanged (fewer at the end).
// Stream afterwards: after them, or at the end.
void copy_bytes(InStream& in, OutStream& out, uint64_t n);

}  // namespace kivo

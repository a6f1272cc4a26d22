// The line ends of a data file that a rewrite keeps exactly: every LF comes
// right after a CR, and every CR is followed by an LF (a CR as the file's
// last byte ends its last line). A file that breaks this holds a line end
// that line copy would read another way than the line skip beside it (a
// bare LF, or a CR before any other byte, ^Z included), so a program that
// rewrites or exports its records refuses it. The check is one pass of
// memchr over the stream's buffer, and on the way it numbers the lines at
// the places asked for (the record lines), without the 16-bit wrap of the
// record table.
//
// Besides the check from a position on: the first such byte in any range of
// a file (judged against the bytes around the range), in what the record
// scan just read (trusting the record texts it found clean), the LFs before
// a place, and the mend that makes every line end CR LF.
#pragma once

#include <cstdint>
#include <span>

#include "data/byte_stream.h"
#include "data/record_table.h"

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

// Where no byte breaks the pairing.
constexpr int64_t kPairedThroughout = -1;

// The first byte from `from` up to `to` (the end of the file when to < 0)
// that breaks the pairing, judged against the bytes around it in the file
// (the byte before `from` and the byte at `to` are read too), or
// kPairedThroughout. A failed read ends the search as the end of the file
// would: the caller asks in.failed(). Stream afterwards: anywhere.
int64_t first_unpaired_line_end(InStream& in, int64_t from, int64_t to = -1);

// The same over the data the scan just read into `table` (n records in file
// order, the data from `data_start` to the end of the file): the text of a
// record that the scan found clean (RecordSlot::clean_length) holds no such
// byte, so only the rest is read again, which for a KIVO text is the lines
// before the first record and after the last.
int64_t first_unpaired_in_records(InStream& in, const RecordTable& table, int n,
                                  int64_t data_start);

// The LF bytes from `from` up to `to`. A failed read ends the count (the
// caller asks in.failed()). Stream afterwards: anywhere.
uint64_t count_line_feeds(InStream& in, int64_t from, int64_t to);

// Copies the stream from its position to the end, each LF without a CR
// before it and each CR without an LF after it (a CR at the very end
// included) becoming CR LF; every other byte, ^Z included, as it is.
// Returns false when a read failed. Stream afterwards: at the end.
bool mend_line_ends(InStream& in, OutStream& out);

}  // namespace kivo

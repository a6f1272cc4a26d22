// Line ends that are not CR LF pairs. In a KIVO text every LF follows a CR
// and every CR is followed by an LF; the line rules (line_reading.h) read
// such a text the same whichever of the two they stop at. A byte breaks the
// pairing when it is an LF whose byte before is no CR (or that starts the
// file), or a CR whose byte after is no LF (^Z included); a CR that is the
// very last byte of the file breaks nothing, and neither does anything else
// (a final ^Z after a CR LF is a byte like the others).
//
// Searching for the first such byte, counting the line it stands in (one
// more than the LFs before it, as a 64-bit number that never wraps), and
// mending a text so that it has none.
#pragma once

#include <cstdint>

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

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

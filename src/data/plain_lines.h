// The plain-line pass: runs of lines passed over or copied at once. The rule
// it must agree with is classify_line and copy_line of line_reading.h, line
// by line: it passes exactly lines that classify_line calls plain, one after
// another, and writes what copy_line would write for them (passed_clean_lines
// answers by the definition in its own comment below). It decides from the stream's buffered
// window, 64 bytes at a time as bit masks, and over long clean stretches in
// the vector steps of vector_steps.h, and stops short of anything it is not
// sure of. tests/data/plain_lines_test.cc holds it to the line by line rules
// (faults planted anywhere in long clean texts), and the random tests of
// tests/data/fast_path_test.cc hold it there together with everything else.
//
// In a run of bytes where every CR is followed by LF and every LF follows a
// CR, each line ends at its CR LF whichever way it is read: line skip stops
// at the LF, line copy at the CR (taking the LF after it), and line
// classification, meeting a CR, takes the LF after it too. A line that does
// not begin with the mark's first byte is plain there, so such lines pass in
// bulk.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/byte_stream.h"

namespace kivo {

// Passes over the lines from the current position (a line start) on that
// classify_line would call plain one after another, as far as the window
// shows them to be clean: every CR followed by LF, every LF after a CR, and
// no line beginning with the mark's first byte. Stops before the first line
// it is not sure of (perhaps a record line, not clean, or running past the
// end of the window), which classify_line must then take. Returns the lines
// passed. REQUIRES: a non-empty mark.
// Stream afterwards: at the start of the first line not passed.
int skip_plain_lines(InStream& in, std::string_view mark);

// skip_plain_lines that also writes the lines it passes, unchanged (for such
// lines that is what copy_line writes).
// Stream afterwards: at the start of the first line not passed.
void copy_plain_lines(InStream& in, OutStream& out, std::string_view mark);

// Are the bytes from `from` up to the current position whole lines that each
// end in CR LF, with no other CR or LF among them? Answers false when they
// are no longer buffered, so false means "not known to be".
// REQUIRES: from <= tell(). Stream afterwards: where it was.
bool passed_clean_lines(InStream& in, int64_t from);

}  // namespace kivo

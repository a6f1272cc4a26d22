// Texts of a data file written in an order of their own (sorted records):
// the rule is copy_known_bytes (line_reading.h) of each text in turn, and
// copy_known_ranges writes exactly what that gives. Texts that come out of
// file order are read in batches, in file order through the stream's buffer
// into a batch buffer, and written from there in their own order: a short
// text never costs a read of its own. Held to copy_known_bytes by
// tests/data/range_batch_test.cc.
#pragma once

#include <cstdint>
#include <span>

#include "data/byte_stream.h"

namespace kivo {

// n bytes of the file from `offset` on, known to be in it (the scan read
// them).
struct KnownRange {
  int64_t offset;
  uint32_t length;
};

// Writes every range of `ranges` in the order given, as copy_known_bytes of
// each in turn writes them. A failed read (kept as the stream's error, or as
// the output's read failure for a range it copied; a range that the file no
// longer holds whole is one) ends the output where it left it: no range
// after the one it cut short is written.
// Stream afterwards: anywhere.
void copy_known_ranges(InStream& in, OutStream& out, std::span<const KnownRange> ranges);

}  // namespace kivo

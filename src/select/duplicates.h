// Duplicate removal (-df by sort key, -dl by the addressed line): deselects
// every selected record that repeats the record kept just before it.
#pragma once

#include <cstdint>

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// Applies -df or -dl (DEDUPE_BY_LINE) to the selected records in index order.
void dedupe_records(InStream& in, RecordTable& table, int n);

// Returns true iff the text from position a to its line end equals the text
// from b to its line end, read back in pieces of 128 bytes.
bool lines_equal(InStream& in, int64_t a, int64_t b);

}  // namespace kivo

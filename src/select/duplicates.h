// Duplicate removal (-df by sort key, -dl by the addressed line): deselects
// every selected record that repeats the record kept just before it in index
// order. Only repeats that follow each other among the selected records are
// found; a record that differs becomes the new reference. -dl reads both
// lines back from the file for every comparison and holds no record text.
#pragma once

#include <cstdint>

#include "options/options.h"
#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// Applies -df or -dl (DEDUPE_BY_LINE) to the selected records in index order.
// Under -dl a record without the addressed line or field is deselected (an
// address line below 1 addresses nothing). Moves the stream freely.
void dedupe_records(const Options& options, InStream& in, RecordTable& table, int n);

// Returns true iff the text from position a to its line end (a CR or the end
// of the file) equals the text from b to its line end, read back alternately
// in pieces of up to 128 bytes, each compared up to its first NUL byte.
// Stream afterwards: just after the last piece read from b.
bool lines_equal(InStream& in, int64_t a, int64_t b);

}  // namespace kivo

// The head pass: what stands before the records in the output, once per run.
// The comment lines of the data file (-c), or with -i the comment lines and a
// table of contents ("#INDEX" and one entry per record) that replaces an old
// one.
#pragma once

#include "options/options.h"
#include "data/byte_stream.h"
#include "data/record_table.h"
#include "output/record_output.h"

namespace kivo {

// Writes the comment lines or (with INDEX) the table of contents of the
// file whose n >= 1 records fill `table`. Leaves the data stream anywhere.
void head_pass(const Options& options, InStream& in, OutStream& out, RecordTable& table, int n,
               const ShownName& name);

}  // namespace kivo

// The record pipeline: the selection and ordering steps in their fixed order,
// the head pass once per run, then every selected record written in index
// order.
#pragma once

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// REQUIRES: n >= 1 records of `in` fill `table`. `name` is what $f and the
// table of contents show (may be empty).
void run_pipeline(InStream& in, OutStream& out, RecordTable& table, int n, const char* name);

}  // namespace kivo

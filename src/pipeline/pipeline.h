// The record pipeline: the selection and ordering steps in their fixed order,
// the head pass once per run, then every selected record written in index
// order; and data mode on one input, which both drivers use.
#pragma once

#include <functional>

#include "data/byte_stream.h"
#include "data/record_table.h"
#include "pipeline/run_state.h"

namespace kivo {

// REQUIRES: n >= 1 records of `in` fill `table`. `name` is what $f and the
// table of contents show (may be empty). `searched`: the -K search has been
// applied already (during the scan).
void run_pipeline(RunState& run, InStream& in, OutStream& out, RecordTable& table, int n,
                  const char* name, bool searched = false);

// A step between the scan and the pipeline (tag mode keeps only the tagged
// records selected); it gets the table and its n >= 1 records.
using Preselect = std::function<void(RecordTable& table, int n)>;

// Data mode on one open input: allocate a table (with `alloc`, which tests
// replace), scan, and when there are records apply `preselect` (if any) and
// run the pipeline. Returns false after a fatal error was reported (message
// 4 or 5).
bool process_data_file(RunState& run, InStream& in, OutStream& out, const char* name,
                       const Preselect& preselect = nullptr, Allocator alloc = nullptr);

}  // namespace kivo

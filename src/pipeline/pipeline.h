// The record pipeline: the selection and ordering steps in their fixed order,
// the head pass once per run, then every selected record written in index
// order; and data mode on one input, which both drivers use.
#pragma once

#include <functional>

#include "data/byte_stream.h"
#include "data/record_table.h"
#include "options/messages.h"
#include "output/record_output.h"
#include "pipeline/run_state.h"

namespace kivo {

// REQUIRES: n >= 1 records of `in` fill `table`. `name` is what $f and the
// table of contents show (may be empty: standard input without -D). Returns
// false after a read failure was reported (see reported_read_failure): the
// output then ends where the failed read left it. `searched`: the -K search
// has been applied already (during the scan).
bool run_pipeline(RunState& run, InStream& in, OutStream& out, RecordTable& table, int n,
                  const ShownName& name, bool searched = false);

// The scan of `in` into `table`, with -K applied as the scan passes each
// record. Sets *n to the records and *searched when the -K search has been
// applied. Returns false when the file holds more records than the table
// (the caller reports message 4); a failed read is the caller's to find
// (in.failed()), and the records then say nothing.
bool scan_selecting(const Options& options, InStream& in, RecordTable& table, int* n,
                    bool* searched);

// The selection and ordering steps in their fixed order on the n >= 1
// records of `table` (-k, -K unless `searched`, -s, -r, -u, -d): afterwards
// the index holds the output order and SELECTED marks the records written.
// A read that fails on the way leaves the table in some order; the caller
// asks in.failed().
void apply_selection(const Options& options, InStream& in, RecordTable& table, int n,
                     bool searched);

// A read that failed on `in` (shown as `name`, see report_naming_input), on
// an other data file, or in a range of either that `out` copied, is never
// the end of a file: message 2 names the file, RunState::read_failed is set,
// and the result is true (the run must end). False when no read failed.
bool reported_read_failure(RunState& run, const InStream& in, const OutStream& out,
                           const ShownName& name);

// At the end of an input's processing: `in` and the other data files must
// still be the files they were at their start (InStream::check_unchanged);
// one that changed is reported as reported_read_failure reports a failed
// read, and the result is true (the run must end).
bool reported_change(RunState& run, InStream& in, const OutStream& out, const ShownName& name);

// Message `error` naming an input: a file name as its bytes stand; the name
// given to standard input, or "標準入力" when there is none, as text.
void report_naming_input(OutStream& err, Error error, const ShownName& name);

// Under RunState::strict_line_ends: when the data of `in` that the scan
// just read into `table` (n >= 1 records, from `data_start` on) holds a
// line end other than CR LF (data/line_ends.h), the message names `name`
// and the line, RunState::refused_line_ends is set, and the result is true
// (the run must end). A failed read is reported as reported_read_failure
// reports one (true too).
bool refused_line_ends(RunState& run, InStream& in, const RecordTable& table, int n,
                       int64_t data_start, const ShownName& name);

// The output written into the file open as `fd` (read from its start):
// when it holds a line end other than CR LF, the message names `name` (the
// file it was to replace) and the line of the output, and the result is
// true. A read of it that fails is message 2 naming `fd_name` (true too).
bool refused_written_line_ends(RunState& run, int fd, const char* name, const char* fd_name);

// A step between the scan and the pipeline (tag mode keeps only the tagged
// records selected); it gets the table and its n >= 1 records. It returns
// false after it reported a fatal error: the input's processing ends.
using Preselect = std::function<bool(RecordTable& table, int n)>;

// Data mode on one open input: allocate a table (with `alloc`, which tests
// replace), scan, and when there are records apply `preselect` (if any) and
// run the pipeline. What the pipeline wrote is flushed to `out` before it
// returns. Returns false after a fatal error was reported (message 4 or 5,
// or message 2 for a failed read).
bool process_data_file(RunState& run, InStream& in, OutStream& out, const ShownName& name,
                       const Preselect& preselect = nullptr, Allocator alloc = nullptr);

}  // namespace kivo

// Run objects for unit tests: options the test sets, messages to standard
// error (where a test captures them), and a fresh run for every object.
#pragma once

#include <unistd.h>

#include "options/options.h"
#include "data/byte_stream.h"
#include "data/record_table.h"
#include "pipeline/run_state.h"

namespace kivo::test {

struct TestRun {
  Options options;
  OutStream errors{STDERR_FILENO, false, true};
  RunState run{options, errors};
};

// scan_records with the options' syntax and address: the number of records,
// or -1 when the table cannot hold them all.
int scan(InStream& in, RecordTable& table, const Options& options);

}  // namespace kivo::test

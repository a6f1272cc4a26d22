// The run driver: reads the command line into the option state, prepares the
// output format, chooses the inputs, runs data mode or tag mode on each, and
// under -o copies the output back over the first file argument.
#pragma once

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// The whole program. Returns the exit status.
int run_kivo(int argc, char** argv);

// Data mode on one open input: allocate a table (with `alloc`, which tests
// replace), scan, run the pipeline when there are records. Returns false
// after a fatal error was reported (message 4 or 5).
bool process_data_file(InStream& in, OutStream& out, const char* name, Allocator alloc = nullptr);

}  // namespace kivo

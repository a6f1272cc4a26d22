// Tag mode: for one tag file, collect and sort the data file names its lines
// give, and run each named data file through the pipeline with only the
// records that hold a tagged line kept selected.
#pragma once

#include <cstdint>

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// Processes one tag file (rewound to offset 0 for every data file). Returns
// false after a fatal error was reported (the run ends with status 1).
bool process_tag_file(InStream& tags, OutStream& out);

// Sets the tag mark of the record that holds `line`.
void mark_tagged_record(RecordTable& table, int n, uint16_t line);
// Keeps selected only the records both selected and tagged; clears the marks.
void keep_tagged_records(RecordTable& table, int n);

}  // namespace kivo

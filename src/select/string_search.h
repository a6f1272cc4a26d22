// The string filter (-K): keeps selected the records whose text, read back
// from the data file, contains the search string. A match never spans a line
// end and always starts and ends on character boundaries.
#pragma once

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// Clears the selected flag of every selected record that does not contain
// options.search_string. Moves the stream freely.
void string_filter(InStream& in, RecordTable& table, int n);

// REQUIRES: the stream stands at the start of a record's record line and s
// is not empty. Returns true iff the record contains s.
bool string_search(InStream& in, const char* s);

}  // namespace kivo

// The record scan: one pass over a data file that fills the record table
// with every record's number, line number and offset, and takes the text at
// the -a address as the record's sort key. A record is selected iff its
// address exists.
#pragma once

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// REQUIRES: the stream stands at the start of the data. Returns the number
// of records, or -1 after reporting message 4 when the file holds more than
// the table's capacity (the run must end with status 1).
// Stream afterwards: at the end.
int scan_records(InStream& in, RecordTable& table);

}  // namespace kivo

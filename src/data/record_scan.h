// The record scan: one pass over a data file that fills the record table
// with every record's number, line number and offset, and takes the text at
// the address as the record's sort key (a C string: nothing after a NUL
// byte of the field is kept). A record is selected iff its address exists.
#pragma once

#include <cstdint>
#include <functional>

#include "data/byte_stream.h"
#include "data/record_syntax.h"
#include "data/record_table.h"

namespace kivo {

// The key of a record: the field that the address names. REQUIRES: the
// stream stands at the start of line 1 of a record (the byte after its mark).
// Returns true iff the record has that field.
// Stream afterwards: found, at the field's first byte; not found, anywhere
// inside the record or after it.
bool position_key_field(InStream& in, const RecordSyntax& syntax, const Address& address);

// Called once for each record when the scan has passed its whole text, which
// the stream's buffer then most likely still holds: the record's slot, and
// where the next record line starts (-1 after the last record). It may move
// the stream; the scan goes on from where it was.
using RecordPassed = std::function<void(RecordSlot& slot, int64_t next_record)>;

// REQUIRES: the stream stands at the start of the data. Sets *records to the
// number of records and returns true; returns false when the file holds more
// records than the table's capacity (the caller reports message 4, and the
// run must end with status 1). `passed` (may be null) sees every record.
// Stream afterwards: at the end (when it returns true).
bool scan_records(InStream& in, RecordTable& table, const RecordSyntax& syntax,
                  const Address& address, int* records, const RecordPassed& passed = nullptr);

}  // namespace kivo

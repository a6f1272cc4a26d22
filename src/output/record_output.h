// Record output: writes one record through the output format. The walk
// writes the format's plain text, evaluates the record-level macros ($0, $n,
// $m, $f, $N, $L, $C##, $$) and hands addressed macros and references to
// other data files on. Every macro seeks back to the record and reads it
// again; no record text is held.
#pragma once

#include <cstdint>

#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// Writes `slot`'s record through options.format. `name` is what $f shows.
// Leaves the data stream wherever its last read left it.
void write_record(InStream& in, OutStream& out, const RecordSlot& slot, const char* name);

// From the current position: the rest of the line, then every following line
// up to the next record line or the end, each ending in CR LF.
void copy_to_record_end(InStream& in, OutStream& out);

// Writes value right-aligned in five bytes; leading zero digits become
// `fill` (nothing at all when fill is NUL). The units digit is always written.
void write_number5(OutStream& out, uint16_t value, char fill);

}  // namespace kivo

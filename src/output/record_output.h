// Record output: writes one record through the output format. The walk
// writes the format's plain text, evaluates the record-level macros ($0, $n,
// $m, $f, $N, $L, $C##, $$) and hands addressed macros and references to
// other data files on. Every macro seeks back to the record and reads it
// again; no record text is held.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/byte_stream.h"
#include "data/record_syntax.h"
#include "data/record_table.h"

namespace kivo {

class OtherFiles;

// The name that $f and the table of contents show for an input. A file
// name keeps the bytes it has on disk: on a stream that converts for
// display it is written unconverted, as messages write names, so that a
// name typed in UTF-8 reads as typed. The name given to standard input
// (-D) is text, like every other option value, and is converted as text.
struct ShownName {
  ShownName(const char* name, bool file = true) : bytes(name), file_name(file) {}
  const char* bytes;
  bool file_name;
};

// Writes the name as its kind asks.
void write_shown_name(OutStream& out, const ShownName& name);

// What writing a record needs besides the record itself.
struct RecordOutput {
  const char* format;  // the output format in force
  const RecordSyntax& syntax;
  OtherFiles& other_files;  // for "$[NAME]"
  ShownName name;           // what $f shows
  uint16_t output_number;   // what $N shows: the record's number in the run's output
};

// Writes `slot`'s record through the format. Leaves the data stream wherever
// its last read left it.
void write_record(InStream& in, OutStream& out, const RecordSlot& slot, const RecordOutput& how);

// From the current position: the rest of the line, then every following line
// up to the next record line (one that begins with `mark`) or the end, each
// ending in CR LF.
void copy_to_record_end(InStream& in, OutStream& out, std::string_view mark);

// Writes value right-aligned in five bytes; leading zero digits become
// `fill` (nothing at all when fill is NUL). The units digit is always written.
void write_number5(OutStream& out, uint16_t value, char fill);

}  // namespace kivo

// Lines and fields of a record. Fields are split by the option state's
// separator: 0 means runs of blanks (space, TAB); any other value is a
// character code compared with whole characters, so a trail byte never
// counts as a single-byte separator. The record mark is the option state's.
#pragma once

#include <cstddef>

#include "data/byte_stream.h"

namespace kivo {

// REQUIRES: the stream stands at the start of line 1 of a record (the byte
// after the mark). Returns true iff the record has line n; a line number
// below 1 addresses nothing (not found, the stream does not move).
// Stream afterwards: found, at the start of line n; not found, at the start
// of the next record line or at the end.
bool position_line(InStream& in, int n);

// REQUIRES: the stream stands at the start of field 1 of a line. n <= 1 is
// found at once. Stream afterwards: found, at the first byte of field n; not
// found, at the start of the next line or at the end.
bool position_field(InStream& in, int n);

// Bytes of a field compared by content.
constexpr size_t kFieldCompareBytes = 30;

// REQUIRES: the stream stands at the start of field 1 of a line. Finds the
// first field of the line whose copy (copy_field of at most
// kFieldCompareBytes) equals s cut to kFieldCompareBytes; no later line is
// searched. Walks the line once, however many fields it holds.
// Stream afterwards: found, at the field's first byte; not found, at the
// start of the next line or at the end.
bool position_field_by_content(InStream& in, const char* s);

// Copies the field at the current position into buf: at most m bytes, never
// half of a double-byte character, then a NUL (buf holds m + 1 bytes).
// Returns the bytes stored. Stream afterwards: at the start of the next line.
size_t copy_field(InStream& in, char* buf, size_t m);

// Writes the field at the current position. Returns its width in columns.
// Stream afterwards: at the start of the next line, or at the end.
int write_field(InStream& in, OutStream& out);

// REQUIRES: the stream stands at the start of a line. Finds the n-th record
// line (from 0) at or after it. Stream afterwards: found, at the start of
// that record line; not found, at the end.
bool position_record(InStream& in, int n);

}  // namespace kivo

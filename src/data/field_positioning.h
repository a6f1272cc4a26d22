// Lines and fields of a record. Fields are split by `separator`: 0 means
// runs of blanks (space, TAB); any other value is a character code compared
// with whole characters, so a trail byte never counts as a single-byte
// separator. A line that begins with `mark` is a record line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/byte_stream.h"
#include "data/record_syntax.h"
#include "data/record_table.h"

namespace kivo {

// REQUIRES: the stream stands at the start of line 1 of a record (the byte
// after the mark). Returns true iff the record has line n; a line number
// below 1 addresses nothing (not found, the stream does not move).
// Stream afterwards: found, at the start of line n; not found, at the start
// of the next record line or at the end.
bool position_line(InStream& in, std::string_view mark, int n);

// REQUIRES: the stream stands at the start of field 1 of a line. n <= 1 is
// found at once. Stream afterwards: found, at the first byte of field n; not
// found, at the start of the next line or at the end.
bool position_field(InStream& in, uint16_t separator, int n);

// Bytes of a field compared by content: as many as a sort key holds.
constexpr size_t kFieldCompareBytes = kKeyBytes;

// Where a search by content goes on after a line whose field 1 does not
// match: where the copy of that field ended (a CR takes the byte after it
// along as its LF), or after the line's LF.
enum class NextLine { AfterField, AfterLf };

// REQUIRES: the stream stands at the start of a line. Finds the first line
// from there on, before the next record line, whose field 1 (copy_field of
// at most kFieldCompareBytes) equals s cut to kFieldCompareBytes.
// Stream afterwards: found, at the start of that line; not found, at the
// start of the record line or at the end.
bool position_line_by_content(InStream& in, const RecordSyntax& syntax, const char* s,
                              NextLine next);

// REQUIRES: the stream stands at the start of field 1 of a line. Finds the
// first field of the line whose copy (copy_field of at most
// kFieldCompareBytes) equals s cut to kFieldCompareBytes; no later line is
// searched. Walks the line once, however many fields it holds.
// Stream afterwards: found, at the field's first byte; not found, at the
// start of the next line or at the end.
bool position_field_by_content(InStream& in, uint16_t separator, const char* s);

// Copies the field at the current position into buf: at most m bytes, never
// half of a double-byte character, then a NUL (buf holds m + 1 bytes).
// Returns the bytes stored. Stream afterwards: at the start of the next line.
size_t copy_field(InStream& in, uint16_t separator, char* buf, size_t m);

// copy_field for a caller that moves on by itself: the rest of the line is
// not passed. Stream afterwards: inside the line or past its end.
size_t copy_field_only(InStream& in, uint16_t separator, char* buf, size_t m);

// Writes the field at the current position. Returns its width in columns.
// Stream afterwards: at the start of the next line, or at the end.
int write_field(InStream& in, uint16_t separator, OutStream& out);

// REQUIRES: the stream stands at the start of a line. Finds the n-th record
// line (from 0) at or after it. Stream afterwards: found, at the start of
// that record line; not found, at the end.
bool position_record(InStream& in, std::string_view mark, int n);

}  // namespace kivo

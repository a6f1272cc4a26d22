// Addressed macros of the output format: a line and a field of a record,
// by number or by content, and the commands that write from there
// ("+", "-", ".", "C", "L", "R", "P", and the line-position form "$#P####").
// An evaluation seeks to the record afresh and keeps nothing afterwards, so
// the same operations serve references to other data files.
#pragma once

#include <cstdint>

#include "data/byte_stream.h"
#include "data/record_syntax.h"

namespace kivo {

struct MacroContext {
  InStream& in;  // the file that holds the record
  const RecordSyntax& syntax;
  int64_t record_offset;  // start of the record line in that file
  OutStream& out;
  int16_t& column;  // output column of the record being written
};

// REQUIRES: p points at the byte after "$" (the line character) inside a
// NUL-terminated format. Chooses the line-position form when the byte after
// it is "P", the general form otherwise. Returns the position of the
// macro's last byte, or nullptr when the format ends inside the macro
// (nothing is then written and the walk ends).
const char* eval_addressed_macro(const char* p, MacroContext& ctx);

}  // namespace kivo

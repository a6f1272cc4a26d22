// What the selection of rows tells its user when an input cannot be turned
// into rows: in the message form of kivocheck and kivoconv ("<program>: "
// and a Shift-JIS text, or a finding line for a place in a file).
#pragma once

#include <cstdint>
#include <string_view>

namespace kivo {
class OutStream;
}

namespace kivo::rows {

enum class RowError {
  BadMark,         // names the mark: it ends inside a double-byte character, or holds CR or LF
  TooManyRecords,  // names the file: more records than the record table holds
  NoMemory,        // no record table
};

// "<program>: " and the message; `name` is a file name (its bytes as they
// stand) or, for BadMark, the mark (text).
void report_row_error(OutStream& err, std::string_view program, RowError error,
                      std::string_view name = "");

// The finding that line `line`, column `column` of the input `name` holds a
// line end that is not CR LF: an LF without a CR before it (`bare_lf`), or a
// CR before another byte.
void report_stray_line_end(OutStream& err, std::string_view name, uint64_t line, int64_t column,
                           bool bare_lf);

// The finding that line `line` of standard input, shown as `name`, could
// not be read in from the UTF-8 a pipe carries: it is no UTF-8
// (`not_utf8`), or holds a character without a Shift-JIS form.
void report_spool_refused(OutStream& err, std::string_view name, uint64_t line, bool not_utf8);

}  // namespace kivo::rows

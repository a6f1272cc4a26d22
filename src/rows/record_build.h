// Records out of rows: the lines a template writes for a row's cells, and
// the cells it refuses because they would not come back as they stand when
// the record is read by the field rule. The cells are Shift-JIS text in the
// order of the template's placeholders (template_columns).
//
// The record line is the record line's cells joined by the separator (a
// blank for the default separator); each later line is its label, the
// separator and its cells joined by it, and is left out when all its cells
// are empty; a repeatable line is written once for each LF-separated value
// of its cell (none for an empty cell). Empty cells at the end of a line are
// written as nothing, not even a separator, so they read back as absent.
//
// Refused, by characters (a trail byte is never a blank or a one-byte
// separator): a CR or LF in a cell (in a repeatable cell a CR, or an empty
// value between LFs); the separator in a cell that is not its line's last
// (with the default separator, a blank or a TAB); with the default
// separator, leading blanks in a last cell after a label or other cells
// (they would merge into the separator), and an empty cell followed by a
// non-empty one on its line (runs of blanks enclose no empty field). With
// any other separator an empty field between two separators is a field, so
// an empty cell there comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rows/columns.h"
#include "rows/record_row.h"
#include "rows/row_template.h"

namespace kivo::rows {

enum class CellFault : uint8_t {
  LineEnd,           // a CR or LF (a CR in a repeatable cell)
  EmptyValue,        // a repeatable cell with an empty value
  HoldsSeparator,    // the separator in a cell that is not its line's last
  LeadingBlank,      // blanks at the start of a last cell after a label or cells
  EmptyBeforeValue,  // an empty cell before a non-empty one (default separator)
};

struct CellFaultAt {
  CellFault fault;
  size_t cell;  // index into the cells
};

// Builds the lines of the record (line 1 without the mark) for `cells` into
// *lines, and appends a fault for each refused cell to *faults (the lines
// are then not to be written). REQUIRES: cells has one text per
// placeholder of t.
void build_record(const Template& t, uint16_t separator, std::span<const std::string_view> cells,
                  std::vector<std::string>* lines, std::vector<CellFaultAt>* faults);

// Does the record come back byte for byte when `cells`, its cells for t
// (row_cells of template_columns(t)), are written by build_record? So it
// does when its lines stand in the template's order, each label at most
// once unless repeatable, no line is empty, only a label or begins with a
// blank, and single separators of the byte build_record writes part the
// fields.
bool record_matches(const Template& t, uint16_t separator, const RecordRow& row,
                    std::span<const Cell> cells);

// A template of one record line whose placeholders are `names`: the layout
// of rows read without a template.
Template single_line_template(const std::vector<std::string>& names);

// The message for a fault, a Shift-JIS text in the form of FindingLine's
// message (edge/tool_messages.h).
const char* cell_fault_message(CellFault fault);

}  // namespace kivo::rows

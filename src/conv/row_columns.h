// The columns of kivoconv's exports as the command line names them: the
// placeholders of a template (--template FILE), --column NAME=ADDRESS words,
// or, with neither, the default columns learnt from every selected record in
// a first pass that keeps the rows for the second.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "rows/columns.h"
#include "rows/row_spool.h"
#include "rows/row_template.h"
#include "rows/selection.h"

namespace kivo {

class CharsetRule;
class OutStream;
class ValueConversion;

// A value of an option as typed, in Shift-JIS by the character set rule;
// null after reporting one that cannot be converted.
const char* typed_value(ValueConversion& values, const char* typed, OutStream& err);

// Reads and checks the template of --template. Returns the status: 0, 1
// for a template refused (its fault reported at its line and column), 2
// when it cannot be read.
int load_layout(const char* path, std::string_view mark, uint16_t separator, OutStream& err,
                rows::Template* t);

// The columns of --column words, appended to *columns. Returns 0; 2 after
// reporting a word that cannot be converted; -1 for a word that is no
// column (a usage error, not reported).
int typed_columns(std::span<const char* const> words, CharsetRule& charset, OutStream& err,
                  std::vector<rows::Column>* columns);

// The first pass of the default columns: every selected record learnt, and
// kept in *spool (made here) for the second pass, rewound. Returns the
// status: 0, or 1 or 2 after the selection or the spool failed (reported).
int learn_default_columns(const rows::SelectionInputs& inputs, uint16_t separator,
                          CharsetRule& charset, OutStream& err,
                          std::unique_ptr<rows::RowSpool>* spool,
                          std::vector<rows::Column>* columns);

}  // namespace kivo

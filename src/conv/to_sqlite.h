// kivoconv --to-sqlite DB: the selected records of every input as the rows
// of one table of a SQLite database (see conv/table_sqlite.h), written in one
// transaction: `file TEXT, record INTEGER, line INTEGER`, then one TEXT
// column for each column of the template or of --column (by default the
// columns the records themselves give, learnt in a first pass: see
// conv/row_columns.h). Cells are UTF-8; an address that found nothing is
// NULL, an empty field ''.
//
// The text of every record is checked as it is read: bytes that are not a
// Shift-JIS character are refused with their place, and nothing is then
// committed; a character of two forms is warned (refused with --strict), as
// --to-utf8 warns.
//
// Built with SQLite, this is to_sqlite.cc; without it, to_no_sqlite.cc,
// which says that the option is not available.
#pragma once

#include <span>
#include <vector>

#include "rows/columns.h"
#include "rows/selection.h"

namespace kivo {

class CharsetRule;
class OutStream;

struct SqliteRequest {
  const char* database = nullptr;  // --to-sqlite DB
  const char* table = nullptr;     // --table T, as typed; null: from the one data file
  bool replace = false;            // --replace
  bool fts = false;                // --fts
  bool strict = false;             // --strict: a character of two forms is refused
};

// The whole export of the rows that `inputs` select, into `columns`, or,
// with `default_columns`, into the columns a first pass learns from them.
// Returns the exit status: 0; 1 when a name, the table or a character was
// refused; 2 when an input or the database could not be read or written (the
// database is then as it was).
int export_to_sqlite(const SqliteRequest& request, const rows::SelectionInputs& inputs,
                     std::vector<rows::Column> columns, bool default_columns, CharsetRule& charset,
                     OutStream& err);

}  // namespace kivo

/*
 * Settles the columns and input files of a SQLite export, then hands both to export_to_sqlite. A
 * nonzero status from the column step ends the command before the export starts.
 */
#include "conv/sqlite_command.h"

#include <vector>

#include "conv/row_columns.h"
#include "conv/to_sqlite.h"
#include "rows/columns.h"
#include "rows/row_template.h"
#include "rows/selection.h"

namespace kivo {

int run_sqlite_command(const ConvOptions& options, int argc, char** argv, CharsetRule& charset,
                       OutStream& err) {
  const Options& selection = options.selection;
  rows::SelectionInputs inputs{selection, options.stdin_name, {}, "kivoconv"};
  for (int i = options.first_file; i < argc; ++i) inputs.files.push_back(argv[i]);
  std::vector<rows::Column> columns;
  if (options.sqlite.template_file != nullptr) {
    rows::Template layout;
    const int status = load_layout(options.sqlite.template_file, selection.syntax.record_mark,
                                   selection.syntax.separator, err, &layout);
    if (status != 0) return status;
    columns = rows::template_columns(layout);
  } else if (const int status = typed_columns(options.sqlite.columns, charset, err, &columns);
             status != 0) {
    return status;
  }
  // An empty list means "learn the defaults" only when no template was given; a template that
  // yields no columns also leaves the list empty, but stays as it is.
  const bool default_columns = options.sqlite.template_file == nullptr && columns.empty();
  const SqliteRequest request{options.sqlite.database, options.sqlite.table, options.sqlite.replace,
                              options.sqlite.fts, options.strict};
  // The columns are moved, so default_columns has to be worked out before this call.
  return export_to_sqlite(request, inputs, std::move(columns), default_columns, charset, err);
}

}  // namespace kivo

#include "conv/sqlite_command.h"

#include <string>
#include <vector>

#include "conv/to_sqlite.h"
#include "data/byte_stream.h"
#include "data/file_open.h"
#include "edge/tool_messages.h"
#include "edge/value_conversion.h"
#include "rows/columns.h"
#include "rows/row_template.h"

namespace kivo {

namespace {

constexpr std::string_view kProgram = "kivoconv";

// The whole of a small file (a template); false when it cannot be read.
bool read_whole(const char* path, std::string* text) {
  InStream in = open_data_file(path, nullptr);
  if (!in.is_open()) return false;
  for (std::span<const uint8_t> w = in.window(); !w.empty(); w = in.window()) {
    text->append(reinterpret_cast<const char*>(w.data()), w.size());
    in.advance(w.size());
  }
  return !in.failed();
}

// The columns the command line names: those of the template, or of the
// --column words; none for the default columns. Returns 0, or the status
// after the failure was reported.
int named_columns(const SqliteWords& words, const Options& selection, CharsetRule& charset,
                  OutStream& err, std::vector<rows::Column>* columns) {
  if (words.template_file != nullptr) {
    std::string text;
    if (!read_whole(words.template_file, &text)) {
      report_tool_error(err, kProgram, ToolError::CannotOpen, words.template_file);
      return 2;
    }
    rows::Template t;
    rows::TemplateError error;
    if (!rows::parse_template(text, selection.syntax.record_mark, selection.syntax.separator, &t,
                              &error)) {
      write_finding_line(err, {.name = words.template_file,
                               .line = error.line,
                               .column = error.column,
                               .level = Level::Error,
                               .message = rows::template_fault_message(error.fault),
                               .text = rows::template_fault_text(error)});
      err.flush();
      return 1;
    }
    *columns = rows::template_columns(t);
    return 0;
  }
  ValueConversion values(charset);
  for (char* word : words.columns) {
    char* text = values.convert(word);
    if (text == nullptr) {
      report_tool_error(err, kProgram, ToolError::CannotConvert, word);
      return 2;
    }
    rows::Column c;
    if (!rows::parse_column(text, &c)) return -1;
    columns->push_back(std::move(c));
  }
  return 0;
}

}  // namespace

int run_sqlite_command(const ConvOptions& options, int argc, char** argv, CharsetRule& charset,
                       OutStream& err) {
  std::vector<rows::Column> columns;
  const int status = named_columns(options.sqlite, options.selection, charset, err, &columns);
  if (status != 0) return status;
  rows::SelectionInputs inputs{options.selection, options.stdin_name, {}, kProgram};
  for (int i = options.first_file; i < argc; ++i) inputs.files.push_back(argv[i]);
  const SqliteRequest request{options.sqlite.database, options.sqlite.table, options.sqlite.replace,
                              options.sqlite.fts, options.strict};
  return export_to_sqlite(request, inputs, std::move(columns), charset, err);
}

}  // namespace kivo

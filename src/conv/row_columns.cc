#include "conv/row_columns.h"

#include <string>

#include "data/byte_stream.h"
#include "data/file_open.h"
#include "edge/tool_messages.h"
#include "edge/value_conversion.h"

namespace kivo {

namespace {

constexpr std::string_view kProgram = "kivoconv";

// The first pass: learns the default columns from each row and keeps it.
class LearnSink final : public rows::RowSink {
 public:
  LearnSink(rows::DefaultColumns& learner, rows::RowSpool& spool)
      : learner_(learner), spool_(spool) {}
  bool input(const rows::InputHeader&) override { return true; }
  bool record(const rows::RecordRow& row) override {
    learner_.learn(row);
    spool_.add(row);
    return true;
  }

 private:
  rows::DefaultColumns& learner_;
  rows::RowSpool& spool_;
};

}  // namespace

// A value of an option as typed, in Shift-JIS by the character set rule;
// null after reporting one that cannot be converted.
const char* typed_value(ValueConversion& values, const char* typed, OutStream& err) {
  const char* v = values.convert(const_cast<char*>(typed));
  if (v == nullptr) report_tool_error(err, kProgram, ToolError::CannotConvert, typed);
  return v;
}

// Reads and checks the template of --template. Returns the status: 0, 1
// for a template refused (its fault reported at its line and column), 2
// when it cannot be read.
int load_layout(const char* path, std::string_view mark, uint16_t separator, OutStream& err,
                rows::Template* t) {
  InStream in = open_data_file(path);
  if (!in.is_open()) {
    report_tool_error(err, kProgram, ToolError::CannotOpen, path);
    return 2;
  }
  std::string text;
  for (std::span<const uint8_t> w = in.window(); !w.empty(); w = in.window()) {
    text.append(reinterpret_cast<const char*>(w.data()), w.size());
    in.advance(w.size());
  }
  if (in.failed()) {
    report_tool_error(err, kProgram, ToolError::ReadFailed, path);
    return 2;
  }
  rows::TemplateError e;
  if (rows::parse_template(text, mark, separator, t, &e)) return 0;
  const std::string named = rows::template_fault_text(e);
  write_finding_line(err, {.name = path,
                           .line = e.line,
                           .column = e.column,
                           .level = Level::Error,
                           .message = rows::template_fault_message(e.fault),
                           .text = named});
  err.flush();
  return 1;
}

int typed_columns(std::span<const char* const> words, CharsetRule& charset, OutStream& err,
                  std::vector<rows::Column>* columns) {
  ValueConversion values(charset);
  for (const char* typed : words) {
    const char* word = typed_value(values, typed, err);
    if (word == nullptr) return 2;
    rows::Column c;
    if (!rows::parse_column(word, &c)) return -1;
    columns->push_back(std::move(c));
  }
  return 0;
}

int learn_default_columns(const rows::SelectionInputs& inputs, uint16_t separator,
                          CharsetRule& charset, OutStream& err,
                          std::unique_ptr<rows::RowSpool>* spool,
                          std::vector<rows::Column>* columns) {
  *spool = rows::RowSpool::open();
  if (!*spool) {
    report_tool_error(err, kProgram, ToolError::CannotWrite, "$TMPDIR");
    return 2;
  }
  rows::DefaultColumns learner(separator);
  LearnSink learning(learner, **spool);
  const rows::SelectionEnd end = rows::select_rows(inputs, charset, err, learning);
  if (end == rows::SelectionEnd::Refused) return 1;
  if (end == rows::SelectionEnd::Failed) return 2;
  if (!(*spool)->rewind()) {
    report_tool_error(err, kProgram, ToolError::CannotWrite, "$TMPDIR");
    return 2;
  }
  *columns = learner.columns();
  return 0;
}

}  // namespace kivo

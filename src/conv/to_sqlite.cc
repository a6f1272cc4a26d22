#include "conv/to_sqlite.h"

#include <errno.h>
#include <string.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "conv/finding_report.h"
#include "conv/recode.h"
#include "conv/row_columns.h"
#include "conv/table_sqlite.h"
#include "data/byte_stream.h"
#include "edge/json_text.h"
#include "edge/tool_messages.h"
#include "text/conversion.h"
#include "text/cp932_table.h"
#include "text/names.h"

namespace kivo {

namespace {

constexpr std::string_view kProgram = "kivoconv";

// clang-format off
constexpr const char* kColumn = "\x97\xF1\x96\xBC ";  // "column name "
constexpr const char* kReserved = " \x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1: file, record, line, rowid, rank \x82\xC6\x91S\x95\xB6\x8C\x9F\x8D\xF5\x82\xCC\x95\x5C\x82\xCC\x96\xBC\x91O\x82\xCD\x81" "A\x82\xB1\x82\xCC\x95\x5C\x82\xCC\x82\xE0\x82\xCC\x82\xC5\x82\xB7";  // cannot be used: the table's own names
constexpr const char* kTwice = " \x82\xAA 2 \x93x\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (ASCII \x82\xCC\x91\xE5\x95\xB6\x8E\x9A\x82\xC6\x8F\xAC\x95\xB6\x8E\x9A\x82\xCD\x8B\xE6\x95\xCA\x82\xB3\x82\xEA\x82\xDC\x82\xB9\x82\xF1)";  // stands twice (ASCII case ignored)
constexpr const char* kTableName = "\x95\x5C\x82\xCC\x96\xBC\x91O ";  // "table name "
constexpr const char* kTableReserved = " \x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1 (\x8B\xF3\x82\xCC\x96\xBC\x91O\x82\xC6 sqlite_ \x82\xC5\x8En\x82\xDC\x82\xE9\x96\xBC\x91O\x82\xCD SQLite \x82\xCC\x82\xE0\x82\xCC\x82\xC5\x82\xB7)";  // cannot be used (SQLite's)
constexpr const char* kDatabase = "\x83" "f\x81\x5B\x83\x5E\x83x\x81\x5B\x83X ";  // "database "
constexpr const char* kHasTable = " \x82\xC9\x82\xCD\x95\x5C ";  // " has the table "
constexpr const char* kExists = " \x82\xAA\x82\xB7\x82\xC5\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7: \x8D\xEC\x82\xE8\x92\xBC\x82\xB7\x82\xC9\x82\xCD --replace \x82\xF0\x95t\x82\xAF\x82\xDC\x82\xB7";  // already: --replace makes it again
constexpr const char* kOf = " \x82\xCC ";  // " of "
constexpr const char* kNotOurs = " \x82\xCD kivoconv \x82\xAA\x8D\xEC\x82\xC1\x82\xBD\x95\x5C\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1: \x89\xBD\x82\xE0\x95\xCF\x82\xA6\x82\xDC\x82\xB9\x82\xF1";  // not made by kivoconv: nothing changed
constexpr const char* kTableOf = " \x82\xCC\x95\x5C ";  // "'s table "
constexpr const char* kUsedBy = " \x82\xCD ";
constexpr const char* kInUse = " \x82\xC9\x8Eg\x82\xED\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7: \x89\xBD\x82\xE0\x95\xCF\x82\xA6\x82\xDC\x82\xB9\x82\xF1";  // is used by: nothing changed
constexpr const char* kCannotWrite = " \x82\xC9\x8F\x91\x82\xAF\x82\xDC\x82\xB9\x82\xF1 (";  // cannot be written (
constexpr const char* kNothingChanged = "): \x89\xBD\x82\xE0\x95\xCF\x82\xA6\x82\xDC\x82\xB9\x82\xF1";  // ): nothing changed
constexpr const char* kAppeared = " \x82\xAA\x82\xBB\x82\xCC\x8A\xD4\x82\xC9\x82\xC5\x82\xAB\x82\xBD\x82\xCC\x82\xC5\x81" "A\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x82\xC9\x82\xB5\x82\xDC\x82\xB7";  // appeared meanwhile: left as it is
constexpr const char* kCannotPlace = " \x82\xF0\x92u\x82\xAF\x82\xDC\x82\xB9\x82\xF1: \x89\xBD\x82\xE0\x8E" "c\x82\xB5\x82\xDC\x82\xB9\x82\xF1";  // cannot be put in place: nothing left
constexpr const char* kNeedTable = "\x95W\x8F\x80\x93\xFC\x97\xCD\x82\xE2 2 \x82\xC2\x88\xC8\x8F\xE3\x82\xCC\x83t\x83\x40\x83" "C\x83\x8B\x82\xA9\x82\xE7\x82\xCD --table \x82\xC5\x95\x5C\x82\xCC\x96\xBC\x91O\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xDC\x82\xB7";  // standard input or several files need --table
// clang-format on

// A part of a message: Shift-JIS text (shown as messages are), or a file
// name or a database's words (their bytes as they stand).
struct Piece {
  std::string_view s;
  bool verbatim = false;
};

Piece bytes(std::string_view s) { return {s, true}; }

// "kivoconv: ", the pieces, LF.
void say(OutStream& err, std::initializer_list<Piece> pieces) {
  err.write(kProgram);
  err.write(": ");
  for (const Piece& p : pieces) {
    if (p.verbatim) {
      err.write_verbatim(p.s);
    } else {
      err.write(p.s);
    }
  }
  err.put('\n');
  err.flush();
}

// UTF-8 of Shift-JIS text that the check passed (names and cells).
class Utf8Text {
 public:
  explicit Utf8Text(std::unique_ptr<TextConverter> to_utf8) : to_utf8_(std::move(to_utf8)) {}
  bool usable() const { return to_utf8_ != nullptr; }
  // Returns false when a byte is no character (the check let none through).
  bool convert(std::string_view sjis, std::string* out) {
    out->clear();
    const auto* p = reinterpret_cast<const uint8_t*>(sjis.data());
    return to_utf8_->convert(p, sjis.size(), out) == sjis.size();
  }
  // The Shift-JIS form of a UTF-8 name, for a message; the UTF-8 bytes when
  // it has none.
  std::string shown(std::string_view utf8, TextConverter& to_sjis) {
    std::string s;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    if (to_sjis.convert(p, utf8.size(), &s) != utf8.size()) s.assign(utf8);
    return s;
  }

 private:
  std::unique_ptr<TextConverter> to_utf8_;
};

// The table's name when --table gives none: the base name of the one data
// file as kivo shows it (upper-cased), without its last extension.
std::string default_table(const char* file) {
  std::string name = upper_cased_name(file);
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void report_failure(OutStream& err, const SqliteFailure& f, std::string_view database,
                    Utf8Text& text, TextConverter& to_sjis) {
  const std::string name = text.shown(f.name, to_sjis);
  const std::string other = text.shown(f.other, to_sjis);
  switch (f.problem) {
    case SqliteProblem::None:
      return;
    case SqliteProblem::ColumnReserved:
      return say(err, {{kColumn}, {name}, {kReserved}});
    case SqliteProblem::ColumnTwice:
      return say(err, {{kColumn}, {name}, {kTwice}});
    case SqliteProblem::TableReserved:
      return say(err, {{kTableName}, {name}, {kTableReserved}});
    case SqliteProblem::TableExists:
      return say(err, {{kDatabase}, bytes(database), {kHasTable}, {name}, {kExists}});
    case SqliteProblem::TableNotOurs:
      return say(err, {{kDatabase}, bytes(database), {kOf}, {name}, {kNotOurs}});
    case SqliteProblem::TableInUse:
      return say(err,
                 {{kDatabase}, bytes(database), {kTableOf}, {name}, {kUsedBy}, {other}, {kInUse}});
    case SqliteProblem::Database:
      return say(
          err, {{kDatabase}, bytes(database), {kCannotWrite}, bytes(f.detail), {kNothingChanged}});
    case SqliteProblem::Placement:
      if (f.error == EEXIST) return say(err, {{kDatabase}, bytes(database), {kAppeared}});
      return say(err, {{kDatabase}, bytes(database), {kCannotPlace}});
  }
}

// The sink of the rows: every record checked, its cells converted and added
// to the table. The findings of each input are listed and counted on their
// own; an input begins where a row's file differs from the last one's.
class TableSink : public rows::RowSink {
 public:
  TableSink(const SqliteRequest& request, const RecordSyntax& syntax, const Cp932Table& table,
            Utf8Text& text, std::span<const rows::Column> columns, SqliteExport& out,
            OutStream& err)
      : request_(request),
        separator_(syntax.separator),
        mark_size_(syntax.record_mark.size()),
        table_(table),
        text_(text),
        columns_(columns),
        out_(out),
        err_(err) {}

  bool input(const rows::InputHeader&) override { return true; }

  bool record(const rows::RecordRow& row) override {
    if (!report_ || row.file != shown_) {
      finish();
      shown_ = row.file;
      report_ = std::make_unique<Report>(err_, shown_);
      file_ = name_text(row.file);
    }
    check(row);
    if (refused_ || report_->refused()) return true;  // nothing more is added; the check goes on
    rows::row_cells(row, separator_, columns_, &cells_);
    values_.resize(cells_.size());
    sql_cells_.resize(cells_.size());
    for (size_t i = 0; i < cells_.size(); ++i) {
      if (!cells_[i].found) {
        sql_cells_[i] = std::nullopt;
        continue;
      }
      // @file holds the file's name, which is no Shift-JIS text: it reads
      // as the `file` column does.
      if (columns_[i].address.source == rows::Source::File) {
        sql_cells_[i] = file_;
        continue;
      }
      if (!text_.convert(cells_[i].text, &values_[i])) {
        refused_ = true;  // a byte the check let through: never so
        return true;
      }
      sql_cells_[i] = values_[i];
    }
    if (out_.add(file_, row.record, row.line, sql_cells_, &failure_)) return true;
    failed_ = true;
    return false;
  }

  // The findings of the last input are complete: their counts are written.
  void finish() {
    if (!report_) return;
    report_->finish();
    err_.flush();
    refused_ = refused_ || report_->refused();
    report_.reset();
  }

  bool refused() const { return refused_; }
  bool failed() const { return failed_; }
  const SqliteFailure& failure() const { return failure_; }

 private:
  // The text of every line of the record, as --to-utf8 checks a file.
  void check(const rows::RecordRow& row) {
    for (size_t i = 0; i < row.lines.size(); ++i) {
      const int64_t line = static_cast<int64_t>(row.line + i);
      const int64_t column = 1 + static_cast<int64_t>(i == 0 ? mark_size_ : 0);
      check_sjis_text(table_, request_.strict, row.lines[i], [&](const CharacterFinding& f) {
        report_->add({line, column + static_cast<int64_t>(f.offset)}, f.level, f.message, f.a, f.b,
                     f.text);
      });
    }
  }

  const SqliteRequest& request_;
  const uint16_t separator_;
  const size_t mark_size_;
  const Cp932Table& table_;
  Utf8Text& text_;
  std::span<const rows::Column> columns_;
  SqliteExport& out_;
  OutStream& err_;
  std::string file_;  // the `file` value of the input's rows
  std::vector<rows::Cell> cells_;
  std::vector<std::string> values_;
  std::vector<SqliteCell> sql_cells_;
  std::string shown_;               // the input's name as its findings show it
  std::unique_ptr<Report> report_;  // the findings of the input
  bool refused_ = false;            // an input had an error
  bool failed_ = false;
  SqliteFailure failure_;
};

}  // namespace

int export_to_sqlite(const SqliteRequest& request, const rows::SelectionInputs& inputs,
                     std::vector<rows::Column> columns, bool default_columns, CharsetRule& charset,
                     OutStream& err) {
  if (request.table == nullptr && inputs.files.size() != 1) {
    say(err, {{kNeedTable}});
    return 2;
  }
  std::unique_ptr<Cp932Table> table = Cp932Table::build();
  std::unique_ptr<TextConverter> to_sjis = TextConverter::open("CP932", "UTF-8");
  Utf8Text text(TextConverter::open("UTF-8", "CP932"));
  if (!table || !to_sjis || !text.usable()) {
    report_tool_error(err, kProgram, ToolError::NoCp932);
    return 2;
  }
  // The default columns come from every selected record: a first pass
  // learns them and keeps the rows for the export.
  std::unique_ptr<rows::RowSpool> spool;
  if (default_columns) {
    const int status = learn_default_columns(inputs, inputs.options.syntax.separator, charset, err,
                                             &spool, &columns);
    if (status != 0) return status;
  }
  SqliteTarget target;
  target.path = request.database;
  target.replace = request.replace;
  target.fts = request.fts;
  const std::string typed =
      request.table != nullptr ? request.table : default_table(inputs.files[0]);
  target.table = name_text(typed);
  for (const rows::Column& c : columns) {
    std::string name;
    if (!text.convert(c.name, &name)) name = name_text(c.name);
    target.columns.push_back(std::move(name));
  }
  SqliteFailure failure = check_sqlite_names(target);
  if (failure.problem != SqliteProblem::None) {
    report_failure(err, failure, request.database, text, *to_sjis);
    return 1;
  }
  SqliteExport out;
  if (!out.begin(target, &failure)) {
    report_failure(err, failure, request.database, text, *to_sjis);
    return failure.problem == SqliteProblem::Database || failure.problem == SqliteProblem::Placement
               ? 2
               : 1;
  }
  TableSink sink(request, inputs.options.syntax, *table, text, columns, out, err);
  rows::SelectionEnd end = rows::SelectionEnd::Done;
  if (spool) {
    rows::RecordRow row;
    while (spool->next(&row) && sink.record(row)) {
    }
    if (spool->failed()) {
      sink.finish();
      out.abandon();
      report_tool_error(err, kProgram, ToolError::ReadFailed, "$TMPDIR");
      return 2;
    }
  } else {
    end = rows::select_rows(inputs, charset, err, sink);
  }
  sink.finish();
  if (sink.failed()) {
    out.abandon();
    report_failure(err, sink.failure(), request.database, text, *to_sjis);
    return 2;
  }
  if (end != rows::SelectionEnd::Done || sink.refused()) {
    out.abandon();
    return end == rows::SelectionEnd::Failed ? 2 : 1;
  }
  if (!out.commit(&failure)) {
    report_failure(err, failure, request.database, text, *to_sjis);
    return 2;
  }
  return 0;
}

}  // namespace kivo

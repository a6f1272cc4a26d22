#include "conv/csv_export.h"

#include <stdio.h>

#include "conv/finding_report.h"
#include "conv/recode.h"
#include "edge/json_text.h"
#include "edge/tool_messages.h"
#include "rows/record_build.h"

namespace kivo {

namespace {

// clang-format off
constexpr const char* kNoMatch = "\x82\xB1\x82\xCC\x83\x8C\x83R\x81[\x83h\x82\xCD\x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\x82\xC6\x8D\x87\x82\xA2\x82\xDC\x82\xB9\x82\xF1 (CSV \x82\xA9\x82\xE7\x96\xDF\x82\xB7\x82\xC6\x93\xAF\x82\xB6\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1)";  // the record does not match the template
constexpr const char* kTsvCell = "\x97\xF1 \x02 \x82\xCC\x83Z\x83\x8B\x82\xC9 TAB \x82\xA9\x89\xFC\x8Ds\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (--escape \x82\xC5\x8F\x91\x82\xAF\x82\xDC\x82\xB7)";  // a TAB or line end in a TSV cell
constexpr const char* kTsvName = "\x97\xF1 ";  // "column "
constexpr const char* kTsvNameEnd = " \x82\xCC\x96\xBC\x91O\x82\xC9 TAB \x82\xA9\x89\xFC\x8Ds\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (--escape \x82\xC5\x8F\x91\x82\xAF\x82\xDC\x82\xB7)\n";  // 's name holds a TAB or line end
// clang-format on

}  // namespace

std::unique_ptr<Exporter> Exporter::open(const ExportSettings& s, const Cp932Table& table,
                                         std::vector<rows::Column> columns, OutStream& out,
                                         OutStream& err) {
  std::unique_ptr<TextConverter> to_utf8 = TextConverter::open("UTF-8", "CP932");
  if (!to_utf8) return nullptr;
  return std::unique_ptr<Exporter>(
      new Exporter(s, table, std::move(columns), out, err, std::move(to_utf8)));
}

void Exporter::emit(const std::string& sjis) {
  if (s_.sjis) {
    out_.write(sjis);
    return;
  }
  utf8_.clear();
  to_utf8_->convert(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size(), &utf8_);
  out_.write(utf8_);
}

bool Exporter::start() {
  if (s_.bom && !s_.sjis) out_.write("\xEF\xBB\xBF");
  if (s_.no_header || columns_.empty()) return true;  // no records: no columns to name
  views_.clear();
  for (const rows::Column& c : columns_) views_.push_back(c.name);
  sjis_.clear();
  const size_t bad = rows::append_row(s_.format, views_, &sjis_);
  if (bad < views_.size()) {
    err_.write("kivoconv: ");
    err_.write(kTsvName);
    err_.write(columns_[bad].name);
    err_.write(kTsvNameEnd);
    err_.flush();
    refused_ = true;
    return false;
  }
  emit(sjis_);
  return true;
}

// Is every character of the cell one that converts? What does not (an
// error) or comes back as another code (a warning, or an error with
// --strict) is reported at its place in the file, as --to-utf8 reports it.
void Exporter::check_cell(const rows::RecordRow& row, const rows::Cell& cell) {
  for (const rows::Cell::Part& p : cell.parts) {
    const Place at = place_of(row, p);
    const std::string_view text = std::string_view(row.lines[p.line]).substr(p.offset, p.size);
    check_sjis_text(table_, s_.strict, text, [&](const CharacterFinding& f) {
      report_->add({at.line, at.column + static_cast<int64_t>(f.offset)}, f.level, f.message, f.a,
                   f.b, f.text);
    });
  }
}

// Where a part of a cell begins in the file: line 1 after the mark.
Place Exporter::place_of(const rows::RecordRow& row, const rows::Cell::Part& p) const {
  return {static_cast<int64_t>(row.line + p.line),
          1 + static_cast<int64_t>(p.offset + (p.line == 0 ? s_.mark_size : 0))};
}

// Where a cell that TSV cannot hold has its first TAB, CR or LF (else where
// it begins: an LF that joins its values; else at the record line).
Place Exporter::tsv_place(const rows::RecordRow& row, const rows::Cell& cell) const {
  for (const rows::Cell::Part& p : cell.parts) {
    const size_t at =
        std::string_view(row.lines[p.line]).substr(p.offset, p.size).find_first_of("\t\r\n");
    if (at == std::string_view::npos) continue;
    Place place = place_of(row, p);
    place.column += static_cast<int64_t>(at);
    return place;
  }
  if (!cell.parts.empty()) return place_of(row, cell.parts.front());
  return {static_cast<int64_t>(row.line), 1};
}

void Exporter::finish() {
  if (!report_) return;
  report_->finish();
  report_.reset();
  err_.flush();
}

bool Exporter::row(const rows::RecordRow& row) {
  if (!report_ || row.file != shown_) {
    finish();
    shown_ = row.file;
    report_ = std::make_unique<Report>(err_, shown_);
  }
  rows::row_cells(row, s_.separator, columns_, &cells_);
  // Only text of the file is checked: @file, @record and @line have no parts.
  if (!s_.sjis) {
    for (const rows::Cell& c : cells_) check_cell(row, c);
  }
  if (report_->refused()) refused_ = true;
  if (refused_) return true;  // nothing more is written; the check goes on
  if (s_.layout != nullptr && !rows::record_matches(*s_.layout, s_.separator, row, cells_)) {
    report_->add({static_cast<int64_t>(row.line), 1}, Level::Warning, kNoMatch, 0, 0, {});
  }
  // The cells in the output's code: the bytes as stored with --sjis, else
  // UTF-8, the file's name by the rule of names (UTF-8 when it is, else
  // CP932, else escaped).
  views_.clear();
  if (s_.sjis) {
    for (const rows::Cell& c : cells_) views_.push_back(c.text);
  } else {
    texts_.resize(cells_.size());
    for (size_t k = 0; k < cells_.size(); ++k) {
      std::string& t = texts_[k];
      t.clear();
      if (columns_[k].address.source == rows::Source::File) {
        t = name_text(row.file);
      } else {
        to_utf8_->convert(reinterpret_cast<const uint8_t*>(cells_[k].text.data()),
                          cells_[k].text.size(), &t);
      }
      views_.push_back(t);
    }
  }
  rows::DelimitedFormat format = s_.format;
  format.utf8 = !s_.sjis;
  sjis_.clear();
  const size_t bad = rows::append_row(format, views_, &sjis_);
  if (bad < views_.size()) {
    report_->add(tsv_place(row, cells_[bad]), Level::Error, kTsvCell, 0, 0, columns_[bad].name);
    refused_ = true;
  } else {
    out_.write(sjis_);
  }
  return true;
}

}  // namespace kivo

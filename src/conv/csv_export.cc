#include "conv/csv_export.h"

#include <stdio.h>

#include "conv/recode.h"
#include "edge/json_text.h"
#include "edge/tool_messages.h"
#include "rows/record_build.h"

namespace kivo {

namespace {

// clang-format off
constexpr const char* kNoMatch = "\x82\xB1\x82\xCC\x83\x8C\x83R\x81[\x83h\x82\xCD\x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\x82\xC6\x8D\x87\x82\xA2\x82\xDC\x82\xB9\x82\xF1 (CSV \x82\xA9\x82\xE7\x96\xDF\x82\xB7\x82\xC6\x93\xAF\x82\xB6\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1)";  // the record does not match the template
constexpr const char* kTsvCell = "\x97\xF1 \x02 \x82\xCC\x83Z\x83\x8B\x82\xC9 TAB \x82\xA9\x89\xFC\x8Ds\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (--escape \x82\xC5\x8F\x91\x82\xAF\x82\xDC\x82\xB7)";  // a TAB or line end in a TSV cell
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

void Exporter::start() {
  if (s_.bom && !s_.sjis) out_.write("\xEF\xBB\xBF");
  if (s_.no_header || columns_.empty()) return;  // no records: no columns to name
  views_.clear();
  for (const rows::Column& c : columns_) views_.push_back(c.name);
  sjis_.clear();
  rows::append_row(s_.format, views_, &sjis_);
  emit(sjis_);
}

// Is every character of the cell one that converts? What does not (an
// error) or comes back as another code (a warning, or an error with
// --strict) is reported at the record and the cell's column, as --to-utf8
// reports it. Returns false on an error.
bool Exporter::check_cell(const rows::RecordRow& row, size_t column, std::string_view cell) {
  if (s_.sjis) return true;
  bool ok = true;
  check_sjis_text(table_, s_.strict, cell, [&](const CharacterFinding& f) {
    write_finding_line(err_, {.name = row.file,
                              .line = static_cast<int64_t>(row.line),
                              .column = static_cast<int64_t>(column) + 1,
                              .level = f.level,
                              .message = f.message,
                              .a = f.a,
                              .b = f.b,
                              .text = f.text});
    if (f.level == Level::Error) ok = false;
  });
  return ok;
}

bool Exporter::row(const rows::RecordRow& row) {
  rows::row_cells(row, s_.separator, columns_, &cells_);
  bool ok = true;
  for (size_t k = 0; k < cells_.size(); ++k) {
    // @file holds the file's name, which is no text of the file.
    if (columns_[k].address.source == rows::Source::File) continue;
    ok = check_cell(row, k, cells_[k].text) && ok;
  }
  if (!ok) {
    refused_ = true;
    return false;
  }
  if (s_.layout != nullptr && !rows::record_matches(*s_.layout, s_.separator, row, cells_)) {
    write_finding_line(err_, {.name = row.file,
                              .line = static_cast<int64_t>(row.line),
                              .column = 1,
                              .level = Level::Warning,
                              .message = kNoMatch});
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
    write_finding_line(err_, {.name = row.file,
                              .line = static_cast<int64_t>(row.line),
                              .column = static_cast<int64_t>(bad) + 1,
                              .level = Level::Error,
                              .message = kTsvCell,
                              .text = columns_[bad].name});
    refused_ = true;
    return false;
  }
  out_.write(sjis_);
  return true;
}

}  // namespace kivo

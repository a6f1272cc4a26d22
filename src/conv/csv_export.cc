#include "conv/csv_export.h"

#include <stdio.h>

#include "edge/tool_messages.h"
#include "rows/record_build.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

// clang-format off
constexpr const char* kNoMatch = "\x82\xB1\x82\xCC\x83\x8C\x83R\x81[\x83h\x82\xCD\x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\x82\xC6\x8D\x87\x82\xA2\x82\xDC\x82\xB9\x82\xF1 (CSV \x82\xA9\x82\xE7\x96\xDF\x82\xB7\x82\xC6\x93\xAF\x82\xB6\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1)";  // the record does not match the template
constexpr const char* kTsvCell = "\x97\xF1 \x02 \x82\xCC\x83Z\x83\x8B\x82\xC9 TAB \x82\xA9\x89\xFC\x8Ds\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (--escape \x82\xC5\x8F\x91\x82\xAF\x82\xDC\x82\xB7)";  // a TAB or line end in a TSV cell
constexpr const char* kNotSjis = "\x02 \x82\xCD Shift-JIS \x82\xCC\x95\xB6\x8E\x9A\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // not a Shift-JIS character
constexpr const char* kTwoForms = "0x%04llX (\x02) \x82\xC9\x82\xCD Shift-JIS \x82\xCC\x8C`\x82\xAA 2 \x82\xC2\x82\xA0\x82\xE8\x81" "AUTF-8 \x82\xA9\x82\xE7\x96\xDF\x82\xB7\x82\xC6 0x%04llX \x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7";  // two forms: comes back as another code
// clang-format on

std::string byte_names(std::string_view bytes) {
  std::string s;
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    snprintf(buf, sizeof buf, i == 0 ? "0x%02X" : " 0x%02X", static_cast<uint8_t>(bytes[i]));
    s += buf;
  }
  return s;
}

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
  if (s_.no_header) return;
  views_.clear();
  for (const rows::Column& c : columns_) views_.push_back(c.name);
  sjis_.clear();
  rows::append_row(s_.format, views_, &sjis_);
  emit(sjis_);
}

// Is every character of the cell one that converts? Reports what does not
// (an error) or comes back as another code (a warning, or an error with
// --strict). Returns false on an error.
bool Exporter::check_cell(const rows::RecordRow& row, size_t column, std::string_view cell) {
  if (s_.sjis) return true;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(cell.data());
  const size_t n = cell.size();
  bool ok = true;
  for (size_t i = 0; i < n;) {
    i += table_.plain_prefix(p + i, n - i);
    if (i >= n) break;
    const uint8_t b = p[i];
    auto report = [&](Level level, const char* m, int64_t a, int64_t bb, std::string_view text) {
      write_finding_line(err_, {.name = row.file,
                                .line = static_cast<int64_t>(row.line),
                                .column = static_cast<int64_t>(column) + 1,
                                .level = level,
                                .message = m,
                                .a = a,
                                .b = bb,
                                .text = text});
      if (level == Level::Error) ok = false;
    };
    if (!is_lead(b)) {
      if (!table_.assigned(b)) report(Level::Error, kNotSjis, 0, 0, byte_names(cell.substr(i, 1)));
      ++i;
      continue;
    }
    const uint16_t code = i + 1 < n ? static_cast<uint16_t>(b << 8 | p[i + 1]) : 0;
    if (i + 1 >= n || !is_trail(p[i + 1]) || !table_.assigned(code)) {
      report(Level::Error, kNotSjis, 0, 0, byte_names(cell.substr(i, i + 1 < n ? 2 : 1)));
      i += 2;
      continue;
    }
    const uint16_t back = table_.comes_back_as(code);
    if (back != code) {
      report(s_.strict ? Level::Error : Level::Warning, kTwoForms, code, back,
             unicode_name(table_.unicode_of(code)));
    }
    i += 2;
  }
  return ok;
}

bool Exporter::row(const rows::RecordRow& row) {
  rows::row_cells(row, s_.separator, columns_, &cells_);
  bool ok = true;
  for (size_t k = 0; k < cells_.size(); ++k) ok = check_cell(row, k, cells_[k].text) && ok;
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
  views_.clear();
  for (const rows::Cell& c : cells_) views_.push_back(c.text);
  sjis_.clear();
  const size_t bad = rows::append_row(s_.format, views_, &sjis_);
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
  emit(sjis_);
  return true;
}

}  // namespace kivo

/*
 * Turns CSV or TSV rows into the lines of KIVO records, in two phases. Importer::check() sends an
 * input through a RowReader; the first row fixes which column fills each template placeholder, and
 * each later row is converted to Shift-JIS, laid out by build_record() and, when nothing in it is
 * refused, added to a spool that all inputs share. Importer::write() then copies the comments and
 * the spool to the output. Problems go through Pass::finding(), whose error count decides the
 * result of check(). Good rows of a refused input stay in the spool, so write() must wait until
 * every check has passed.
 */
#include "conv/csv_import.h"

#include <stdio.h>

#include <unordered_map>

#include "conv/recode.h"
#include "edge/tool_messages.h"
#include "rows/delimited.h"
#include "rows/record_build.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

// clang-format off
constexpr const char* kNoForm = "\x02 \x82\xC9\x82\xCD Shift-JIS \x82\xCC\x8C`\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // no Shift-JIS form
constexpr const char* kNotUtf8 = "0x%02llX \x82\xCD UTF-8 \x82\xCC\x95\xB6\x8E\x9A\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // not UTF-8
constexpr const char* kNotSjis = "\x02 \x82\xCD Shift-JIS \x82\xCC\x95\xB6\x8E\x9A\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // not Shift-JIS
constexpr const char* kCellCount = "\x83Z\x83\x8B\x82\xAA %lld \x8C\xC2\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (\x8C\xA9\x8Fo\x82\xB5\x82\xCD %lld \x8C\xC2)";  // cells against the header
constexpr const char* kSameColumn = "\x97\xF1\x82\xCC\x96\xBC\x91O \x02 \x82\xAA 2 \x93x\x82\xA0\x82\xE8\x82\xDC\x82\xB7";  // a column name twice
constexpr const char* kNoColumn = "\x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\x82\xCC\x96\xBC\x91O \x02 \x82\xCC\x97\xF1\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // a template name without a column
constexpr const char* kExtraColumn = "\x97\xF1 \x02 \x82\xCD\x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (--ignore-extra \x82\xC5\x8F\x9C\x82\xAF\x82\xDC\x82\xB7)";  // a column the template does not use
constexpr const char* kTooMany = "\x83\x8C\x83R\x81[\x83h\x82\xAA 10000 \x8C\x8F\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB7 (kivo \x82\xAA\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1)";  // more than 10 000 records
constexpr const char* kStrayQuote = "\x88\xF8\x97p\x95\x84\x82\xC5\x95\xC2\x82\xB6\x82\xBD\x83Z\x83\x8B\x82\xCC\x8C\xE3\x82\xC9\x95\xB6\x8E\x9A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";  // text after a closing quote
constexpr const char* kUnclosed = "\x88\xF8\x97p\x95\x84\x82\xAA\x95\xC2\x82\xB6\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";  // an unclosed quote
constexpr const char* kMore = "\x82\xD9\x82\xA9\x82\xC9 %lld \x8C\x8F\x82\xCC\x8Ew\x93" "E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";  // more findings
// clang-format on

constexpr int kShownFindings = 10;       // a file's findings shown; the rest are counted
constexpr int64_t kMostRecords = 10000;  // kivo's record table
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Names bytes for a finding: 82 A0 gives "0x82 0xA0". The cast keeps a char of 0x80 or more from
// being sign-extended into eight hex digits, which would not fit buf.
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

// What one pass over a file keeps: where it writes, its findings, the
// columns its header named.
struct Importer::Pass {
  // When null, finding() still counts errors but writes nothing, and take_row() does not count
  // records toward the limit.
  OutStream* err = nullptr;  // the check
  OutStream* out = nullptr;  // the writing
  std::string_view name;
  int errors = 0;
  // Warnings use up these places too, so an error that follows ten warnings is only counted in
  // unshown.
  int64_t shown = 0;
  int64_t unshown = 0;
  // Counts from 1 with the header included, and stands as the line of a finding.
  int64_t row = 0;
  // False when a header name could not be converted or the template names a missing column; rows
  // are then checked for their cell count only. A repeated or extra column is an error but leaves
  // this true.
  bool columns_known = false;
  size_t columns = 0;                  // cells a row must have
  // Holds indexes from 0, in the order of the template's names: with the header b,a and a template
  // that uses a and then b, it is {1, 0}.
  std::vector<size_t> cell_of;         // the column of each placeholder
  rows::Template implicit;             // the layout without a template
  std::vector<std::string> converted;  // the cells of the row, Shift-JIS
  // Views into converted, so they last only until the next row is converted.
  std::vector<std::string_view> placed;
  std::vector<std::string> lines;
  std::vector<rows::CellFaultAt> faults;

  void finding(int64_t column, Level level, const char* message, int64_t a = 0, int64_t b = 0,
               std::string_view text = {}, Glyph glyph = {}, Glyph glyph2 = {}) {
    // Counted before the limit on shown findings, so an error that is not listed still refuses the
    // file.
    if (level == Level::Error) ++errors;
    if (err == nullptr) return;
    if (shown >= kShownFindings) {
      ++unshown;
      return;
    }
    ++shown;
    write_finding_line(*err, {.name = name,
                              .line = row,
                              .column = column,
                              .level = level,
                              .message = message,
                              .a = a,
                              .b = b,
                              .text = text,
                              .glyph = glyph,
                              .glyph2 = glyph2});
  }
};

std::unique_ptr<Importer> Importer::open(const ImportSettings& s, const Cp932Table& table) {
  std::unique_ptr<Cp932Trips> trips = Cp932Trips::open();
  if (!trips) return nullptr;
  // Made last, so that no failed step above leaves a descriptor open.
  const int fd = make_unnamed_temp();
  if (fd < 0) return nullptr;
  return std::unique_ptr<Importer>(new Importer(s, table, std::move(trips), fd));
}

Importer::Importer(const ImportSettings& s, const Cp932Table& table,
                   std::unique_ptr<Cp932Trips> trips, int spool)
    : s_(s),
      table_(table),
      trips_(std::move(trips)),
      spool_fd_(spool),
      spool_out_(std::make_unique<OutStream>(spool, true)) {}

Importer::~Importer() = default;

namespace {

// A cell's text in Shift-JIS, from UTF-8 or checked as code page 932.
// Reports what it refuses or warns of; returns false when refused.
struct CellConversion {
  const ImportSettings& s;
  const Cp932Table& table;
  Cp932Trips& trips;  // what each character becomes

  template <typename Report>
  bool sjis_cell(std::string_view cell, std::string* out, Report report) const {
    for (size_t i = 0; i < cell.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(cell[i]);
      if (b < 0x80) continue;
      // A lead byte counts as half of a pair only if a valid trail byte follows in the same cell.
      // 82 A0 gives the code 0x82A0, while a single byte such as B1 is its own code.
      const bool pair =
          is_lead(b) && i + 1 < cell.size() && is_trail(static_cast<uint8_t>(cell[i + 1]));
      const uint16_t code =
          pair ? static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(cell[i + 1])) : b;
      if ((is_lead(b) && !pair) || !table.assigned(code)) {
        // The finding names two bytes whenever something follows the lead byte, even if that is no
        // trail byte, and one byte at the end of the cell.
        report(Level::Error, kNotSjis, 0, 0,
               byte_names(cell.substr(i, is_lead(b) && i + 1 < cell.size() ? 2 : 1)), Glyph{},
               Glyph{});
        return false;
      }
      // The trail byte must be skipped: it can have the value of an ASCII character or of a lead
      // byte and would be misread as the start of the next one.
      if (pair) ++i;
    }
    out->assign(cell);
    return true;
  }

  template <typename Report>
  bool utf8_cell(std::string_view cell, std::string* out, Report report) const {
    out->clear();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(cell.data());
    const size_t n = cell.size();
    bool refused = false;
    for (size_t i = 0; i < n;) {
      size_t ascii = i;
      while (ascii < n && p[ascii] < 0x80) ++ascii;
      out->append(cell.substr(i, ascii - i));
      i = ascii;
      if (i == n) break;
      uint32_t cp = 0;
      const int len = decode_utf8(p + i, n - i, &cp);
      if (len <= 0) {
        report(Level::Error, kNotUtf8, p[i], 0, "", Glyph{}, Glyph{});
        return false;
      }
      i += static_cast<size_t>(len);
      // Gives the Shift-JIS code of the character and what that code becomes on the way back.
      const CharacterTrip t = trips.of(cp);
      if (t.trip == Trip::NoForm || t.trip == Trip::Nothing) {
        report(Level::Error, kNoForm, 0, 0, unicode_name(cp), Glyph{}, Glyph{});
        return false;
      }
      if (t.trip == Trip::Changes) {
        const ChangingCharacter c = changing_character(cp, t);
        report(s.strict ? Level::Error : Level::Warning, c.message, t.code, t.back, c.name,
               Glyph{c.from, c.code}, Glyph{c.back, c.code});
        // The loop goes on after a changing character, even with strict, so that each one in the
        // cell is reported. An undecodable sequence or a character without a form ends the cell at
        // once.
        refused = refused || s.strict;
      }
      // A double-byte code is stored high byte first: 0x82A0 becomes 82 A0, and 0x41 stays one
      // byte.
      if (t.code > 0xFF) out->push_back(static_cast<char>(t.code >> 8));
      out->push_back(static_cast<char>(t.code & 0xFF));
    }
    return !refused;
  }

  template <typename Report>
  bool convert(std::string_view cell, std::string* out, Report report) const {
    const bool ok = s.sjis ? sjis_cell(cell, out, report) : utf8_cell(cell, out, report);
    // Works on the Shift-JIS text, where 0x5C is a backslash or the second byte of a character, so
    // unescape_tsv must step by whole characters.
    if (ok && s.tsv && s.escape) *out = rows::unescape_tsv(*out);
    return ok;
  }
};

}  // namespace

// Tests in a fixed order and returns the first fault. A comment shorter than the mark or than
// #INDEX simply compares unequal, since substr stops at the end of the text.
CommentFault comment_fault(std::string_view comment, std::string_view mark) {
  if (comment.find_first_of("\r\n") != std::string_view::npos) return CommentFault::LineEnd;
  if (comment.substr(0, mark.size()) == mark) return CommentFault::BeginsWithMark;
  if (comment.substr(0, 6) == "#INDEX") return CommentFault::Index;
  return CommentFault::None;
}

void Importer::write_comments(OutStream& out) const {
  for (const std::string& c : s_.comments) {
    out.write(c);
    out.crlf();
  }
}

// A failed read also returns false, so the caller needs *read_failed to tell it from refused
// content.
bool Importer::check(InStream& in, std::string_view name, OutStream& err, bool* read_failed) {
  Pass pass;
  pass.err = &err;
  pass.out = spool_out_.get();
  pass.name = name;
  const bool read = run(pass, in);
  *read_failed = !read;
  if (pass.unshown > 0) {
    err.write_verbatim(name);
    err.write(": ");
    char buf[160];
    snprintf(buf, sizeof buf, kMore, static_cast<long long>(pass.unshown));
    err.write(buf);
    err.put('\n');
  }
  err.flush();
  return read && pass.errors == 0;
}

bool Importer::write(OutStream& out) {
  write_comments(out);
  // Records still in the stream's buffer must reach the descriptor before it is read back below.
  if (!spool_out_->flush()) return false;
  InStream in(spool_fd_, 0, false);
  for (std::span<const uint8_t> w = in.window(); !w.empty(); w = in.window()) {
    out.write(w.data(), w.size());
    in.advance(w.size());
  }
  return !in.failed();
}

bool Importer::run(Pass& pass, InStream& in) {
  rows::RowReader reader(s_.tsv);
  std::vector<std::string> cells;
  bool first = true;
  auto take_rows = [&] {
    while (reader.next(&cells)) {
      ++pass.row;
      if (pass.row == 1 && !s_.no_header) {
        take_header(pass, cells, true);
        continue;
      }
      // Without a header, the first row sets the width for the rest: three cells give the columns
      // 1, 2 and 3. The row is then taken as data as well.
      if (pass.row == 1) {
        std::vector<std::string> names;
        for (size_t k = 0; k < cells.size(); ++k) names.push_back(std::to_string(k + 1));
        take_header(pass, names, false);
      }
      take_row(pass, cells);
    }
  };
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) {
      if (in.failed()) return false;
      break;
    }
    std::string_view piece(reinterpret_cast<const char*>(w.data()), w.size());
    in.advance(w.size());
    // Left in place, the BOM would become part of the first column's name, which then would match
    // no template name. Later pieces are not looked at, since there these bytes belong to a cell.
    if (first && !s_.sjis && piece.substr(0, kBom.size()) == kBom) piece.remove_prefix(kBom.size());
    first = false;
    reader.feed(piece);
    take_rows();
  }
  reader.finish();
  // finish() tells the reader that no input follows, so the rows it still held are taken now.
  take_rows();
  if (reader.fault() != rows::RowReader::Fault::None) {
    // The row count stands at the last row taken, so the finding needs the reader's own position.
    pass.row = reader.fault_row();
    pass.finding(reader.fault_cell(), Level::Error,
                 reader.fault() == rows::RowReader::Fault::StrayQuote ? kStrayQuote : kUnclosed);
  }
  return true;
}

void Importer::take_header(Pass& pass, const std::vector<std::string>& cells, bool convert) {
  const CellConversion cc{s_, table_, *trips_};
  std::vector<std::string> names(cells.size());
  bool mapped = true;
  for (size_t k = 0; k < cells.size(); ++k) {
    auto report = [&](Level level, const char* m, int64_t a, int64_t b, std::string_view text,
                      Glyph g1, Glyph g2) {
      pass.finding(static_cast<int64_t>(k) + 1, level, m, a, b, text, g1, g2);
    };
    if (!convert) {
      names[k] = cells[k];
    } else if (!cc.convert(cells[k], &names[k], report)) {
      mapped = false;
    }
  }
  // The keys are views into names, which must not change while the map is in use.
  std::unordered_map<std::string_view, size_t> column_of;
  for (size_t k = 0; k < names.size(); ++k) {
    // The first column of a name keeps it and the later one is reported: a,b,a gives a finding at
    // column 3.
    if (!column_of.emplace(names[k], k).second) {
      pass.finding(static_cast<int64_t>(k) + 1, Level::Error, kSameColumn, 0, 0, names[k]);
    }
  }
  pass.cell_of.clear();
  pass.columns = names.size();
  if (s_.layout == nullptr) {
    // One record line of every cell, in the columns' order.
    pass.implicit = rows::single_line_template(names);
    for (size_t k = 0; k < names.size(); ++k) pass.cell_of.push_back(k);
    pass.columns_known = mapped;
    return;
  }
  std::vector<bool> used(names.size(), false);
  for (const rows::TemplateLine& tl : s_.layout->lines) {
    for (const std::string& name : tl.names) {
      auto at = column_of.find(name);
      if (at == column_of.end()) {
        // A missing column has no place of its own, so the finding points at column 1.
        pass.finding(1, Level::Error, kNoColumn, 0, 0, name);
        mapped = false;
        continue;
      }
      used[at->second] = true;
      pass.cell_of.push_back(at->second);
    }
  }
  for (size_t k = 0; k < names.size() && !s_.ignore_extra; ++k) {
    if (!used[k]) {
      pass.finding(static_cast<int64_t>(k) + 1, Level::Error, kExtraColumn, 0, 0, names[k]);
    }
  }
  pass.columns_known = mapped;
}

void Importer::take_row(Pass& pass, const std::vector<std::string>& cells) {
  // Comparing for equality reports the limit once. The count runs over all inputs and includes
  // refused rows: after a file of 6000 records, the finding falls on the 4001st record of the
  // next.
  if (pass.err != nullptr && ++records_ == kMostRecords + 1) {
    pass.finding(1, Level::Error, kTooMany);
  }
  if (cells.size() != pass.columns) {
    // Points at the first missing or first surplus cell: with five columns, three cells give
    // column 4 and six cells give column 6.
    const size_t column = cells.size() < pass.columns ? cells.size() : pass.columns;
    pass.finding(static_cast<int64_t>(column) + 1, Level::Error, kCellCount,
                 static_cast<int64_t>(cells.size()), static_cast<int64_t>(pass.columns));
    return;
  }
  if (!pass.columns_known) return;
  const CellConversion cc{s_, table_, *trips_};
  const rows::Template& t = s_.layout != nullptr ? *s_.layout : pass.implicit;
  pass.converted.resize(pass.cell_of.size());
  pass.placed.resize(pass.cell_of.size());
  bool converted = true;
  for (size_t k = 0; k < pass.cell_of.size(); ++k) {
    const size_t c = pass.cell_of[k];
    auto report = [&](Level level, const char* m, int64_t a, int64_t b, std::string_view text,
                      Glyph g1, Glyph g2) {
      pass.finding(static_cast<int64_t>(c) + 1, level, m, a, b, text, g1, g2);
    };
    // convert() stands left of && so that the remaining cells are still checked and reported after
    // one fails.
    converted = cc.convert(cells[c], &pass.converted[k], report) && converted;
    pass.placed[k] = pass.converted[k];
  }
  if (!converted) return;
  pass.faults.clear();
  rows::build_record(t, s_.separator, pass.placed, &pass.lines, &pass.faults);
  for (const rows::CellFaultAt& f : pass.faults) {
    // A fault counts cells by placeholder, so cell_of leads back to the column in the input.
    pass.finding(static_cast<int64_t>(pass.cell_of[f.cell]) + 1, Level::Error,
                 rows::cell_fault_message(f.fault));
  }
  if (pass.out == nullptr || !pass.faults.empty()) return;
  OutStream& out = *pass.out;
  // The mark goes before the first line of the record only.
  out.write(s_.mark);
  for (const std::string& line : pass.lines) {
    out.write(line);
    out.crlf();
  }
}

}  // namespace kivo

/*
 * Turns one row's cells into the text lines of a record and finds the cells whose content would
 * read back differently. build_record walks the template's lines with a running index into the
 * flat list of cells: check_line appends the faults of that line's cells, then line_text joins
 * them. The lines are built even when there are faults, so a caller has to look at the faults
 * before using them. record_matches runs the same build on cells already read and compares the
 * result with the record's own lines.
 */
#include "rows/record_build.h"

#include "text/sjis.h"

namespace kivo::rows {

namespace {

bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// Does `cell` hold the separator (a blank or TAB for 0), by characters?
bool holds_separator(std::string_view cell, uint16_t separator) {
  // Steps by character, so that a trail byte is not taken for the separator: with separator 0x7C
  // the bytes 83 7C make the one code 0x837C, which does not match. A lead byte at the very end of
  // the cell is compared as a single byte.
  for (size_t i = 0; i < cell.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(cell[i]);
    uint16_t code = b;
    if (is_lead(b) && i + 1 < cell.size())
      code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(cell[++i]));
    if (separator == 0 ? code == ' ' || code == '\t' : code == separator) return true;
  }
  return false;
}

// The checks of one line's cells, from cells[first] on, `count` of them;
// `after` tells whether a label stands before them.
void check_line(std::span<const std::string_view> cells, size_t first, size_t count, bool after,
                bool repeatable, uint16_t separator, std::vector<CellFaultAt>* faults) {
  size_t last_value = first;  // one past the last non-empty cell
  for (size_t k = first; k < first + count; ++k) {
    if (!cells[k].empty()) last_value = k + 1;
  }
  for (size_t k = first; k < first + count; ++k) {
    const std::string_view cell = cells[k];
    // This is the last cell of the template's line, even when it is empty: a cell before it may
    // not hold the separator although nothing would be written after it.
    const bool last = k + 1 == first + count;
    if (repeatable) {
      if (cell.find('\r') != std::string_view::npos) {
        faults->push_back({CellFault::LineEnd, k});
        continue;
      }
      // Flags rather than immediate faults, so that a cell gets each fault at most once however
      // many of its values have it.
      bool empty_value = false;
      bool leading = false;
      // The `<=` gives a value after a final LF too: "a\n" yields "a" and then, with from = 2, an
      // empty value, which is a fault. An empty cell has no values and no fault. build_record
      // splits with the same loop, so the two must change together.
      for (size_t from = 0; !cell.empty() && from <= cell.size();) {
        size_t lf = cell.find('\n', from);
        if (lf == std::string_view::npos) lf = cell.size();
        empty_value = empty_value || lf == from;
        leading = leading || (separator == 0 && lf > from && is_blank_byte(cell[from]));
        from = lf + 1;
      }
      if (empty_value) faults->push_back({CellFault::EmptyValue, k});
      if (leading) faults->push_back({CellFault::LeadingBlank, k});
      continue;
    }
    if (cell.find_first_of("\r\n") != std::string_view::npos) {
      faults->push_back({CellFault::LineEnd, k});
    } else if (!last && holds_separator(cell, separator)) {
      faults->push_back({CellFault::HoldsSeparator, k});
    } else if (last && separator == 0 && (after || k > first) && !cell.empty() &&
               is_blank_byte(cell[0])) {
      faults->push_back({CellFault::LeadingBlank, k});
    }
    // The cells a, "", c set last_value to first + 3, so the middle one is refused; a, "", "" set
    // it to first + 1, and the empty ones pass because line_text drops them.
    if (separator == 0 && cell.empty() && k + 1 < last_value) {
      faults->push_back({CellFault::EmptyBeforeValue, k});
    }
  }
}

// The line of a label (empty for the record line) and cells, up to the last
// non-empty one. Empty when the label is and every cell is empty.
std::string line_text(std::string_view label, std::span<const std::string_view> cells,
                      std::string_view sep) {
  size_t end = cells.size();
  while (end > 0 && cells[end - 1].empty()) --end;
  std::string s(label);
  for (size_t k = 0; k < end; ++k) {
    if (k > 0 || !label.empty()) s.append(sep);
    s.append(cells[k]);
  }
  return s;
}

}  // namespace

void build_record(const Template& t, uint16_t separator, std::span<const std::string_view> cells,
                  std::vector<std::string>* lines, std::vector<CellFaultAt>* faults) {
  // Only *lines is cleared; faults of earlier calls stay in *faults.
  lines->clear();
  const std::string sep = separator_bytes(separator);
  size_t first = 0;
  for (size_t l = 0; l < t.lines.size(); ++l) {
    const TemplateLine& tl = t.lines[l];
    const size_t count = tl.names.size();
    check_line(cells, first, count, l > 0, tl.repeatable, separator, faults);
    const std::span<const std::string_view> mine = cells.subspan(first, count);
    first += count;
    if (l == 0) {
      // Written even when it is empty, so that the record line keeps its place at index 0.
      lines->push_back(line_text("", mine, sep));
    } else if (tl.repeatable) {
      // Relies on a repeatable line having exactly one placeholder, which read_line in
      // row_template.cc enforces for parsed templates.
      const std::string_view cell = mine[0];
      for (size_t from = 0; !cell.empty() && from <= cell.size();) {
        size_t lf = cell.find('\n', from);
        if (lf == std::string_view::npos) lf = cell.size();
        const std::string_view value = cell.substr(from, lf - from);
        lines->push_back(line_text(tl.label, std::span<const std::string_view>(&value, 1), sep));
        from = lf + 1;
      }
    } else {
      bool any = false;
      for (std::string_view c : mine) any = any || !c.empty();
      if (any) lines->push_back(line_text(tl.label, mine, sep));
    }
  }
}

bool record_matches(const Template& t, uint16_t separator, const RecordRow& row,
                    std::span<const Cell> cells) {
  std::vector<std::string_view> views;
  views.reserve(cells.size());
  for (const Cell& c : cells) views.push_back(c.text);
  std::vector<std::string> lines;
  std::vector<CellFaultAt> faults;
  build_record(t, separator, views, &lines, &faults);
  // A fault decides even when the joined text equals the record's lines.
  return faults.empty() && lines == row.lines;
}

Template single_line_template(const std::vector<std::string>& names) {
  Template t;
  t.lines.push_back({"", names, false});
  return t;
}

const char* cell_fault_message(CellFault fault) {
  // A hex escape takes in every hex digit that follows it, so a plain 0-9, A-F or a-f after one
  // needs a new string literal.
  switch (fault) {
    // clang-format off
    case CellFault::LineEnd:  // a CR or LF in the cell
      return "\x83Z\x83\x8B\x82\xC9\x89\xFC\x8Ds (CR \x82\xA9 LF) \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
    case CellFault::EmptyValue:  // an empty value in a repeatable cell
      return "\x8CJ\x82\xE8\x95\xD4\x82\xB5\x82\xCC\x83Z\x83\x8B\x82\xC9\x8B\xF3\x82\xCC\x92l\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
    case CellFault::HoldsSeparator:  // the separator in a cell that is not the line's last
      return "\x8Ds\x82\xCC\x8D\xC5\x8C\xE3\x82\xC5\x82\xC8\x82\xA2\x83Z\x83\x8B\x82\xC9\x8B\xE6\x90\xD8\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
    case CellFault::LeadingBlank:  // leading blanks
      return "\x83Z\x83\x8B\x82\xAA\x8B\xF3\x94\x92\x82\xC5\x8En\x82\xDC\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7 (\x8B\xE6\x90\xD8\x82\xE8\x82\xC9\x95\xB4\x82\xEA\x82\xDC\x82\xB7)";
    case CellFault::EmptyBeforeValue:  // an empty cell before a non-empty one
      return "\x8B\xF3\x82\xCC\x83Z\x83\x8B\x82\xCC\x8C\xE3\x82\xC9\x8B\xF3\x82\xC5\x82\xC8\x82\xA2\x83Z\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
      // clang-format on
  }
  return "";
}

}  // namespace kivo::rows

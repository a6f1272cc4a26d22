#include "rows/delimited.h"

#include <array>

#include "text/sjis.h"

namespace kivo::rows {

namespace {

// The first byte of `s` at `from` or after it that is one of the bytes of
// `set`, else npos: one pass over `s` (the library's find_first_of looks
// through the set again for every byte of `s`).
size_t first_of(std::string_view s, std::string_view set, size_t from = 0) {
  std::array<bool, 256> in{};
  for (const char c : set) in[static_cast<uint8_t>(c)] = true;
  for (size_t i = from; i < s.size(); ++i) {
    if (in[static_cast<uint8_t>(s[i])]) return i;
  }
  return std::string_view::npos;
}

// Would a spreadsheet program take a cell beginning so for a formula?
bool looks_like_formula(std::string_view cell) {
  if (cell.empty()) return false;
  const char c = cell[0];
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

void append_csv_cell(std::string_view cell, std::string* out) {
  if (first_of(cell, ",\"\r\n") == std::string_view::npos) {
    out->append(cell);
    return;
  }
  out->push_back('"');
  for (char c : cell) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

// Returns false when the cell holds a TAB, CR or LF and there is no escape.
bool append_tsv_cell(std::string_view cell, bool escape, bool utf8, std::string* out) {
  if (!escape) {
    if (first_of(cell, "\t\r\n") != std::string_view::npos) return false;
    out->append(cell);
    return true;
  }
  for (size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (!utf8 && is_lead(static_cast<uint8_t>(c)) && i + 1 < cell.size()) {
      out->push_back(c);
      out->push_back(cell[++i]);
      continue;
    }
    const char* e = c == '\t'   ? "\\t"
                    : c == '\n' ? "\\n"
                    : c == '\r' ? "\\r"
                    : c == '\\' ? "\\\\"
                                : nullptr;
    if (e != nullptr) {
      out->append(e);
    } else {
      out->push_back(c);
    }
  }
  return true;
}

}  // namespace

size_t append_row(const DelimitedFormat& f, std::span<const std::string_view> cells,
                  std::string* out) {
  const size_t start = out->size();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out->push_back(f.tsv ? '\t' : ',');
    std::string_view cell = cells[i];
    std::string marked;
    if (f.spreadsheet && looks_like_formula(cell)) {
      marked = "'";
      marked.append(cell);
      cell = marked;
    }
    if (!f.tsv) {
      append_csv_cell(cell, out);
    } else if (!append_tsv_cell(cell, f.escape, f.utf8, out)) {
      out->resize(start);
      return i;
    }
  }
  if (!f.tsv && cells.size() == 1 && out->size() == start) out->append("\"\"");
  out->append(f.tsv ? "\n" : "\r\n");
  return cells.size();
}

void RowReader::feed(std::string_view piece) {
  if (pos_ > 0 && pos_ >= buf_.size() / 2) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(piece);
}

void RowReader::finish() { done_ = true; }

bool RowReader::next(std::vector<std::string>* cells) {
  if (fault_ != Fault::None || !scan(done_)) return false;
  cells->swap(row_cells_);
  return true;
}

// Reads the row at pos_ into row_cells_. Returns false when the text held
// does not finish it (or a fault was found).
bool RowReader::scan(bool at_end) {
  const size_t n = buf_.size();
  size_t i = pos_;
  if (i == n) return false;
  row_cells_.clear();
  const char cell_end = tsv_ ? '\t' : ',';
  const char* row_end_chars = tsv_ ? "\t\n" : ",\r\n";
  // An empty line: no cells in CSV, one empty cell in TSV.
  if (!tsv_ && (buf_[i] == '\n' || buf_[i] == '\r')) {
    if (buf_[i] == '\r' && i + 1 == n && !at_end) return false;
    pos_ = i + (buf_[i] == '\r' && i + 1 < n && buf_[i + 1] == '\n' ? 2 : 1);
    ++row_;
    return true;
  }
  for (;;) {
    std::string cell;
    if (!tsv_ && buf_[i] == '"') {
      size_t j = i + 1;
      for (;;) {
        const size_t q = buf_.find('"', j);
        if (q == std::string::npos || (q + 1 == n && !at_end)) {
          if (!at_end) return false;
          fault_ = Fault::Unclosed;
          fault_row_ = row_ + 1;
          fault_cell_ = static_cast<int64_t>(row_cells_.size()) + 1;
          return false;
        }
        cell.append(buf_, j, q - j);
        if (q + 1 < n && buf_[q + 1] == '"') {
          cell.push_back('"');
          j = q + 2;
          continue;
        }
        i = q + 1;
        break;
      }
      if (i < n && buf_[i] != ',' && buf_[i] != '\r' && buf_[i] != '\n') {
        fault_ = Fault::StrayQuote;
        fault_row_ = row_ + 1;
        fault_cell_ = static_cast<int64_t>(row_cells_.size()) + 1;
        return false;
      }
    } else {
      const size_t e = first_of(buf_, row_end_chars, i);
      const size_t end = e == std::string::npos ? n : e;
      if (e == std::string::npos && !at_end) return false;
      cell.assign(buf_, i, end - i);
      i = end;
      if (tsv_ && i < n && buf_[i] == '\n' && !cell.empty() && cell.back() == '\r') cell.pop_back();
    }
    row_cells_.push_back(std::move(cell));
    if (i == n) {
      if (!at_end) return false;
      break;
    }
    if (buf_[i] == cell_end) {
      ++i;
      if (i == n && !at_end) return false;
      if (i == n) {
        row_cells_.emplace_back();
        break;
      }
      continue;
    }
    // The row ends here: LF, CR LF, or (CSV) a lone CR.
    if (buf_[i] == '\r') {
      if (i + 1 == n && !at_end) return false;
      i += i + 1 < n && buf_[i + 1] == '\n' ? 2 : 1;
    } else {
      ++i;
    }
    break;
  }
  pos_ = i;
  ++row_;
  return true;
}

std::string unescape_tsv(std::string_view cell) {
  std::string s;
  s.reserve(cell.size());
  for (size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (is_lead(static_cast<uint8_t>(c)) && i + 1 < cell.size()) {
      s.push_back(c);
      s.push_back(cell[++i]);
      continue;
    }
    const char e = c == '\\' && i + 1 < cell.size() ? cell[i + 1] : '\0';
    const char plain = e == 't'    ? '\t'
                       : e == 'n'  ? '\n'
                       : e == 'r'  ? '\r'
                       : e == '\\' ? '\\'
                                   : '\0';
    if (plain != '\0') {
      s.push_back(plain);
      ++i;
    } else {
      s.push_back(c);
    }
  }
  return s;
}

}  // namespace kivo::rows

/*
 * Turns column descriptions into cell text for one record at a time. A column list is built once,
 * by parse_column, template_columns or DefaultColumns, and row_cells then resolves it against each
 * row, going by the address alone and not by the name. For default columns, learn has to see the
 * rows before columns is called, since fields and labels it has not met get no column. Labelled
 * addresses share one list of first fields per row, whose indexes match the row's lines.
 */
#include "rows/columns.h"

#include <climits>
#include <cstdio>

#include "data/line_fields.h"
#include "text/sjis.h"

namespace kivo::rows {

namespace {

// Reads a number from 1 at the start of *s (digits, no sign). Returns false
// when there is none or it is 0; a value above INT_MAX is INT_MAX.
bool read_number(std::string_view* s, int* n) {
  size_t i = 0;
  long long v = 0;
  while (i < s->size() && (*s)[i] >= '0' && (*s)[i] <= '9') {
    v = v * 10 + ((*s)[i] - '0');
    // Clamping after each digit keeps v * 10 + 9 far inside long long, so a digit string of any
    // length is consumed without overflow.
    if (v > INT_MAX) v = INT_MAX;
    ++i;
  }
  if (i == 0 || v == 0) return false;
  *n = static_cast<int>(v);
  s->remove_prefix(i);
  return true;
}

// Reads "F" or "F-", the whole rest of the address.
bool read_field_part(std::string_view s, Address* a) {
  if (!read_number(&s, &a->field)) return false;
  // Only a lone "-" may follow the number: "3-" sets rest, while "3-5" and "3x" are refused.
  if (s == "-") {
    a->rest = true;
    return true;
  }
  return s.empty();
}

// Reads "/LABEL/F" or "/LABEL/F-": the label runs by characters to the
// first "/" that does not follow a "\" ("\/" is a slash).
bool read_labelled(std::string_view s, Address* a) {
  a->source = Source::Labelled;
  size_t i = 1;
  for (;;) {
    if (i >= s.size()) return false;
    const uint8_t b = static_cast<uint8_t>(s[i]);
    if (b == '/') break;
    // Only "\/" is an escape; a backslash before another byte stays in the label as it is.
    if (b == '\\' && i + 1 < s.size() && s[i + 1] == '/') {
      a->label.push_back('/');
      i += 2;
      continue;
    }
    // A two-byte character is copied whole, because its second byte can be 0x5C and would
    // otherwise be read as the backslash of "\/".
    const size_t width = is_lead(b) && i + 1 < s.size() ? 2 : 1;
    a->label.append(s.substr(i, width));
    i += width;
  }
  return read_field_part(s.substr(i + 1), a);
}

bool read_address(std::string_view s, Address* a) {
  if (s == "@file" || s == "@record" || s == "@line") {
    a->source = s == "@file" ? Source::File : s == "@record" ? Source::Record : Source::LineNumber;
    return true;
  }
  if (!s.empty() && s[0] == '/') return read_labelled(s, a);
  if (!read_number(&s, &a->line)) return false;
  if (s.empty()) {
    a->source = Source::Line;
    return true;
  }
  a->source = Source::Field;
  return s[0] == '.' && read_field_part(s.substr(1), a);
}

// The address of a label's default column, as --column would write it.
std::string labelled_address_text(std::string_view label) {
  std::string s = "/";
  for (size_t i = 0; i < label.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(label[i]);
    if (b == '/') s += '\\';
    s += label[i];
    // The second byte of a character is copied along with its lead, so it is never examined as a
    // character of its own.
    if (is_lead(b) && i + 1 < label.size()) s += label[++i];
  }
  return s + "/2-";
}

// The text of line `line` (the rule's end: a CR ends it) from field
// `field` on, or only that field; false when the line has no such field.
bool field_text(std::string_view line, uint16_t separator, int field, bool rest,
                std::string_view* text) {
  const size_t start = line_field_start(line, separator, field);
  if (start == kNoField) return false;
  const size_t length =
      rest ? line_text_end(line) - start : line_field_length(line, start, separator);
  *text = line.substr(start, length);
  return true;
}

// Notes that `text`, a view into `line` (line `index` of the record), is
// the next value of the cell.
void add_part(std::string_view line, size_t index, std::string_view text, Cell* cell) {
  cell->parts.push_back({static_cast<uint32_t>(index),
                         static_cast<uint32_t>(text.data() - line.data()),
                         static_cast<uint32_t>(text.size())});
}

void labelled_cell(const RecordRow& row, uint16_t separator, const Address& a,
                   const std::vector<std::string_view>& labels, Cell* cell) {
  // Starts at 1 because the record line carries no label; labels[i] belongs to row.lines[i].
  for (size_t i = 1; i < row.lines.size(); ++i) {
    if (labels[i] != a.label) continue;
    std::string_view text;
    const bool has = field_text(row.lines[i], separator, a.field, a.rest, &text);
    // Without `every` the first line with the label decides: if it lacks the field, the cell is
    // not found, even when a later line with the same label has it.
    if (!a.every) {
      cell->found = has;
      cell->text.assign(text);
      if (has) add_part(row.lines[i], i, text, cell);
      return;
    }
    // Tests found, not whether the text is empty, so an empty first value still gets its LF: ""
    // and "x" give "\nx".
    if (cell->found) cell->text.push_back('\n');
    cell->text.append(text);
    cell->found = true;
    add_part(row.lines[i], i, text, cell);
  }
}

void number_cell(uint64_t n, Cell* cell) {
  // The largest uint64_t has 20 digits, so 24 bytes hold it with the terminating NUL.
  char buf[24];
  const int len = snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n));
  cell->text.assign(buf, static_cast<size_t>(len));
  cell->found = true;
}

}  // namespace

bool parse_column(std::string_view word, Column* column) {
  const size_t eq = word.find('=');
  // The first "=" splits the word, so "a=b=2" has the address "b=2" and is refused.
  if (eq == 0 || eq == std::string_view::npos) return false;
  *column = Column{};
  // The column was reset just before, which matters because read_labelled appends to the label
  // instead of replacing it.
  column->name.assign(word.substr(0, eq));
  return read_address(word.substr(eq + 1), &column->address);
}

std::vector<Column> template_columns(const Template& t) {
  std::vector<Column> columns;
  for (size_t l = 0; l < t.lines.size(); ++l) {
    const TemplateLine& tl = t.lines[l];
    for (size_t k = 0; k < tl.names.size(); ++k) {
      Column c;
      c.name = tl.names[k];
      c.address.rest = k + 1 == tl.names.size();
      if (l == 0) {
        c.address.source = Source::Field;
        c.address.field = static_cast<int>(k) + 1;
      } else {
        c.address.source = Source::Labelled;
        c.address.label = tl.label;
        // Field 1 of a later line is its label, so values start at field 2: three names take
        // fields 2, 3 and 4, the last with rest set.
        c.address.field = static_cast<int>(k) + 2;
        c.address.every = tl.repeatable;
      }
      columns.push_back(std::move(c));
    }
  }
  return columns;
}

void row_cells(const RecordRow& row, uint16_t separator, std::span<const Column> columns,
               std::vector<Cell>* cells) {
  cells->resize(columns.size());
  std::vector<std::string_view> labels;  // field 1 of each line, made when a column asks
  for (size_t i = 0; i < columns.size(); ++i) {
    const Address& a = columns[i].address;
    Cell& cell = (*cells)[i];
    // Cells are reused from row to row, so each is emptied first; an address that finds nothing
    // then leaves no text of the previous row.
    cell.text.clear();
    cell.found = false;
    cell.parts.clear();
    switch (a.source) {
      case Source::Field:
      case Source::Line: {
        // The comparison comes before the index, so a huge line number such as INT_MAX just finds
        // nothing.
        if (static_cast<size_t>(a.line) > row.lines.size()) break;
        const std::string_view line = row.lines[a.line - 1];
        std::string_view text = line.substr(0, line_text_end(line));
        // For a whole line the test stops at once and text keeps the line without its end; for a
        // field, field_text narrows text to that field.
        cell.found =
            a.source == Source::Line || field_text(line, separator, a.field, a.rest, &text);
        if (cell.found) {
          cell.text.assign(text);
          add_part(line, static_cast<size_t>(a.line - 1), text, &cell);
        }
        break;
      }
      case Source::Labelled:
        // Built at the first labelled column and shared by the later ones, so a row's lines are
        // split for labels only once.
        if (labels.empty()) {
          bool found = false;
          for (const std::string& line : row.lines)
            labels.push_back(line_field(line, separator, 1, &found));
        }
        labelled_cell(row, separator, a, labels, &cell);
        break;
      case Source::File:
        cell.text = row.file;
        cell.found = true;
        break;
      case Source::Record:
        number_cell(row.record, &cell);
        break;
      case Source::LineNumber:
        number_cell(row.line, &cell);
        break;
    }
  }
}

void DefaultColumns::learn(const RecordRow& row) {
  if (row.lines.empty()) return;
  const int n = line_field_count(row.lines[0], separator_);
  if (n > fields_) fields_ = n;
  bool found = false;
  for (size_t i = 1; i < row.lines.size(); ++i) {
    std::string label(line_field(row.lines[i], separator_, 1, &found));
    // emplace stores its own copy of the label, so moving the string into labels_ afterwards is
    // sound; a label already seen is not added again.
    if (seen_.emplace(label, labels_.size()).second) labels_.push_back(std::move(label));
  }
}

std::vector<Column> DefaultColumns::columns() const {
  std::vector<Column> columns;
  std::unordered_map<std::string, bool> names;
  for (int f = 1; f <= fields_; ++f) {
    Column c;
    c.name = "1." + std::to_string(f);
    c.address.field = f;
    names[c.name] = true;
    columns.push_back(std::move(c));
  }
  for (const std::string& label : labels_) {
    Column c;
    // With two fields on the record line, "1.1" and "1.2" are taken, so a label "1.2" gets the
    // name "/1.2/2-".
    c.name = names.count(label) != 0 ? labelled_address_text(label) : label;
    c.address.source = Source::Labelled;
    c.address.label = label;
    c.address.field = 2;
    c.address.rest = true;
    c.address.every = true;
    names[c.name] = true;
    columns.push_back(std::move(c));
  }
  return columns;
}

}  // namespace kivo::rows

#include "check/data_check.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/byte_walk.h"
#include "check/pasted_utf8.h"
#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "data/plain_lines.h"
#include "data/record_scan.h"
#include "data/record_table.h"

namespace kivo {

namespace {

constexpr int64_t kMaxLines = 65535;       // line numbers are 16-bit
constexpr int kMissingLinesShown = 5;      // lines named for the missing addresses
constexpr size_t kTieCompareBytes = 1024;  // of a key field, to tell tied keys apart
constexpr int kIndexColumns = 4096;        // of a table of contents line, read back
constexpr int kEntryColumns = 59;          // of a record's text in its entry

// A record's key as the scan copies it, and what tells it from a tied key.
struct KeyInfo {
  char key[kKeyBytes + 1];
  uint64_t field_hash;  // of the field's first kTieCompareBytes bytes
  int64_t line;
};

uint64_t hash_bytes(const char* p, size_t n) {
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 1099511628211ULL;
  return h;
}

class DataCheck {
 public:
  DataCheck(InStream& in, const CheckOptions& o, const Cp932Table& table, Cp932Trips& trips,
            FileFindings* f)
      : in_(in), o_(o), findings_(f), walk_(table, f), pasted_(trips) {}

  void run();

 private:
  void walk_span(int64_t from, int64_t to, int64_t first_line);
  void find_pasted(std::span<const uint8_t> lines, int64_t first_line);
  void report_no_records();
  void count_lines(int64_t n);
  void on_record(int64_t after, int64_t next);
  void take_key(int64_t after);
  void report_missing();
  void report_ties();
  void check_index();
  bool index_header(int64_t* line, int64_t* after);
  void check_index_entry(const std::string& text, int64_t line, int64_t entry);
  std::string entry_text(int64_t entry);

  InStream& in_;
  const CheckOptions& o_;
  FileFindings* findings_;
  ByteWalk walk_;
  PastedUtf8 pasted_;
  std::vector<PastedRun> runs_;
  std::string span_;  // a span read again, whole
  int64_t line_ = 0;
  int64_t records_ = 0;
  std::vector<int64_t> record_lines_;
  std::vector<int64_t> record_texts_;  // where each record's text starts, after the mark
  bool index_text_differs_ = false;
  std::vector<KeyInfo> keys_;
  int64_t missing_ = 0;
  std::vector<int64_t> missing_lines_;
};

// Walks the bytes [from, to), the lines from first_line on, from the buffer
// when it still holds them, else read again.
void DataCheck::walk_span(int64_t from, int64_t to, int64_t first_line) {
  walk_.start_line(first_line, from);
  if (to <= from) return;
  std::span<const uint8_t> behind = in_.behind(from);
  if (in_.tell() == to && static_cast<int64_t>(behind.size()) == to - from) {
    walk_.walk(behind, from);
    find_pasted(behind, first_line);
    return;
  }
  in_.seek(from);
  span_.clear();
  while (in_.tell() < to) {
    std::span<const uint8_t> w = in_.window();
    if (w.empty()) break;
    size_t n =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(w.size()), to - in_.tell()));
    walk_.walk(w.first(n), in_.tell());
    span_.append(reinterpret_cast<const char*>(w.data()), n);
    in_.advance(n);
  }
  find_pasted({reinterpret_cast<const uint8_t*>(span_.data()), span_.size()}, first_line);
}

// The runs of UTF-8 in whole lines, the first of them line `first_line`: a
// finding at each run's first column.
void DataCheck::find_pasted(std::span<const uint8_t> lines, int64_t first_line) {
  runs_.clear();
  pasted_.find(lines, &runs_);
  int64_t line = first_line;
  size_t line_start = 0, counted = 0;
  for (PastedRun& run : runs_) {
    for (; counted < run.offset; ++counted) {
      if (lines[counted] == '\n') {
        ++line;
        line_start = counted + 1;
      }
    }
    const char* at = reinterpret_cast<const char*>(lines.data()) + run.offset;
    findings_->add({.kind = Kind::PastedUtf8,
                    .line = line,
                    .column = static_cast<int64_t>(run.offset - line_start) + 1,
                    .text = std::string(at, run.length),
                    .glyph_utf8 = std::string(at, run.length),
                    .glyph_sjis = std::move(run.sjis)});
  }
}

void DataCheck::count_lines(int64_t n) {
  if (line_ <= kMaxLines && line_ + n > kMaxLines) {
    findings_->add({.kind = Kind::TooManyLines, .line = kMaxLines + 1});
  }
  line_ += n;
}

void DataCheck::run() {
  const std::string_view mark = o_.syntax.record_mark;
  const bool lf_in_mark = mark.find('\n') != std::string_view::npos;
  for (;;) {
    if (!mark.empty()) {
      const int64_t from = in_.tell();
      const int n = skip_plain_lines(in_, mark);
      if (n > 0) {
        const int64_t to = in_.tell();
        walk_span(from, to, line_ + 1);
        in_.seek(to);
        count_lines(n);
      }
    }
    const int64_t start = in_.tell();
    int64_t after = 0;
    const LineKind kind = classify_line(in_, mark, &after);
    int64_t next = in_.tell();
    if (kind == LineKind::Record && lf_in_mark) {
      in_.seek(start);
      skip_line(in_);
      next = in_.tell();
    }
    walk_span(start, next, line_ + 1);
    if (kind == LineKind::End) break;
    count_lines(1);
    if (kind == LineKind::Record) on_record(after, next);
    in_.seek(next);
  }
  walk_.finish();
  report_no_records();
  report_missing();
  report_ties();
  if (records_ > 0 && records_ <= kIndexEntries) check_index();
}

void DataCheck::on_record(int64_t after, int64_t next) {
  ++records_;
  if (records_ == kIndexEntries + 1) {
    findings_->add({.kind = Kind::TooManyRecords, .line = line_});
  }
  if (records_ > kIndexEntries) return;
  record_lines_.push_back(line_);
  record_texts_.push_back(after);
  if (o_.key_checks) take_key(after);
  in_.seek(next);
}

// The key as the scan copies it (at most 30 bytes), and a hash of a longer
// copy of the same field.
void DataCheck::take_key(int64_t after) {
  in_.seek(after);
  if (!position_key_field(in_, o_.syntax, o_.address)) {
    if (missing_++ < kMissingLinesShown) missing_lines_.push_back(line_);
    return;
  }
  const int64_t field = in_.tell();
  KeyInfo k;
  copy_field(in_, o_.syntax.separator, k.key, kKeyBytes);
  in_.seek(field);
  char longer[kTieCompareBytes + 1];
  copy_field(in_, o_.syntax.separator, longer, kTieCompareBytes);
  k.field_hash = hash_bytes(longer, strlen(longer));
  k.line = line_;
  keys_.push_back(k);
}

// A file of lines none of which is a record line for the mark: kivo writes
// nothing of it. The mark is shown with its control bytes as ^X.
void DataCheck::report_no_records() {
  if (records_ > 0 || line_ == 0) return;
  std::string shown = "\"";
  for (char ch : std::string_view(o_.syntax.record_mark)) {
    if (static_cast<uint8_t>(ch) < 0x20) {
      shown += '^';
      shown += static_cast<char>(ch + 0x40);
    } else {
      shown += ch;
    }
  }
  shown += '"';
  findings_->add({.kind = Kind::NoRecords, .text = shown});
}

void DataCheck::report_missing() {
  if (missing_ == 0) return;
  std::string lines;
  for (int64_t l : missing_lines_) {
    if (!lines.empty()) lines += ", ";
    lines += std::to_string(l);
  }
  if (missing_ > kMissingLinesShown) lines += " \x82\xD9\x82\xA9";  // " and more"
  findings_->add(
      {.kind = Kind::AddressMissing, .line = missing_lines_[0], .a = missing_, .text = lines});
}

// Keys that are equal as the scan holds them (their first 30 bytes) but come
// from fields that differ further on. With -s such records stay in file
// order, and -df keeps the first of them only.
void DataCheck::report_ties() {
  if (keys_.size() < 2) return;
  std::vector<const KeyInfo*> order;
  order.reserve(keys_.size());
  for (const KeyInfo& k : keys_) order.push_back(&k);
  std::stable_sort(order.begin(), order.end(), [](const KeyInfo* a, const KeyInfo* b) {
    return strncmp(a->key, b->key, kKeyBytes) < 0;
  });
  std::vector<std::pair<int64_t, int64_t>> pairs;  // (line of the later, line of the kept)
  for (size_t i = 0, first = 0; i < order.size(); ++i) {
    if (strncmp(order[i]->key, order[first]->key, kKeyBytes) != 0) first = i;
    if (i != first && order[i]->field_hash != order[first]->field_hash) {
      pairs.emplace_back(order[i]->line, order[first]->line);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  for (const auto& [later, kept] : pairs) {
    findings_->add({.kind = Kind::KeyTie, .line = later, .a = kept});
  }
}

// The old table of contents as -i finds it: a comment line that begins with
// "#INDEX". Sets *line to its line and *after to the byte after "#INDEX".
bool DataCheck::index_header(int64_t* line, int64_t* after) {
  in_.seek(0);
  for (int64_t l = 1;; ++l) {
    const int64_t p = in_.tell();
    if (classify_line(in_, "#INDEX", after) == LineKind::Record) {
      *line = l;
      return true;
    }
    in_.seek(p);
    int64_t ignored = 0;
    if (classify_line(in_, o_.syntax.record_mark, &ignored) != LineKind::Plain) return false;
  }
}

// The text of the rest of the line up to `columns` bytes, as column copy
// reads it (a double-byte character not split).
std::string rest_of_line(InStream& in, int columns = kIndexColumns) {
  std::string text;
  OutStream sink(&text);
  copy_columns(in, sink, columns);
  sink.flush();
  if (text.size() >= 2) text.resize(text.size() - 2);  // the CR LF written
  return text;
}

// What -i writes after ": " for record `entry`: the text of its record line
// after the mark, cut at 59 columns as column copy cuts it.
std::string DataCheck::entry_text(int64_t entry) {
  in_.seek(record_texts_[entry - 1]);
  return rest_of_line(in_, kEntryColumns);
}

// An entry is the name, a blank, the line number in five columns, ": " and
// the record's text. The name is the file's as it was typed, so only the
// number and the text are compared.
void DataCheck::check_index_entry(const std::string& text, int64_t line, int64_t entry) {
  if (entry > records_) return;
  const int64_t expected = record_lines_[entry - 1] & 0xFFFF;  // as -i writes it
  int64_t shown = -1;
  size_t column = 0, colon = 0;
  for (size_t i = 6; i + 1 < text.size() && shown < 0; ++i) {
    if (text[i] != ':' || text[i + 1] != ' ' || text[i - 6] != ' ') continue;
    std::string number = text.substr(i - 5, 5);
    size_t digits = number.find_first_not_of(' ');
    if (digits == std::string::npos) continue;
    if (number.find_first_not_of("0123456789", digits) != std::string::npos) continue;
    shown = std::stoll(number.substr(digits));
    column = i - 5 + digits;
    colon = i;
  }
  if (shown != expected) {
    findings_->add({.kind = Kind::IndexLine,
                    .line = line,
                    .column = static_cast<int64_t>(column) + 1,
                    .a = shown < 0 ? 0 : shown,
                    .b = expected});
  }
  if (shown < 0 || index_text_differs_) return;
  const int64_t here = in_.tell();
  if (text.compare(colon + 2, std::string::npos, entry_text(entry)) != 0) {
    index_text_differs_ = true;
    findings_->add({.kind = Kind::IndexText,
                    .line = line,
                    .column = static_cast<int64_t>(colon) + 3,
                    .a = record_lines_[entry - 1]});
  }
  in_.seek(here);
}

void DataCheck::check_index() {
  int64_t header = 0, after = 0;
  if (!index_header(&header, &after)) return;
  in_.seek(after);
  const std::string head = rest_of_line(in_);
  size_t digits = head.find_first_not_of(" \t");
  int64_t count = -1;
  if (digits != std::string::npos && head[digits] >= '0' && head[digits] <= '9') {
    count = std::stoll(head.substr(digits, head.find_first_not_of("0123456789", digits) - digits));
  }
  int64_t entries = 0;
  for (int64_t line = header + 1;; ++line) {
    const int64_t p = in_.tell();
    int64_t ignored = 0;
    if (classify_line(in_, o_.syntax.record_mark, &ignored) != LineKind::Plain) break;
    in_.seek(p);
    check_index_entry(rest_of_line(in_), line, ++entries);
  }
  if (count != records_) {
    findings_->add({.kind = Kind::IndexCount, .line = header, .a = count, .b = records_});
  }
  if (entries != records_) {
    findings_->add({.kind = Kind::IndexEntries, .line = header, .a = entries, .b = records_});
  }
}

}  // namespace

bool check_data_file(InStream& in, const CheckOptions& options, const Cp932Table& table,
                     Cp932Trips& trips, FileFindings* findings) {
  DataCheck check(in, options, table, trips, findings);
  check.run();
  return !in.failed();
}

}  // namespace kivo

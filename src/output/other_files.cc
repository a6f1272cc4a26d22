#include "output/other_files.h"

#include <string.h>

#include <string>
#include <vector>

#include "data/field_positioning.h"
#include "data/file_open.h"
#include "data/line_reading.h"
#include "data/record_table.h"
#include "output/format_macros.h"
#include "run/messages.h"
#include "run/options.h"
#include "text/sjis.h"

namespace kivo {

namespace {

constexpr int kMaxOtherFiles = 10;
constexpr size_t kMaxNameBytes = 32;

using NameBuffer = char[kMaxNameBytes + 1];

// One other data file. The stream stays open for the run, and the start of
// every record line walked so far is remembered (as many as a data file can
// have records), so that a reference costs the same whatever its record
// number: each of those record lines is classified once in the run.
struct OtherFile {
  NameBuffer name = {};     // upper-cased; shown and compared
  NameBuffer written = {};  // as it first stood in the format; opened
  InStream in;
  int64_t first_record = 0;     // start of the first record line, or the end
  std::vector<int64_t> starts;  // starts[k]: start of record line k
  int64_t resume = 0;           // start of the first line not yet walked
  bool walked_to_end = false;   // all are in `starts`; resume is the end
};

// The other-file table, filled once by the collection and kept for the run.
struct OtherFileTable {
  OtherFile files[kMaxOtherFiles];
  int count = 0;
};

OtherFileTable table;

// Reads the name that starts at p, the byte after "[": up to the "]", a
// lead byte always together with the byte after it. Returns the byte after
// the "]", or nullptr when the name is empty, longer than 32 bytes or cut
// short by the end of the format.
const char* parse_name(const char* p, NameBuffer& name) {
  size_t len = 0;
  for (;;) {
    uint8_t b = static_cast<uint8_t>(*p);
    if (b == '\0') return nullptr;
    if (b == ']') break;
    int width = is_lead(b) ? 2 : 1;
    for (int i = 0; i < width; ++i) {
      if (p[i] == '\0' || len == kMaxNameBytes) return nullptr;
      name[len++] = p[i];
    }
    p += width;
  }
  if (len == 0) return nullptr;
  name[len] = '\0';
  return p + 1;
}

OtherFile* find_file(const char* name) {
  for (int i = 0; i < table.count; ++i) {
    if (strcmp(table.files[i].name, name) == 0) return &table.files[i];
  }
  return nullptr;
}

// Adds the name parsed into `written` unless the table holds it already.
// Returns false after reporting message 3 when the table is full.
bool add_name(const NameBuffer& written) {
  NameBuffer upper;
  memcpy(upper, written, sizeof upper);
  upper_case_name(upper);
  if (find_file(upper) != nullptr) return true;
  if (table.count == kMaxOtherFiles) {
    report_error(ERR_TOO_MANY_FILES);
    return false;
  }
  OtherFile& f = table.files[table.count++];
  memcpy(f.name, upper, sizeof upper);
  memcpy(f.written, written, sizeof written);
  return true;
}

// Walks the format as the collection does: the byte after each "$" is
// passed over unless it is "[", and a malformed name ends the walk.
bool collect_names(const char* p) {
  while (*p != '\0') {
    uint8_t b = static_cast<uint8_t>(*p);
    if (b == '$') {
      if (p[1] == '\0') return true;
      if (p[1] != '[') {
        p += 2;
        continue;
      }
      NameBuffer written;
      const char* after = parse_name(p + 2, written);
      if (after == nullptr) return true;
      if (!add_name(written)) return false;
      p = after;
    } else if (is_lead(b)) {
      if (p[1] == '\0') return true;
      p += 2;
    } else {
      ++p;
    }
  }
  return true;
}

// Opens the file and finds the start of its first record line (the end of
// the file when it has none). Returns false after reporting message 2.
bool open_file(OtherFile& f) {
  f.in = open_data_file(f.written);
  if (!f.in.is_open()) {
    options.error_file_name = f.name;
    report_error(ERR_OPEN);
    return false;
  }
  int64_t after = 0;
  for (;;) {
    int64_t start = f.in.tell();
    LineKind kind = classify_line(f.in, options.record_mark, &after);
    if (kind == LineKind::Plain) continue;
    f.first_record = start;
    break;
  }
  f.resume = f.first_record;
  return true;
}

// Where record positioning from the first record line ends for record n:
// the start of record line n, or the end of the file when there are fewer.
int64_t record_offset(OtherFile& f, uint16_t n) {
  if (n < f.starts.size()) return f.starts[n];
  if (f.walked_to_end) return f.resume;
  if (n >= kIndexEntries) {  // beyond any data file's records: not cached
    f.in.seek(f.first_record);
    position_record(f.in, n);
    return f.in.tell();
  }
  f.in.seek(f.resume);
  int64_t after = 0;
  for (;;) {
    int64_t start = f.in.tell();
    LineKind kind = classify_line(f.in, options.record_mark, &after);
    if (kind == LineKind::End) {
      f.resume = start;
      f.walked_to_end = true;
      return start;
    }
    if (kind == LineKind::Record) {
      f.starts.push_back(start);
      f.resume = f.in.tell();
      if (f.starts.size() > n) return start;
    }
  }
}

}  // namespace

bool collect_other_files(const char* format) {
  close_other_files();
  if (!collect_names(format)) return false;
  for (int i = 0; i < table.count; ++i) {
    if (!open_file(table.files[i])) return false;
  }
  return true;
}

const char* eval_reference(const char* p, OutStream& out, uint16_t record_number, int16_t& column) {
  NameBuffer name;
  const char* macro = parse_name(p, name);
  if (macro == nullptr) return nullptr;
  upper_case_name(name);
  OtherFile* f = find_file(name);
  if (f == nullptr || !f->in.is_open() || *macro == '\0') return nullptr;
  MacroContext ctx{f->in, record_offset(*f, record_number), out, column};
  return eval_addressed_macro(macro, ctx);
}

void close_other_files() {
  for (int i = 0; i < kMaxOtherFiles; ++i) table.files[i] = OtherFile();
  table.count = 0;
}

}  // namespace kivo

#include "output/other_files.h"

#include <string.h>

#include <string>
#include <vector>

#include "options/messages.h"
#include "data/field_positioning.h"
#include "data/file_open.h"
#include "data/line_reading.h"
#include "data/record_table.h"
#include "output/format_macros.h"
#include "text/names.h"
#include "text/sjis.h"

namespace kivo {

namespace {

// Reads the name that starts at p, the byte after "[": up to the "]", a
// lead byte always together with the byte after it unless the name's bytes
// are `as_given`. Returns the byte after the "]", or nullptr when the name
// is empty, longer than 32 bytes or cut short by the end of the format.
const char* parse_name(const char* p, NameBuffer& name, bool as_given) {
  size_t len = 0;
  for (;;) {
    uint8_t b = static_cast<uint8_t>(*p);
    if (b == '\0') return nullptr;
    if (b == ']') break;
    int width = is_lead(b) && !as_given ? 2 : 1;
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

}  // namespace

OtherFiles::OtherFile* OtherFiles::find(const char* name) {
  for (int i = 0; i < count_; ++i) {
    if (strcmp(files_[i].name, name) == 0) return &files_[i];
  }
  return nullptr;
}

// Adds the name parsed into `written` unless the table holds it already.
// Returns false after reporting message 3 when the table is full.
bool OtherFiles::add_name(const NameBuffer& written, OutStream& err) {
  NameBuffer upper;
  memcpy(upper, written, sizeof upper);
  upper_case_name(upper);
  if (find(upper) != nullptr) return true;
  if (count_ == kMaxOtherFiles) {
    report_error(err, ERR_TOO_MANY_FILES);
    return false;
  }
  OtherFile& f = files_[count_++];
  memcpy(f.name, upper, sizeof upper);
  memcpy(f.written, written, sizeof written);
  return true;
}

// Walks the format as the collection does: the byte after each "$" is
// passed over unless it is "[", and a malformed name ends the walk.
bool OtherFiles::collect_format_names(const char* p, OutStream& err) {
  while (*p != '\0') {
    uint8_t b = static_cast<uint8_t>(*p);
    if (b == '$') {
      if (p[1] == '\0') return true;
      if (p[1] != '[') {
        p += 2;
        continue;
      }
      NameBuffer written;
      const char* after = parse_name(p + 2, written, names_as_given_);
      if (after == nullptr) return true;
      if (!add_name(written, err)) return false;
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
// A read that fails here is reported the same way.
bool OtherFiles::open_file(OtherFile& f, OutStream& err) {
  f.in = open_data_file(f.written);
  if (!f.in.is_open()) {
    report_error(err, ERR_OPEN, f.name);
    return false;
  }
  int64_t after = 0;
  for (;;) {
    int64_t start = f.in.tell();
    LineKind kind = classify_line(f.in, syntax_.record_mark, &after);
    if (kind == LineKind::Plain) continue;
    f.first_record = start;
    break;
  }
  if (f.in.failed()) {
    report_error(err, ERR_OPEN, f.name);
    return false;
  }
  f.resume = f.first_record;
  return true;
}

// Where record positioning from the first record line ends for record n:
// the start of record line n, or the end of the file when there are fewer.
int64_t OtherFiles::record_offset(OtherFile& f, uint16_t n) {
  if (n < f.starts.size()) return f.starts[n];
  if (f.walked_to_end) return f.resume;
  if (n >= kIndexEntries) {  // beyond any data file's records: not cached
    f.in.seek(f.first_record);
    position_record(f.in, syntax_.record_mark, n);
    return f.in.tell();
  }
  f.in.seek(f.resume);
  int64_t after = 0;
  for (;;) {
    int64_t start = f.in.tell();
    LineKind kind = classify_line(f.in, syntax_.record_mark, &after);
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

bool OtherFiles::collect(const char* format, const RecordSyntax& syntax, OutStream& err,
                         bool names_as_given) {
  close();
  syntax_ = syntax;
  names_as_given_ = names_as_given;
  if (!collect_format_names(format, err)) return false;
  for (int i = 0; i < count_; ++i) {
    if (!open_file(files_[i], err)) return false;
  }
  return true;
}

const char* OtherFiles::eval_reference(const char* p, OutStream& out, uint16_t record_number,
                                       int16_t& column) {
  NameBuffer name;
  const char* macro = parse_name(p, name, names_as_given_);
  if (macro == nullptr) return nullptr;
  upper_case_name(name);
  OtherFile* f = find(name);
  if (f == nullptr || !f->in.is_open() || *macro == '\0') return nullptr;
  MacroContext ctx{f->in, syntax_, record_offset(*f, record_number), out, column};
  return eval_addressed_macro(macro, ctx);
}

const char* OtherFiles::failed_read(const OutStream& out) const {
  for (int i = 0; i < count_; ++i) {
    const InStream& in = files_[i].in;
    if (in.failed() || (out.read_failed() && out.read_failure() == in.file_id())) {
      return files_[i].name;
    }
  }
  return nullptr;
}

void OtherFiles::check_unchanged() {
  for (int i = 0; i < count_; ++i) files_[i].in.check_unchanged();
}

bool OtherFiles::holds_file(uint64_t device, uint64_t inode) const {
  for (int i = 0; i < count_; ++i) {
    const FileIdentity& id = files_[i].in.file_id();
    if (id.known && id.device == device && id.inode == inode) return true;
  }
  return false;
}

void OtherFiles::close() {
  for (int i = 0; i < kMaxOtherFiles; ++i) files_[i] = OtherFile();
  count_ = 0;
}

}  // namespace kivo

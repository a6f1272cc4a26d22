#include "check/tag_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/file_open.h"
#include "data/line_reading.h"
#include "tag/tag_driver.h"
#include "tag/tag_reading.h"
#include "text/names.h"

namespace kivo {

namespace {

// One distinct data file named by the tag file.
struct NamedFile {
  std::string shown;  // upper-cased, as kivo shows and compares it
  bool opened = false;
  int64_t lines = 0;  // as kivo counts them
};

class TagCheck {
 public:
  TagCheck(InStream& in, const CheckOptions& o, FileFindings* f) : in_(in), o_(o), findings_(f) {}
  void run();

  std::string failed_name;  // a named data file whose read failed: the walk ends

 private:
  std::string bytes_between(int64_t from, int64_t to);
  const NamedFile* named_file(const TagLine& tag, int64_t line);
  void check_swallowed(const std::string& bytes, int64_t line);

  InStream& in_;
  const CheckOptions& o_;
  FileFindings* findings_;
  std::vector<NamedFile> files_;
  bool too_many_ = false;
};

// The bytes of the tag file in [from, to), which the last read passed.
std::string TagCheck::bytes_between(int64_t from, int64_t to) {
  std::span<const uint8_t> behind = in_.behind(from);
  if (static_cast<int64_t>(behind.size()) == to - from) {
    return std::string(reinterpret_cast<const char*>(behind.data()), behind.size());
  }
  std::string s;
  in_.seek(from);
  while (in_.tell() < to) {
    int c = in_.get();
    if (c == kEof) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

// The data file the tag names, opened and counted when first named; null
// from the 37th on, where kivo ends.
const NamedFile* TagCheck::named_file(const TagLine& tag, int64_t line) {
  std::string shown = upper_cased_name(tag.name);
  auto it = std::find_if(files_.begin(), files_.end(),
                         [&](const NamedFile& f) { return f.shown == shown; });
  if (it != files_.end()) return &*it;
  if (files_.size() == kMaxTagDataFiles) {
    findings_->add({.kind = Kind::TagTooManyFiles, .line = line, .name = shown});
    too_many_ = true;
    return nullptr;
  }
  NamedFile f{.shown = shown};
  InStream data = open_data_file(std::string(tag.name));
  if (data.is_open()) {
    f.lines = count_lines(data, o_.syntax.record_mark);
    if (data.failed()) {
      // Opened but not read through: kivo's run ends there, with message 2.
      failed_name = std::string(tag.name);
      return nullptr;
    }
    f.opened = true;
  }
  if (!f.opened) findings_->add({.kind = Kind::TagNoFile, .line = line, .name = shown});
  files_.push_back(std::move(f));
  return &files_.back();
}

// A tag line whose number a bare LF ended: kivo skipped on to the next LF,
// so the line after it is never read.
void TagCheck::check_swallowed(const std::string& bytes, int64_t line) {
  size_t lf = bytes.find('\n');
  if (lf == std::string::npos || lf + 1 >= bytes.size()) return;
  InStream rest = InStream::from_bytes(std::string_view(bytes).substr(lf + 1));
  TagLine next;
  Finding f{.kind = Kind::TagLfPlain, .line = line, .column = static_cast<int64_t>(lf) + 1};
  if (read_tag_line(rest, &next, "") == TagResult::Line) {
    f.kind = Kind::TagLf;
    f.name = std::string(next.name);
    f.a = next.number;
  }
  findings_->add(std::move(f));
}

void TagCheck::run() {
  int64_t line = 1;
  while (!too_many_ && failed_name.empty()) {
    const int64_t start = in_.tell();
    TagLine tag;
    const TagResult r = read_tag_line(in_, &tag, "");
    if (r == TagResult::End) return;
    const int64_t end = in_.tell();
    const std::string bytes = bytes_between(start, end);
    in_.seek(end);
    if (r == TagResult::Improper) {
      findings_->add({.kind = Kind::TagBadLine, .line = line});
    } else {
      const NamedFile* f = named_file(tag, line);
      if (!failed_name.empty()) return;
      if (f != nullptr && f->opened && tag.number > f->lines) {
        findings_->add({.kind = Kind::TagPastEnd,
                        .line = line,
                        .a = tag.number,
                        .b = f->lines,
                        .name = f->shown});
      }
      check_swallowed(bytes, line);
    }
    line += std::count(bytes.begin(), bytes.end(), '\n');
  }
}

}  // namespace

bool check_tag_file(InStream& in, const CheckOptions& options, FileFindings* findings,
                    std::string* failed_name) {
  TagCheck check(in, options, findings);
  check.run();
  *failed_name = std::move(check.failed_name);
  return !in.failed() && failed_name->empty();
}

}  // namespace kivo

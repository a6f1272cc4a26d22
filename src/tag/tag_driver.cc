#include "tag/tag_driver.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "options/messages.h"
#include "data/file_open.h"
#include "pipeline/pipeline.h"
#include "tag/tag_reading.h"
#include "text/names.h"

namespace kivo {

namespace {

// One distinct data file named by a tag file.
struct TagDataFile {
  std::string shown;    // upper-cased: shown by $f and message 2, compared
  std::string written;  // as first written in the tag file: opened
};

// The upper-cased name of a tag line (a name read into the line's buffer is
// upper-cased in place; the -f name stays as written for opening).
std::string upper_name(TagLine& line) {
  if (line.name.data() == line.buffer) {
    upper_case_name(line.buffer);
    return std::string(line.name);
  }
  return upper_cased_name(line.name);
}

bool holds(const std::vector<TagDataFile>& files, std::string_view shown) {
  for (const TagDataFile& f : files) {
    if (f.shown == shown) return true;
  }
  return false;
}

// The first reading: message 6 for every improper line, and the distinct
// names in the order first met. Returns false after message 3.
bool collect_tag_names(RunState& run, InStream& tags, std::vector<TagDataFile>* files) {
  TagLine line;
  for (;;) {
    TagResult result = read_tag_line(tags, &line, run.options.completion_name);
    if (result == TagResult::End) return true;
    if (result == TagResult::Improper) {
      report_error(run.errors, ERR_BAD_LINE);
      continue;
    }
    std::string written(line.name);
    std::string shown = upper_name(line);
    if (holds(*files, shown)) continue;
    if (files->size() == kMaxTagDataFiles) {
      report_error(run.errors, ERR_TOO_MANY_FILES);
      return false;
    }
    files->push_back({std::move(shown), std::move(written)});
  }
}

// Reads the tag input again from its start and marks every record that a
// tag line for `shown` points into. Improper lines were reported before.
void mark_from_tags(InStream& tags, const char* completion, std::string_view shown,
                    RecordTable& table, int n) {
  TaggedRecordFinder finder(table, n);
  tags.seek(0);
  TagLine line;
  for (;;) {
    TagResult result = read_tag_line(tags, &line, completion);
    if (result == TagResult::End) return;
    if (result == TagResult::Line && upper_name(line) == shown) finder.mark(line.number);
  }
}

// One named data file, like data mode but with the tagged records alone
// kept selected. Returns false after a fatal error.
bool process_tagged_file(RunState& run, InStream& tags, const ShownName& tags_name, OutStream& out,
                         const TagDataFile& file) {
  InStream data = open_data_file(file.written);
  if (!data.is_open()) {
    report_error(run.errors, ERR_OPEN, file.shown.c_str());
    run.skipped_input = true;
    return true;
  }
  auto keep_tagged = [&](RecordTable& table, int n) {
    mark_from_tags(tags, run.options.completion_name, file.shown, table, n);
    keep_tagged_records(table, n);
    return !reported_read_failure(run, tags, out, tags_name);
  };
  return process_data_file(run, data, out, file.shown.c_str(), keep_tagged) && !out.failed();
}

}  // namespace

bool process_tag_file(RunState& run, InStream& tags, OutStream& out, const ShownName& name) {
  std::vector<TagDataFile> files;
  files.reserve(kMaxTagDataFiles);
  const bool collected = collect_tag_names(run, tags, &files);
  if (reported_read_failure(run, tags, out, name) || !collected) return false;
  // Distinct names, so the order is unique: plain unsigned byte order, a
  // name before every longer name that begins with it.
  std::sort(files.begin(), files.end(),
            [](const TagDataFile& a, const TagDataFile& b) { return a.shown < b.shown; });
  for (const TagDataFile& file : files) {
    if (!process_tagged_file(run, tags, name, out, file)) return false;
  }
  return !reported_change(run, tags, out, name);
}

void keep_tagged_records(RecordTable& table, int n) {
  for (int i = 0; i < n; ++i) {
    RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED) || !(slot.flags & TAG_MARK)) slot.flags &= ~SELECTED;
    slot.flags &= ~TAG_MARK;
  }
}

TaggedRecordFinder::TaggedRecordFinder(RecordTable& table, int n) : table_(table), n_(n) {
  for (int i = 0; i < n; ++i) {
    if (i == 0 || table.slot(i).line_number < table.slot(i - 1).line_number) {
      run_starts_.push_back(i);
    }
  }
}

void TaggedRecordFinder::mark(uint16_t line) {
  if (n_ <= 0 || line < table_.slot(0).line_number) return;
  // Runs after the one that starts on or before `line` hold only greater
  // numbers; the first run starts at position 0, which is <= line.
  size_t r = run_starts_.size() - 1;
  while (table_.slot(run_starts_[r]).line_number > line) --r;
  int lo = run_starts_[r];
  int hi = r + 1 < run_starts_.size() ? run_starts_[r + 1] : n_;
  // The last position of [lo, hi) whose line number is <= line.
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    if (table_.slot(mid).line_number <= line) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  table_.slot(lo).flags |= TAG_MARK;
}

}  // namespace kivo

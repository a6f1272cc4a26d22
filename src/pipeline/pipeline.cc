#include "pipeline/pipeline.h"

#include <string.h>

#include <memory>
#include <utility>
#include <vector>

#include "options/messages.h"
#include "data/line_ends.h"
#include "data/range_batch.h"
#include "data/record_scan.h"
#include "output/head_pass.h"
#include "output/record_output.h"
#include "select/duplicates.h"
#include "select/keyword_search.h"
#include "select/ordering.h"
#include "select/string_search.h"

namespace kivo {

namespace {
// Record texts handed to the output at once (their list stays small).
constexpr size_t kTextsAtOnce = 4096;
}  // namespace

void report_naming_input(OutStream& err, Error error, const ShownName& name) {
  if (*name.bytes == '\0') {
    report_error_naming_text(err, error, kStandardInputShown);
  } else if (name.file_name) {
    report_error(err, error, name.bytes);
  } else {
    report_error_naming_text(err, error, name.bytes);
  }
}

bool reported_read_failure(RunState& run, const InStream& in, const OutStream& out,
                           const ShownName& name) {
  bool input = in.failed() || (out.read_failed() && out.read_failure() == in.file_id());
  const char* other = input ? nullptr : run.other_files.failed_read(out);
  // A failed range of a file that no open stream reads any more: the output
  // only copies ranges of the input it is writing.
  if (!input && other == nullptr) input = out.read_failed();
  if (!input && other == nullptr) return false;
  if (input) {
    report_naming_input(run.errors, ERR_OPEN, name);
  } else {
    report_error(run.errors, ERR_OPEN, other);
  }
  run.read_failed = true;
  return true;
}

bool refused_line_ends(RunState& run, InStream& in, const RecordTable& table, int n,
                       int64_t data_start, const ShownName& name) {
  if (!run.strict_line_ends) return false;
  const int64_t at = first_unpaired_in_records(in, table, n, data_start);
  if (in.failed()) {
    report_naming_input(run.errors, ERR_OPEN, name);
    run.read_failed = true;
    return true;
  }
  if (at == kPairedThroughout) return false;
  const uint64_t line = 1 + count_line_feeds(in, data_start, at);
  report_unpaired_line_end(run.errors, name.bytes, line, true);
  run.refused_line_ends = true;
  return true;
}

bool refused_written_line_ends(RunState& run, int fd, const char* name, const char* fd_name) {
  InStream in(fd, 0, false);
  const StrayLineEnd stray = check_line_ends(in, {}, {});
  if (in.failed()) {
    report_error(run.errors, ERR_OPEN, fd_name);
    run.read_failed = true;
    return true;
  }
  if (!stray.found) return false;
  report_unpaired_line_end(run.errors, name, stray.line, false);
  return true;
}

bool reported_change(RunState& run, InStream& in, const OutStream& out, const ShownName& name) {
  in.check_unchanged();
  run.other_files.check_unchanged();
  return reported_read_failure(run, in, out, name);
}

void apply_selection(const Options& options, InStream& in, RecordTable& table, int n,
                     bool searched) {
  if (*options.keyword != '\0') keyword_filter(options, table, n);
  if (*options.search_string != '\0' && !searched) string_filter(options, in, table, n);
  if (options.has(SORT)) sort_records(table, n, options.has(KEY_NUMERIC));
  if (options.has(REVERSE)) reverse_records(table, n);
  if (options.has(INVERT)) invert_selection(table, n);
  if (options.has(DEDUPE)) dedupe_records(options, in, table, n);
}

bool run_pipeline(RunState& run, InStream& in, OutStream& out, RecordTable& table, int n,
                  const ShownName& name, bool searched) {
  const Options& options = run.options;
  run.had_records = true;
  apply_selection(options, in, table, n, searched);
  // A selection step that met a failed read saw the end of the file there.
  if (reported_read_failure(run, in, out, name)) return false;
  if (options.has(COMMENTS) && run.has(HEAD_PENDING)) {
    head_pass(options, in, out, table, n, name);
    run.flags &= static_cast<uint16_t>(~HEAD_PENDING);
  }
  // With the format "$0" a record of clean text is its text as it stands
  // in the file: a run of such records goes out as ranges of the file,
  // read in batches when they are out of file order.
  const bool whole_text = strcmp(run.format(), "$0") == 0;
  std::vector<KnownRange> texts;
  // Only what reads can fail a read: the checks follow the writes of
  // texts and records, not every slot.
  bool read_since_check = true;
  for (int i = 0; i < n && !out.failed(); ++i) {
    if (read_since_check && reported_read_failure(run, in, out, name)) return false;
    read_since_check = false;
    const RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    ++run.output_count;
    if (whole_text && slot.clean_length > 0) {
      if (texts.empty()) texts.reserve(kTextsAtOnce);
      texts.push_back({slot.offset, slot.clean_length});
      if (texts.size() == kTextsAtOnce) {
        copy_known_ranges(in, out, texts);
        texts.clear();
        read_since_check = true;
      }
      continue;
    }
    if (!texts.empty()) {
      copy_known_ranges(in, out, texts);
      texts.clear();
      if (reported_read_failure(run, in, out, name)) return false;
    }
    RecordOutput how{run.format(), options.syntax, run.other_files, name, run.output_count};
    write_record(in, out, slot, how);
    read_since_check = true;
  }
  copy_known_ranges(in, out, texts);
  // The ranges still waiting are read now, while their files are open.
  out.flush();
  return !reported_read_failure(run, in, out, name);
}

bool scan_selecting(const Options& options, InStream& in, RecordTable& table, int* n,
                    bool* searched) {
  // -K searches each record as soon as the scan has passed it, while its
  // text is still in the stream's buffer, so that the file is read once; a
  // record the buffer no longer holds whole is searched after the scan.
  // Each step before the output only ever clears the selected flag, so the
  // search may come first.
  std::unique_ptr<RecordSearch> search;
  std::vector<std::pair<RecordSlot*, int64_t>> later;
  RecordPassed passed;
  *searched = *options.search_string != '\0';
  if (*searched) {
    search.reset(new RecordSearch(options.search_string, options.syntax.record_mark));
    passed = [&](RecordSlot& slot, int64_t next_record) {
      if (!(slot.flags & SELECTED)) return;
      const int64_t end = next_record >= 0 ? next_record : in.tell();
      if (in.buffered(slot.offset, static_cast<size_t>(end - slot.offset)).empty()) {
        later.emplace_back(&slot, next_record);
      } else if (!search->contains(in, slot.offset, next_record)) {
        slot.flags &= static_cast<uint8_t>(~SELECTED);
      }
    };
  }
  *n = 0;
  if (!scan_records(in, table, options.syntax, options.address, n, passed)) return false;
  if (in.failed()) return true;
  for (const auto& [slot, next_record] : later) {
    if (!search->contains(in, slot->offset, next_record)) {
      slot->flags &= static_cast<uint8_t>(~SELECTED);
    }
  }
  return true;
}

bool process_data_file(RunState& run, InStream& in, OutStream& out, const ShownName& name,
                       const Preselect& preselect, Allocator alloc) {
  std::unique_ptr<RecordTable> table = RecordTable::allocate(alloc);
  if (!table) {
    report_error(run.errors, ERR_NO_MEMORY);
    return false;
  }
  int n = 0;
  bool searched = false;
  const int64_t data_start = in.tell();
  const bool fits = scan_selecting(run.options, in, *table, &n, &searched);
  if (reported_read_failure(run, in, out, name)) return false;
  if (!fits) {
    report_error(run.errors, ERR_TOO_MANY_RECORDS);
    return false;
  }
  if (n > 0) {
    if (refused_line_ends(run, in, *table, n, data_start, name)) return false;
    if (preselect && !preselect(*table, n)) return false;
    if (!run_pipeline(run, in, out, *table, n, name, searched)) return false;
  }
  return !reported_change(run, in, out, name);
}

}  // namespace kivo

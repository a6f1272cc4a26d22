#include "pipeline/pipeline.h"

#include <memory>

#include "options/messages.h"
#include "data/record_scan.h"
#include "output/head_pass.h"
#include "output/record_output.h"
#include "select/duplicates.h"
#include "select/keyword_search.h"
#include "select/ordering.h"
#include "select/string_search.h"

namespace kivo {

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

bool run_pipeline(RunState& run, InStream& in, OutStream& out, RecordTable& table, int n,
                  const ShownName& name) {
  const Options& options = run.options;
  run.had_records = true;
  if (*options.keyword != '\0') keyword_filter(options, table, n);
  if (*options.search_string != '\0') string_filter(options, in, table, n);
  if (options.has(SORT)) sort_records(table, n, options.has(KEY_NUMERIC));
  if (options.has(REVERSE)) reverse_records(table, n);
  if (options.has(INVERT)) invert_selection(table, n);
  if (options.has(DEDUPE)) dedupe_records(options, in, table, n);
  // A selection step that met a failed read saw the end of the file there.
  if (reported_read_failure(run, in, out, name)) return false;
  if (options.has(COMMENTS) && run.has(HEAD_PENDING)) {
    head_pass(options, in, out, table, n, name);
    run.flags &= static_cast<uint16_t>(~HEAD_PENDING);
  }
  for (int i = 0; i < n && !out.failed(); ++i) {
    if (reported_read_failure(run, in, out, name)) return false;
    const RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    ++run.output_count;
    RecordOutput how{run.format(), options.syntax, run.other_files, name, run.output_count};
    write_record(in, out, slot, how);
  }
  // The ranges still waiting are read now, while their files are open.
  out.flush();
  return !reported_read_failure(run, in, out, name);
}

bool process_data_file(RunState& run, InStream& in, OutStream& out, const ShownName& name,
                       const Preselect& preselect, Allocator alloc) {
  std::unique_ptr<RecordTable> table = RecordTable::allocate(alloc);
  if (!table) {
    report_error(run.errors, ERR_NO_MEMORY);
    return false;
  }
  int n = 0;
  const bool fits = scan_records(in, *table, run.options.syntax, run.options.address, &n);
  if (reported_read_failure(run, in, out, name)) return false;
  if (!fits) {
    report_error(run.errors, ERR_TOO_MANY_RECORDS);
    return false;
  }
  if (n == 0) return true;
  if (preselect && !preselect(*table, n)) return false;
  return run_pipeline(run, in, out, *table, n, name);
}

}  // namespace kivo

/*
 * Narrows and orders one record table step by step, then writes the slots that are still SELECTED.
 */
#include "run/pipeline.h"

#include "output/head_pass.h"
#include "output/record_output.h"
#include "run/options.h"
#include "select/duplicates.h"
#include "select/keyword_search.h"
#include "select/ordering.h"
#include "select/string_search.h"

namespace kivo {

void run_pipeline(InStream& in, OutStream& out, RecordTable& table, int n, const char* name) {
  if (*options.keyword != '\0') keyword_filter(table, n);
  if (*options.search_string != '\0') string_filter(in, table, n);
  if (options.has(SORT)) sort_records(table, n);
  if (options.has(REVERSE)) reverse_records(table, n);
  if (options.has(INVERT)) invert_selection(table, n);
  // Compares neighbours only, so it must follow the sort: keys A, B, A lose nothing, while A, A, B
  // lose one.
  if (options.has(DEDUPE)) dedupe_records(in, table, n);
  if (options.has(COMMENTS) && options.has(HEAD_PENDING)) {
    head_pass(in, out, table, n, name);
    options.flags &= ~HEAD_PENDING;
  }
  for (int i = 0; i < n && !out.failed(); ++i) {
    const RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    // Counted before the write, so the count already includes this record while it is written.
    ++options.output_count;
    write_record(in, out, slot, name);
  }
}

}  // namespace kivo

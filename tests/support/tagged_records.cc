/*
 * Marks the record holding a tagged line by scanning slots backwards.
 */
#include "support/tagged_records.h"

namespace kivo::test {

void mark_tagged_record(RecordTable& table, int n, uint16_t line) {
  if (n <= 0 || line < table.slot(0).line_number) return;
  for (int i = n - 1; i >= 0; --i) {
    RecordSlot& slot = table.slot(i);
    if (slot.line_number <= line) {
      slot.flags |= TAG_MARK;
      return;
    }
  }
}

}  // namespace kivo::test

#include "tag/tag_driver.h"

namespace kivo {

bool process_tag_file(InStream&, OutStream&) { return true; }
void mark_tagged_record(RecordTable&, int, uint16_t) {}
void keep_tagged_records(RecordTable&, int) {}

}  // namespace kivo

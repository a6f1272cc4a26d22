#include "select/duplicates.h"

namespace kivo {

void dedupe_records(InStream&, RecordTable&, int) {}

bool lines_equal(InStream&, int64_t, int64_t) { return false; }

}  // namespace kivo

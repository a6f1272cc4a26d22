#include "select/string_search.h"

namespace kivo {

void string_filter(InStream&, RecordTable&, int) {}

bool string_search(InStream&, const char*) { return true; }

}  // namespace kivo

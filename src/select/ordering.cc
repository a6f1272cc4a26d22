#include "select/ordering.h"

namespace kivo {

int compare_keys(const char*, const char*) { return 0; }
void sort_records(RecordTable&, int) {}
void reverse_records(RecordTable&, int) {}
void invert_selection(RecordTable&, int) {}

}  // namespace kivo

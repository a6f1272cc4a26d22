#include "select/keyword_search.h"

namespace kivo {

void keyword_filter(RecordTable&, int) {}

bool keyword_match(const char*, const char*) { return true; }

const char* class_match(const char* p, uint16_t, bool* matched) {
  *matched = false;
  return p;
}

}  // namespace kivo

// The keyword filter (-k): keeps selected the records whose sort key matches
// the keyword, exactly, by length (-kn) or as a pattern (-kw) with "?", "[...]"
// classes, "\" escapes and the prefix rule (KEY_PREFIX).
#pragma once

#include <cstdint>

#include "data/record_table.h"

namespace kivo {

// Clears the selected flag of every selected record whose key is empty or
// does not match options.keyword. Never sets a flag or reorders.
void keyword_filter(RecordTable& table, int n);

// Returns true iff `key` matches `keyword` in the mode the option flags give.
bool keyword_match(const char* keyword, const char* key);

// REQUIRES: p points at a "[". Matches character code k against the class.
// Returns the pattern position after the class; *matched is true iff the
// class matched without error.
const char* class_match(const char* p, uint16_t k, bool* matched);

}  // namespace kivo

// The keyword filter (-k): keeps selected the records whose sort key matches
// the keyword, exactly, by length (-kn) or as a pattern (-kw) with "?", "[...]"
// classes, "\" escapes and the prefix rule (KEY_PREFIX).
//
// Patterns are walked one character at a time, a double-byte character being
// one character whose code is lead * 256 + trail. There is no wildcard for a
// run of characters: a "*" that the command line left in the keyword is an
// ordinary character. A malformed pattern is no error; it simply fails to
// match at the spot where it goes wrong.
#pragma once

#include <cstdint>

#include "options/options.h"
#include "data/record_table.h"

namespace kivo {

// Clears the selected flag of every selected record whose key is empty or
// does not match the -k keyword. Never sets a flag or reorders.
void keyword_filter(const Options& options, RecordTable& table, int n);

// Returns true iff `key` matches `keyword` in the mode the option flags give:
// with KEY_NUMERIC iff both have the same length in bytes; without
// KEY_WILDCARD iff they are the same byte string; otherwise as a pattern
// (with KEY_PREFIX a key matches when it begins with a match of the whole
// pattern).
bool keyword_match(const char* keyword, const char* key, uint16_t flags);

// REQUIRES: p points at a "[". Matches character code k against the class.
// Ranges compare the codes as signed 16-bit numbers, so every double-byte
// character counts as lower than every single-byte one. Returns the pattern
// position after the "]" that ends the class (at the terminating NUL when the
// class is cut short); *matched is true iff k is a member and the class is
// well formed.
const char* class_match(const char* p, uint16_t k, bool* matched);

}  // namespace kivo

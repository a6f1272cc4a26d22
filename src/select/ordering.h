// Sorting (-s), reversing (-r) and inverting (-u) the record index, and the
// key comparison that sorting and -df share.
#pragma once

#include "data/record_table.h"

namespace kivo {

// Negative, zero or positive as key a orders before, with or after key b:
// bytes (unsigned, over at most 30) or, with KEY_NUMERIC, 16-bit numbers.
int compare_keys(const char* a, const char* b);

// Comb sort of the whole index by key, then file offset.
void sort_records(RecordTable& table, int n);
// Reverses the index order.
void reverse_records(RecordTable& table, int n);
// Toggles every record's selected flag.
void invert_selection(RecordTable& table, int n);

}  // namespace kivo

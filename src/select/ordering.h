// Sorting (-s), reversing (-r) and inverting (-u) the record index, and the
// key comparison that sorting and -df share. The orderings permute the
// references of the index only; slots never move.
#pragma once

#include <cstdint>

#include "data/record_table.h"

namespace kivo {

// The value of a key under -kn: blanks skipped, one optional sign, then the
// decimal digits accumulated modulo 2^16; no leading digits give 0.
int16_t key_value(const char* key);

// Negative, zero or positive as key a orders before, with or after key b:
// bytes (unsigned, over at most 30) or, when `numeric` (-kn), 16-bit numbers.
int compare_keys(const char* a, const char* b, bool numeric);

// Sorts the whole index (selected or not) by key (as numbers when
// `numeric`), then file offset. The order is total, so the result is fully
// determined: what the comb sort gives, which is what runs when no memory is
// left for the faster sort: `alloc` (calloc when nullptr) gives that sort's
// working memory, which is released with free.
void sort_records(RecordTable& table, int n, bool numeric, Allocator alloc = nullptr);
// Reverses the index order.
void reverse_records(RecordTable& table, int n);
// Toggles every record's selected flag; other flag bits stay.
void invert_selection(RecordTable& table, int n);

}  // namespace kivo

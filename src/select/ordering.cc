#include "select/ordering.h"

#include <string.h>

#include <utility>

namespace kivo {

namespace {

// Byte order of two keys over at most 30 bytes: compare_keys without -kn,
// inline for the sort's inner loop.
int compare_key_bytes(const char* a, const char* b) {
  for (int i = 0; i < kKeyBytes; ++i) {
    int x = static_cast<uint8_t>(a[i]);
    int y = static_cast<uint8_t>(b[i]);
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

// The key's bytes 8 * i to 8 * i + 7 as a big-endian number.
uint64_t key_word(const char* key, int i) {
  uint64_t w;
  memcpy(&w, key + 8 * i, sizeof w);
  return __builtin_bswap64(w);
}

// compare_key_bytes over whole slot keys, whose bytes after the NUL are zero.
int compare_slot_keys(const RecordSlot& a, const RecordSlot& b) {
  for (int i = 0; i < 4; ++i) {
    uint64_t x = key_word(a.key, i);
    uint64_t y = key_word(b.key, i);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// True iff the record at a belongs after the record at b: by key, then by
// file offset.
template <bool kNumeric>
bool orders_after(const RecordSlot& a, const RecordSlot& b) {
  int c = kNumeric ? key_value(a.key) - key_value(b.key) : compare_slot_keys(a, b);
  return c > 0 || (c == 0 && b.offset < a.offset);
}

// One comb pass with the given gap. Returns the number of exchanges.
template <bool kNumeric>
int comb_pass(RecordSlot** e, int n, int gap) {
  int swaps = 0;
  for (int i = 0; i < n - gap; ++i) {
    RecordSlot* x = e[i];
    RecordSlot* y = e[i + gap];
    bool swap = orders_after<kNumeric>(*x, *y);
    e[i] = swap ? y : x;
    e[i + gap] = swap ? x : y;
    swaps += swap;
  }
  return swaps;
}

template <bool kNumeric>
void comb_sort(RecordSlot** e, int n) {
  for (int gap = n;;) {
    gap = next_comb_gap(gap);
    int swaps = comb_pass<kNumeric>(e, n, gap);
    if (swaps == 0 && gap <= 1) return;
  }
}

}  // namespace

int16_t key_value(const char* key) {
  const char* p = key;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  uint16_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<uint16_t>(value * 10 + (*p - '0'));
  if (negative) value = static_cast<uint16_t>(-value);
  return static_cast<int16_t>(value);
}

int compare_keys(const char* a, const char* b, bool numeric) {
  if (numeric) return key_value(a) - key_value(b);
  return compare_key_bytes(a, b);
}

int next_comb_gap(int gap) {
  gap = gap * 10 / 13;
  if (gap == 9 || gap == 10) return 11;
  if (gap == 0) return 1;
  return gap;
}

void sort_records(RecordTable& table, int n, bool numeric) {
  if (numeric) {
    comb_sort<true>(table.entries(), n);
  } else {
    comb_sort<false>(table.entries(), n);
  }
}

void reverse_records(RecordTable& table, int n) {
  RecordSlot** e = table.entries();
  for (int lo = 0, hi = n - 1; lo < hi; ++lo, --hi) std::swap(e[lo], e[hi]);
}

void invert_selection(RecordTable& table, int n) {
  for (int i = 0; i < n; ++i) table.slot(i).flags ^= kSelected;
}

}  // namespace kivo

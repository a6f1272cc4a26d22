#include "select/ordering.h"

#include <string.h>

#include <utility>

#include "run/options.h"

namespace kivo {

namespace {

// True iff the record at a belongs after the record at b.
bool orders_after(const RecordSlot& a, const RecordSlot& b) {
  int c = compare_keys(a.key, b.key);
  return c > 0 || (c == 0 && b.offset < a.offset);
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

int compare_keys(const char* a, const char* b) {
  if (options.has(KEY_NUMERIC)) return key_value(a) - key_value(b);
  return strncmp(a, b, kKeyBytes);
}

int next_comb_gap(int gap) {
  gap = gap * 10 / 13;
  if (gap == 9 || gap == 10) return 11;
  if (gap == 0) return 1;
  return gap;
}

void sort_records(RecordTable& table, int n) {
  RecordSlot** e = table.entries();
  int gap = n;
  for (;;) {
    gap = next_comb_gap(gap);
    int swaps = 0;
    for (int i = 0; i < n - gap; ++i) {
      if (orders_after(*e[i], *e[i + gap])) {
        std::swap(e[i], e[i + gap]);
        ++swaps;
      }
    }
    if (swaps == 0 && gap <= 1) return;
  }
}

void reverse_records(RecordTable& table, int n) {
  RecordSlot** e = table.entries();
  for (int lo = 0, hi = n - 1; lo < hi; ++lo, --hi) std::swap(e[lo], e[hi]);
}

void invert_selection(RecordTable& table, int n) {
  for (int i = 0; i < n; ++i) table.slot(i).flags ^= SELECTED;
}

}  // namespace kivo

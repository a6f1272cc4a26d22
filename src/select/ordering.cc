#include "select/ordering.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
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

// The gap of the next comb sort pass after `gap`: gap * 10 / 13, with 9 and
// 10 raised to 11 and 0 raised to 1.
int next_comb_gap(int gap) {
  gap = gap * 10 / 13;
  if (gap == 9 || gap == 10) return 11;
  if (gap == 0) return 1;
  return gap;
}

template <bool kNumeric>
void comb_sort(RecordSlot** e, int n) {
  for (int gap = n;;) {
    gap = next_comb_gap(gap);
    int swaps = comb_pass<kNumeric>(e, n, gap);
    if (swaps == 0 && gap <= 1) return;
  }
}

// The fast sort. Key then file offset is a total order (offsets differ), so
// any sort gives the comb sort's result; this one sorts an array of short
// entries that hold what decides nearly every comparison, in cache: with -kn
// the whole order as one number (the value moved into 0..65535 above the
// offset), else the key's first sixteen bytes and the offset, the rest of
// the key read from the slot only when those bytes tie and fill the word.
struct SortEntry {
  uint64_t head;
  uint64_t second;
  int64_t offset;
  RecordSlot* slot;
};

// Offsets that fit below the numeric value's 16 bits.
constexpr int64_t kOffsetLimit = int64_t{1} << 47;

bool entry_before(const SortEntry& a, const SortEntry& b) {
  if (a.head != b.head) return a.head < b.head;
  if (a.second != b.second) return a.second < b.second;
  if ((a.second & 0xFF) != 0) {
    for (int i = 2; i < 4; ++i) {
      uint64_t x = key_word(a.slot->key, i);
      uint64_t y = key_word(b.slot->key, i);
      if (x != y) return x < y;
    }
  }
  return a.offset < b.offset;
}

bool numeric_entry_before(const SortEntry& a, const SortEntry& b) { return a.head < b.head; }

struct FreeMemory {
  void operator()(void* p) const { free(p); }
};

void* zeroed(size_t bytes) { return calloc(1, bytes); }

// The entries by key bytes, placed first by the first byte of the key into
// a group of their own each, then each group sorted on its own: the order of
// the whole is the same, since the first byte leads the order, with fewer
// comparisons.
void sort_by_key_bytes(RecordSlot** e, int n, SortEntry* entries) {
  size_t start[257] = {};
  for (int i = 0; i < n; ++i) ++start[static_cast<uint8_t>(e[i]->key[0]) + 1];
  for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
  size_t place[256];
  memcpy(place, start, sizeof place);
  for (int i = 0; i < n; ++i) {
    const RecordSlot& s = *e[i];
    SortEntry& x = entries[place[static_cast<uint8_t>(s.key[0])]++];
    x.head = key_word(s.key, 0);
    x.second = key_word(s.key, 1);
    x.offset = s.offset;
    x.slot = e[i];
  }
  for (int b = 0; b < 256; ++b) {
    if (start[b + 1] - start[b] < 2) continue;
    // Each order as a type of its own, so that the sort calls it inline.
    std::sort(entries + start[b], entries + start[b + 1],
              [](const SortEntry& x, const SortEntry& y) { return entry_before(x, y); });
  }
}

// Returns false, sorting nothing, when the entries cannot be had (no memory,
// or an offset too large for the numeric form).
bool sort_by_entries(RecordSlot** e, int n, bool numeric, Allocator alloc) {
  std::unique_ptr<SortEntry[], FreeMemory> entries(
      static_cast<SortEntry*>(alloc(sizeof(SortEntry) * static_cast<size_t>(n))));
  if (!entries) return false;
  if (numeric) {
    for (int i = 0; i < n; ++i) {
      const RecordSlot& s = *e[i];
      if (s.offset < 0 || s.offset >= kOffsetLimit) return false;
      uint64_t value = static_cast<uint16_t>(key_value(s.key) + 32768);
      entries[i].head = value << 47 | static_cast<uint64_t>(s.offset);
      entries[i].offset = s.offset;
      entries[i].slot = e[i];
    }
    std::sort(entries.get(), entries.get() + n,
              [](const SortEntry& a, const SortEntry& b) { return numeric_entry_before(a, b); });
  } else {
    sort_by_key_bytes(e, n, entries.get());
  }
  for (int i = 0; i < n; ++i) e[i] = entries[i].slot;
  return true;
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

void sort_records(RecordTable& table, int n, bool numeric, Allocator alloc) {
  if (n < 2) return;
  if (sort_by_entries(table.entries(), n, numeric, alloc != nullptr ? alloc : zeroed)) return;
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
  for (int i = 0; i < n; ++i) table.slot(i).flags ^= SELECTED;
}

}  // namespace kivo

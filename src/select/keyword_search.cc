#include "select/keyword_search.h"

#include <string.h>

#include "text/sjis.h"

namespace kivo {

namespace {

// One member of a class: its code, and whether a "\" made it literal.
struct Member {
  uint16_t code;
  bool escaped;
};

// Reads the member at *p and moves *p past it. Returns false at the
// terminating NUL (also right after a "\"), leaving *p on the NUL.
bool read_member(const char** p, Member* m) {
  m->escaped = false;
  if (**p == '\\') {
    m->escaped = true;
    ++*p;
  }
  if (**p == '\0') return false;
  m->code = char_code_at(*p);
  *p += char_width(m->code);
  return true;
}

bool is_plain(const Member& m, char c) { return !m.escaped && m.code == static_cast<uint8_t>(c); }

bool in_range(uint16_t low, uint16_t k, uint16_t high) {
  auto s = [](uint16_t c) { return static_cast<int16_t>(c); };
  return s(low) <= s(k) && s(k) <= s(high);
}

bool pattern_match(const char* p, const char* k, bool prefix) {
  for (;;) {
    uint16_t pc = char_code_at(p);
    uint16_t kc = char_code_at(k);
    if (pc == 0) return prefix || kc == 0;
    if (kc == 0) return false;
    if (pc == '\\') {
      ++p;
      uint16_t e = char_code_at(p);
      if (e != kc) return false;  // also a pattern ending right after the "\"
      p += char_width(e);
    } else if (pc == '[') {
      bool matched = false;
      p = class_match(p, kc, &matched);
      if (!matched) return false;
    } else {
      if (pc != '?' && pc != kc) return false;
      p += char_width(pc);
    }
    k += char_width(kc);
  }
}

}  // namespace

void keyword_filter(const Options& options, RecordTable& table, int n) {
  for (int i = 0; i < n; ++i) {
    RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    if (slot.key[0] == '\0' || !keyword_match(options.keyword, slot.key, options.flags))
      slot.flags &= ~SELECTED;
  }
}

bool keyword_match(const char* keyword, const char* key, uint16_t flags) {
  if (flags & KEY_NUMERIC) return strlen(key) == strlen(keyword);
  if (!(flags & KEY_WILDCARD)) return strcmp(key, keyword) == 0;
  return pattern_match(keyword, key, (flags & KEY_PREFIX) != 0);
}

const char* class_match(const char* p, uint16_t k, bool* matched) {
  ++p;  // the "["
  *matched = false;
  bool hit = false;
  Member low;
  if (!read_member(&p, &low)) return p;
  // `low` is the member that is next to be decided; an unescaped "]" there
  // ends the class (at once for "[]", and right after a range).
  while (!is_plain(low, ']')) {
    Member next;
    if (!read_member(&p, &next)) return p;
    if (is_plain(next, '-')) {
      Member high;
      if (!read_member(&p, &high) || is_plain(high, ']')) return p;
      if (in_range(low.code, k, high.code)) hit = true;
      // After a range a "-" is a first member again.
      if (!read_member(&p, &low)) return p;
      continue;
    }
    if (low.code == k) hit = true;
    low = next;
  }
  *matched = hit;
  return p;
}

}  // namespace kivo

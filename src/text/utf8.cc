#include "text/utf8.h"

#include <stdio.h>

namespace kivo {

namespace {

bool continues(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

int decode_utf8(const uint8_t* p, size_t n, uint32_t* cp) {
  const uint8_t b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  int len = 0;
  uint32_t min = 0, v = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, min = 0x80, v = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, min = 0x800, v = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, min = 0x10000, v = b & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<size_t>(i) >= n) return -1;
    if (!continues(p[i])) return 0;
    v = v << 6 | (p[i] & 0x3F);
    // Decide on the second byte already when it makes the form impossible.
    if (i == 1 && len > 2) {
      uint32_t top = v << 6 * (len - 2);
      if (top < min || top > 0x10FFFF || (top >= 0xD800 && top <= 0xDFFF)) return 0;
    }
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

size_t Utf8Check::complete_held(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    held_[held_count_++] = p[i++];
    uint32_t cp;
    const int r = decode_utf8(held_, static_cast<size_t>(held_count_), &cp);
    if (r == 0) bad_ = true;
    if (r >= 0) {
      held_count_ = 0;
      break;
    }
  }
  return i;
}

void Utf8Check::feed(const uint8_t* p, size_t n) {
  size_t i = held_count_ > 0 ? complete_held(p, n) : 0;
  while (i < n && !bad_) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp;
    const int r = decode_utf8(p + i, n - i, &cp);
    if (r > 0) {
      i += static_cast<size_t>(r);
    } else if (r == 0) {
      bad_ = true;
    } else {
      complete_held(p + i, n - i);
      break;
    }
  }
}

bool is_valid_utf8(std::string_view text) {
  Utf8Check check;
  check.feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return check.valid();
}

std::string unicode_name(uint32_t cp) {
  char buf[16];
  snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace kivo

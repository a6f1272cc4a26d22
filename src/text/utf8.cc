/*
 * Judges UTF-8 that arrives in pieces and encodes single characters. feed() first finishes the
 * character an earlier piece left open, then walks the new bytes and hands an unfinished tail to
 * complete_held(). bad_ is not cleared again, so one wrong sequence settles the answer for that
 * object.
 */
#include "text/utf8.h"

#include <stdio.h>

namespace kivo {

size_t Utf8Check::complete_held(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    // Four places are enough, because decode_utf8 decides by the fourth byte at the latest and
    // either decision empties held_.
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
      // held_count_ is 0 here, and the tail is at most three bytes, all of which are taken.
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

std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+3042 becomes E3 81 82: the top four bits, then two groups of six.
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string unicode_name(uint32_t cp) {
  char buf[16];
  snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace kivo

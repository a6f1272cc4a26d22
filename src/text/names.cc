/*
 * Upper-cases names through one in-place walk over a byte range, run on the caller's string or on
 * a copy, and turns digit characters into numbers.
 */
#include "text/names.h"

#include <cstring>

#include "text/sjis.h"

namespace kivo {

namespace {

void upper_case_range(char* p, char* end) {
  for (; p < end; ++p) {
    uint8_t b = static_cast<uint8_t>(*p);
    if (is_lead(b)) {
      // A trail byte may equal a letter, as in 0x83 0x61, and must stay unchanged.
      ++p;
    } else if (b >= 'a' && b <= 'z') {
      *p = static_cast<char>(b - 'a' + 'A');
    }
  }
}

}  // namespace

char* upper_case_name(char* name) {
  upper_case_range(name, name + strlen(name));
  return name;
}

std::string upper_cased_name(std::string_view name) {
  std::string u(name);
  upper_case_range(u.data(), u.data() + u.size());
  return u;
}

int digit_value(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'z') return b - 'a' + 10;
  if (b >= 'A' && b <= 'Z') return b - 'A' + 10;
  return 0;
}

const char* read_two_digits(const char* p, int* value) {
  // p[1] is read only when p[0] is not NUL; on nullptr, *value is left untouched.
  if (p[0] == '\0' || p[1] == '\0') return nullptr;
  *value = 10 * (static_cast<uint8_t>(p[0]) - 0x30) + (static_cast<uint8_t>(p[1]) - 0x30);
  return p + 2;
}

}  // namespace kivo

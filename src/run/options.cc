/*
 * Holds the one option record and the byte-level helpers for digits and file names.
 */
#include "run/options.h"

#include "text/sjis.h"

namespace kivo {

Options options;

void reset_options() { options = Options(); }

int digit_value(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'z') return b - 'a' + 10;
  if (b >= 'A' && b <= 'Z') return b - 'A' + 10;
  return 0;
}

char* upper_case_name(char* name) {
  for (char* p = name; *p != '\0'; ++p) {
    uint8_t b = static_cast<uint8_t>(*p);
    if (is_lead(b)) {
      // A lead byte right before the NUL has no trail byte; stepping over it would run past the
      // terminator.
      if (p[1] == '\0') break;
      ++p;
    } else if (b >= 'a' && b <= 'z') {
      *p = static_cast<char>(b - 'a' + 'A');
    }
  }
  return name;
}

}  // namespace kivo

// The values that the option words of -, and -a carry, read the same way
// by every program that takes them.
#pragma once

#include <cstdint>
#include <string>

#include "options/options.h"

namespace kivo {

// The separator a "-," value word sets: one byte, its value; two bytes or
// more, first * 256 + second; empty, `current` unchanged.
uint16_t separator_value(const char* word, uint16_t current);

// What an -a word ("-a<l><f>") asks for: the line and field numbers (by the
// digit value of their characters), and whether the line and the field are
// named by content instead (an "s" there), their strings following as words.
struct AddressWord {
  int line = 1;
  int field = 1;
  bool line_by_content = false;
  bool field_by_content = false;
};
// REQUIRES: word begins with "-a".
AddressWord read_address_word(const char* word);

// With KEY_WILDCARD: a final unescaped "*" of the keyword becomes KEY_PREFIX,
// and the keyword then points at *kept, which holds it without the "*" for
// the run.
void apply_key_wildcard(Options* options, std::string* kept);

}  // namespace kivo

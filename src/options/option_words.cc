/*
 * Decodes the value word of -, and the characters after -a, and turns a trailing star of the
 * keyword into the KEY_PREFIX flag.
 */
#include "options/option_words.h"

#include <string.h>

#include <string_view>

#include "text/names.h"

namespace kivo {

uint16_t separator_value(const char* word, uint16_t current) {
  size_t n = strlen(word);
  if (n == 1) return static_cast<uint8_t>(word[0]);
  if (n >= 2) {
    // The casts keep bytes from 0x80 up from sign-extending: 0x81 0x41 gives 0x8141.
    return static_cast<uint16_t>(static_cast<uint8_t>(word[0]) << 8 |
                                 static_cast<uint8_t>(word[1]));
  }
  return current;
}

AddressWord read_address_word(const char* word) {
  uint8_t l = static_cast<uint8_t>(word[2]);
  // For "-a" alone word[3] lies past the terminator, so it is read only after a non-NUL word[2].
  uint8_t f = l != '\0' ? static_cast<uint8_t>(word[3]) : 0;
  AddressWord a;
  a.line_by_content = l == 's';
  a.field_by_content = f == 's';
  if (!a.line_by_content) a.line = digit_value(l);
  if (!a.field_by_content) a.field = digit_value(f);
  return a;
}

void apply_key_wildcard(Options* o, std::string* kept) {
  std::string_view k = o->keyword;
  if (k.empty() || !o->has(KEY_WILDCARD)) return;
  // "abc*" leaves "abc"; "*" alone leaves an empty keyword.
  if (k == "*" || (k.size() >= 2 && k.back() == '*' && k[k.size() - 2] != '\\')) {
    o->flags |= KEY_PREFIX;
    kept->assign(k.substr(0, k.size() - 1));
    o->keyword = kept->c_str();
  }
}

}  // namespace kivo

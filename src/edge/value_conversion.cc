#include "edge/value_conversion.h"

#include <stdint.h>

#include <string_view>

#include "text/conversion.h"

namespace kivo {

namespace {

bool is_ascii(const char* word) {
  for (const char* p = word; *p != '\0'; ++p) {
    if (static_cast<uint8_t>(*p) > 0x7F) return false;
  }
  return true;
}

// Appends the Shift-JIS form of the UTF-8 text to *out.
bool append_sjis(std::string_view utf8, std::string* out) {
  std::string sjis;
  if (!utf8_to_sjis(utf8, &sjis)) return false;
  out->append(sjis);
  return true;
}

}  // namespace

char* ValueConversion::keep(std::string converted) {
  return words_.emplace_back(std::move(converted)).data();
}

ValueReading ValueConversion::reading() {
  if (!reading_) reading_ = rule_ != nullptr ? rule_->value_reading() : ValueReading::Utf8;
  return *reading_;
}

// A value read on a guess is converted only when it is valid UTF-8; the
// first such value is remembered, for -o to refuse.
bool ValueConversion::converts(const char* word) {
  switch (reading()) {
    case ValueReading::Bytes:
      return false;
    case ValueReading::Utf8:
      return true;
    case ValueReading::Utf8WhenValid:
      break;
  }
  if (!is_valid_utf8(word)) return false;
  if (guessed_ == nullptr) guessed_ = word;
  return true;
}

char* ValueConversion::convert(char* word) {
  if (is_ascii(word) || !converts(word)) return word;
  std::string sjis;
  if (!append_sjis(word, &sjis)) return nullptr;
  return keep(std::move(sjis));
}

// Walks the format as the collection of other data files does: the byte
// after each "$" is passed over unless it is "[", which starts a name that
// runs to the next "]" (in UTF-8 no byte of another character is a "]").
char* ValueConversion::convert_format(char* word) {
  if (is_ascii(word) || (word[0] == '$' && word[1] == 'F') || !converts(word)) return word;
  std::string_view w(word);
  std::string sjis;
  size_t text = 0;  // start of the text not yet converted
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] != '$' || i + 1 == w.size()) continue;
    if (w[i + 1] != '[') {
      ++i;
      continue;
    }
    size_t name = i + 2;
    size_t close = w.find(']', name);
    size_t end = close == std::string_view::npos ? w.size() : close;
    if (!append_sjis(w.substr(text, name - text), &sjis)) return nullptr;
    sjis.append(w.substr(name, end - name));
    text = end;
    i = end;
  }
  if (!append_sjis(w.substr(text), &sjis)) return nullptr;
  return keep(std::move(sjis));
}

}  // namespace kivo

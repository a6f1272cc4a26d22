// Option values as a person typed them, read by the character set rule
// (see charset.h): ASCII and values read as typed stay as they are, values
// typed in UTF-8 are converted to Shift-JIS. kivo and kivocheck read their
// values through this one class, so they read a typed value alike.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "edge/charset.h"

namespace kivo {

// Option values typed in UTF-8, converted to Shift-JIS as a command line is
// read. The converted words are kept here, and the options point at them,
// for the whole run.
class ValueConversion {
 public:
  // Every value with a byte above 0x7F is UTF-8 (KIVO_CHARSET=utf-8).
  ValueConversion() = default;
  // Values are read as `rule` says; it is asked when a value first holds a
  // byte above 0x7F.
  explicit ValueConversion(CharsetRule& rule) : rule_(&rule) {}

  // The word itself when it is ASCII or read as typed, else its Shift-JIS
  // form; null when it must be converted and cannot be.
  char* convert(char* word);
  // The same for a format, whose file names stay as given: all of a format
  // that names a format file ("$F"), and every name inside "$[...]".
  char* convert_format(char* word);
  // The first word converted on a guess, or null.
  const char* guessed() const { return guessed_; }

 private:
  ValueReading reading();
  // REQUIRES: the word holds a byte above 0x7F. Whether it is converted.
  bool converts(const char* word);
  char* keep(std::string converted);

  CharsetRule* rule_ = nullptr;
  std::optional<ValueReading> reading_;
  const char* guessed_ = nullptr;
  std::deque<std::string> words_;  // a deque never moves what it holds
};

}  // namespace kivo

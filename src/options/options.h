// The option values of a run: written while the command line is read, then
// read-only. String fields point at the command-line words themselves (or at
// copies the parse keeps for the run); a string that was never set is the
// empty string.
#pragma once

#include <cstdint>

#include "data/record_syntax.h"

namespace kivo {

// Bits of Options::flags (upper case, as every flag and error number).
constexpr uint16_t STDIN_REDIRECTED = 0x0001;
constexpr uint16_t KEY_WILDCARD = 0x0002;
constexpr uint16_t KEY_NUMERIC = 0x0004;
constexpr uint16_t SORT = 0x0008;
constexpr uint16_t INVERT = 0x0010;
constexpr uint16_t REVERSE = 0x0020;
constexpr uint16_t DEDUPE = 0x0040;
constexpr uint16_t DEDUPE_BY_LINE = 0x0080;
constexpr uint16_t COMMENTS = 0x0100;
constexpr uint16_t INDEX = 0x0200;
constexpr uint16_t OVERWRITE = 0x0400;
constexpr uint16_t KEY_PREFIX = 0x0800;

struct Options {
  uint16_t flags = 0;
  RecordSyntax syntax;  // -@ and -,
  Address address;      // -a
  const char* keyword = "";
  const char* search_string = "";
  const char* completion_name = "";
  const char* format = "$0";  // as given; a format file's text is loaded beside it

  bool has(uint16_t flag) const { return (flags & flag) != 0; }
};

}  // namespace kivo

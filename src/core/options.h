// The option values of a run: written while the command line is read, then
// read-only. String fields point at the command-line words themselves (or at
// copies the parse keeps for the run); a string that was never set is the
// empty string.
#pragma once

#include <cstdint>

#include "data/record_syntax.h"

namespace kivo {

// Bits of Options::flags.
constexpr uint16_t kStdinRedirected = 0x0001;
constexpr uint16_t kKeyWildcard = 0x0002;
constexpr uint16_t kKeyNumeric = 0x0004;
constexpr uint16_t kSort = 0x0008;
constexpr uint16_t kInvert = 0x0010;
constexpr uint16_t kReverse = 0x0020;
constexpr uint16_t kDedupe = 0x0040;
constexpr uint16_t kDedupeByLine = 0x0080;
constexpr uint16_t kComments = 0x0100;
constexpr uint16_t kIndex = 0x0200;
constexpr uint16_t kOverwrite = 0x0400;
constexpr uint16_t kKeyPrefix = 0x0800;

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

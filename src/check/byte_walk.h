// The bytes of a file as kivo's character reading meets them, one after
// another across the lines: CR and LF that are not a CR LF pair, lead bytes
// followed by a line end, by the end of the file or by a byte that is no
// trail byte, codes that code page 932 has no character for, NUL bytes,
// user-defined characters and a final ^Z; and on the side whether the bytes
// would rather be UTF-8 or UTF-16.
#pragma once

#include <cstdint>
#include <span>

#include "check/findings.h"
#include "text/cp932_table.h"

namespace kivo {

class ByteWalk {
 public:
  ByteWalk(const Cp932Table& table, FileFindings* findings);

  // The next bytes begin line `line` (as kivo counts lines), which starts at
  // file offset `line_start`. Lines after an LF among the bytes count on
  // from there.
  void start_line(int64_t line, int64_t line_start) {
    line_ = line;
    line_start_ = line_start;
  }
  // The bytes at file offset `offset`, which follow the bytes walked before.
  void walk(std::span<const uint8_t> bytes, int64_t offset);
  // The end of the file: what was left open, and the character set.
  void finish();

 private:
  struct Position {
    int64_t line = 0;
    int64_t column = 0;
  };
  Position at(int64_t offset) const { return {line_, offset - line_start_ + 1}; }
  void add(Kind kind, Position p, int64_t a = 0, int64_t b = 0);
  void not_sjis(Kind kind, Position p, int64_t a = 0, int64_t b = 0);
  void after_lead(uint8_t b, int64_t offset);
  void utf8_step(uint8_t b);
  size_t pass_plain(std::span<const uint8_t> bytes, size_t i, int64_t offset);
  void judge_character_set();

  const Cp932Table& table_;
  FileFindings* findings_;
  int64_t line_ = 1;
  int64_t line_start_ = 0;
  int64_t bytes_ = 0;
  // A lead byte or CR whose next byte decides.
  int lead_ = -1;
  Position lead_at_;
  bool cr_pending_ = false;
  Position cr_at_;
  uint8_t prev_ = 0;
  Position last_at_;
  // Places that Shift-JIS cannot read; the first of them.
  int64_t sjis_failures_ = 0;
  Position first_failure_;
  // UTF-8 so far: every sequence well formed, and some of more than a byte.
  bool utf8_ok_ = true;
  bool utf8_multi_ = false;
  uint8_t held_[4] = {};
  int held_count_ = 0;
  // NUL bytes at even and odd offsets, the first one, and the first bytes.
  int64_t nul_even_ = 0;
  int64_t nul_odd_ = 0;
  Position first_nul_;
  uint8_t head_[2] = {};
};

}  // namespace kivo

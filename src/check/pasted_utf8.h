// UTF-8 pasted into the lines of a Shift-JIS file. A valid UTF-8 sequence
// somewhere in a Shift-JIS line is no sign at all (設定した is 90DD 92E8
// 82B5 82BD, which holds E8 82 B5); the sign is a run of two or more
// well-formed UTF-8 characters, each kana, CJK or full-width and each with a
// form in code page 932, that starts at the line's start or after an ASCII
// character (a byte below 0x80 at a character boundary of kivo's reading)
// and ends at an ASCII byte or at the end of the lines. kivo reads such a
// run as other Shift-JIS characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text/cp932_trip.h"

namespace kivo {

// One run found in the lines given.
struct PastedRun {
  size_t offset;     // of its first byte
  size_t length;     // in bytes
  std::string sjis;  // the run in Shift-JIS
};

class PastedUtf8 {
 public:
  explicit PastedUtf8(Cp932Trips& trips) : trips_(trips) {}

  // Appends to *runs each run in `lines`, whole lines of which the first
  // begins at lines[0], in the order of the runs.
  void find(std::span<const uint8_t> lines, std::vector<PastedRun>* runs);

 private:
  size_t run_at(const uint8_t* p, size_t n, std::string* sjis);

  Cp932Trips& trips_;
};

// Is cp kana, CJK (ideographs and their symbols) or a full-width form?
bool pasted_class(uint32_t cp);

}  // namespace kivo

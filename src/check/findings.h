// What kivocheck finds in a file, and how it shows it: one finding a line,
// "NAME:LINE:COLUMN: level: message", the message in Shift-JIS saying what
// kivo does there. A file's findings are kept until the file has been read
// (at most a few of each kind, so memory stays small however broken the
// file is); then the ones that a wrong character set explains are dropped
// for the one finding that names it, and the rest are written in line and
// then column order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edge/tool_messages.h"

namespace kivo {

class OutStream;

enum class Kind : uint8_t {
  LfAlone,
  CrOther,
  CrAtEnd,
  LeadCr,
  LeadLf,
  LeadEof,
  BadTrail,
  Unassigned,
  UnassignedByte,
  Nul,
  Utf8,
  Utf16Bom,
  Utf16Nuls,
  TooManyRecords,
  TooManyLines,
  AddressMissing,
  KeyTie,
  IndexCount,
  IndexEntries,
  IndexLine,
  FinalCtrlZ,
  UserDefined,
  Omitted,
  TagBadLine,
  TagLf,
  TagLfPlain,
  TagNoFile,
  TagPastEnd,
  TagTooManyFiles,
  PastedUtf8,
  NoRecords,
  IndexText,
};
constexpr int kKinds = static_cast<int>(Kind::IndexText) + 1;

Level level_of(Kind kind);
// The stable name of a kind in JSON ("key-tie", ...).
const char* kind_name(Kind kind);

struct Finding {
  Kind kind;
  int64_t line = 1;    // as kivo counts lines, from 1
  int64_t column = 1;  // in bytes, from 1
  int64_t a = 0;       // the numbers the message shows, in its order
  int64_t b = 0;
  std::string name = {};  // a file name in the message: its bytes as they are
  std::string text = {};  // other text in the message (Shift-JIS)
  std::string glyph_utf8 = {};  // a text in the message that Shift-JIS may
  std::string glyph_sjis = {};  // not show: its UTF-8 and its Shift-JIS
};

// Findings of all files so far, by level.
struct Totals {
  int64_t errors = 0;
  int64_t warnings = 0;
  int64_t notes = 0;
  bool any() const { return errors + warnings + notes > 0; }
};

class FileFindings {
 public:
  // Findings of one kind listed for one file; the rest are counted.
  static constexpr int kListed = 10;
  static constexpr int kListedTies = 5;

  void add(Finding f);
  // How many findings of `kind` were added.
  int64_t count(Kind kind) const { return counts_[static_cast<int>(kind)]; }
  // Leaves the findings of `kind` out of what is written.
  void drop(Kind kind) { dropped_[static_cast<int>(kind)] = true; }
  // Writes the findings of the file shown as `name` to `out`, in line and
  // then column order (as finding lines, or with `json` as JSON Lines), and
  // adds them to *totals.
  void write(OutStream& out, std::string_view name, Totals* totals, bool json = false) const;

 private:
  std::vector<Finding> listed_;
  std::vector<Finding> first_unlisted_;  // the first of each kind past the list
  int64_t counts_[kKinds] = {};
  bool dropped_[kKinds] = {};
};

// The line at the end of a run that found something: the counts by level;
// with `json` the last object of the JSON Lines:
// {"kind":"summary","errors":E,"warnings":W,"notes":N}.
void write_totals(OutStream& out, const Totals& totals, bool json = false);

}  // namespace kivo

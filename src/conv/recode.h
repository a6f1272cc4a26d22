// The two conversions of kivoconv, each in two passes over a file: the
// check, which reports every place the conversion would refuse or change
// (and writes nothing), then, once every file passed, the conversion itself.
// Both read the file in pieces that end at a line end (a line longer than
// a piece is cut between characters), so memory stays small.
//
// --to-kivo: UTF-8 text, LF or CR LF line ends, a BOM at the start dropped,
// becomes Shift-JIS (code page 932) with CR LF. A byte that is not UTF-8, or
// a character that code page 932 has no form for, is an error.
// --to-utf8: Shift-JIS becomes UTF-8, CR LF becoming LF (kept with --crlf);
// any other CR or LF stays as it is. Bytes that are no Shift-JIS character
// are an error; a character that comes back from UTF-8 as another code is
// a warning (an error with --strict); a user-defined character (Private Use
// Area in UTF-8) is a note.
// --mend-line-ends: Shift-JIS stays Shift-JIS; an LF without a CR before it
// and a CR without an LF after it become CR LF (data/line_ends.h). Its
// check refuses nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conv/conv_options.h"
#include "conv/finding_report.h"
#include "data/byte_stream.h"
#include "edge/tool_messages.h"
#include "text/conversion.h"
#include "text/cp932_table.h"
#include "text/cp932_trip.h"

namespace kivo {

// The finding of --to-kivo for a character `cp` whose trip through code
// page 932 (`t`) is not exact: none or nothing, an error; another
// character back, a warning (an error when `strict`), naming the code and
// the character it comes back as.
void report_trip(Report& report, Place at, uint32_t cp, const CharacterTrip& t, bool strict);

// What the passes need besides the file.
struct Recoding {
  const ConvOptions& options;
  const Cp932Table& table;
  TextConverter& converter;  // in the direction of the options
  Cp932Trips& trips;         // --to-kivo: what each character becomes
};

// What the finding of a character that comes back from Shift-JIS as
// another one says (the warning of --to-kivo; an error with --strict): its
// message (a = the code, b = the character it comes back as), the
// character's name, and the glyphs it shows (the character and what comes
// back, each beside the code's bytes).
struct ChangingCharacter {
  const char* message;
  std::string name;
  std::string from;
  std::string back;
  std::string code;
};
ChangingCharacter changing_character(uint32_t cp, const CharacterTrip& t);

// A finding of the check of Shift-JIS text: at byte `offset` of the text; a
// message for write_finding_line with its values.
struct CharacterFinding {
  size_t offset;
  Level level;
  const char* message;
  int64_t a;
  int64_t b;
  std::string text;
};

// The check of --to-utf8 over one text (whole characters: a line, or a piece
// of one cut between characters): bytes that are no Shift-JIS character are
// an error (a lead byte whose next byte is no trail byte alone, and the
// check goes on with that next byte); a character of two forms a warning (an
// error when `strict`); a user-defined character a note. Each finding goes to
// `found` as it is met. Returns true iff no error was found.
bool check_sjis_text(const Cp932Table& table, bool strict, std::string_view text,
                     const std::function<void(const CharacterFinding&)>& found);

// The check. Writes its findings about the file shown as `name` to `err`.
// Returns true iff nothing refuses the conversion; sets *read_failed when a
// read failed (the result then says nothing).
bool check_conversion(const Recoding& r, InStream& in, std::string_view name, OutStream& err,
                      bool* read_failed);

// The conversion, written to `out`. REQUIRES: check_conversion passed on
// the same bytes. Returns false when a read failed.
bool convert_file(const Recoding& r, InStream& in, OutStream& out);

}  // namespace kivo

// kivoconv --from-jsonl: a KIVO file (code page 932, CR LF) from JSON Lines
// as --to-jsonl writes them. A record object's "lines" become the record
// (the mark, line 1, then each further line, each ending in CR LF); the
// first file object gives the mark and the comment lines that stand before
// the first record; "fields", "file", "record" and "line" are not read.
//
// Every value is checked before anything is written: an object that is no
// JSON or none of these two kinds, a value of the wrong type, a character
// without a Shift-JIS form, a CR or LF inside a line, a line other than the
// record line (comments included) that begins with the mark, with the empty
// mark any comment or second line, a file object after the first (or after
// a record) that carries comments (they would land inside the record
// before), a mark that differs from the one in force, more than 10 000
// records. Each is a finding at the object's number (its line in its file),
// listed as kivoconv lists its findings (conv/finding_report.h). A
// character whose trip changes it is warned as --to-kivo warns (an error
// when `strict`).
//
// Built with simdjson this is jsonl_import_simdjson.cc; without it,
// jsonl_import_no_simdjson.cc, which says that the mode is not available.
#pragma once

#include <vector>

namespace kivo {

class OutStream;

// Reads the files (standard input when there are none) and writes the KIVO
// file to `out`. Returns the exit status: 0; 1 when something was refused
// (what `out` got is then to be thrown away); 2 when an input could not be
// read, or the mode is not available.
class Cp932Table;

int import_jsonl(const std::vector<const char*>& files, const Cp932Table& table, bool strict,
                 OutStream& out, OutStream& err);

}  // namespace kivo

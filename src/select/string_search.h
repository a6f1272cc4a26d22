// The string filter (-K): keeps selected the records whose text, read back
// from the data file, contains the search string. A match never spans a line
// end and always starts and ends on character boundaries.
//
// The search walks the record one character at a time, a lead byte taking
// the byte after it whatever it is. Only a CR at a character boundary ends a
// line; the character after it is dropped and the next line is classified,
// and a record line or the end of the file ends the record. The common case
// is served from the stream's buffered window with memchr: candidates are
// checked against the same character walk, and whatever the window cannot
// decide (a line that runs past it, an unusual string or record mark) goes
// through the character-by-character search, so both give the same result on
// any input. No record text is copied. Both are linear in the text and the
// string: the character walk matches with a string automaton (a mismatch
// after a partial match never reads the text again), and the window finds a
// short string by memchr for its rarest byte, a long one with the same
// automaton over the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "options/options.h"
#include "data/byte_stream.h"
#include "data/record_table.h"

namespace kivo {

// The search for one string in records of one record mark, prepared once:
// its cost must not count once per record.
class RecordSearch {
 public:
  // REQUIRES: s is not empty; s and mark outlive the object.
  RecordSearch(const char* s, std::string_view mark);
  ~RecordSearch();
  RecordSearch(const RecordSearch&) = delete;
  RecordSearch& operator=(const RecordSearch&) = delete;

  // string_search of the record whose record line starts at `offset`.
  bool contains(InStream& in, int64_t offset, int64_t next_record = -1) const;

 private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

// Clears the selected flag of every selected record that does not contain
// the -K search string. Moves the stream freely.
void string_filter(const Options& options, InStream& in, RecordTable& table, int n);

// REQUIRES: the stream stands at the start of a record's record line (one
// that begins with `mark`) and s is not empty. `next_record` is where a later record line is
// expected (the next record in file order), or -1; it is only a hint, checked before use. Returns
// true iff the record contains s. Moves the stream freely.
bool string_search(InStream& in, const char* s, std::string_view mark, int64_t next_record = -1);

}  // namespace kivo

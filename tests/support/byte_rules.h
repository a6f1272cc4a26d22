// The data layer's reading rules applied to a byte string one byte at a
// time: the plain reading that tests hold the bulk paths of the stream to.
#pragma once

#include <cstddef>
#include <string>

#include "data/byte_stream.h"
#include "data/line_reading.h"

namespace kivo::test {

// A position in a byte string, read the way InStream reads.
struct Ref {
  const std::string& s;
  size_t p = 0;
  int get() { return p < s.size() ? static_cast<unsigned char>(s[p++]) : kEof; }
  void unget() { --p; }
};

// Reads through the next LF. Returns '\n', or kEof when the end came first.
int ref_skip_line(Ref& r);

// The kind of the line at the position, read through its end. For a record
// line, *after is where the bytes after the mark begin.
LineKind ref_classify(Ref& r, const std::string& mark, size_t* after);

// The next character: a double-byte one as lead << 8 | trail; kEof at the end.
int ref_read_char(Ref& r);

// Does the record whose record line starts at `record` contain s (the -K
// rule, read as a definition)? The record's lines are the runs of
// characters the walk reads between line ends (a CR at a character
// boundary ends a line, the character after it is dropped, a record line or
// the end ends the record); the record contains s iff one of its lines
// holds s's characters in a row. Fast on long strings (memmem).
bool ref_record_contains(const std::string& data, const std::string& mark, size_t record,
                         const std::string& s);

// A stream over a file holding `bytes`, which reads `read_size` bytes at a
// time (so that refills and new buffer runs fall inside lines).
InStream file_stream(const std::string& bytes, size_t read_size);

}  // namespace kivo::test

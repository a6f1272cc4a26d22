// The remembered searches of the line and field operations. A search that
// went a long way (to the LF of a line of many kilobytes, to the end of a
// field that runs over many LF-only lines, through the fields of such a
// line by content) is remembered, so that a later search that starts again
// inside the same bytes goes straight to the answer instead of reading them
// once more. Each stream has one memory, made at its first use; positions
// are the file's offsets, so the memory holds however the stream is sought.
// Which later searches an answer serves is the business of the operation
// that remembers it (line_reading.cc, plain_lines.cc,
// field_positioning.cc); the random tests in tests/data/fast_path_test.cc
// hold every one of them to the byte rules, searches started anywhere and
// in any order.
#pragma once

#include <cstdint>
#include <memory>

#include "data/byte_stream.h"

namespace kivo {

// What forward searches learnt about the bytes ahead. A negative `from`
// means nothing is known.
struct Lookahead {
  // No LF stands in [lf_from, lf_at); lf_at holds an LF, or is the end of
  // the file when lf_at_end.
  int64_t lf_from = -1;
  int64_t lf_at = -1;
  bool lf_at_end = false;
  // A field walk (see field_positioning.h) that starts at field_from, with
  // `separator` in force, meets its first CR, blank or separator character
  // at field_at, or the end of the file there when field_at_end.
  int64_t field_from = -1;
  int64_t field_at = -1;
  bool field_at_end = false;
  uint16_t separator = 0;
  // A search of a line's fields by content (see field_positioning.h) for
  // `content` (cut to 30 bytes, NUL-terminated) that starts at content_from,
  // with content_separator in force: found, its field starts at content_at;
  // not found, it left the stream at content_at, in the end-of-file state
  // when content_at_end.
  int64_t content_from = -1;
  int64_t content_at = -1;
  bool content_found = false;
  bool content_at_end = false;
  uint16_t content_separator = 0;
  char content[31] = {};
};

// The memory of `in`'s searches.
inline Lookahead& lookahead(InStream& in) {
  std::unique_ptr<Lookahead>& memory = in.search_memory();
  if (!memory) memory.reset(new Lookahead());
  return *memory;
}

// Remembers that no LF stands in [from, at) and that `at` holds one (or is
// the end of the file, when at_end), if the search went far enough to be
// worth it.
void remember_lf(Lookahead& ahead, int64_t from, int64_t at, bool at_end);

}  // namespace kivo

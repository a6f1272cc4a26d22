// A record as a row: what kivoconv's exports write for each selected record
// and what its imports build a record from. The texts are the Shift-JIS bytes
// as the file holds them; converting them is the writer's task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::rows {

// One input as the exports introduce it.
struct InputHeader {
  std::string file;                   // the name as kivo shows it
  std::string mark;                   // the record mark in use (may be empty)
  uint16_t separator = 0;             // the field separator's code; 0 for runs of blanks
  std::vector<std::string> comments;  // the lines before the first record (-c)
};

// One selected record.
struct RecordRow {
  std::string file;          // the name as kivo shows it
  std::uint32_t record = 0;  // from 0, as the record table counts
  std::uint64_t line = 0;    // the record line's line number, not wrapped
  // The text of each line without its line end; line 1 without the mark.
  std::vector<std::string> lines;
};

}  // namespace kivo::rows

// Tag mode: for one tag file, collect and sort the data file names its lines
// give, and run each named data file through the pipeline with only the
// records that hold a tagged line kept selected.
//
// Names are shown and compared upper-cased; a data file is opened under the
// name as first written in the tag file (else by the case-insensitive match
// in the same folder). Line numbers are the 16-bit numbers of the record
// table, so in a data file of more than 65 535 lines they wrap.
#pragma once

#include <cstdint>
#include <vector>

#include "data/byte_stream.h"
#include "data/record_table.h"
#include "output/record_output.h"
#include "pipeline/run_state.h"

namespace kivo {

constexpr int kMaxTagDataFiles = 36;

// Processes one tag file: reports message 6 for every improper line, message
// 2 for a named data file that cannot be opened (and goes on), and writes the
// tagged records of each named data file in ascending name order. The tag
// input is rewound to offset 0 for every data file that has records.
// Returns false after a fatal error (message 3, 4 or 5, message 2 for a
// failed read of the tag file, shown as `name` as report_naming_input shows
// it, or of a data file, or a failed write to `out`): the run must end with
// status 1.
bool process_tag_file(RunState& run, InStream& tags, OutStream& out, const ShownName& name);

// Keeps selected only the records both selected and tagged; clears the marks.
void keep_tagged_records(RecordTable& table, int n);

// Sets the tag mark of the record that holds a tagged line: the last record
// whose line number is <= line (as a linear search down from the last record
// finds it); none when the line lies ahead of the first record, the last
// record for a line past the end of the file. The table is split once into runs of non-decreasing line numbers (a new run
// starts where the numbers wrap), and each line is then found by binary
// search in the last run whose first record starts on or before it.
class TaggedRecordFinder {
 public:
  // REQUIRES: the first n slots of `table` are in file order; the table
  // outlives the finder and is not reordered while it is used.
  TaggedRecordFinder(RecordTable& table, int n);
  void mark(uint16_t line);

 private:
  RecordTable& table_;
  int n_;
  std::vector<int> run_starts_;  // ascending; run_starts_[0] == 0 when n > 0
};

}  // namespace kivo

// Rows kept for a second pass: the selected records written one after
// another into an unnamed temporary file, then read back in the same order.
// What needs all the rows before it writes the first (the default columns,
// which come from every record) keeps them here rather than in memory, and
// rather than reading the inputs twice (standard input can be read once).
#pragma once

#include <cstdint>
#include <memory>

#include "data/byte_stream.h"
#include "rows/record_row.h"

namespace kivo::rows {

class RowSpool {
 public:
  // Null when no temporary file can be made.
  static std::unique_ptr<RowSpool> open();

  void add(const RecordRow& row);
  // Ends the writing and goes back to the first row. Returns false when a
  // write failed.
  bool rewind();
  // The next row into *row; false at the end, or when a read failed
  // (failed() then).
  bool next(RecordRow* row);
  bool failed() const { return in_.failed(); }

 private:
  explicit RowSpool(int fd) : out_(fd, true), in_(fd, 0, false) {}
  bool read(void* p, size_t n);

  OutStream out_;
  InStream in_;
};

}  // namespace kivo::rows

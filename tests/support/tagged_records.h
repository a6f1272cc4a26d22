// The plain reading of which record holds a tagged line, which the tag
// driver's finder must agree with.
#pragma once

#include <cstdint>

#include "data/record_table.h"

namespace kivo::test {

// REQUIRES: the first n slots of `table` are in file order.
// Sets the tag mark of the last record whose line number is <= line, found
// by a linear search down from n-1; none when line lies ahead of the first
// record.
void mark_tagged_record(RecordTable& table, int n, uint16_t line);

}  // namespace kivo::test

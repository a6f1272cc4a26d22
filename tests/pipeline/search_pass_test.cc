// Data mode with -K: each record is searched as soon as the scan has passed
// it, while the stream's buffer still holds it, and after the scan when the
// buffer no longer does. Records long and short, searched values long and
// short, streams whose buffer holds a few records or all of them: the
// records written must be those that the -K rule selects.
#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <random>
#include <string>

#include "data/record_table.h"
#include "pipeline/pipeline.h"
#include "support/byte_rules.h"
#include "support/run_state.h"

namespace kivo {
namespace {

std::string random_records(std::mt19937& rng) {
  const char* const kPieces[] = {"ab", "a", "b", " ", "\x81\x40", "\x81", "\r\n", "\r\n", "x"};
  std::string d = "comment\r\n";
  for (int r = 1 + static_cast<int>(rng() % 60); r > 0; --r) {
    d += "@k";
    // Now and then a record longer than the small streams' buffer.
    for (size_t n = rng() % 8 == 0 ? 20000 + rng() % 30000 : rng() % 400; n > 0; --n) {
      d += kPieces[rng() % 9];
    }
    d += "\r\n";
  }
  return d;
}

TEST(SearchInTheScan, SelectsWhatTheRuleSelects) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 40; ++round) {
    const std::string data = random_records(rng);
    std::string value;
    for (size_t n = 1 + rng() % (rng() % 4 == 0 ? 3000 : 6); n > 0; --n) value += "ab\x81"[rng() % 3];
    if (value.back() == '\x81') value += '\x40';
    test::TestRun t;
    t.options.search_string = value.c_str();
    t.options.format = "$n$m";
    // What the rule selects, record by record.
    std::string want;
    {
      InStream whole = InStream::from_bytes(data);
      std::unique_ptr<RecordTable> table = RecordTable::allocate();
      const int n = test::scan(whole, *table, t.options);
      for (int i = 0; i < n; ++i) {
        const RecordSlot& slot = table->slot(i);
        if (!(slot.flags & SELECTED) ||
            !test::ref_record_contains(data, "@", static_cast<size_t>(slot.offset), value)) {
          continue;
        }
        char line[16];
        snprintf(line, sizeof line, "%5u\r\n", static_cast<unsigned>(slot.line_number));
        want += line;
      }
    }
    for (size_t read_size : {size_t{512}, size_t{4096}, InStream::kBufferSize}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << data.size()
                                      << " bytes, reads of " << read_size << ", value of "
                                      << value.size() << " bytes");
      InStream in = test::file_stream(data, read_size);
      std::string got;
      {
        OutStream out(&got);
        ASSERT_TRUE(process_data_file(t.run, in, out, "F"));
      }
      ASSERT_EQ(got, want);
    }
  }
}

}  // namespace
}  // namespace kivo

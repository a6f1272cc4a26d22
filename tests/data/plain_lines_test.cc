// The plain-line pass against the line by line rules: long clean texts with
// a fault planted anywhere, where the pass must stop at the start of the line
// that holds it, and the short clean lines it is made for, which it must
// take in bulk.
#include "data/plain_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/line_reading.h"
#include "data/record_table.h"
#include "options/options.h"
#include "support/byte_rules.h"
#include "support/run_state.h"

namespace kivo {
namespace {

using test::file_stream;
using test::Ref;
using test::ref_classify;

std::string show(const std::string& s) { return testing::PrintToString(s); }

// Long clean texts with one fault planted anywhere: the bulk pass over plain
// lines goes in long vector steps and must stop exactly at the start of the
// line that holds the fault, wherever it falls in a step or a read, and the
// lines it passes are plain to the line by line rules.
TEST(FastPaths, PlainLinesStopAtAFaultAnywhereInALongCleanText) {
  std::mt19937 rng(1512);
  const char* const faults[] = {"\r", "\n", "@", "\n\r\n"};
  for (int round = 0; round < 400; ++round) {
    std::string s;
    std::vector<size_t> starts;  // of the lines
    while (s.size() < 3000) {
      starts.push_back(s.size());
      for (size_t n = rng() % 120; n > 0; --n) s += static_cast<char>(" a\x81\x40\t@"[rng() % 7]);
      if (s.size() > starts.back() && s[starts.back()] == '@') s[starts.back()] = 'y';
      s += "\r\n";
    }
    const size_t line = 1 + rng() % (starts.size() - 2);
    const std::string fault = faults[rng() % 4];
    // A record line or an empty LF line where a line starts; a lone CR or LF
    // inside the line.
    const size_t at = fault == "@" || fault.size() == 3
                          ? starts[line]
                          : starts[line] + rng() % (starts[line + 1] - 1 - starts[line]);
    s.insert(at, fault);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << show(fault) << " at " << at);
    for (size_t read : {size_t{0}, size_t{7}, size_t{300}, size_t{4096}}) {
      InStream in = read == 0 ? InStream::from_bytes(s) : file_stream(s, read);
      int passed = 0;
      for (int k = skip_plain_lines(in, "@"); k > 0; k = skip_plain_lines(in, "@")) {
        passed += k;
        if (in.tell() >= static_cast<int64_t>(starts[line])) break;
      }
      ASSERT_LE(in.tell(), static_cast<int64_t>(starts[line])) << read;
      Ref r{s, 0};
      size_t after = 0;
      for (int i = 0; i < passed; ++i) ASSERT_EQ(ref_classify(r, "@", &after), LineKind::Plain);
      ASSERT_EQ(in.tell(), static_cast<int64_t>(r.p)) << read;
      // The whole text is in one window: the pass goes right up to the fault.
      if (read == 0) {
        ASSERT_EQ(passed, static_cast<int>(line));
      }
    }
  }
}

// The bulk paths must actually take the runs they are made for, or the
// comparison above proves little: clean short lines go in one call, and a
// clean record's text is known to be clean.
TEST(FastPaths, CleanShortLinesPassInBulk) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\r\n";
  const std::string data = "@r\r\n" + lines + "@s\r\n";
  InStream in = InStream::from_bytes(data);
  in.seek(4);
  EXPECT_GT(skip_plain_lines(in, "@"), 190);
  std::string copied;
  {
    OutStream out(&copied);
    in.seek(4);
    copy_plain_lines(in, out, "@");
  }
  EXPECT_GT(copied.size(), lines.size() - 200);
  EXPECT_EQ(copied, lines.substr(0, copied.size()));

  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  in.seek(0);
  ASSERT_EQ(test::scan(in, *table, Options()), 2);
  EXPECT_EQ(table->slot(0).clean_length, 4 + lines.size());
  EXPECT_EQ(table->slot(1).clean_length, 4u);
}

}  // namespace
}  // namespace kivo

// Data mode on one input: the table's allocation failures and an input
// without records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pipeline/pipeline.h"
#include "support/e2e.h"
#include "support/run_state.h"
#include "support/text.h"

namespace kivo {
namespace {

void* no_memory(size_t) { return nullptr; }

int grants_left = 0;
// Hands out grants_left blocks and then fails. The counter is global and keeps falling, so a test
// sets it before every run.
void* limited(size_t bytes) { return grants_left-- > 0 ? calloc(1, bytes) : nullptr; }

std::string records(int n) {
  std::string s = "comment\r\n";
  for (int i = 0; i < n; ++i) s += "@r\r\n";
  return s;
}

struct Outcome {
  bool ok;
  std::string out;
  std::string err;
};

Outcome process(test::TestRun& t, const std::string& file, Allocator alloc) {
  InStream in = InStream::from_bytes(file);
  std::string sink;
  testing::internal::CaptureStderr();
  bool ok;
  {
    // The inner scope destroys the stream before sink is copied into the result.
    OutStream out(&sink);
    ok = process_data_file(t.run, in, out, "A", nullptr, alloc);
  }
  return {ok, sink, testing::internal::GetCapturedStderr()};
}

TEST(ProcessDataFile, NoMemoryForTheIndexIsMessageFive) {
  test::TestRun t;
  Outcome o = process(t, records(1), no_memory);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, test::err_text(test::sjis("メモリ不足です") + "\r\n"));
}

TEST(ProcessDataFile, ShortCapacityIsMessageFourWithNothingWritten) {
  test::TestRun t;
  // Three blocks hold exactly 3000 records, so record 3001 needs a fifth allocation, which is
  // refused. Each record "@r\r\n" is written as 4 bytes and the comment line is left out, hence
  // 3000 * 4.
  grants_left = 4;  // the index and three blocks
  Outcome fits = process(t, records(3000), limited);
  EXPECT_TRUE(fits.ok);
  EXPECT_EQ(fits.out.size(), 3000u * 4);
  grants_left = 4;
  Outcome over = process(t, records(3001), limited);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(over.err, test::err_text(test::sjis("レコードの数が多すぎます") + "\r\n"));
}

TEST(ProcessDataFile, NoRecordsWritesNothingAndKeepsTheHeadPending) {
  test::TestRun t;
  t.options.flags |= COMMENTS;
  Outcome o = process(t, "only\r\ncomments\r\n", nullptr);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  // The flag must still be set, as the comment lines ahead of the first record have not been
  // written.
  EXPECT_TRUE(t.run.has(HEAD_PENDING));
}

}  // namespace
}  // namespace kivo

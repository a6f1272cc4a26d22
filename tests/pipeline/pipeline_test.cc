// The record pipeline on in-memory inputs: which records it writes and how
// it numbers them across inputs, what it records of the run (records seen,
// the head pass), and data mode on one input: the table's allocation
// failures and an input without records.
#include "pipeline/pipeline.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/e2e.h"
#include "support/run_state.h"
#include "support/text.h"

namespace kivo {
namespace {

// Scans `file` and runs the pipeline on it; returns what was written.
std::string run_on(test::TestRun& t, const std::string& file, const char* name) {
  InStream in = InStream::from_bytes(file);
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  int n = test::scan(in, *table, t.options);
  EXPECT_GE(n, 1);
  std::string sink;
  {
    OutStream out(&sink);
    run_pipeline(t.run, in, out, *table, n, name);
  }
  return sink;
}

TEST(Pipeline, OutputCountRunsOnAcrossInputs) {
  test::TestRun t;
  t.options.format = "$f$N ";
  EXPECT_EQ(run_on(t, "@a\r\n@b\r\n@c\r\n", "A"), "A00001 A00002 A00003 ");
  EXPECT_EQ(run_on(t, "@d\r\n@e\r\n", "B"), "B00004 B00005 ");
  EXPECT_EQ(t.run.output_count, 5);
}

TEST(Pipeline, OnlySelectedRecordsAreWrittenAndCounted) {
  test::TestRun t;
  t.options.address.address_line = 2;  // record "@b" has no line 2
  t.options.format = "$N$0";
  EXPECT_EQ(run_on(t, "@a\r\nx\r\n@b\r\n@c\r\ny", "A"), "00001@a\r\nx\r\n00002@c\r\ny\r\n");
}

TEST(Pipeline, ARunHadRecordsOnceAPipelineRanWhateverItSelected) {
  test::TestRun t;
  EXPECT_FALSE(t.run.had_records);
  t.options.keyword = "none";
  EXPECT_EQ(run_on(t, "@a\r\n", "A"), "");
  EXPECT_TRUE(t.run.had_records);
}

TEST(Pipeline, HeadPendingIsClearedOnlyWithComments) {
  test::TestRun t;
  run_on(t, "@a\r\n", "A");
  EXPECT_TRUE(t.run.has(HEAD_PENDING));
  t.options.flags |= COMMENTS;
  run_on(t, "@a\r\n", "A");
  EXPECT_FALSE(t.run.has(HEAD_PENDING));
}

void* no_memory(size_t) { return nullptr; }

int grants_left = 0;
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
  EXPECT_TRUE(t.run.has(HEAD_PENDING));
  EXPECT_FALSE(t.run.had_records);
}

}  // namespace
}  // namespace kivo

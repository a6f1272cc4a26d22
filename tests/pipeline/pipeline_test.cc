// The record pipeline's output step and the record output it drives: the
// walk of the format with the record-level macros, the output count, the
// five-column number and the copy to the end of a record; and data mode on
// one input: the table's allocation failures and an input without records.
#include "pipeline/pipeline.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "output/record_output.h"
#include "support/e2e.h"
#include "support/run_state.h"
#include "support/text.h"

namespace kivo {
namespace {

// Record 0 ("@ab cd", two more lines, the last one empty) starts on line 2 at
// offset 3; record 1 ("@ef") on line 5.
const std::string kFile = "c\r\n@ab cd\r\n x\r\n\r\n@ef\r\n";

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

TEST(RecordOutput, WalkOfTheFormat) {
  struct Case {
    std::string format;
    std::string written;  // for both records
  };
  const std::string rec0 = "@ab cd\r\n x\r\n\r\n";
  const std::string rec1 = "@ef\r\n";
  const Case cases[] = {
      {"$0", rec0 + rec1},
      {"$0$0", rec0 + rec0 + rec1 + rec1},
      {"$n|", "    2|    5|"},
      {"$N.", "00001.00002."},
      {"$f;", "F.TXT;F.TXT;"},
      {"a$mb", "a\r\nba\r\nb"},
      {"$L", "\x0c\x0c"},
      {"$$12.", "$12.$12."},
      {"x$", "xx"},
      {"a\rb", "a\r\nba\r\nb"},
      {"a\nb", "a\nba\nb"},
      {"\x82$0", "\x82$0\x82$0"},     // a trail byte is never taken for "$"
      {"\x82\r|", "\x82\r|\x82\r|"},  // nor for a CR
      {"\x82\xa0"
       "abc$C10|",
       "\x82\xa0"
       "abc    |\x82\xa0"
       "abc    |"},
      {"$L$C03|", "\x0c |\x0c |"},
      {"ab$C02|", "ab|ab|"},
      {"ab$C03|", "ab|ab|"},
      {"$C00|$C01|", "||||"},
      {"$m$C03x", "\r\n  x\r\n  x"},
      {"$n$C08|", "    2  |    5  |"},
      {"z$0$C03|", "z" + rec0 + "  |z" + rec1 + "  |"},
      {"$f$C07|", "F.TXT |F.TXT |"},
      {"$C1:|", std::string(19, ' ') + "|" + std::string(19, ' ') + "|"},  // digits unchecked
      {"a$C7", "aa"},  // digits cut short: the walk ends
      {"a$C", "aa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.format));
    test::TestRun t;
    t.options.format = c.format.c_str();
    EXPECT_EQ(run_on(t, kFile, "F.TXT"), c.written);
  }
}

TEST(RecordOutput, NameOfStandardInputMayBeEmpty) {
  test::TestRun t;
  t.options.format = "[$f]$C04|";
  EXPECT_EQ(run_on(t, "@a\r\n", ""), "[] |");
}

TEST(Pipeline, OutputCountRunsOnAcrossInputs) {
  test::TestRun t;
  t.options.format = "$N ";
  EXPECT_EQ(run_on(t, "@a\r\n@b\r\n@c\r\n", "A"), "00001 00002 00003 ");
  EXPECT_EQ(run_on(t, "@d\r\n@e\r\n", "B"), "00004 00005 ");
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

TEST(RecordOutput, DefaultFormatWritesAFileWithoutCommentsUnchanged) {
  test::TestRun t;
  const std::string file = "@a b\r\n\r\n  x\r\n@c\r\n";
  EXPECT_EQ(run_on(t, file, "A"), file);
  EXPECT_EQ(run_on(t, "@a\r\nlast", "A"), "@a\r\nlast\r\n");  // a last line gets its line end
}

TEST(WriteNumber5, FillAndDigits) {
  struct Case {
    uint16_t value;
    char fill;
    std::string written;
  };
  const Case cases[] = {
      {42, '0', "00042"},    {42, ' ', "   42"},    {0, '0', "00000"},    {0, ' ', "    0"},
      {65535, ' ', "65535"}, {10000, ' ', "10000"}, {1005, '0', "01005"}, {42, '\0', "42"},
  };
  for (const Case& c : cases) {
    std::string sink;
    {
      OutStream out(&sink);
      write_number5(out, c.value, c.fill);
    }
    EXPECT_EQ(sink, c.written) << c.value;
  }
}

TEST(CopyToRecordEnd, FromTheMiddleOfALine) {
  InStream in = InStream::from_bytes("@ab\r\ncd\r\n@ef\r\n");
  in.seek(2);
  std::string sink;
  {
    OutStream out(&sink);
    copy_to_record_end(in, out, "@");
  }
  EXPECT_EQ(sink, "b\r\ncd\r\n");
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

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

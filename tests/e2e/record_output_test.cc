// Records written through the record-level macros across data files, output
// failures, and memory that does not grow with the data file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "support/e2e.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {
namespace {

const std::string kBooks =
    sj("蔵書目録\n"
       "@砂の惑星 ハーバート 文庫\n"
       " 二冊、一冊貸出中\n"
       "@ソラリス レム 単行本\n"
       "@ﾄﾞﾘｰﾑ ｷｬｯﾁｬｰ\n");
const std::string kMore = sj("@幻の女 アイリッシュ\n\n@夏への扉 ハインライン\n");

TEST(RecordOutput, DefaultFormatWritesRecordsAsTheyStand) {
  Result r = run(
      {.files = {{"books.txt", kBooks}, {"more.txt", kMore}}, .args = {"books.txt", "more.txt"}});
  expect_output(r, kBooks.substr(kBooks.find('@')) + kMore);
}

TEST(RecordOutput, RecordMacrosAcrossTwoFiles) {
  Result r = run({.files = {{"books.txt", kBooks}, {"more.txt", kMore}},
                  .args = {"-e", "$N$C08$n$C16$f$C28|$$$L$m", "books.txt", "more.txt"}});
  expect_output(r,
                "00001      2   BOOKS.TXT   |$\x0c\r\n"
                "00002      4   BOOKS.TXT   |$\x0c\r\n"
                "00003      5   BOOKS.TXT   |$\x0c\r\n"
                "00004      1   MORE.TXT    |$\x0c\r\n"
                "00005      3   MORE.TXT    |$\x0c\r\n");
}

TEST(RecordOutput, FormatTextWithDoubleByteCharactersAndLineEnds) {
  // Double-byte characters count two columns; a CR in the format is a line
  // end, an LF alone an ordinary byte of one column.
  Result r = run({.files = {{"d", "@a\r\n"}}, .args = {"-e", sjis("表ソ$C06|\r\n$C03|"), "d"}});
  expect_output(r, sjis("表ソ") + " |\r\n\n |");
}

TEST(RecordOutput, EmptyFormatWritesNothing) {
  expect_output(run({.files = {{"d", kBooks}}, .args = {"-e", "", "d"}}), "");
}

// Status 1 and no message; a failed write ends the run before the next
// input, so the missing file is never reported.
TEST(RecordOutput, StdoutOnAFullDeviceIsStatusOne) {
  struct Case {
    const char* what;
    test::Run run;
  };
  const Case cases[] = {
      {"a data file", {.files = {{"d", kBooks}}, .args = {"d"}, .stdout_full = true}},
      {"the run ends before the next input",
       {.files = {{"d", kBooks}}, .args = {"d", "missing", "d"}, .stdout_full = true}},
      {"standard input", {.stdin_kind = Stdin::Pipe, .input = kBooks, .stdout_full = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_output(run(c.run), "", "", 1);
  }
}

// Peak resident memory (KiB) of kivo writing the data file `path` twice per
// record to /dev/null.
long peak_memory_kib(const std::string& path) {
  Result r =
      run({.args = {"-e", "$0$0$n", "D"}, .symlinks = {"D=" + path}, .out_sink = Sink::Null});
  EXPECT_EQ(r.status, 0);
  return r.max_rss_kb;
}

TEST(RecordOutput, PeakMemoryDoesNotGrowWithTheDataFile) {
  // One record whose second line is NUL bytes, made sparse so that the test
  // itself holds none of it.
  ScratchFolder own("kivo-sparse");
  const std::string head = "@a\r\n";
  for (auto [name, hole] : {std::pair<const char*, int64_t>{"small", 1000},
                            {"large", int64_t{96} << 20}}) {  // a single line of 96 MiB
    write_at(own.at(name), 0, head);
    write_at(own.at(name), static_cast<int64_t>(head.size()) + hole, "\r\n@b\r\n");
  }
  long small_kib = peak_memory_kib(own.at("small"));
  long large_kib = peak_memory_kib(own.at("large"));
  EXPECT_LT(large_kib - small_kib, 4096) << small_kib << " KiB against " << large_kib << " KiB";
}

}  // namespace
}  // namespace kivo::test

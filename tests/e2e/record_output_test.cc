// Records written through the record-level macros across data files, output
// failures, and memory that does not grow with the data file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/e2e.h"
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
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBooks.substr(kBooks.find('@')) + kMore);
  EXPECT_EQ(r.err, "");
}

TEST(RecordOutput, RecordMacrosAcrossTwoFiles) {
  Result r = run({.files = {{"books.txt", kBooks}, {"more.txt", kMore}},
                  .args = {"-e", "$N$C08$n$C16$f$C28|$$$L$m", "books.txt", "more.txt"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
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
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, sjis("表ソ") + " |\r\n\n |");
}

TEST(RecordOutput, EmptyFormatWritesNothing) {
  Result r = run({.files = {{"d", kBooks}}, .args = {"-e", "", "d"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(RecordOutput, StdoutOnAFullDeviceIsStatusOne) {
  Result r = run({.files = {{"d", kBooks}}, .args = {"d"}, .stdout_full = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

TEST(RecordOutput, FailedStdoutEndsTheRunBeforeTheNextInput) {
  Result r = run({.files = {{"d", kBooks}}, .args = {"d", "missing", "d"}, .stdout_full = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");  // no message for the missing file
}

TEST(RecordOutput, StdoutFailureWithStandardInput) {
  Result r = run({.stdin_kind = Stdin::Pipe, .input = kBooks, .stdout_full = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

// A data file of one record whose second line is `hole` NUL bytes, made
// sparse so that the test itself holds none of it.
class SparseData {
 public:
  explicit SparseData(int64_t hole) {
    const char* dir = getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/kivo-sparse-XXXXXX";
    int fd = mkstemp(path_.data());
    EXPECT_GE(fd, 0);
    const std::string head = "@a\r\n";
    const std::string tail = "\r\n@b\r\n";
    EXPECT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(pwrite(fd, tail.data(), tail.size(), head.size() + hole),
              static_cast<ssize_t>(tail.size()));
    close(fd);
  }
  ~SparseData() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Peak resident memory (KiB) of kivo writing `path` twice per record to
// /dev/null.
long peak_memory_kib(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(KIVO_BINARY, "kivo", "-e", "$0$0$n", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return usage.ru_maxrss;
}

TEST(RecordOutput, PeakMemoryDoesNotGrowWithTheDataFile) {
  SparseData small(1000);
  SparseData large(int64_t{96} << 20);  // a single line of 96 MiB
  long small_kib = peak_memory_kib(small.path());
  long large_kib = peak_memory_kib(large.path());
  EXPECT_LT(large_kib - small_kib, 4096) << small_kib << " KiB against " << large_kib << " KiB";
}

}  // namespace
}  // namespace kivo::test

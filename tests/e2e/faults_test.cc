// Faults and hostile input through the real binary: failed writes to
// standard output, files beyond 4 GiB, the record limit, bytes that are no
// text at all, and inputs that are not regular files. Whatever happens, the
// run ends with status 0 or 1 and memory stays flat. (-o has its own file.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "data/byte_stream.h"
#include "support/e2e.h"
#include "support/messages.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {
namespace {

using namespace std::string_literals;

// Comment lines, then records out of key order, the last without a line end.
const std::string kBooks =
    sj("蔵書の一覧: 読書会の本棚にある本と、その冊数や貸し出しの覚え書き\n"
       "@Solaris Lem 1961\n 二冊、うち一冊は貸し出し中\n@Dune Herbert 1965\n 文庫\n"
       "@Ubik Dick 1969");

TEST(OutputErrors, StandardOutputOnDevFullEndsWithStatusOne) {
  std::string many;
  for (int i = 0; i < 6000; ++i) many += "@record " + std::to_string(i) + " with some text\r\n";
  ASSERT_GT(many.size(), 2 * InStream::kBufferSize);
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{"small output", {{"A", kBooks}}, {"A"}},
                        Case{"output beyond the buffer", {{"M", many}}, {"M"}},
                        Case{"two files", {{"A", kBooks}, {"M", many}}, {"-c", "M", "A"}}}) {
    SCOPED_TRACE(c.what);
    Result r = run({.files = c.files, .args = c.args, .stdout_full = true, .timeout_seconds = 60});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files, c.files);
  }
}

TEST(LargeFiles, RecordsBeyondTheTwoAndFourGiBMarksAreFoundAndWritten) {
  // A sparse file: NUL bytes up to a record just past 2 GiB, then a record
  // without a key whose second line is more NUL bytes, then two records just
  // past 4 GiB. It lies outside the runner's folder, whose files the runner
  // would read back. One run reads it: the key (field 2) of every record is
  // read in the scan, -kw drops "far", -s and -r put the rest in reverse key
  // order, and the format reads every record again from its offset for
  // fields, numbers and the copy of the whole record. The keyless record
  // is never selected, so no output holds its 2 GiB line.
  ScratchFolder own("kivo-faults");
  const std::string big = own.at("big");
  write_at(big, (int64_t{1} << 31) - 2, "\r\n@mid m\r\n@pad\r\n");
  write_at(big, (int64_t{1} << 32) - 2, "\r\n@far b\r\n@end a\r\n");
  Result r =
      run({.args = {"-a12", "-kw", "-k", "[am]", "-s", "-r", "-e", "$n $11.$12.$f$N|$0", "BIG"},
           .symlinks = {"BIG=" + big},
           .timeout_seconds = 240});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "    2 midmBIG00001|@mid m\r\n    6 endaBIG00002|@end a\r\n");
}

std::string numbered_records(int n) {
  std::string s = "head\r\n";
  for (int i = 0; i < n; ++i) s += concat("@", std::to_string(i), "\r\n");
  return s;
}

TEST(RecordLimit, TenThousandRecordsWork) {
  std::string data = numbered_records(10000);
  Result r = run({.files = {{"A", data}}, .args = {"-c", "A"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, data);
}

TEST(RecordLimit, TheTenThousandAndFirstRecordEndsTheRunWithNothingOfThatFile) {
  std::string small = "@x\r\n";
  Result r = run({.files = {{"A", small}, {"B", numbered_records(10001)}, {"C", small}},
                  .args = {"A", "B", "C"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, msg::too_many_records());
  EXPECT_EQ(r.out, small);  // A's record; nothing of B, and C is never reached
}

// Small hostile files, each with the exact output of a plain run.
TEST(HostileInput, BytesThatAreNoTextAreCopiedAsTheyStand) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"only NUL bytes", std::string(5, '\0'), {}, ""},
      {"NUL bytes in records", "@a\0b\r\n\0\r\n@\0"s, {}, "@a\0b\r\n\0\r\n@\0\r\n"s},
      {"only CR bytes", std::string(50, '\r'), {}, ""},
      {"only CR bytes, empty mark", std::string(50, '\r'), {"-@", ""}, "\r\n"},
      // LF alone ends a line for the mark but not for line copy.
      {"only LF bytes, empty mark", "\n\n\n", {"-@", ""}, "\n\n\n\r\n\n\n\r\n\n\r\n"},
      {"lead byte as the last byte", "@x\x82", {}, "@x\x82\r\n"},
      {"lead byte before CR LF", "@\x82\r\n@b\r\n", {}, "@\x82\r\n@b\r\n"},
      {"lead byte before the mark", "\x82@a\r\n@b\r\n", {}, "@b\r\n"},
      {"lead byte alone on a line", "@a\r\n\x82\r\n@b", {}, "@a\r\n\x82\r\n@b\r\n"},
      // The key stops short of a character that would cross byte 30.
      {"lead byte as the 30th key byte",
       concat("@", std::string(29, 'k'), "\x82\xA0\r\n@b\r\n"),
       {"-k", std::string(29, 'k'), "-e", "$11.$m"},
       std::string(29, 'k') + "\x82\xA0\r\n"},
      {"lead byte before the separator", "@a\x82,b,c\r\n", {"-,", ",", "-e", "$12.$m"}, "c\r\n"},
      {"control bytes", "@\x1a\x7f\x01\r\n\x1a", {}, "@\x1a\x7f\x01\r\n\x1a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run_on_data(c.data, c.args, 60);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
}

// Writes `bytes` repeated up to `size` bytes into a file of the test's own
// folder (so that neither the runner nor this test holds it in memory).
std::string make_big(const ScratchFolder& own, const std::string& name, const std::string& head,
                     char fill, size_t size) {
  std::string path = own.at(name);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) abort();
  if (write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) abort();
  std::string chunk(1 << 20, fill);
  for (size_t done = head.size(); done < size;) {
    size_t n = std::min(chunk.size(), size - done);
    if (write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) abort();
    done += n;
  }
  close(fd);
  return path;
}

// The big inputs of the tests below, made once per test in its own folder.
struct BigInputs {
  static constexpr size_t kBig = 50 << 20;
  ScratchFolder own{"kivo-faults"};
  BigInputs() {
    std::string garbage;
    uint32_t x = 12345;
    for (int i = 0; i < (1 << 20); ++i) {
      x = x * 1103515245 + 12345;
      garbage += static_cast<char>(x >> 24);
    }
    write_at(own.at("garbage"), 0, garbage);
    make_big(own, "small", "@a b\r\n", 'x', 7);
    make_big(own, "line", "@", 'x', kBig);      // one record line, no line end
    make_big(own, "leads", "@", '\x81', kBig);  // lead bytes all along
    make_big(own, "comment", "", 'c', kBig);    // one comment line
    make_big(own, "crs", "", '\r', 4 << 20);    // only CR bytes
  }
  Result run_on(const std::string& file, std::vector<std::string> args) const {
    args.push_back("F");
    return run({.args = args, .symlinks = {"F=" + own.at(file)}, .timeout_seconds = 120});
  }
};

// Runs kivo on one of the big inputs with each of `runs`' arguments, after a
// run on the small input that gives the baseline memory. Outputs stay small:
// the peak memory of a child also counts the pages it shared with this
// process before its exec, so this process must not grow. Each input is a
// test of its own, so that the suite runs them side by side.
void expect_no_crash_no_hang_flat_memory(const char* file,
                                         const std::vector<std::vector<std::string>>& runs) {
  BigInputs big;
  Result small = big.run_on("small", {"-c", "-s"});
  EXPECT_FALSE(small.timed_out);
  EXPECT_TRUE(small.status == 0 || small.status == 1) << small.status;
  const long baseline_kb = small.max_rss_kb;
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(std::string(file) + " " + (args.empty() ? "" : args[0]));
    Result r = big.run_on(file, args);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    // Nothing holds a line or a file in memory: 50 MB inputs cost no more
    // than a small one, give or take the allocator's slack.
    EXPECT_LT(r.max_rss_kb, baseline_kb + 16 * 1024) << "peak " << r.max_rss_kb << " kB";
  }
}

TEST(HostileInput, HugeRecordLineNeitherCrashesNorHangsAndMemoryStaysFlat) {
  expect_no_crash_no_hang_flat_memory(
      "line", {{"-e", "$n$N$m"}, {"-s", "-dl", "-K", "zz", "-e", "$12.$11L05$1P0102$11+"}});
}

TEST(HostileInput, LeadBytesAllAlongNeitherCrashNorHangAndMemoryStaysFlat) {
  expect_no_crash_no_hang_flat_memory(
      "leads", {{"-c", "-e", "$11R10$11C40$n$m"}, {"-K", "\x81\x81\x81", "-df", "-u"}});
}

TEST(HostileInput, HugeCommentLineNeitherCrashesNorHangsAndMemoryStaysFlat) {
  expect_no_crash_no_hang_flat_memory("comment", {{"-c"}, {"-i"}});
}

TEST(HostileInput, OnlyCrBytesNeitherCrashNorHangAndMemoryStaysFlat) {
  expect_no_crash_no_hang_flat_memory("crs", {{"-c"}, {"-@", "", "-s", "-e", "$11.$m"}});
}

TEST(HostileInput, GarbageNeitherCrashesNorHangsAndMemoryStaysFlat) {
  expect_no_crash_no_hang_flat_memory("garbage",
                                      {{},
                                       {"-c", "-s", "-dl", "-e", "$12+$s1/x/.$ss/\x81/\x82/-"},
                                       {"-@", "", "-,", "\x82\xA0", "-K", "\x82", "-a23"},
                                       {"-T"}});
}

TEST(HostileInput, HugeLinesComeOutWhole) {
  BigInputs big;
  const size_t n = BigInputs::kBig;
  Result line = big.run_on("line", {});  // without a line end: one is added
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.out.size(), n + 2);
  EXPECT_EQ(line.out.substr(n - 3), "xxx\r\n");
  Result comment = big.run_on("comment", {"-c", "-@", "c"});  // one record
  EXPECT_EQ(comment.status, 0);
  EXPECT_EQ(comment.out.size(), n + 2);
  Result cut = big.run_on("leads", {"-e", "$11C09$m$11L05|$1P0103$m"});
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.out, std::string(8, '\x81') + "\r\n" + std::string(4, '\x81') + " |" +
                         std::string(2, '\x81') + "\r\n");
}

TEST(UnreadableInputs, FolderFifoAndMissingFileGiveMessageTwoAndTheRunGoesOn) {
  std::string a = "@a\r\n", b = "@b\r\n";
  Result r = run({.files = {{"A", a}, {"DIR/x", "x"}, {"B", b}},
                  .args = {"A", "DIR", "PIPE", "MISSING", "B"},
                  .fifos = {"PIPE"},
                  .timeout_seconds = 60});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, a + b);
  EXPECT_EQ(r.err,
            msg::cannot_open("DIR") + msg::cannot_open("PIPE") + msg::cannot_open("MISSING"));
}

// Found by fuzz_tag_line, at unit level since only memory streams are
// affected: from_bytes over an empty view whose data() is null handed the
// null pointer to memcpy, which UBSan reports (nonnull-attribute).
TEST(FuzzRegression, MemoryStreamOverANullEmptyView) {
  InStream in = InStream::from_bytes(std::string_view());
  EXPECT_EQ(in.get(), kEof);
  in.seek(0);
  EXPECT_EQ(in.window().size(), 0u);
}

}  // namespace
}  // namespace kivo::test

// A read that fails is never the end of a file: the run ends with message
// 2 naming the file, status 1, after what was written before it; under -o
// the data file stays as it was, KIVO.$$$ goes, and message 7 follows.
// Faults are injected with strace where it is installed; standard input's
// failures are made with a folder, a socket and a non-blocking pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

const std::string kTemp = "KIVO.$$$";
const std::string kStdin = sj("標準入力");

// Records of 61 bytes; n of them.
std::string records(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char line[80];
    snprintf(line, sizeof line, "@rec%06d some field text here\r\n second line of the record\r\n", i);
    s += line;
  }
  return s;
}

const std::string kR = "@new record\r\n";

std::string every_file(const std::string& dir, Files* files) {
  std::string listing;
  for (const std::string& name : folder_entries(dir)) {
    (*files)[name] = read_file(dir + "/" + name);
    listing += name + " ";
  }
  return listing;
}

// kivo under strace in a folder holding `files`: `faults` are strace's
// options (-P with the names as kivo gets them, so that strace matches the
// names kivo opens).
struct Traced {
  const char* what;
  Files files;
  std::string faults;
  std::string args;  // kivo's arguments, for the shell
  std::string out_prefix;  // the first bytes of standard output ("" : none at all)
  size_t out_size;         // its size
  std::string err;
  int status;
  Files after;  // every file of the folder afterwards
};

void check(const std::vector<Traced>& cases) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  for (const Traced& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir("kivo-read");
    for (const auto& [name, bytes] : c.files) write_file(dir.at(name), bytes);
    ShellResult r = shell({.command = "strace -o /dev/null " + c.faults + " " KIVO_BINARY " " +
                                      c.args,
                           .dir = dir.path(),
                           .env = {kTracedEnv}});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(without_strace_notes(r.err), c.err);
    EXPECT_EQ(r.out.size(), c.out_size);
    EXPECT_EQ(r.out.substr(0, c.out_prefix.size()), c.out_prefix);
    Files left;
    every_file(dir.path(), &left);
    EXPECT_EQ(left, c.after);
  }
}

const std::string kF = records(1300);   // 79 300 bytes: two reads
const std::string kBig = records(9000);  // 549 000 bytes: more than the buffer holds

// The findings' commands: a failed read after the first one, under -o and
// without; an open that fails after the lock never happens (the file is
// opened once).
TEST(ReadErrors, FailedReadOfTheDataFileIsNoEndOfIt) {
  const std::string eio = "-P F -e trace=pread64 -e inject=pread64:error=EIO:when=2+";
  check({
      {"-o: the data file is kept, KIVO.$$$ removed",
       {{"F", kF}}, eio, "-o F", "", 0,
       msg::cannot_open("F") + msg::overwrite_failed("F"), 1, {{"F", kF}}},
      {"a listing ends with the message, not as if the file ended there",
       {{"F", kF}}, eio, "F", "", 0, msg::cannot_open("F"), 1, {{"F", kF}}},
      {"-o with a second file: nothing of it replaces the first",
       {{"F", kF}, {"R", kR}}, eio, "-o F R", "", 0,
       msg::cannot_open("F") + msg::overwrite_failed("F"), 1, {{"F", kF}, {"R", kR}}},
      {"an open of the data file that would fail after the lock is never made",
       {{"F", kF}, {"R", kR}},
       "-P F -e trace=openat -e inject=openat:error=EACCES:when=2", "-o F R", "", 0, "", 0,
       {{"F", kF + kR}, {"R", kR}}},
  });
}

// Every other file a run reads, and every other read path.
TEST(ReadErrors, FailedReadOfEveryFileARunReads) {
  const std::string fail_first = "-e trace=pread64 -e inject=pread64:error=EIO:when=1";
  // The record copies of -o: in the kernel (copy_file_range, else
  // sendfile) and then by reads; the 11th read is the head pass's, the
  // 12th the copy's.
  const std::string copies =
      "-P B -e trace=pread64,copy_file_range,sendfile -e inject=copy_file_range:error=EIO "
      "-e inject=sendfile:error=EIO -e inject=pread64:error=EIO:when=12+";
  const Files tag_files = {{"TAGS", "D 1\r\n"}, {"D", "@a\r\n"}};
  check({
      {"a format file", {{"FMT", "$0"}, {"D", "@a\r\n"}}, "-P FMT " + fail_first,
       "-e '$FFMT' D", "", 0, msg::cannot_open("FMT"), 1, {{"FMT", "$0"}, {"D", "@a\r\n"}}},
      {"a format file under -o", {{"FMT", "$0"}, {"D", "@a\r\n"}}, "-P FMT " + fail_first,
       "-o -e '$FFMT' D", "", 0, msg::cannot_open("FMT") + msg::overwrite_failed("D"), 1,
       {{"FMT", "$0"}, {"D", "@a\r\n"}}},
      {"an other data file", {{"o", "@x\r\n"}, {"D", "@a\r\n"}}, "-P o " + fail_first,
       "-e '$0$[o]11.' D", "", 0, msg::cannot_open("O"), 1, {{"o", "@x\r\n"}, {"D", "@a\r\n"}}},
      {"a tag file", tag_files, "-P TAGS " + fail_first, "-T TAGS", "", 0,
       msg::cannot_open("TAGS"), 1, tag_files},
      {"a data file named by a tag file", tag_files, "-P D " + fail_first, "-T TAGS", "", 0,
       msg::cannot_open("D"), 1, tag_files},
      {"the head pass: the table of contents is never written from a failed read",
       {{"B", kBig}}, "-P B -e trace=pread64 -e inject=pread64:error=EIO:when=11", "-i B", "", 0,
       msg::cannot_open("B"), 1, {{"B", kBig}}},
      {"the record copies of -o", {{"B", kBig}}, copies, "-o B", "", 0,
       msg::cannot_open("B") + msg::overwrite_failed("B"), 1, {{"B", kBig}}},
  });
}

// A failed range copy to standard output: what was written before it
// arrives whole, nothing after it.
TEST(ReadErrors, OutputBeforeAFailedRangeCopyIsFlushed) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  ScratchFolder dir("kivo-read");
  write_file(dir.at("B"), kBig);
  write_file(dir.at("H"), "@head\r\n");
  // H is written through the buffer; B's records are one range that fails.
  ShellResult r = shell(
      {.command = "strace -o /dev/null -P B"s +
                  " -e trace=pread64,copy_file_range,sendfile -e inject=copy_file_range:error=EIO"
                  " -e inject=sendfile:error=EIO -e inject=pread64:error=EIO:when=11+ " KIVO_BINARY
                  " H B > out; echo $? > status",
       .dir = dir.path(),
       .env = {kTracedEnv}});
  EXPECT_EQ(without_strace_notes(r.err), msg::cannot_open("B"));
  EXPECT_EQ(read_file(dir.at("status")), "1\n");
  EXPECT_EQ(read_file(dir.at("out")), "@head\r\n");
}

// Records written out of file order are read in batches after the scan: a
// failed read there ends the output where it left it, with the message,
// never as if the records it cut short were empty.
TEST(ReadErrors, FailedReadOfRecordsOutOfFileOrderEndsTheOutput) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  ScratchFolder dir("kivo-read");
  // 9 000 records whose keys, sorted, go to and fro through the file.
  std::string shuffled;
  for (int i = 0; i < 9000; ++i) {
    char line[80];
    snprintf(line, sizeof line, "@k%06d some field text here\r\n second line of the record\r\n",
             i * 7919 % 9000);
    shuffled += line;
  }
  write_file(dir.at("B"), shuffled);
  ShellResult whole = shell({.command = KIVO_BINARY " -s B", .dir = dir.path()});
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.out.size(), shuffled.size());
  // The scan's ten reads come first (531 000 bytes in reads of 64 KiB,
  // then the end); the batch's reads in file order start small, and from
  // the third on every read fails: the records before that point in the
  // file are read, the later ones are not.
  ShellResult r = shell(
      {.command = "strace -o /dev/null -P B -e trace=pread64 -e inject=pread64:error=EIO:when=13+ "
                  KIVO_BINARY " -s B",
       .dir = dir.path(),
       .env = {kTracedEnv}});
  EXPECT_EQ(without_strace_notes(r.err), msg::cannot_open("B"));
  EXPECT_EQ(r.status, 1);
  EXPECT_LT(r.out.size(), whole.out.size());
  EXPECT_EQ(r.out, whole.out.substr(0, r.out.size()));
}

// A child kivo with standard input on `fd`.
ShellResult run_on_descriptor(int fd, const std::vector<std::string>& args) {
  ScratchFolder dir("kivo-stdin");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 0);
    int out = open(dir.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(dir.at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    exec_kivo(args);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  return {read_file(dir.at("out")), read_file(dir.at("err")),
          WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws)};
}

TEST(ReadErrors, FailedReadOfStandardInputNamesIt) {
  // A folder as standard input: it seeks, but every read fails.
  int folder = open(".", O_RDONLY | O_DIRECTORY);
  ShellResult r = run_on_descriptor(folder, {});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, msg::cannot_open(kStdin));
  EXPECT_EQ(r.status, 1);
  r = run_on_descriptor(folder, {"-D", "name.txt"});
  EXPECT_EQ(r.err, msg::cannot_open("NAME.TXT"));
  EXPECT_EQ(r.status, 1);
  r = run_on_descriptor(folder, {"-T"});
  EXPECT_EQ(r.err, msg::cannot_open(kStdin));
  EXPECT_EQ(r.status, 1);
  close(folder);

  // A socket whose peer went with data unread: the spool's read after the
  // bytes sent fails (ECONNRESET), where the end would have been.
  for (bool tag_mode : {false, true}) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[0], "@a\r\n", 4), 4);
    ASSERT_EQ(write(pair[1], "x", 1), 1);  // left unread in the peer
    close(pair[0]);
    r = run_on_descriptor(pair[1], tag_mode ? std::vector<std::string>{"-T"}
                                             : std::vector<std::string>{});
    close(pair[1]);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, msg::cannot_open(kStdin));
    EXPECT_EQ(r.status, 1);
  }
}

// A piped standard input is read from its spool: a failed read there, or
// of the spool's converted copy under utf-8 (when the copy is checked, when
// it is converted, and when the records are read from the converted copy),
// is message 2 naming the -D name (else 標準入力), status 1, nothing
// written; in every setting of the character set.
TEST(ReadErrors, FailedReadOfTheSpoolNamesStandardInput) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  ScratchFolder dir("kivo-spool");
  const std::string input = "printf '@a\\n@b\\n' | ";
  struct Case {
    const char* what;
    std::string charset;
    std::string args;
    int nth;  // which read of the spool fails, from 1
    std::string name;  // named by message 2
  };
  const std::vector<Case> cases = {
      {"utf-8: the check of the spool", "utf-8", "-D n.txt", 1, "N.TXT"},
      {"utf-8: its conversion", "utf-8", "-D n.txt", 3, "N.TXT"},
      {"utf-8: the records from the converted copy", "utf-8", "-D n.txt", 5, "N.TXT"},
      {"utf-8 in tag mode: the check", "utf-8", "-T", 1, "標準入力"},
      {"utf-8 in tag mode: the conversion of its line ends", "utf-8", "-T", 3, "標準入力"},
      {"sjis", "sjis", "-D n.txt", 1, "N.TXT"},
      {"auto", "auto", "", 1, "標準入力"},
      {"no setting", "", "-T", 1, "標準入力"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string env = c.charset.empty() ? "" : "KIVO_CHARSET=" + c.charset + " ";
    // The reads made before the spool's (the program loader's) are counted
    // in a run without faults: the spool's come after the pipe's end.
    ShellResult counted = shell({.command = input + env + "strace -o log -e trace=read,pread64 " +
                                            KIVO_BINARY " " + c.args + " > /dev/null",
                                 .dir = dir.path(),
                                 .env = {kTracedEnv}});
    ASSERT_EQ(counted.status, 0) << counted.err;
    const std::string log = read_file(dir.at("log"));
    const size_t end = log.find("read(0, \"\", ");
    ASSERT_NE(end, std::string::npos) << log;
    int before = 0;
    for (size_t at = log.find("pread64("); at < end; at = log.find("pread64(", at + 1)) ++before;
    ShellResult r = shell(
        {.command = input + env + "strace -o /dev/null -e trace=pread64 -e inject=pread64:error=EIO:when=" +
                    std::to_string(before + c.nth) + " " KIVO_BINARY " " + c.args,
         .dir = dir.path(),
         .env = {kTracedEnv}});
    EXPECT_EQ(r.out, "");
    // Standard error, a pipe, shows UTF-8 under utf-8.
    const bool utf8 = c.charset == "utf-8";
    EXPECT_EQ(without_strace_notes(r.err),
              utf8 ? msg::cannot_open(c.name, msg::Shown::Utf8) : msg::cannot_open(sjis(c.name)));
    EXPECT_EQ(r.status, 1);
  }
}

// A non-blocking pipe with nothing in it yet is waited for, not taken as
// empty; its flags stay as they were (they are shared with the writer).
TEST(ReadErrors, NonBlockingStandardInputIsWaitedFor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK), 0);
  ScratchFolder dir("kivo-stdin");
  pid_t pid = fork();
  if (pid == 0) {
    close(p[1]);
    dup2(p[0], 0);
    int out = open(dir.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    exec_kivo({"-s"});
  }
  close(p[0]);
  usleep(200 * 1000);
  ASSERT_EQ(write(p[1], "@b\r\n", 4), 4);
  usleep(100 * 1000);
  ASSERT_EQ(write(p[1], "@a\r\n", 4), 4);
  close(p[1]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  EXPECT_EQ(read_file(dir.at("out")), "@a\r\n@b\r\n");
}

}  // namespace
}  // namespace kivo::test

// Writes that cannot go out at once, or at all. A non-blocking pipe that
// is full makes every program wait and write again (its flags stay as they
// are), through the buffer and through the kernel's copies alike; a failed
// write to standard error is ignored and raises no SIGPIPE, so the run goes
// on (also under -o); a closed pipe on standard output still ends the
// program by SIGPIPE.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kTemp = "KIVO.$$$";

// Record i of the big file: a record line and four more lines, clean.
std::string big_record(int i) {
  char line[64];
  snprintf(line, sizeof line, "@k%07d a field of the record line\r\n", i);
  return line + repeated(" a line of the record's text that goes on\r\n", 4);
}

// The program (kivo unless `program`) started in `dir` with standard input
// on /dev/null and standard output and error on `out` and `err`. SIGPIPE
// has its default action there, whatever the test runner set.
pid_t start(const std::string& dir, const std::vector<std::string>& args, int out, int err,
            const char* program = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    exec_kivo(args, -1, program);
  }
  return pid;
}

// Exit status, or 128 + the signal that ended the process.
int status_of(pid_t pid) {
  int ws = 0;
  waitpid(pid, &ws, 0);
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

struct Slow {
  std::string out;    // what came through the slow pipe
  std::string other;  // the other stream, a file
  int status;
  bool still_non_blocking;  // the pipe's flags afterwards
};

// The program with standard output (or, when `on_error`, standard error)
// on a non-blocking pipe that is read slowly; the other stream a file.
Slow through_slow_pipe(const std::string& dir, const std::vector<std::string>& args, bool on_error,
                       const char* program = nullptr) {
  int p[2];
  EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
  EXPECT_EQ(fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK), 0);
  const std::string file = dir + "/other.out";
  int other = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t pid = on_error ? start(dir, args, other, p[1], program) : start(dir, args, p[1], other, program);
  close(other);
  // A copy of the writing end, to ask its flags afterwards.
  int kept = fcntl(p[1], F_DUPFD_CLOEXEC, 0);
  close(p[1]);
  // 4 KiB at a time with a pause before each read, so that the program
  // finds the pipe full again and again; until it has ended and the pipe
  // holds nothing more (the copy kept here never lets a read see the end).
  fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  Slow r;
  std::string got;
  int status = -1;
  char buf[4096];
  for (bool ended = false;;) {
    usleep(1000);
    ssize_t n = read(p[0], buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (ended) break;
    int ws = 0;
    if (waitpid(pid, &ws, WNOHANG) == pid) {
      ended = true;
      status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }
  }
  r.out = got;
  r.status = status;
  r.still_non_blocking = (fcntl(kept, F_GETFL) & O_NONBLOCK) != 0;
  close(kept);
  close(p[0]);
  r.other = read_file(file);
  unlink(file.c_str());
  return r;
}

// Past the pipe's 64 KiB, and long ranges of the file: the records go out
// by the kernel's copies, which meet the full pipe too.
TEST(WriteErrors, NonBlockingPipeReadSlowlyGetsEveryByte) {
  ScratchFolder dir("kivo-slow");
  // 5 000 records of 210 bytes, 1 050 000 bytes; the same in reverse.
  std::string big, reversed;
  for (int i = 0; i < 5000; ++i) big += big_record(i);
  for (int i = 4999; i >= 0; --i) reversed += big_record(i);
  write_file(dir.at("big.txt"), big);
  std::string utf8;
  for (int i = 0; i < 30000; ++i) utf8 += "@k" + std::to_string(i) + " 漢字\n";
  write_file(dir.at("utf8.txt"), utf8);
  // 500 files of ten records each ending in an LF without CR.
  std::vector<std::string> checked;
  for (int i = 0; i < 500; ++i) {
    checked.push_back("lf" + std::to_string(i) + ".txt");
    write_file(dir.at(checked.back()), repeated("@r\n", 10));
  }
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"kivo, the records as ranges of the file", nullptr, {"big.txt"}, big},
      {"kivo, the records through the buffer", nullptr, {"-e", "$0", "big.txt"}, big},
      {"kivo, records out of file order", nullptr, {"-s", "-r", "big.txt"}, reversed},
      {"kivoconv", kKivoconv, {"--to-kivo", "utf8.txt"}, sjis(crlf(utf8))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slow r = through_slow_pipe(dir.path(), c.args, false, c.program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.other, "");
    EXPECT_EQ(r.out.size(), c.out.size());
    EXPECT_TRUE(r.out == c.out);
    EXPECT_TRUE(r.still_non_blocking);
  }
  // kivocheck: a finding line for each bare LF, 5 000 lines.
  Slow check = through_slow_pipe(dir.path(), checked, false, kKivocheck);
  std::string command = kKivocheck;
  for (const std::string& name : checked) command += " " + name;
  ShellResult whole = shell({.command = command, .dir = dir.path()});
  EXPECT_GT(whole.out.size(), 65536u);
  EXPECT_EQ(check.status, whole.status);
  EXPECT_EQ(check.out.size(), whole.out.size());
  EXPECT_TRUE(check.out == whole.out);
  EXPECT_EQ(check.other, "");
  EXPECT_TRUE(check.still_non_blocking);

  // Standard error: message 2 for each of 900 missing files (80 KiB),
  // then the records of the file after them.
  std::vector<std::string> args;
  std::string messages;
  for (int i = 0; i < 900; ++i) {
    const std::string name = "NO-FILE-OF-THIS-RATHER-LONG-NAME-IS-HERE-" + std::to_string(i);
    args.push_back(name);
    messages += msg::cannot_open(name);
  }
  args.push_back("big.txt");
  Slow errors = through_slow_pipe(dir.path(), args, true);
  EXPECT_EQ(errors.status, 1);
  EXPECT_EQ(errors.out.size(), messages.size());
  EXPECT_TRUE(errors.out == messages);
  EXPECT_TRUE(errors.other == big);
  EXPECT_TRUE(errors.still_non_blocking);
}

// Standard error a pipe whose reader has gone, /dev/full, or closed: a
// good file after a missing one is written whole, status 1 for the missing
// one; under -o the run goes to its end as it would with every message
// read.
TEST(WriteErrors, FailedWritesToStandardErrorAreIgnored) {
  const std::string ok = "@ok 1\r\n@ok 2\r\n";
  const std::string first = "c\r\n@first\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string out;
    int status;
    Files after;
  };
  const Case cases[] = {
      {"a listing", {"none.txt", "ok.txt"}, ok, 1, {{"ok.txt", ok}, {"f.txt", first}}},
      {"-o: the merge without the missing file replaces nothing",
       {"-o", "f.txt", "none.txt", "ok.txt"},
       "",
       1,
       {{"ok.txt", ok}, {"f.txt", first}, {kTemp, first + ok}}},
      {"-o: a first file to create",
       {"-o", "new.txt", "ok.txt"},
       "",
       0,
       {{"ok.txt", ok}, {"f.txt", first}, {"new.txt", ok}}},
  };
  for (const char* error : {"reader gone", "/dev/full", "closed"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << error << ": " << c.what);
      ScratchFolder dir("kivo-stderr");
      write_file(dir.at("ok.txt"), ok);
      write_file(dir.at("f.txt"), first);
      int out = open(dir.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      int err = -1;
      if (std::string(error) == "reader gone") {
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        close(p[0]);
        err = p[1];
      } else if (std::string(error) == "/dev/full") {
        err = open("/dev/full", O_WRONLY | O_CLOEXEC);
      } else {
        // A descriptor open for reading only: every write to it fails.
        err = open("/dev/null", O_RDONLY | O_CLOEXEC);
      }
      const int status = status_of(start(dir.path(), c.args, out, err));
      close(out);
      close(err);
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(read_file(dir.at("out")), c.out);
      Files after;
      for (const std::string& name : folder_entries(dir.path())) {
        if (name != "out") after[name] = read_file(dir.at(name));
      }
      EXPECT_EQ(after, c.after);
    }
  }
}

// Only standard error is spared: a pipe on standard output whose reader
// has gone ends the program by SIGPIPE, as every Unix program ends there.
TEST(WriteErrors, ClosedPipeOnStandardOutputStillEndsTheProgramBySigpipe) {
  ScratchFolder dir("kivo-stdout");
  write_file(dir.at("ok.txt"), "@ok\r\n");
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  close(p[0]);
  int err = open(dir.at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int status = status_of(start(dir.path(), {"none.txt", "ok.txt"}, p[1], err));
  close(p[1]);
  close(err);
  EXPECT_EQ(status, 128 + SIGPIPE);
  EXPECT_EQ(read_file(dir.at("err")), msg::cannot_open("NONE.TXT"));
}

}  // namespace
}  // namespace kivo::test

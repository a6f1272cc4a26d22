// A file that changes while kivo reads it is a failed read: a record the
// scan measured that can no longer be read back whole (the file was cut
// short), and an input whose size or modification time at the end of its
// processing differ from those at its start (rewritten in place). Message 2
// names the file, status 1; under -o message 7 follows and the data file is
// left as the other program left it.
//
// The run is stopped at a chosen system call (strace delivers SIGSTOP on
// it), the test changes the file while it is stopped, and lets it go on: no
// timing decides what the run sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/scratch.h"

namespace kivo::test {
namespace {

using Files = std::map<std::string, std::string>;

// Records of 61 bytes: the record with key `key` (shown as six digits) at
// each place.
std::string record(int key) {
  char line[80];
  snprintf(line, sizeof line, "@rec%06d some field text here\r\n second line of the record\r\n", key);
  return line;
}

std::string records(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += record(i);
  return s;
}

// 9 000 records whose keys, sorted, go to and fro through the file: key k
// stands at place k * 4679 % 9000 (4679 is the inverse of 7919).
std::string shuffled() {
  std::string s;
  for (int i = 0; i < 9000; ++i) s += record(i * 7919 % 9000);
  return s;
}

const std::string kSmall = records(1300);  // 79 300 bytes: two reads and the end
const std::string kBig = records(9000);    // 549 000 bytes: more than the stream buffers

// Where the run stops: on entering the `when`-th `call` on `path` (the call
// itself completes unless the stop interrupts it).
struct Stop {
  std::string path;
  std::string call;
  int when;
};

// The whole run: kivo under strace in a folder holding `files` (their
// modification times put far in the past), stopped, the folder changed,
// and let go.
Result run_changed(const Files& files, const std::vector<std::string>& args, const Stop& stop,
                   const std::function<void(const std::string& dir)>& change) {
  ScratchFolder dir("kivo-changed");
  ScratchFolder logs("kivo-changed-logs");
  for (const auto& [name, bytes] : files) {
    write_file(dir.at(name), bytes);
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, dir.at(name).c_str(), old, 0);
  }
  const std::string trace = logs.at("trace");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int out = open(logs.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(logs.at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    for (const char* v : {"KIVO_CHARSET", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE"}) unsetenv(v);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<std::string> words = {"strace", "-o", trace, "-P", stop.path,
                                      "-e", "trace=" + stop.call,
                                      "-e", "inject=" + stop.call + ":signal=SIGSTOP:when=" +
                                                std::to_string(stop.when),
                                      KIVO_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp("strace", argv.data());
    _exit(127);
  }
  // strace tells of the stop once the run stands still in it.
  bool stopped = false;
  bool ended = false;
  int ws = 0;
  for (int i = 0; i < 6000 && !stopped && !ended; ++i) {
    stopped = read_file(trace).find("--- stopped by SIGSTOP ---") != std::string::npos;
    if (!stopped) {
      ended = waitpid(pid, &ws, WNOHANG) == pid;
      usleep(10 * 1000);
    }
  }
  EXPECT_TRUE(stopped) << "the run never stopped at " << stop.call << " " << stop.when;
  if (stopped) {
    change(dir.path());
    const std::string children =
        read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    const pid_t run = static_cast<pid_t>(atoi(children.c_str()));
    EXPECT_GT(run, 0);
    if (run > 0) kill(run, SIGCONT);
  }
  if (!ended) waitpid(pid, &ws, 0);
  Result r;
  r.out = read_file(logs.at("out"));
  r.err = without_strace_notes(read_file(logs.at("err")));
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  for (const std::string& name : folder_entries(dir.path())) r.files[name] = read_file(dir.at(name));
  return r;
}

// The changes another program makes.
std::function<void(const std::string&)> cut_to(const std::string& name, off_t size) {
  return [=](const std::string& dir) { ASSERT_EQ(truncate((dir + "/" + name).c_str(), size), 0); };
}

// Bytes written over the start of the file, its size kept.
std::function<void(const std::string&)> written_over(const std::string& name,
                                                     const std::string& bytes) {
  return [=](const std::string& dir) {
    int fd = open((dir + "/" + name).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
  };
}

// The names and sizes of the files, to show where they differ.
std::string listing(const Files& files) {
  std::string s;
  for (const auto& [name, bytes] : files) s += name + " (" + std::to_string(bytes.size()) + ") ";
  return s;
}

TEST(ChangedInput, IsAFailedRead) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> args;
    Stop stop;
    std::function<void(const std::string&)> change;
    std::string out;
    std::string err;
    int status;
    Files after;
  };
  const std::string sorted_small = "@a\r\n@b\r\n";
  const std::string big_shuffled = shuffled();
  // Key 1 stands at place 4679: the file cut 30 bytes into it.
  const off_t into_key_1 = 4679 * 61 + 30;
  const Case cases[] = {
      {"cut short after the scan: the record copy meets the end",
       {{"F", kSmall}}, {"F"}, {"F", "pread64", 3}, cut_to("F", 30000),
       kSmall.substr(0, 30000), msg::cannot_open("F"), 1, {{"F", kSmall.substr(0, 30000)}}},
      {"cut short after the scan under -o: the data file as the other program left it",
       {{"F", kSmall}}, {"-o", "F"}, {"F", "pread64", 3}, cut_to("F", 30000),
       "", msg::cannot_open("F") + msg::overwrite_failed("F"), 1, {{"F", kSmall.substr(0, 30000)}}},
      {"records out of file order: the output ends inside the record cut short",
       {{"B", big_shuffled}}, {"-s", "B"}, {"B", "pread64", 10}, cut_to("B", into_key_1),
       record(0) + record(1).substr(0, 30), msg::cannot_open("B"), 1,
       {{"B", big_shuffled.substr(0, into_key_1)}}},
      {"a tag-selected record cut short",
       {{"TAGS", "F 3\r\nF 9\r\n"}, {"F", kBig}}, {"-T", "TAGS"}, {"F", "pread64", 10},
       cut_to("F", 61 + 30), record(1).substr(0, 30), msg::cannot_open("F"), 1,
       {{"TAGS", "F 3\r\nF 9\r\n"}, {"F", kBig.substr(0, 91)}}},
      {"rewritten in place, size kept: read before the change, yet it changed",
       {{"F", "@b\r\n@a\r\n"}}, {"-s", "F"}, {"F", "pread64", 2}, written_over("F", "@d\r\n@c"),
       sorted_small, msg::cannot_open("F"), 1, {{"F", "@d\r\n@c\r\n"}}},
      {"rewritten in place under -o: the other program's version stays",
       {{"F", "@b\r\n@a\r\n"}}, {"-s", "-o", "F"}, {"F", "pread64", 2}, written_over("F", "@d\r\n@c"),
       "", msg::cannot_open("F") + msg::overwrite_failed("F"), 1, {{"F", "@d\r\n@c\r\n"}}},
      {"an other data file cut short under -o",
       {{"D", records(3)}, {"O", kBig}}, {"-o", "-e", "$0$[O]11.$m", "D"}, {"O", "pread64", 1},
       cut_to("O", 0), "", msg::cannot_open("O") + msg::overwrite_failed("D"), 1,
       {{"D", records(3)}, {"O", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run_changed(c.files, c.args, c.stop, c.change);
    EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes out, " << c.out.size() << " expected";
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.files == c.after) << listing(r.files);
  }
}

}  // namespace
}  // namespace kivo::test

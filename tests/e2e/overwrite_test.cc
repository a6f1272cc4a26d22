// -o: the output of every file argument replaces the first one through
// "KIVO.$$$". The data file is at every moment wholly old or wholly new:
// whatever fails, is refused, races with another run or is killed, either
// the data file or the complete output stays on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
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
using Numbers = std::map<std::string, unsigned>;

const std::string kTemp = "KIVO.$$$";

const std::string kX = sj("@一 x\n 続き\n@二 x\n");
const std::string kY = sj("@三 y\n");
const std::string kZ = sj("@四 z\n@五 z\n");

// Comment lines, then records out of key order, the last without a line end.
const std::string kBooks =
    sj("蔵書の一覧: 読書会の本棚にある本と、その冊数や貸し出しの覚え書き\n"
       "@Solaris Lem 1961\n 二冊、うち一冊は貸し出し中\n@Dune Herbert 1965\n 文庫\n"
       "@Ubik Dick 1969");
// What -o -s writes for it: comments, then the records sorted by key.
const std::string kBooksSorted =
    sj("蔵書の一覧: 読書会の本棚にある本と、その冊数や貸し出しの覚え書き\n"
       "@Dune Herbert 1965\n 文庫\n@Solaris Lem 1961\n 二冊、うち一冊は貸し出し中\n"
       "@Ubik Dick 1969\n");

constexpr unsigned kOtherUid = 65534;

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

unsigned new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool is_root() { return geteuid() == 0; }

// Cases that depend on permissions run as another uid when the suite runs
// as root (root passes every permission check), else as the user.
int unprivileged_uid() { return is_root() ? static_cast<int>(kOtherUid) : -1; }

bool can_make_device_nodes() {
  ScratchFolder dir("kivo-mknod");
  return mknod(dir.at("n").c_str(), S_IFCHR | 0600, makedev(0, 0)) == 0;
}

const std::string kBig = repeated(sj("@記録 番号\n"), 200);
const std::string kOver = repeated("@r\r\n", 10001);  // one record too many

struct Case {
  const char* what;
  Run run;
  int status;
  std::string err;
  Files files;               // every regular file afterwards
  Numbers modes = {};        // permission bits of the files named
  Numbers owners = {};       // owners of the files named
  Files others = {};         // every entry that is neither a file nor a folder
  bool needs_root = false;   // the case gives files to other owners
  bool needs_mknod = false;  // the case makes a device node
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.needs_root && !is_root()) || (c.needs_mknod && !can_make_device_nodes())) {
      std::cout << "[ SKIPPED  ] " << c.what << ": needs privileges this run lacks\n";
      continue;
    }
    Run run = c.run;
    if (run.timeout_seconds == 0) run.timeout_seconds = 60;
    Result r = kivo::test::run(run);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files, c.files);
    EXPECT_EQ(r.others, c.others);
    for (const auto& [name, mode] : c.modes) EXPECT_EQ(r.modes[name], mode) << name;
    for (const auto& [name, uid] : c.owners) EXPECT_EQ(r.owners[name], uid) << name;
  }
}

TEST(Overwrite, OutputOfEveryFileReplacesTheFirst) {
  unsigned fresh = new_file_mode();
  check({
      {"three files go into the first",
       {.files = {{"x", kX}, {"y", kY}, {"z", kZ}}, .args = {"-o", "x", "y", "z"}},
       0,
       "",
       {{"x", kX + kY + kZ}, {"y", kY}, {"z", kZ}}},
      {"a missing first file is created with the others' output",
       {.files = {{"y", kY}}, .args = {"-o", "x", "y"}},
       0,
       msg::cannot_open("X"),
       {{"x", kY}, {"y", kY}},
       {{"x", fresh}}},
      {"the file found ignoring case is the one replaced",
       {.files = {{"Data", kX}, {"y", kY}}, .args = {"-o", "data", "y"}},
       0,
       "",
       {{"Data", kX + kY}, {"y", kY}}},
      {"a first file in another folder",
       {.files = {{"sub/x", kX}, {"y", kY}}, .args = {"-o", "sub/x", "y"}},
       0,
       "",
       {{"sub/x", kX + kY}, {"y", kY}}},
      {"a symbolic link as first file is replaced by a regular file",
       {.files = {{"x", kX}, {"y", kY}}, .args = {"-o", "link", "y"}, .symlinks = {"link=x"}},
       0,
       "",
       {{"x", kX}, {"link", kX + kY}, {"y", kY}}},
      {"a hard link parts from the other name",
       {.files = {{"x", kX}, {"y", kY}}, .args = {"-o", "h", "y"}, .hardlinks = {"h=x"}},
       0,
       "",
       {{"x", kX}, {"h", kX + kY}, {"y", kY}}},
      {"unreadable inputs after the first: message 2, and the merge without them replaces nothing",
       {.files = {{"A", "c\r\n@a\r\n"}, {"DIR/x", "x"}, {"B", "@b\r\n"}},
        .args = {"-o", "A", "PIPE", "DIR", "B"},
        .fifos = {"PIPE"}},
       1,
       msg::cannot_open("PIPE") + msg::cannot_open("DIR") + msg::overwrite_failed("A"),
       {{"A", "c\r\n@a\r\n"},
        {"DIR/x", "x"},
        {"B", "@b\r\n"},
        {"KIVO.$$$", "c\r\n@a\r\n@b\r\n"}},
       {{"KIVO.$$$", 0600}},
       {},
       {{"PIPE", "fifo"}}},
      {"tag mode writes to standard output",
       {.files = {{"t", ""}}, .args = {"-T", "-o", "t"}},
       0,
       "",
       {{"t", ""}}},
      {"options running past the last word create no temporary file",
       {.files = {{"x", kX}}, .args = {"-o", "-e"}},
       0,
       "",
       {{"x", kX}}},
  });
}

// Kept only when no input had a record; a selection that keeps nothing
// empties the file (or creates it empty), as the user asked.
TEST(Overwrite, EmptyOutputReplacesTheFileUnlessNoInputHadARecord) {
  const std::string comments = sj("コメントだけ\n");
  check({
      {"no records anywhere leaves the file as it is",
       {.files = {{"x", comments}, {"y", ""}}, .args = {"-o", "x", "y"}},
       0,
       "",
       {{"x", comments}, {"y", ""}}},
      {"only a missing file leaves nothing behind",
       {.args = {"-o", "x"}},
       0,
       msg::cannot_open("X"),
       {}},
      {"no record selected and no comment lines empty the file",
       {.files = {{"d", kX}}, .args = {"-o", "-a11", "-k", "nomatch", "d"}},
       0,
       "",
       {{"d", ""}}},
      {"no record selected keeps the comment lines",
       {.files = {{"d", comments + kX}}, .args = {"-o", "-k", "nomatch", "d"}},
       0,
       "",
       {{"d", comments}}},
      {"a missing first file is created empty when nothing is selected",
       {.files = {{"Y", kY}}, .args = {"-o", "-u", "X", "Y"}},
       0,
       msg::cannot_open("X"),
       {{"X", ""}, {"Y", kY}}},
  });
}

// An input that cannot be opened (message 2) means the merge lacks it: the
// first file stays as it was, message 7 at the copy back, status 1, and
// KIVO.$$$ keeps the output (none is kept when no input had a record). Only
// the first file argument that does not exist, the one the run creates, is
// no missing input, also where its name comes again.
TEST(Overwrite, AnInputThatCannotBeOpenedReplacesNothing) {
  const std::string comments = sj("コメントだけ\n");
  unsigned fresh = new_file_mode();
  check({
      {"a mistyped second name",
       {.files = {{"master.txt", kX}, {"new.txt", kY}}, .args = {"-o", "master.txt", "nwe.txt"}},
       1,
       msg::cannot_open("NWE.TXT") + msg::overwrite_failed("MASTER.TXT"),
       {{"master.txt", kX}, {"new.txt", kY}, {kTemp, kX}},
       {{kTemp, 0600}}},
      {"a missing input among others",
       {.files = {{"x", kX}, {"y", kY}, {"z", kZ}}, .args = {"-o", "x", "y", "none", "z"}},
       1,
       msg::cannot_open("NONE") + msg::overwrite_failed("X"),
       {{"x", kX}, {"y", kY}, {"z", kZ}, {kTemp, kX + kY + kZ}},
       {{kTemp, 0600}}},
      {"no input had a record: nothing kept",
       {.files = {{"x", comments}}, .args = {"-o", "x", "none"}},
       1,
       msg::cannot_open("NONE"),
       {{"x", comments}}},
      {"a first file to create, and a second that is missing",
       {.files = {}, .args = {"-o", "new", "none"}},
       1,
       msg::cannot_open("NEW") + msg::cannot_open("NONE"),
       {}},
      {"the first file to create, named again as a later input",
       {.files = {{"y", kY}}, .args = {"-o", "new", "y", "NEW"}},
       0,
       msg::cannot_open("NEW") + msg::cannot_open("NEW"),
       {{"new", kY}, {"y", kY}},
       {{"new", fresh}}},
  });
}

TEST(Overwrite, TemporaryFileIsMadeAfreshAndNeverThroughALink) {
  check({
      {"a symbolic link to a file in the folder",
       {.files = {{"x", kX}, {"victim", "keep"}},
        .args = {"-o", "x"},
        .symlinks = {kTemp + "=victim"}},
       1,
       msg::cannot_open(kTemp),
       {{"x", kX}, {"victim", "keep"}},
       {},
       {},
       {{kTemp, "link"}}},
      {"a dangling symbolic link",
       {.files = {{"x", kX}}, .args = {"-o", "x"}, .symlinks = {kTemp + "=nowhere"}},
       1,
       msg::cannot_open(kTemp),
       {{"x", kX}},
       {},
       {},
       {{kTemp, "link"}}},
      {"a symbolic link to a device",
       {.files = {{"x", kX}}, .args = {"-o", "x"}, .symlinks = {kTemp + "=/dev/null"}},
       1,
       msg::cannot_open(kTemp),
       {{"x", kX}},
       {},
       {},
       {{kTemp, "link"}}},
      {"a folder",
       {.files = {{"x", kX}, {kTemp + "/inside", "i"}}, .args = {"-o", "x"}},
       1,
       msg::cannot_open(kTemp),
       {{"x", kX}, {kTemp + "/inside", "i"}}},
      // Making the temporary file would destroy this input before it is read.
      {"its name as an input",
       {.files = {{kTemp, kX}, {"y", kY}}, .args = {"-o", "y", "KIVO.$$$"}},
       1,
       msg::cannot_open(kTemp),
       {{kTemp, kX}, {"y", kY}}},
      {"its name in lower case as an input",
       {.files = {{kTemp, kX}, {"y", kY}}, .args = {"-o", "y", "kivo.$$$"}},
       1,
       msg::cannot_open(kTemp),
       {{kTemp, kX}, {"y", kY}}},
      {"one left by a dead run is replaced",
       {.files = {{kTemp, "old output"}, {"x", kX}}, .args = {"-o", "x"}},
       0,
       "",
       {{"x", kX}}},
      {"one left by a dead run, hard-linked to another file, leaves that file alone",
       {.files = {{"other", "keep"}, {"x", kX}},
        .args = {"-o", "x"},
        .hardlinks = {kTemp + "=other"}},
       0,
       "",
       {{"other", "keep"}, {"x", kX}}},
      // A fatal error leaves the temporary file: its bytes and mode show that
      // it was made afresh, private, and not reused.
      {"a fatal error leaves a new private temporary file",
       {.files = {{"over", kOver}, {kTemp, "old"}}, .args = {"-o", "over"}},
       1,
       msg::too_many_records(),
       {{"over", kOver}, {kTemp, ""}},
       {{kTemp, 0600}}},
  });
}

TEST(Overwrite, TemporaryFileAsASymbolicLinkOutsideIsNeverWrittenThrough) {
  ScratchFolder own("kivo-own");
  std::string victim = own.at("victim"), absent = own.at("absent");
  write_file(victim, "precious\r\n");
  for (const std::string& target : {victim, absent}) {
    SCOPED_TRACE(target);
    Result r =
        run({.files = {{"A", kBooks}}, .args = {"-o", "A"}, .symlinks = {kTemp + "=" + target}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, msg::cannot_open(kTemp));
    EXPECT_EQ(r.files, (Files{{"A", kBooks}}));
  }
  EXPECT_EQ(read_file(victim), "precious\r\n");
  EXPECT_NE(access(absent.c_str(), F_OK), 0);
}

// Every write to the temporary file must succeed before the data file is
// touched. The size limits run with SIGXFSZ at its default action; the
// limit also holds for the runner's stderr file, which the message fits.
TEST(Overwrite, FailedWritesKeepTheDataFile) {
  const long sorted = static_cast<long>(kBooksSorted.size());
  const std::string more = sj("@Aniara Martinson\n");
  std::vector<Case> cases;
  for (long limit : {64L, 100L, sorted - 1}) {
    cases.push_back({"the file size limit cuts the temporary file short",
                     {.files = {{"books.txt", kBooks}},
                      .args = {"-o", "-s", "books.txt"},
                      .file_size_limit = limit},
                     1,
                     msg::overwrite_failed("BOOKS.TXT"),
                     {{"books.txt", kBooks}, {kTemp, kBooksSorted.substr(0, limit)}}});
  }
  cases.push_back({"a file size limit of exactly the output is enough",
                   {.files = {{"books.txt", kBooks}},
                    .args = {"-o", "-s", "books.txt"},
                    .file_size_limit = sorted},
                   0,
                   "",
                   {{"books.txt", kBooksSorted}}});
  cases.push_back({"the limit met in a later file",
                   {.files = {{"A", kBooks}, {"B", more}},
                    .args = {"-o", "A", "B"},
                    .file_size_limit = static_cast<long>(kBooks.size()) + 4},
                   1,
                   msg::overwrite_failed("A"),
                   {{"A", kBooks},
                    {"B", more},
                    {kTemp, (kBooks + "\r\n" + more).substr(0, kBooks.size() + 4)}}});
  cases.push_back(
      {"the limit met with several files",
       {.files = {{"x", kX}, {"big", kBig}}, .args = {"-o", "x", "big"}, .file_size_limit = 100},
       1,
       msg::overwrite_failed("X"),
       {{"x", kX}, {"big", kBig}, {kTemp, (kX + kBig).substr(0, 100)}}});
  cases.push_back({"a fatal error during the inputs",
                   {.files = {{"x", kX}, {"over", kOver}}, .args = {"-o", "x", "over"}},
                   1,
                   msg::too_many_records(),
                   {{"x", kX}, {"over", kOver}, {kTemp, kX}}});
  cases.push_back({"a fatal error in the first file",
                   {.files = {{"A", kOver}}, .args = {"-o", "A"}},
                   1,
                   msg::too_many_records(),
                   {{"A", kOver}, {kTemp, ""}}});
  check(cases);
}

// A first file that is not a regular file this run can read is never
// removed or replaced: message 7, and KIVO.$$$ keeps the whole output.
TEST(Overwrite, FirstFileThatIsNoReadableRegularFileIsKept) {
  const std::string b = sj("前書き\n@1 一\n@2 二\n");
  check({
      {"a folder",
       {.files = {{"dir/keep", "k"}, {"y", kY}}, .args = {"-o", "dir", "y"}},
       1,
       msg::cannot_open("DIR") + msg::overwrite_failed("DIR"),
       {{"dir/keep", "k"}, {"y", kY}, {kTemp, kY}}},
      {"a folder, with comment lines in the output",
       {.files = {{"DIR/inner", "x"}, {"B", b}}, .args = {"-o", "DIR", "B"}},
       1,
       msg::cannot_open("DIR") + msg::overwrite_failed("DIR"),
       {{"DIR/inner", "x"}, {"B", b}, {kTemp, b}}},
      {"a file this run may not read",
       {.files = {{"x", kX}, {"y", kY}},
        .args = {"-o", "x", "y"},
        .file_modes = {{"x", 0200}},
        .uid = unprivileged_uid()},
       1,
       msg::cannot_open("X") + msg::overwrite_failed("X"),
       {{"x", kX}, {"y", kY}, {kTemp, kY}},
       {{"x", 0200}}},
      {"a FIFO",
       {.files = {{"y", kY}}, .args = {"-o", "PIPE", "y"}, .fifos = {"PIPE"}},
       1,
       msg::cannot_open("PIPE") + msg::overwrite_failed("PIPE"),
       {{"y", kY}, {kTemp, kY}},
       {},
       {},
       {{"PIPE", "fifo"}}},
      {"a symbolic link to a FIFO",
       {.files = {{"y", kY}}, .args = {"-o", "L", "y"}, .symlinks = {"L=PIPE"}, .fifos = {"PIPE"}},
       1,
       msg::cannot_open("L") + msg::overwrite_failed("L"),
       {{"y", kY}, {kTemp, kY}},
       {},
       {},
       {{"L", "link"}, {"PIPE", "fifo"}}},
      {"a device node",
       {.files = {{"y", kY}}, .args = {"-o", "DEV", "y"}, .devices = {"DEV"}},
       1,
       msg::cannot_open("DEV") + msg::overwrite_failed("DEV"),
       {{"y", kY}, {kTemp, kY}},
       {},
       {},
       {{"DEV", "char device"}},
       false,
       true},
  });
}

// The replacement is a rename: where the folder refuses it, the data file
// stays as it is (no rewrite in place) and KIVO.$$$ keeps the output, with
// mode 0600 whatever the data file's mode (it was given the data file's
// bits for the rename).
TEST(Overwrite, RefusedReplacementKeepsBoth) {
  check({
      {"a folder that is not writable",
       {.files = {{"ro/x", kX}, {"y", kY}},
        .args = {"-o", "ro/x", "y"},
        .file_modes = {{"ro/x", 0666}, {"ro", 0555}},
        .uid = unprivileged_uid()},
       1,
       msg::overwrite_failed("RO/X"),
       {{"ro/x", kX}, {"y", kY}, {kTemp, kX + kY}},
       {{kTemp, 0600}}},
      {"another owner's file in a sticky folder",
       {.files = {{"st/x", kX}, {"y", kY}},
        .args = {"-o", "st/x", "y"},
        .file_modes = {{"st/x", 0666}, {"st", 01777}},
        .uid = static_cast<int>(kOtherUid),
        .owners = {{"st", 0}, {"st/x", 0}}},
       1,
       msg::overwrite_failed("ST/X"),
       {{"st/x", kX}, {"y", kY}, {kTemp, kX + kY}},
       {{kTemp, 0600}, {"st/x", 0666}},
       {{"st/x", 0}, {kTemp, kOtherUid}},
       {},
       true},
  });
}

TEST(Overwrite, ModesAndOwnersOfTheReplacedFile) {
  std::vector<Case> cases;
  // Permission bits are kept (the last ones beat the umask); setuid, setgid
  // and sticky bits never are.
  for (unsigned mode : {0600u, 0640u, 0604u, 0666u, 0755u, 0777u, 0444u, 02750u, 04755u, 01644u}) {
    cases.push_back({"permission bits",
                     {.files = {{"books.txt", kBooks}},
                      .args = {"-o", "-s", "books.txt"},
                      .file_modes = {{"books.txt", mode}}},
                     0,
                     "",
                     {{"books.txt", kBooksSorted}},
                     {{"books.txt", mode & 0777}}});
  }
  cases.push_back({"another owner's setuid file rewritten by root",
                   {.files = {{"x", kX}, {"y", kY}},
                    .args = {"-o", "x", "y"},
                    .file_modes = {{"x", 04764}},
                    .owners = {{"x", kOtherUid}}},
                   0,
                   "",
                   {{"x", kX + kY}, {"y", kY}},
                   {{"x", 0764}},
                   {{"x", kOtherUid}},
                   {},
                   true});
  check(cases);
}

// With a standard stream closed, no file the run opens may take its
// number: a message must never reach KIVO.$$$ and so the data file. (The
// missing input keeps the data file as it was; KIVO.$$$ shows what the run
// wrote.)
TEST(Overwrite, ClosedStandardStreamsNeverReachTheFiles) {
  std::vector<Case> cases;
  for (std::vector<int> closed : {std::vector<int>{2}, std::vector<int>{0, 1, 2}}) {
    cases.push_back({"standard streams closed",
                     {.files = {{"d.txt", kX}, {"y", kY}},
                      .args = {"-o", "d.txt", "missing.txt", "y"},
                      .closed = closed},
                     1,
                     "",
                     {{"d.txt", kX}, {"y", kY}, {kTemp, kX + kY}},
                     {{kTemp, 0600}}});
  }
  cases.push_back({"a write to a closed standard output still fails",
                   {.files = {{"d.txt", kX}}, .args = {"d.txt"}, .closed = {1}},
                   1,
                   "",
                   {{"d.txt", kX}}});
  check(cases);
}

// Runs that find their files held by a live run touch nothing.
TEST(Overwrite, FilesHeldByAnotherRunAreLeftAlone) {
  ScratchFolder own("kivo-held");
  std::string held = own.at("held");
  write_file(held, kX);
  int fd = open(held.c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  check({
      {"KIVO.$$$ held by a live run",
       {.files = {{"x", kX}}, .args = {"-o", "x"}, .hardlinks = {kTemp + "=" + held}},
       1,
       msg::cannot_open(kTemp),
       {{"x", kX}, {kTemp, kX}}},
      {"the data file held by a run in another folder",
       {.files = {{"y", kY}}, .args = {"-o", held, "y"}},
       1,
       msg::overwrite_failed(upper(held)),
       {{"y", kY}}},
  });
  close(fd);
  EXPECT_EQ(read_file(held), kX);
}

// A test-only fault point ends the run at each step of the replacement,
// by SIGKILL or by a signal that the run handles. Afterwards the data file
// is wholly old or wholly new, and a second run finishes the job.
TEST(Overwrite, RunKilledAtEachStepLeavesOldOrNewAndASecondRunFinishes) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  struct Kill {
    const char* at;
    int status;
    Files files;
  };
  const Kill kills[] = {
      {"temp-created", 128 + SIGKILL, {{"books.txt", kBooks}, {kTemp, ""}}},
      {"temp-created:15", 128 + SIGTERM, {{"books.txt", kBooks}}},
      {"temp-created:2", 128 + SIGINT, {{"books.txt", kBooks}}},
      {"temp-created:1", 128 + SIGHUP, {{"books.txt", kBooks}}},
      {"temp-written", 128 + SIGKILL, {{"books.txt", kBooks}, {kTemp, kBooksSorted}}},
      {"temp-written:15", 128 + SIGTERM, {{"books.txt", kBooks}}},
      {"temp-written:2", 128 + SIGINT, {{"books.txt", kBooks}}},
      {"temp-written:1", 128 + SIGHUP, {{"books.txt", kBooks}}},
      {"renamed", 128 + SIGKILL, {{"books.txt", kBooksSorted}}},
      {"renamed:15", 128 + SIGTERM, {{"books.txt", kBooksSorted}}},
  };
  for (const Kill& k : kills) {
    SCOPED_TRACE(k.at);
    Result first = run({.files = {{"books.txt", kBooks}},
                        .args = {"-o", "-s", "books.txt"},
                        .env = {"KIVO_TEST_KILL_AT="s + k.at},
                        .fault_points = true});
    EXPECT_EQ(first.status, k.status);
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.files, k.files);
    Result second = run({.files = first.files, .args = {"-o", "-s", "books.txt"}});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.files, (Files{{"books.txt", kBooksSorted}}));
  }
}

// Runs started together, each with its own standard error (kept in
// `err_folder` while it runs); all are waited for. Returns the statuses.
struct Together {
  std::string folder;
  std::vector<std::string> args;
};

std::vector<int> run_together(const std::vector<Together>& runs, const std::string& err_folder,
                              std::vector<std::string>* errs) {
  int gate[2];
  if (pipe(gate) != 0) abort();
  std::vector<pid_t> pids;
  for (size_t i = 0; i < runs.size(); ++i) {
    std::string err = err_folder + "/err" + std::to_string(i);
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char c;
      if (read(gate[0], &c, 1) != 0) _exit(126);  // all start when the gate closes
      if (chdir(runs[i].folder.c_str()) != 0) _exit(126);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(e, 2);
      exec_kivo(runs[i].args);
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<int> statuses;
  for (size_t i = 0; i < pids.size(); ++i) {
    int ws = 0;
    waitpid(pids[i], &ws, 0);
    statuses.push_back(WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws));
    std::string err = err_folder + "/err" + std::to_string(i);
    errs->push_back(read_file(err));
    unlink(err.c_str());
  }
  return statuses;
}

// Trials of ten runs started together, for a bounded time: every run ends
// with its file wholly new and status 0, or wholly old, status 1 and the
// message naming what another run held.
class Concurrency : public testing::Test {
 protected:
  // Calls `trial` until two seconds have passed (at least three times).
  template <typename Trial>
  void repeat(Trial trial) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int n = 0; n < 3 || (std::chrono::steady_clock::now() < end && n < 200); ++n) {
      trial(n);
      if (testing::Test::HasFailure()) return;
    }
  }
  ScratchFolder scratch_{"kivo-race"};
  const std::string root_ = scratch_.path();
};

TEST_F(Concurrency, TenRunsInOneFolderOnTenFiles) {
  std::string folder = root_ + "/d";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  repeat([&](int trial) {
    SCOPED_TRACE(trial);
    std::vector<Together> runs;
    for (int i = 0; i < 10; ++i) {
      std::string name = concat("f", std::to_string(i));
      write_file(folder + "/" + name, concat("@b", std::to_string(i), "\r\n@a\r\n"));
      runs.push_back({folder, {"-o", "-s", name}});
    }
    std::vector<std::string> errs;
    std::vector<int> statuses = run_together(runs, root_, &errs);
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
      std::string name = concat("f", std::to_string(i));
      names.push_back(name);
      std::string old = concat("@b", std::to_string(i), "\r\n@a\r\n");
      std::string sorted = concat("@a\r\n@b", std::to_string(i), "\r\n");
      std::string left = read_file(folder + "/" + name);
      if (statuses[i] == 0) {
        EXPECT_EQ(left, sorted) << name;
        EXPECT_EQ(errs[i], "") << name;
      } else {
        EXPECT_EQ(statuses[i], 1) << name;
        EXPECT_EQ(left, old) << name;
        EXPECT_EQ(errs[i], msg::cannot_open(kTemp)) << name;
      }
    }
    EXPECT_EQ(folder_entries(folder), names);  // no KIVO.$$$ left
  });
}

// Each run that succeeds adds the records of g to f: a lost update shows as
// a record too few.
TEST_F(Concurrency, TenRunsOnOneFileFromOneFolderAndFromTen) {
  for (bool own_folders : {false, true}) {
    SCOPED_TRACE(own_folders ? "ten folders" : "one folder");
    std::vector<std::string> folders;
    for (int i = 0; i < 10; ++i) {
      std::string f = root_ + "/run" + std::to_string(own_folders ? i : 0);
      mkdir(f.c_str(), 0700);
      folders.push_back(f);
    }
    write_file(root_ + "/g", "@g\r\n");
    repeat([&](int trial) {
      SCOPED_TRACE(trial);
      write_file(root_ + "/f", "c\r\n@a\r\n");
      std::vector<Together> runs;
      for (const std::string& f : folders) runs.push_back({f, {"-o", "../f", "../g"}});
      std::vector<std::string> errs;
      std::vector<int> statuses = run_together(runs, root_, &errs);
      int done = 0;
      for (size_t i = 0; i < statuses.size(); ++i) {
        if (statuses[i] == 0) {
          ++done;
          EXPECT_EQ(errs[i], "");
        } else {
          EXPECT_EQ(statuses[i], 1);
          // In one folder KIVO.$$$ is the first thing held; across folders
          // the data file.
          EXPECT_TRUE(errs[i] == msg::cannot_open(kTemp) ||
                      errs[i] == msg::overwrite_failed("../F"))
              << errs[i];
        }
      }
      EXPECT_GE(done, 1);
      EXPECT_EQ(read_file(root_ + "/f"), "c\r\n@a\r\n" + repeated("@g\r\n", done));
      for (const std::string& f : folders) EXPECT_EQ(folder_entries(f), std::vector<std::string>{});
    });
  }
}

// Small file systems of the test's own, in a private mount namespace (so
// nothing outside this process sees them).
class OtherFileSystem : public testing::Test {
 protected:
  void SetUp() override {
    static bool isolated = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!isolated) GTEST_SKIP() << "needs a private mount namespace for a small file system";
  }
  void TearDown() override {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mount_tmpfs(const char* size) {
    std::string options = "size="s + size;
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }
  std::string at(const std::string& name) const { return scratch_.at(name); }
  ScratchFolder scratch_{"kivo-fs"};
  const std::string path_ = scratch_.path();
  bool mounted_ = false;
};

TEST_F(OtherFileSystem, DataFileThereIsReplacedThroughAFileBesideIt) {
  if (!mount_tmpfs("1m")) GTEST_SKIP() << "cannot mount a tmpfs";
  write_file(at("x"), kX);
  chmod(at("x").c_str(), 0640);
  Result r = run({.files = {{"y", kY}}, .args = {"-o", at("x"), "y"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files, (Files{{"y", kY}}));
  EXPECT_EQ(read_file(at("x")), kX + kY);
  struct stat st;
  ASSERT_EQ(stat(at("x").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder_entries(path_), std::vector<std::string>{"x"});
}

// A first file that did not exist is made there under its own name only
// when complete, and never over a file that stands there.
TEST_F(OtherFileSystem, NewDataFileThereIsPutInPlaceWhole) {
  if (!mount_tmpfs("1m")) GTEST_SKIP() << "cannot mount a tmpfs";
  Result r = run({.files = {{"y", kY}}, .args = {"-o", at("new"), "y"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, msg::cannot_open(upper(at("new"))));
  EXPECT_EQ(r.files, (Files{{"y", kY}}));
  EXPECT_EQ(read_file(at("new")), kY);
  struct stat st;
  ASSERT_EQ(stat(at("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, new_file_mode());
  EXPECT_EQ(folder_entries(path_), std::vector<std::string>{"new"});
}

TEST_F(OtherFileSystem, FullDiskDuringTheCopyKeepsTheDataFileAndTheOutput) {
  // The temporary file takes the whole output; the file beside the data
  // file runs out of space and is removed again.
  if (!mount_tmpfs("8k")) GTEST_SKIP() << "cannot mount a tmpfs";
  write_file(at("x"), kX);
  std::string big = repeated(sj("@記録 番号\n"), 2000);
  Result r = run({.files = {{"big", big}}, .args = {"-o", at("x"), "big"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, msg::overwrite_failed(upper(at("x"))));
  EXPECT_EQ(r.files, (Files{{"big", big}, {kTemp, kX + big}}));
  EXPECT_EQ(read_file(at("x")), kX);
  EXPECT_EQ(folder_entries(path_), std::vector<std::string>{"x"});
}

TEST_F(OtherFileSystem, FullDiskForTheTemporaryFileKeepsTheDataFile) {
  // The run's folder on a small file system: the output of three copies of
  // x does not fit beside x. Standard error goes elsewhere.
  if (!mount_tmpfs("64k")) GTEST_SKIP() << "cannot mount a tmpfs";
  std::string x = repeated(sj("@記録 番号\n"), 2000);  // 30 000 bytes
  write_file(at("x"), x);
  ScratchFolder errs_at("kivo-err");
  std::vector<std::string> errs;
  std::vector<int> status = run_together({{path_, {"-o", "x", "x", "x"}}}, errs_at.path(), &errs);
  EXPECT_EQ(status, std::vector<int>{1});
  EXPECT_EQ(errs, std::vector<std::string>{msg::overwrite_failed("X")});
  EXPECT_EQ(read_file(at("x")), x);
  EXPECT_EQ(folder_entries(path_), (std::vector<std::string>{kTemp, "x"}));
  std::string temp = read_file(at(kTemp));
  EXPECT_LT(temp.size(), 3 * x.size());
  EXPECT_EQ(temp, repeated(x, 3).substr(0, temp.size()));
}

TEST_F(OtherFileSystem, RunKilledDuringTheCopyLeavesOldOrNew) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  if (!mount_tmpfs("1m")) GTEST_SKIP() << "cannot mount a tmpfs";
  struct Kill {
    const char* at;
    int status;
    bool data_new;
    Files files;
    size_t entries;  // in the data file's folder: the copy there has no name until it is in place
  };
  const Kill kills[] = {
      {"across-written", 128 + SIGKILL, false, {{"y", kY}, {kTemp, kX + kY}}, 1},
      {"across-written:15", 128 + SIGTERM, false, {{"y", kY}}, 1},
      {"across-renamed", 128 + SIGKILL, true, {{"y", kY}, {kTemp, kX + kY}}, 1},
      {"across-renamed:1", 128 + SIGHUP, true, {{"y", kY}}, 1},
  };
  for (const Kill& k : kills) {
    SCOPED_TRACE(k.at);
    write_file(at("x"), kX);
    Result first = run({.files = {{"y", kY}},
                        .args = {"-o", at("x"), "y"},
                        .env = {"KIVO_TEST_KILL_AT="s + k.at},
                        .fault_points = true});
    EXPECT_EQ(first.status, k.status);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.files, k.files);
    EXPECT_EQ(read_file(at("x")), k.data_new ? kX + kY : kX);
    EXPECT_EQ(folder_entries(path_).size(), k.entries);
    std::string cmd = "find '" + path_ + "' -name '.KIVO.*' -delete";
    EXPECT_EQ(system(cmd.c_str()), 0);
    write_file(at("x"), kX);
    Result second = run({.files = first.files, .args = {"-o", at("x"), "y"}});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.files, (Files{{"y", kY}}));
    EXPECT_EQ(read_file(at("x")), kX + kY);
  }
}

// Across file systems the copy beside the data file is exchanged with it as
// on one: a save by another program (a rename over the data file) while the
// run copies, or between the check and the exchange, replaces nothing.
TEST_F(OtherFileSystem, SaveDuringTheCopyIsNeverLost) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  if (!mount_tmpfs("1m")) GTEST_SKIP() << "cannot mount a tmpfs";
  for (const char* step : {"across-written", "commit-checked"}) {
    SCOPED_TRACE(step);
    write_file(at("x"), kX);
    write_file(at("new"), kZ);
    Result r = run({.files = {{"y", kY}},
                    .args = {"-o", at("x"), "y"},
                    .timeout_seconds = 60,
                    .env = {"KIVO_TEST_KILL_AT="s + step + ":19"},
                    .fault_points = true,
                    .on_stop = [&](const std::string&) {
                      ASSERT_EQ(rename(at("new").c_str(), at("x").c_str()), 0);
                    }});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, msg::overwrite_failed(upper(at("x"))));
    EXPECT_EQ(r.files, (Files{{"y", kY}, {kTemp, kX + kY}}));
    EXPECT_EQ(read_file(at("x")), kZ);
    EXPECT_EQ(folder_entries(path_), std::vector<std::string>{"x"});
  }
}

// ---- What the run reads, and races around the names ------------------------

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// A file the user keeps under the name KIVO.$$$ is never removed: as a
// format file or an other data file, under any spelling or a hard link, it
// is refused as it is as a file argument. Tag mode makes no KIVO.$$$.
TEST(Overwrite, UsersFileNamedLikeTheTemporaryFileIsNeverRemoved) {
  const std::string d = "@a\r\n";
  std::vector<Case> cases;
  for (const char* format : {"$FKIVO.$$$", "$Fkivo.$$$", "$F./KIVO.$$$", "$0$[KIVO.$$$]11.",
                             "$0$[kivo.$$$]11."}) {
    cases.push_back({format,
                     {.files = {{kTemp, "$0"}, {"D", d}}, .args = {"-o", "-e", format, "D"}},
                     1,
                     msg::cannot_open(kTemp),
                     {{kTemp, "$0"}, {"D", d}}});
  }
  cases.push_back({"a hard link of the format file",
                   {.files = {{"fmt", "$0"}, {"D", d}},
                    .args = {"-o", "-e", "$Ffmt", "D"},
                    .hardlinks = {kTemp + "=fmt"}},
                   1,
                   msg::cannot_open(kTemp),
                   {{"fmt", "$0"}, {kTemp, "$0"}, {"D", d}}});
  check(cases);
  // In tag mode -o creates nothing, so nothing is refused.
  Result r = run({.files = {{kTemp, "$0"}, {"T", "D 1\r\n"}, {"D", d}},
                  .args = {"-T", "-o", "-e", "$FKIVO.$$$", "T"}});
  expect_output(r, d);
  EXPECT_EQ(r.files, (Files{{kTemp, "$0"}, {"T", "D 1\r\n"}, {"D", d}}));
}

// The data file is opened once, locked and read through that descriptor;
// a name turned to another file after the lock ends the run untouched.
// strace holds the run at the data file's lock (the second flock, right
// after KIVO.$$$ appears) while the name is turned to a link to a
// root-only file.
TEST(Overwrite, NameTurnedToAnotherFileAfterTheLockIsRefused) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  ScratchFolder dir("kivo-swap");
  write_file(dir.at("F"), kX);
  write_file(dir.at("R"), kY);
  write_file(dir.at("secret"), kZ);
  chmod(dir.at("secret").c_str(), 0600);
  ShellResult r = shell(
      {.command = "strace -o /dev/null -e trace=flock -e inject=flock:delay_exit=1000000:when=2 " KIVO_BINARY
                  " -o F R & n=0; while [ ! -e 'KIVO.$$$' ] && [ $n -lt 500 ]; do sleep 0.01;"
                  " n=$((n+1)); done; sleep 0.1; ln F kept; ln -s secret L; mv -T L F; wait $!",
       .dir = dir.path(),
       .env = {kTracedEnv}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, msg::overwrite_failed("F"));
  char target[64] = {};
  EXPECT_GT(readlink(dir.at("F").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), "secret");
  EXPECT_EQ(read_file(dir.at("kept")), kX);
  EXPECT_EQ(read_file(dir.at("secret")), kZ);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"F", "R", "kept", "secret"}));
}

// Group 1234 keeps its access: the runner may not give the file back to
// its owner, but may give it its group; where it may not even do that, the
// group bits go, so that the runner's own group gains nothing.
TEST(Overwrite, GroupOfTheReplacedFileIsKeptOrItsAccessDropped) {
  if (!is_root()) GTEST_SKIP() << "needs root to give files to other owners";
  if (system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs setpriv";
  ScratchFolder bin("kivo-bin");
  std::string kivo = bin.at("kivo");
  ASSERT_EQ(system(("cp " KIVO_BINARY " '" + kivo + "' && chmod 755 '" + bin.path() + "'").c_str()),
            0);
  struct Group {
    const char* groups;
    unsigned mode;  // the data file's, which the runner may read
    unsigned gid;   // afterwards
    unsigned mode_after;
  };
  for (const Group& g : {Group{"--groups=1234", 0640, 1234, 0640},
                         Group{"--clear-groups", 0644, kOtherUid, 0604}}) {
    SCOPED_TRACE(g.groups);
    ScratchFolder dir("kivo-group");
    write_file(dir.at("F"), kX);
    write_file(dir.at("R"), kY);
    ASSERT_EQ(chown(dir.path().c_str(), kOtherUid, kOtherUid), 0);
    ASSERT_EQ(chown(dir.at("F").c_str(), 0, 1234), 0);
    ASSERT_EQ(chmod(dir.at("F").c_str(), g.mode), 0);
    ASSERT_EQ(chmod(dir.at("R").c_str(), 0644), 0);
    ShellResult r = shell({.command = "setpriv --reuid=65534 --regid=65534 "s + g.groups + " " +
                                      shell_quoted(kivo) + " -o F R",
                           .dir = dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir.at("F")), kX + kY);
    struct stat st;
    ASSERT_EQ(stat(dir.at("F").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUid);
    EXPECT_EQ(st.st_gid, g.gid);
    EXPECT_EQ(st.st_mode & 07777, g.mode_after);
  }
}

// Owner and mode are set before the fsync that makes the file durable.
TEST(Overwrite, OwnerAndModeAreSetBeforeTheFsync) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  ScratchFolder logs("kivo-log");
  ScratchFolder dir("kivo-sync");
  write_file(dir.at("F"), kX);
  ShellResult r = shell({.command = "strace -o " + shell_quoted(logs.at("log")) +
                                    " -e trace=fchown,fchmod,fsync,rename " KIVO_BINARY " -o F",
                         .dir = dir.path(),
                         .env = {kTracedEnv}});
  EXPECT_EQ(r.status, 0);
  std::string log = read_file(logs.at("log"));
  size_t chown_at = log.find("fchown("), chmod_at = log.find("fchmod("), sync_at = log.find("fsync(");
  ASSERT_NE(sync_at, std::string::npos) << log;
  EXPECT_LT(chown_at, sync_at) << log;
  EXPECT_LT(chmod_at, sync_at) << log;
}

// A signal from the create of KIVO.$$$ until the run holds it still
// removes it; a closed standard error during -o raises no signal: the run
// completes.
TEST(Overwrite, SignalWhileTheTemporaryFileIsMadeRemovesItAClosedStandardErrorEndsNothing) {
  if (strace_works()) {
    ScratchFolder dir("kivo-signal");
    write_file(dir.at("F"), kX);
    write_file(dir.at("R"), kY);
    ShellResult r = shell({.command = "exec strace -o /dev/null -e inject=flock:signal=TERM:when=1 " KIVO_BINARY
                                      " -o F R",
                           .dir = dir.path(),
                           .env = {kTracedEnv}});
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_EQ(without_strace_notes(r.err), "");
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"F", "R"}));
    EXPECT_EQ(read_file(dir.at("F")), kX);
  } else {
    std::cout << "[ SKIPPED  ] the signal at the lock: strace is not installed\n";
  }
  // Message 2 for the missing file meets a standard error nobody reads; the
  // run goes on to its end, where the missing input keeps F as it was.
  ScratchFolder dir("kivo-pipe");
  write_file(dir.at("F"), kX);
  write_file(dir.at("R"), kY);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    dup2(p[1], 2);
    exec_kivo({"-o", "F", "missing", "R"});
  }
  close(p[1]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 1) << ws;
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"F", kTemp, "R"}));
  EXPECT_EQ(read_file(dir.at("F")), kX);
  EXPECT_EQ(read_file(dir.at(kTemp)), kX + kY);
}

// The product binary has no fault points: the variable the tests' binary
// reads changes nothing.
TEST(Overwrite, ProductBinaryIgnoresTheTestsFaultPoints) {
  for (const char* at : {"renamed:11", "temp-created:19", "temp-created", "temp-written"}) {
    SCOPED_TRACE(at);
    Result r = run({.files = {{"books.txt", kBooks}},
                    .args = {"-o", "-s", "books.txt"},
                    .timeout_seconds = 20,
                    .env = {"KIVO_TEST_KILL_AT="s + at}});
    EXPECT_FALSE(r.timed_out);
    expect_output(r, "");
    EXPECT_EQ(r.files, (Files{{"books.txt", kBooksSorted}}));
  }
}

// Ten runs from ten folders put a first file that did not exist: the first
// to finish creates it, every later one finds it there (and adds to it, or
// is refused and keeps its output in KIVO.$$$). A run that ends with status
// 0 has its record in the file.
TEST_F(Concurrency, TenRunsOnANewFileFromTenFoldersLoseNothing) {
  std::vector<std::string> folders;
  for (int i = 0; i < 10; ++i) {
    std::string f = root_ + "/run" + std::to_string(i);
    mkdir(f.c_str(), 0700);
    write_file(f + "/r", concat("@r", std::to_string(i), "\r\n"));
    folders.push_back(f);
  }
  mkdir((root_ + "/s").c_str(), 0700);
  repeat([&](int trial) {
    SCOPED_TRACE(trial);
    unlink((root_ + "/s/F").c_str());
    for (const std::string& f : folders) unlink((f + "/" + kTemp).c_str());
    std::vector<Together> runs;
    for (const std::string& f : folders) runs.push_back({f, {"-o", "../s/F", "r"}});
    std::vector<std::string> errs;
    std::vector<int> statuses = run_together(runs, root_, &errs);
    const std::string left = read_file(root_ + "/s/F");
    int done = 0;
    for (size_t i = 0; i < statuses.size(); ++i) {
      SCOPED_TRACE(i);
      const std::string record = concat("@r", std::to_string(i), "\r\n");
      const size_t at = left.find(record);
      std::vector<std::string> entries = folder_entries(folders[i]);
      if (statuses[i] == 0) {
        ++done;
        EXPECT_NE(at, std::string::npos) << left;
        EXPECT_TRUE(errs[i] == "" || errs[i] == msg::cannot_open("../S/F")) << errs[i];
        EXPECT_EQ(entries, std::vector<std::string>{"r"});
      } else {
        EXPECT_EQ(statuses[i], 1);
        const std::string refused = msg::overwrite_failed("../S/F");
        EXPECT_TRUE(errs[i] == refused || errs[i] == msg::cannot_open("../S/F") + refused)
            << errs[i];
      }
      if (at != std::string::npos) {
        EXPECT_EQ(left.find(record, at + 1), std::string::npos) << left;
      }
    }
    EXPECT_GE(done, 1);
  });
}

// Twenty trials of ten runs on one file from ten folders while another
// program saves five new versions of it, one after another, by rename (as
// editors save). The last version saved is never lost: it is the data file
// (with the records of the runs that read it), or a message of a run that
// ended with status 1 names the file beside it that now holds it. Nothing
// else is left beside it, and every run either succeeded silently or
// refused.
TEST_F(Concurrency, TenRunsMixedWithSavesLoseNoSavedVersion) {
  std::vector<std::string> folders;
  for (int i = 0; i < 10; ++i) {
    std::string f = root_ + "/run" + std::to_string(i);
    mkdir(f.c_str(), 0700);
    folders.push_back(f);
  }
  write_file(root_ + "/g", "@g\r\n");
  const std::string shown = "../F";
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    write_file(root_ + "/f", "@v0\r\n");
    for (int k = 1; k <= 5; ++k) {
      write_file(root_ + "/v" + std::to_string(k), concat("@v", std::to_string(k), "\r\n"));
    }
    pid_t saver = fork();
    if (saver == 0) {
      for (int k = 1; k <= 5; ++k) {
        usleep(400);
        std::string from = root_ + "/v" + std::to_string(k);
        if (rename(from.c_str(), (root_ + "/f").c_str()) != 0) _exit(1);
      }
      _exit(0);
    }
    std::vector<Together> runs;
    for (const std::string& f : folders) runs.push_back({f, {"-o", "../f", "../g"}});
    std::vector<std::string> errs;
    std::vector<int> statuses = run_together(runs, root_, &errs);
    int ws = 0;
    waitpid(saver, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    std::vector<std::string> named;  // the files beside f that messages name
    int done = 0;
    for (size_t i = 0; i < statuses.size(); ++i) {
      if (statuses[i] == 0) {
        ++done;
        EXPECT_EQ(errs[i], "");
        continue;
      }
      EXPECT_EQ(statuses[i], 1);
      const std::string refused = msg::overwrite_failed(shown);
      ASSERT_EQ(errs[i].compare(0, refused.size(), refused), 0) << errs[i];
      if (errs[i].size() == refused.size()) continue;
      // The message without a name, split where the name stands.
      const std::string empty = msg::other_version(shown, "");
      const size_t at = empty.find(" \x82\xC9");  // " に", after the name
      const std::string rest = errs[i].substr(refused.size());
      ASSERT_GT(rest.size(), empty.size()) << rest;
      const std::string kept = rest.substr(at, rest.size() - empty.size());
      EXPECT_EQ(rest, msg::other_version(shown, kept));
      named.push_back(kept.substr(3));  // "../" is the runs' way to the folder
    }
    // "@vK" and the records the runs that read it added, at most one each.
    const std::string left = read_file(root_ + "/f");
    bool last_kept = left.rfind("@v5\r\n", 0) == 0;
    if (last_kept) {
      const size_t added = (left.size() - 5) / 4;
      EXPECT_LE(added, static_cast<size_t>(done));
      EXPECT_EQ(left, "@v5\r\n" + repeated("@g\r\n", added));
    }
    std::vector<std::string> beside;
    for (const std::string& e : folder_entries(root_)) {
      if (e.rfind(".KIVO.", 0) != 0) continue;
      beside.push_back(e);
      if (read_file(root_ + "/" + e).rfind("@v5\r\n", 0) == 0) last_kept = true;
      unlink((root_ + "/" + e).c_str());
    }
    EXPECT_TRUE(last_kept) << left;
    std::sort(named.begin(), named.end());
    EXPECT_EQ(beside, named);
    for (const std::string& f : folders) unlink((f + "/" + kTemp).c_str());
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace kivo::test

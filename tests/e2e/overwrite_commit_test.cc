// -o at the commit: the output takes the place of the file that was read,
// or of nothing. Saves by other programs (a rename over the data file, as
// editors save), another run's KIVO.$$$, a planted file in a shared folder
// and the run's own output as an input all meet a run that is stopped at
// its fault points (SIGSTOP) while the test acts, then goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/scratch.h"
#include "support/text.h"
#include "text/names.h"

namespace kivo::test {
namespace {

using namespace std::string_literals;
using Files = std::map<std::string, std::string>;
using Numbers = std::map<std::string, unsigned>;

const std::string kTemp = "KIVO.$$$";
const std::string kOld = "@b old\r\n@a old\r\n";
const std::string kSorted = "@a old\r\n@b old\r\n";  // what -o -s makes of kOld
const std::string kSaved = "@s saved\r\n";           // versions saved by another program
const std::string kSavedAgain = "@t saved again\r\n";

// The step, or the steps, a run stops at: "<step>:19[,<step>:19]".
std::string stops_at(const std::vector<std::string>& steps) {
  std::string v = "KIVO_TEST_KILL_AT=";
  for (const std::string& s : steps)
    v += (v.back() == '=' ? "" : ",") + s + ":" + std::to_string(SIGSTOP);
  return v;
}

// What the test does at each stop, in order: "mv FROM TO" as a rename
// within the run's folder, or another action.
struct Act {
  std::string from;
  std::string to;
};

void rename_in(const std::string& dir, const Act& a) {
  ASSERT_EQ(rename((dir + "/" + a.from).c_str(), (dir + "/" + a.to).c_str()), 0) << a.from;
}

// The one name beside the data file that starts ".KIVO.", or "".
std::string unique_name(const Files& files, const std::string& folder = "") {
  std::string found;
  for (const auto& [name, bytes] : files) {
    if (name.rfind(folder + ".KIVO.", 0) == 0) {
      EXPECT_EQ(found, "") << "two unique names";
      found = name;
    }
  }
  return found;
}

// Saves that come at the steps of the commit. Before the check: the run
// refuses. Between the check and the exchange: the exchange is undone.
// After the exchange: the save came after the replacement and stands.
// Two saves (one before the exchange, one after it): the later one stands
// under the name, the earlier one under the unique name that the message
// gives. Never a status 0 over a save that the run did not read.
TEST(OverwriteCommit, SaveByAnotherProgramIsNeverLost) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<Act> acts;
    int status;
    bool other_version;  // the message names a unique name holding kSaved
    Files files;         // but for that unique name
  };
  const Act save{"new.txt", "data.txt"};
  const Act save_again{"newer.txt", "data.txt"};
  const Case cases[] = {
      {"a save while the run reads and writes",
       {"temp-written"},
       {save},
       1,
       false,
       {{"data.txt", kSaved}, {"newer.txt", kSavedAgain}, {kTemp, kSorted}}},
      {"a save between the check and the exchange",
       {"commit-checked"},
       {save},
       1,
       false,
       {{"data.txt", kSaved}, {"newer.txt", kSavedAgain}, {kTemp, kSorted}}},
      {"a save right after the exchange",
       {"exchanged"},
       {save},
       0,
       false,
       {{"data.txt", kSaved}, {"newer.txt", kSavedAgain}}},
      {"a save after the check that follows the exchange",
       {"exchange-checked"},
       {save},
       0,
       false,
       {{"data.txt", kSaved}, {"newer.txt", kSavedAgain}}},
      {"a save before the exchange and one after it",
       {"commit-checked", "exchanged"},
       {save, save_again},
       1,
       true,
       {{"data.txt", kSavedAgain}, {kTemp, kSorted}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t stop = 0;
    Result r = run({.files = {{"data.txt", kOld}, {"new.txt", kSaved}, {"newer.txt", kSavedAgain}},
                    .args = {"-o", "-s", "data.txt"},
                    .timeout_seconds = 60,
                    .env = {stops_at(c.steps)},
                    .fault_points = true,
                    .on_stop = [&](const std::string& dir) { rename_in(dir, c.acts.at(stop++)); }});
    EXPECT_EQ(stop, c.acts.size());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    Files files = r.files;
    const std::string kept = unique_name(files);
    std::string err = c.status == 0 ? "" : msg::overwrite_failed("DATA.TXT");
    if (c.other_version) {
      ASSERT_NE(kept, "");
      EXPECT_EQ(files[kept], kSaved);
      EXPECT_EQ(kept, upper_cased_name(kept));
      err += msg::other_version("DATA.TXT", kept);
      files.erase(kept);
    }
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(files, c.files);
    if (c.status != 0) {
      EXPECT_EQ(r.modes[kTemp], 0600u);
    }
  }
}

// A symbolic link as first file: the link is what a replacement removes
// (it is replaced by a regular file), and what it leads to is what was
// read. A save over the link ends the run with nothing replaced, and so
// does a save over what it leads to before the check; one after the check
// stands under its own name, which the replacement does not remove.
TEST(OverwriteCommit, SaveOverALinkOrWhatItLeadsToIsNeverLost) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  struct Case {
    const char* saved;
    const char* step;
    int status;
    Files files;
    Files others;
  };
  const Case cases[] = {
      {"link", "temp-written", 1, {{"x", kOld}, {"link", kSaved}, {kTemp, kSorted}}, {}},
      {"link", "commit-checked", 1, {{"x", kOld}, {"link", kSaved}, {kTemp, kSorted}}, {}},
      {"x", "temp-written", 1, {{"x", kSaved}, {kTemp, kSorted}}, {{"link", "link"}}},
      {"x", "commit-checked", 0, {{"x", kSaved}, {"link", kSorted}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.saved) + " at " + c.step);
    Result r = run({.files = {{"x", kOld}, {"new.txt", kSaved}},
                    .args = {"-o", "-s", "link"},
                    .symlinks = {"link=x"},
                    .timeout_seconds = 60,
                    .env = {stops_at({c.step})},
                    .fault_points = true,
                    .on_stop = [&](const std::string& dir) {
                      rename_in(dir, {"new.txt", c.saved});
                    }});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.status == 0 ? "" : msg::overwrite_failed("LINK"));
    EXPECT_EQ(r.files, c.files);
    EXPECT_EQ(r.others, c.others);
  }
}

// kivoconv replaces its files the same way: --in-place and an existing
// -o OUT are replaced only while they are the file found at the start.
TEST(OverwriteCommit, KivoconvNeverLosesASave) {
  if (conv_fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  const std::string kivo = sj("@一 x\n");
  struct Case {
    std::vector<std::string> args;
    const char* step;
    const char* saved;
    Files files;
  };
  const Case cases[] = {
      {{"--to-utf8", "--in-place", "f"}, "temp-written", "f", {{"f", kSaved}}},
      {{"--to-utf8", "--in-place", "f"}, "commit-checked", "f", {{"f", kSaved}}},
      {{"--to-utf8", "-o", "out", "f"}, "temp-written", "out", {{"f", kivo}, {"out", kSaved}}},
      {{"--to-utf8", "-o", "out", "f"}, "commit-checked", "out", {{"f", kivo}, {"out", kSaved}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " at " + c.step);
    Result r = run({.files = {{"f", kivo}, {"out", "old out\n"}, {"new.txt", kSaved}},
                    .args = c.args,
                    .timeout_seconds = 60,
                    .env = {stops_at({c.step})},
                    .program = conv_fault_binary(),
                    .on_stop = [&](const std::string& dir) {
                      rename_in(dir, {"new.txt", c.saved});
                    }});
    Files files = c.files;
    if (files.count("out") == 0) files["out"] = "old out\n";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, sjis(concat("kivoconv: ファイル ", std::string(c.saved),
                                 " の書き込みに失敗しました\n")));
    EXPECT_EQ(r.files, files);
  }
}

// Another run's KIVO.$$$ (the run's own was removed meanwhile) is never
// put in place, removed at the end, nor removed by a signal's clean-up.
TEST(OverwriteCommit, AnotherRunsTemporaryFileIsLeftAlone) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  const std::string other = "@z another run's output\r\n";
  const std::string comments = "only a comment\r\n";
  struct Case {
    const char* what;
    std::string data;
    std::string kill_at;
    bool replace;  // another file takes the name; else the name is gone
    int status;
    std::string err;
    Files files;
  };
  const Case cases[] = {
      {"at the commit",
       kOld,
       stops_at({"temp-written"}),
       true,
       1,
       msg::overwrite_failed("D"),
       {{"D", kOld}, {kTemp, other}}},
      {"at the commit, the name gone",
       kOld,
       stops_at({"temp-written"}),
       false,
       1,
       msg::overwrite_failed("D"),
       {{"D", kOld}}},
      {"at a signal's clean-up",
       kOld,
       stops_at({"temp-written"}) + ",temp-written:15",
       true,
       128 + SIGTERM,
       "",
       {{"D", kOld}, {kTemp, other}}},
      {"at the removal when no input had a record",
       comments,
       stops_at({"temp-created"}),
       true,
       0,
       "",
       {{"D", comments}, {kTemp, other}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run({.files = {{"D", c.data}},
                    .args = {"-o", "-s", "D"},
                    .timeout_seconds = 60,
                    .env = {c.kill_at},
                    .fault_points = true,
                    .on_stop = [&](const std::string& dir) {
                      ASSERT_EQ(unlink((dir + "/" + kTemp).c_str()), 0);
                      if (c.replace) write_file(dir + "/" + kTemp, other);
                    }});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files, c.files);
  }
}

bool is_root() { return geteuid() == 0; }
constexpr unsigned kOtherUid = 65534;

// In a sticky folder (as the shared temporary folder is) -o replaces only
// a first file of the runner's own, the entry and what it leads to,
// whatever spelling found it; nothing else is touched or made there. Root
// is the runner: it passes every permission check the folder makes.
TEST(OverwriteCommit, StickyFolderReplacesOnlyTheRunnersOwnFile) {
  if (!is_root()) GTEST_SKIP() << "needs root to give files to other owners";
  const std::string planted = "@p planted\r\n";
  const std::string src = "@r root's record\r\n";
  struct Case {
    const char* what;
    kivo::test::Run run;
    int status;
    std::string err;
    Files files;
    Numbers owners;
    Files others = {};
  };
  Case cases[] = {
      {"another user's file found ignoring case",
       {.files = {{"st/NEWLIST.TXT", planted}, {"src.txt", src}},
        .args = {"-o", "st/newlist.txt", "src.txt"},
        .file_modes = {{"st", 01777}, {"st/NEWLIST.TXT", 0666}},
        .owners = {{"st/NEWLIST.TXT", kOtherUid}}},
       1,
       msg::overwrite_failed("ST/NEWLIST.TXT"),
       {{"st/NEWLIST.TXT", planted}, {"src.txt", src}, {kTemp, planted + src}},
       {{"st/NEWLIST.TXT", kOtherUid}, {kTemp, 0}}},
      {"another user's file under its own name",
       {.files = {{"st/list", planted}, {"src.txt", src}},
        .args = {"-o", "st/list", "src.txt"},
        .file_modes = {{"st", 01777}, {"st/list", 0666}},
        .owners = {{"st/list", kOtherUid}}},
       1,
       msg::overwrite_failed("ST/LIST"),
       {{"st/list", planted}, {"src.txt", src}, {kTemp, planted + src}},
       {{"st/list", kOtherUid}}},
      {"the runner's link to another user's file",
       {.files = {{"st/theirs", planted}, {"src.txt", src}},
        .args = {"-o", "st/l", "src.txt"},
        .symlinks = {"st/l=theirs"},
        .file_modes = {{"st", 01777}, {"st/theirs", 0666}},
        .owners = {{"st/theirs", kOtherUid}}},
       1,
       msg::overwrite_failed("ST/L"),
       {{"st/theirs", planted}, {"src.txt", src}, {kTemp, planted + src}},
       {{"st/theirs", kOtherUid}},
       {{"st/l", "link"}}},
      {"another user's link to the runner's file",
       {.files = {{"st/mine", planted}, {"src.txt", src}},
        .args = {"-o", "st/l", "src.txt"},
        .symlinks = {"st/l=mine"},
        .file_modes = {{"st", 01777}},
        .owners = {{"st/l", kOtherUid}}},
       1,
       msg::overwrite_failed("ST/L"),
       {{"st/mine", planted}, {"src.txt", src}, {kTemp, planted + src}},
       {{"st/mine", 0}},
       {{"st/l", "link"}}},
      {"the runner's own file found ignoring case",
       {.files = {{"st/NEWLIST.TXT", planted}, {"src.txt", src}},
        .args = {"-o", "st/newlist.txt", "src.txt"},
        .file_modes = {{"st", 01777}}},
       0,
       "",
       {{"st/NEWLIST.TXT", planted + src}, {"src.txt", src}},
       {{"st/NEWLIST.TXT", 0}}},
      {"a new file",
       {.files = {{"st/keep", ""}, {"src.txt", src}},
        .args = {"-o", "st/newlist.txt", "src.txt"},
        .file_modes = {{"st", 01777}}},
       0,
       msg::cannot_open("ST/NEWLIST.TXT"),
       {{"st/keep", ""}, {"st/newlist.txt", src}, {"src.txt", src}},
       {{"st/newlist.txt", 0}}},
      {"another user's file in a folder open to all but not sticky",
       {.files = {{"pub/NEWLIST.TXT", planted}, {"src.txt", src}},
        .args = {"-o", "pub/newlist.txt", "src.txt"},
        .file_modes = {{"pub", 0777}, {"pub/NEWLIST.TXT", 0666}},
        .owners = {{"pub/NEWLIST.TXT", kOtherUid}}},
       0,
       "",
       {{"pub/NEWLIST.TXT", planted + src}, {"src.txt", src}},
       {{"pub/NEWLIST.TXT", kOtherUid}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = kivo::test::run(c.run);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files, c.files);
    EXPECT_EQ(r.others, c.others);
    for (const auto& [name, uid] : c.owners) EXPECT_EQ(r.owners[name], uid) << name;
    if (c.status != 0) {
      EXPECT_EQ(r.modes[kTemp], 0600u);
    }
  }
}

// The run's own output is never one of its inputs: under any spelling, as
// a later input or as the first file, a KIVO.$$$ that the run itself made
// ends the run there, with the data file as it was and KIVO.$$$ removed.
TEST(OverwriteCommit, RunNeverReadsItsOwnOutput) {
  const std::string a = "@a\r\n", b = "@b\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    Files files;
  };
  const Case cases[] = {
      {{"-o", "a.txt", "KIVO.$$$"},
       msg::cannot_open(kTemp) + msg::overwrite_failed("A.TXT"),
       {{"a.txt", a}, {"b.txt", b}}},
      {{"-o", "a.txt", "kivo.$$$"},
       msg::cannot_open(kTemp) + msg::overwrite_failed("A.TXT"),
       {{"a.txt", a}, {"b.txt", b}}},
      {{"-o", "a.txt", "b.txt", "./KIVO.$$$"},
       msg::cannot_open(kTemp) + msg::overwrite_failed("A.TXT"),
       {{"a.txt", a}, {"b.txt", b}}},
      {{"-o", "KIVO.$$$", "b.txt"},
       msg::cannot_open(kTemp) + msg::overwrite_failed("KIVO.$$$"),
       {{"a.txt", a}, {"b.txt", b}}},
      {{"-o", "kivo.$$$", "b.txt"},
       msg::cannot_open(kTemp) + msg::overwrite_failed("KIVO.$$$"),
       {{"a.txt", a}, {"b.txt", b}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = run({.files = {{"a.txt", a}, {"b.txt", b}}, .args = c.args, .timeout_seconds = 60});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files, c.files);
  }
}

// A run killed at each step of the commit leaves the data file wholly old
// or wholly new, and the version it had under its own name or under a
// unique name beside it; no later run removes that name. A signal that the
// run handles waits for the end of the commit.
TEST(OverwriteCommit, RunKilledInTheCommitKeepsEveryVersion) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  struct Kill {
    const char* at;
    int status;
    std::string data;
    std::string beside;  // what the unique name holds, "" for none
    bool temp_left;
  };
  const Kill kills[] = {
      {"commit-checked", 128 + SIGKILL, kOld, kSorted, true},
      {"exchanged", 128 + SIGKILL, kSorted, kOld, true},
      {"exchange-checked", 128 + SIGKILL, kSorted, kOld, true},
      {"commit-checked:15", 128 + SIGTERM, kSorted, "", false},
      {"exchanged:2", 128 + SIGINT, kSorted, "", false},
      {"exchange-checked:1", 128 + SIGHUP, kSorted, "", false},
  };
  for (const Kill& k : kills) {
    SCOPED_TRACE(k.at);
    Result first = run({.files = {{"D", kOld}},
                        .args = {"-o", "-s", "D"},
                        .timeout_seconds = 60,
                        .env = {"KIVO_TEST_KILL_AT="s + k.at},
                        .fault_points = true});
    EXPECT_EQ(first.status, k.status);
    EXPECT_EQ(first.err, "");
    const std::string kept = unique_name(first.files);
    Files files = {{"D", k.data}};
    if (k.temp_left) files[kTemp] = kSorted;
    if (!k.beside.empty()) {
      EXPECT_NE(kept, "");
      files[kept] = k.beside;
    }
    EXPECT_EQ(first.files, files);
    Result second = run({.files = first.files, .args = {"-o", "-s", "D"}});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    files.erase(kTemp);
    files["D"] = kSorted;
    EXPECT_EQ(second.files, files);
  }
}

// Where the file system has no exchange (renameat2 refused as not
// supported), the rename follows right after the check; any other refusal
// of the exchange replaces nothing.
TEST(OverwriteCommit, FileSystemWithoutAnExchange) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  struct Case {
    const char* error;
    int status;
    std::string err;
    std::vector<std::string> entries;
    std::string data;
  };
  const Case cases[] = {
      {"EINVAL", 0, "", {"D"}, kSorted},
      {"ENOSYS", 0, "", {"D"}, kSorted},
      {"EOPNOTSUPP", 0, "", {"D"}, kSorted},
      {"EBUSY", 1, msg::overwrite_failed("D"), {"D", kTemp}, kOld},
      {"EPERM", 1, msg::overwrite_failed("D"), {"D", kTemp}, kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ScratchFolder dir("kivo-noexchange");
    write_file(dir.at("D"), kOld);
    ShellResult r =
        shell({.command = "strace -o /dev/null -e trace=renameat2 -e inject=renameat2:error="s +
                          c.error + ":when=1 " KIVO_BINARY " -o -s D",
               .dir = dir.path(),
               .env = {kTracedEnv}});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(without_strace_notes(r.err), c.err);
    EXPECT_EQ(folder_entries(dir.path()), c.entries);
    EXPECT_EQ(read_file(dir.at("D")), c.data);
  }
}

// A file system without hard links (FAT, as on a memory card) refuses every
// link, and without /proc an unprivileged process cannot link by
// descriptor: the output cannot get a second name that way. It is copied
// into a file of its own beside the data file, which then takes the data
// file's place (exchanged, or renamed where there is no exchange either),
// and a new first file is made the same way.
TEST(OverwriteCommit, FileSystemWithoutHardLinks) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  struct Case {
    const char* what;
    const char* link_error;
    bool exchange;  // else renameat2 is refused with EINVAL, as FAT refuses it
    const char* args;
    std::string err;
    std::vector<std::string> entries;
    Files files;
  };
  const Case cases[] = {
      {"no links, an exchange", "EPERM", true, "-o -s D", "", {"D"}, {{"D", kSorted}}},
      {"no links, no exchange", "EPERM", false, "-o -s D", "", {"D"}, {{"D", kSorted}}},
      {"links not supported", "EOPNOTSUPP", false, "-o -s D", "", {"D"}, {{"D", kSorted}}},
      {"no link by descriptor (no /proc)", "ENOENT", true, "-o -s D", "", {"D"},
       {{"D", kSorted}}},
      {"a new first file", "EPERM", false, "-o N D", msg::cannot_open("N"), {"D", "N"},
       {{"D", kOld}, {"N", kOld}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir("kivo-nolinks");
    write_file(dir.at("D"), kOld);
    std::string inject = "-e inject=link,linkat:error="s + c.link_error;
    if (!c.exchange) inject += " -e inject=renameat2:error=EINVAL";
    ShellResult r = shell({.command = "strace -o /dev/null -e trace=link,linkat,renameat2 " +
                                      inject + " " KIVO_BINARY " " + c.args,
                           .dir = dir.path(),
                           .env = {kTracedEnv}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(without_strace_notes(r.err), c.err);
    EXPECT_EQ(folder_entries(dir.path()), c.entries);
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(read_file(dir.at(name)), bytes) << name;
  }
}

// Where the copy beside the data file has a name from the start (no links
// there), two saves racing the commit leave one of them under that name,
// and the message gives the name as it stands on the disk. Each save comes
// while the run stands stopped at its fault point under strace.
TEST(OverwriteCommit, OtherVersionOfACopyNamedFromTheStartIsNamedAsItStands) {
  if (fault_binary() == nullptr) GTEST_SKIP() << "built without fault points";
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  ScratchFolder dir("kivo-named-copy");
  ScratchFolder logs("kivo-named-copy-logs");
  write_file(dir.at("D"), kOld);
  write_file(dir.at("new.txt"), kSaved);
  write_file(dir.at("newer.txt"), kSavedAgain);
  const std::string script =
      "stops() { cat '" + logs.at("trace") + "' 2>/dev/null | grep -c 'stopped by SIGSTOP'; }\n" +
      stops_at({"commit-checked", "exchanged"}) + " strace -o '" + logs.at("trace") +
      "' -e trace=link,linkat -e inject=link,linkat:error=EPERM " + fault_binary() +
      " -o -s D >'" + logs.at("out") + "' 2>'" + logs.at("err") +
      "' &\n"
      "s=$!\n"
      "n=0\n"
      "for save in new.txt newer.txt; do\n"
      "  n=$((n + 1)); i=0\n"
      "  until [ \"$(stops)\" -ge $n ] || [ $i -ge 6000 ]; do sleep 0.01; i=$((i + 1)); done\n"
      "  mv $save D\n"
      "  kill -CONT \"$(cat /proc/$s/task/$s/children)\"\n"
      "done\n"
      "wait $s\n";
  ShellResult r = shell({.command = script, .dir = dir.path(), .env = {kTracedEnv}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(logs.at("out")), "");
  Files files;
  for (const std::string& name : folder_entries(dir.path())) files[name] = read_file(dir.at(name));
  const std::string kept = unique_name(files);
  ASSERT_NE(kept, "");
  EXPECT_EQ(without_strace_notes(read_file(logs.at("err"))),
            msg::overwrite_failed("D") + msg::other_version("D", kept));
  EXPECT_EQ(files[kept], kSaved);
  files.erase(kept);
  EXPECT_EQ(files, (Files{{"D", kSavedAgain}, {kTemp, kSorted}}));
}

}  // namespace
}  // namespace kivo::test

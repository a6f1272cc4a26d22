// -o: the output of every file argument replaces the first one through
// "KIVO.$$$", which is removed afterwards; every way this can fail leaves
// the data or the complete output on disk.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

const std::string kTemp = "KIVO.$$$";

const std::string kX = sj("@一 x\n 続き\n@二 x\n");
const std::string kY = sj("@三 y\n");
const std::string kZ = sj("@四 z\n@五 z\n");

std::string cannot_open(const std::string& name) {
  return err_text(sjis("ファイル ") + name + sjis(" がオープンできません") + "\r\n");
}

std::string overwrite_failed(const std::string& name) {
  return err_text(sjis("ファイル ") + name + sjis(" の上書きに失敗しました") + "\r\n");
}

using Files = std::map<std::string, std::string>;

TEST(Overwrite, ThreeFilesGoIntoTheFirst) {
  Result r = run({.files = {{"x", kX}, {"y", kY}, {"z", kZ}}, .args = {"-o", "x", "y", "z"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files, (Files{{"x", kX + kY + kZ}, {"y", kY}, {"z", kZ}}));
}

TEST(Overwrite, MissingFirstFileIsCreatedWithTheOthersOutput) {
  Result r = run({.files = {{"y", kY}}, .args = {"-o", "x", "y"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, cannot_open("X"));
  EXPECT_EQ(r.files, (Files{{"x", kY}, {"y", kY}}));
}

TEST(Overwrite, FileFoundIgnoringCaseIsTheOneReplaced) {
  Result r = run({.files = {{"Data", kX}, {"y", kY}}, .args = {"-o", "data", "y"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files, (Files{{"Data", kX + kY}, {"y", kY}}));
}

TEST(Overwrite, NoRecordsAnywhereLeavesTheFileAsItIs) {
  const std::string comments = sj("コメントだけ\n");
  Result r = run({.files = {{"x", comments}, {"y", ""}}, .args = {"-o", "x", "y"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files, (Files{{"x", comments}, {"y", ""}}));
}

TEST(Overwrite, OnlyAMissingFileLeavesNothingBehind) {
  Result r = run({.args = {"-o", "x"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, cannot_open("X"));
  EXPECT_TRUE(r.files.empty());
}

TEST(Overwrite, TagModeWritesToStandardOutput) {
  Result r = run({.files = {{"t", ""}}, .args = {"-T", "-o", "t"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files, (Files{{"t", ""}}));  // no temporary file
}

TEST(Overwrite, OptionsRunningPastTheLastWordCreateNoTemporaryFile) {
  Result r = run({.files = {{"x", kX}}, .args = {"-o", "-e"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.files, (Files{{"x", kX}}));
}

TEST(Overwrite, TemporaryFileAsASymlinkIsNeverFollowed) {
  for (const char* target : {"victim", "nowhere", "/dev/null"}) {
    SCOPED_TRACE(target);
    Result r = run({.files = {{"x", kX}, {"victim", "keep"}},
                    .args = {"-o", "x"},
                    .symlinks = {kTemp + "=" + target}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, cannot_open(kTemp));
    EXPECT_EQ(r.files, (Files{{"x", kX}, {"victim", "keep"}}));
  }
}

TEST(Overwrite, TemporaryFileNameAsAnInputIsRefusedUntouched) {
  // Creating the temporary file would empty this input before it is read.
  for (const char* word : {"KIVO.$$$", "kivo.$$$"}) {
    SCOPED_TRACE(word);
    Result r = run({.files = {{kTemp, kX}, {"y", kY}}, .args = {"-o", "y", word}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, cannot_open(kTemp));
    EXPECT_EQ(r.files, (Files{{kTemp, kX}, {"y", kY}}));
  }
}

TEST(Overwrite, LeftoverTemporaryFileIsReplaced) {
  Result r = run({.files = {{kTemp, "old output"}, {"x", kX}}, .args = {"-o", "x"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files, (Files{{"x", kX}}));
}

TEST(Overwrite, TemporaryFileAsADirectoryIsMessageTwo) {
  Result r = run({.files = {{"x", kX}, {kTemp + "/inside", "i"}}, .args = {"-o", "x"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, cannot_open(kTemp));
  EXPECT_EQ(r.files, (Files{{"x", kX}, {kTemp + "/inside", "i"}}));
}

TEST(Overwrite, FailedWriteToTheTemporaryFileKeepsTheDataFile) {
  // The limit lets the temporary file take only part of the output; the
  // message itself still fits on standard error.
  std::string big;
  for (int i = 0; i < 200; ++i) big += sj("@記録 番号\n");
  Result r =
      run({.files = {{"x", kX}, {"big", big}}, .args = {"-o", "x", "big"}, .file_size_limit = 100});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, overwrite_failed("X"));
  EXPECT_EQ(r.files["x"], kX);
  EXPECT_EQ(r.files["big"], big);
  ASSERT_TRUE(r.files.count(kTemp));
  EXPECT_EQ(r.files[kTemp], (kX + big).substr(0, 100));
}

TEST(Overwrite, FatalErrorDuringTheInputsKeepsTheDataFiles) {
  std::string over;
  for (int i = 0; i < 10001; ++i) over += "@r\r\n";
  Result r = run({.files = {{"x", kX}, {"over", over}}, .args = {"-o", "x", "over"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, err_text(sjis("レコードの数が多すぎます") + "\r\n"));
  EXPECT_EQ(r.files["x"], kX);
  EXPECT_EQ(r.files[kTemp], kX);  // what was written before the error
}

TEST(Overwrite, FirstArgumentThatCannotBeRecreatedKeepsTheOutput) {
  // A directory cannot be opened as data, nor removed and created as a file.
  Result r = run({.files = {{"dir/keep", "k"}, {"y", kY}}, .args = {"-o", "dir", "y"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, cannot_open("DIR") + overwrite_failed("DIR"));
  EXPECT_EQ(r.files, (Files{{"dir/keep", "k"}, {"y", kY}, {kTemp, kY}}));
}

// A folder outside the runner's, for files that need more than it offers.
class OwnFolder {
 public:
  OwnFolder() {
    const char* base = getenv("TMPDIR");
    path_ = std::string(base && *base ? base : "/tmp") + "/kivo-own-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~OwnFolder() {
    if (path_.empty()) return;
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

TEST(Overwrite, PermissionBitsOfTheReplacedFileAreKept) {
  for (unsigned mode : {0640u, 0604u, 0666u, 0777u}) {  // the last two beat the umask
    SCOPED_TRACE(mode);
    Result r = run(
        {.files = {{"x", kX}, {"y", kY}}, .args = {"-o", "x", "y"}, .file_modes = {{"x", mode}}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files, (Files{{"x", kX + kY}, {"y", kY}}));
    EXPECT_EQ(r.modes["x"], mode);
  }
}

TEST(Overwrite, TemporaryFileIsPrivateWhileItExists) {
  // A fatal error leaves the temporary file: its mode shows how it was made.
  std::string over;
  for (int i = 0; i < 10001; ++i) over += "@r\r\n";
  Result r = run({.files = {{"over", over}, {kTemp, "old"}}, .args = {"-o", "over"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.files[kTemp], "");  // truncated
  EXPECT_EQ(r.modes[kTemp], 0600u);
}

TEST(Overwrite, FailedCopyBackKeepsTheTemporaryFile) {
  // The first data file lives on a file system too small for the output:
  // the temporary file takes all of it, the copy back runs out of space.
  OwnFolder own;
  ASSERT_FALSE(own.path().empty());
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", own.path().c_str(), "tmpfs", 0, "size=8k") != 0) {
    GTEST_SKIP() << "needs a private mount namespace for a small file system";
  }
  std::string x = own.file("x");
  write_bytes(x, kX);
  std::string big;
  for (int i = 0; i < 2000; ++i) big += sj("@記録 番号\n");
  Result r = run({.files = {{"big", big}}, .args = {"-o", x, "big"}});
  std::string left = read_bytes(x);
  umount2(own.path().c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, overwrite_failed(upper(x)));
  EXPECT_EQ(r.files[kTemp], kX + big);
  EXPECT_LT(left.size(), (kX + big).size());
}

}  // namespace
}  // namespace kivo::test

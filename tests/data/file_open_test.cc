// Opening named files: the name as written first, else the file of the same
// folder whose name equals it ignoring ASCII case; only regular files open.
#include "data/file_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kivo {
namespace {

class FileOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    dir_ = std::string(base && *base ? base : "/tmp") + "/kivo-open-XXXXXX";
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void make(const std::string& name, const std::string& bytes) {
    int fd = open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  // The first byte of the file that `name` opens, or -2 when none opens.
  int first_byte(const std::string& name, std::string* resolved = nullptr) {
    InStream in = open_data_file(path(name), resolved);
    if (!in.is_open()) return -2;
    return in.get();
  }
  std::string dir_;
};

TEST_F(FileOpenTest, NameAsWrittenComesFirst) {
  make("Data.txt", "1");
  make("DATA.TXT", "2");
  std::string resolved;
  EXPECT_EQ(first_byte("Data.txt", &resolved), '1');
  EXPECT_EQ(resolved, path("Data.txt"));
}

TEST_F(FileOpenTest, CaseInsensitiveMatchTakesTheFirstInByteOrder) {
  make("data.TXT", "1");
  make("Data.txt", "2");
  std::string resolved;
  EXPECT_EQ(first_byte("DATA.TXT", &resolved), '2');  // "Data.txt" < "data.TXT"
  EXPECT_EQ(resolved, path("Data.txt"));
  EXPECT_EQ(resolve_file_name(path("dAtA.tXt")), path("Data.txt"));
}

TEST_F(FileOpenTest, TrailBytesAreNotCaseFolded) {
  make(
      "\x83"
      "a.txt",
      "1");  // the "a" is the trail byte of a double-byte character
  EXPECT_EQ(first_byte("\x83"
                       "A.TXT"),
            -2);
  EXPECT_EQ(first_byte("\x83"
                       "a.TXT"),
            '1');
}

TEST_F(FileOpenTest, NoMatchResolvesToTheNameAsWritten) {
  std::string resolved;
  EXPECT_EQ(first_byte("missing.txt", &resolved), -2);
  EXPECT_EQ(resolved, path("missing.txt"));
}

TEST_F(FileOpenTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(first_byte("sub"), -2);
  EXPECT_EQ(first_byte("fifo"), -2);  // and does not block
  ASSERT_EQ(symlink("sub", path("link").c_str()), 0);
  EXPECT_EQ(first_byte("link"), -2);
  make("real", "r");
  ASSERT_EQ(symlink("real", path("tolink").c_str()), 0);
  EXPECT_EQ(first_byte("tolink"), 'r');
}

}  // namespace
}  // namespace kivo

// The other-file table and the reference evaluation, over real files in a
// temporary folder: records are found by position in any order of access,
// and the table is rebuilt by each collection.
#include "output/other_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/record_syntax.h"
#include "support/text.h"

namespace kivo {
namespace {

class OtherFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kivo-refs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    files.close();
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }

  // Writes a file into the folder and gives the path to name in a format.
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return path;
  }

  // What the reference "$[path]" + macro writes for record n, or "FAIL".
  std::string eval(const std::string& reference, uint16_t n) {
    std::string sink;
    OutStream out(&sink);
    int16_t column = 0;
    const char* p = reference.c_str() + 2;  // after "$["
    const char* end = files.eval_reference(p, out, n, column);
    out.flush();
    if (end == nullptr) return "FAIL";
    EXPECT_EQ(end, reference.c_str() + reference.size() - 1) << reference;
    int16_t want = reference.back() == '.' ? static_cast<int16_t>(sink.size()) : 0;
    EXPECT_EQ(column, want) << reference;
    return sink;
  }

  // Collects the names of `format` with the syntax in force.
  bool collect(const std::string& format) {
    OutStream errors(STDERR_FILENO, false, true);
    return files.collect(format.c_str(), syntax, errors);
  }

  RecordSyntax syntax;
  OtherFiles files;
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(OtherFilesTest, RecordsAreFoundByPositionInAnyOrder) {
  // Comment lines first, records of one to three lines, no line end at the
  // very end.
  std::string bytes = "comment\r\n\r\n";
  for (int i = 0; i < 40; ++i) {
    bytes += "@r" + std::to_string(i) + "\r\n";
    for (int k = 0; k < i % 3; ++k) bytes += " more\r\n";
  }
  bytes += "@last";
  std::string b = file("b", bytes);
  std::string ref = "$[" + b + "]11.";
  ASSERT_TRUE(collect(ref));

  const int order[] = {17, 3, 40, 39, 0, 41, 17, 1000, 18, 2, 40, 9999, 65535, 0};
  for (int n : order) {
    std::string want = n < 40 ? test::concat("r", std::to_string(n)) : n == 40 ? "last" : "";
    EXPECT_EQ(eval(ref, static_cast<uint16_t>(n)), want) << n;
  }
}

TEST_F(OtherFilesTest, NotFoundBeyondTheLastRecordWritesALineEndForDash) {
  std::string b = file("b", "@x y\r\n");
  std::string dash = "$[" + b + "]12-";
  ASSERT_TRUE(collect(dash));
  EXPECT_EQ(eval(dash, 0), "y\r\n");
  EXPECT_EQ(eval(dash, 1), "\r\n");
  EXPECT_EQ(eval(dash, 0), "y\r\n");
}

TEST_F(OtherFilesTest, EachCollectionStartsAFreshTable) {
  std::string b = file("b", "@one\r\n");
  std::string c = file("c", "@two\r\n");
  std::string ref_b = "$[" + b + "]11.";
  std::string ref_c = "$[" + c + "]11.";
  ASSERT_TRUE(collect(ref_b));
  EXPECT_EQ(eval(ref_b, 0), "one");
  EXPECT_EQ(eval(ref_c, 0), "FAIL");

  ASSERT_TRUE(collect(ref_c));
  EXPECT_EQ(eval(ref_c, 0), "two");
  EXPECT_EQ(eval(ref_b, 0), "FAIL");

  files.close();
  EXPECT_EQ(eval(ref_c, 0), "FAIL");
}

TEST_F(OtherFilesTest, EmptyRecordMarkMakesEveryLineARecord) {
  syntax.record_mark = "";
  std::string b = file("b", "l0 a\r\nl1 b\r\n\r\nl3\r\n");
  std::string ref = "$[" + b + "]12.";
  ASSERT_TRUE(collect(ref));
  EXPECT_EQ(eval(ref, 1), "b");
  EXPECT_EQ(eval(ref, 0), "a");
  EXPECT_EQ(eval(ref, 3), "");
  EXPECT_EQ(eval(ref, 4), "");
}

}  // namespace
}  // namespace kivo

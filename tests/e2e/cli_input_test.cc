// Choice of input from the file arguments: files that cannot be opened, the
// upper-cased names, -D with a terminal, the word limit and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

std::string cannot_open(const std::string& name) {
  return err_text(sjis("ファイル ") + name + sjis(" がオープンできません") + "\r\n");
}

TEST(CliInput, NoFileArgumentsAndATerminalIsMessageOne) {
  Result r = run({.args = {"-s"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, err_text(sjis("標準入力が不適当です") + "\r\n"));
  Result bare = run({});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, r.err);
}

TEST(CliInput, MissingFileIsMessageTwoUpperCasedAndTheRunGoesOn) {
  Result r = run({.files = {{"a.txt", "@a\r\n"}, {"b.txt", "@b\r\n"}},
                  .args = {"-e", "$f$m", "a.txt", "missing.dat", "b.txt"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "A.TXT\r\nB.TXT\r\n");
  EXPECT_EQ(r.err, cannot_open("MISSING.DAT"));
}

TEST(CliInput, NameWithADoubleByteCharacterKeepsItsTrailByte) {
  // "\x83" "a" is one character: its trail byte is not upper-cased.
  Result r = run({.args = {"\x83"
                           "ab.txt"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, cannot_open("\x83"
                               "aB.TXT"));
}

TEST(CliInput, DirectoryArgumentCannotBeOpened) {
  Result r = run({.files = {{"sub/x", "@x\r\n"}, {"b", "@b\r\n"}}, .args = {"sub", "b"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@b\r\n");
  EXPECT_EQ(r.err, cannot_open("SUB"));
}

TEST(CliInput, FileIsFoundIgnoringCase) {
  Result r =
      run({.files = {{"Books.txt", "@b\r\n"}}, .args = {"-e", "$f $0", "BOOKS.TXT", "books.txt"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "BOOKS.TXT @b\r\nBOOKS.TXT @b\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(CliInput, DashDWithATerminalNamesTheFirstFileArgument) {
  Result r = run({.files = {{"data.txt", "@a\r\n"}}, .args = {"-e", "$f", "-D", "data.txt"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "DATA.TXT");
  EXPECT_EQ(r.err, "");
}

TEST(CliInput, WordsAfterTheFirstFileArgumentAreFiles) {
  Result r = run({.files = {{"a", "@b\r\n@a\r\n"}}, .args = {"a", "-s"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@b\r\n@a\r\n");
  EXPECT_EQ(r.err, cannot_open("-S"));
}

TEST(CliInput, FileWithoutRecordsWritesNothing) {
  Result r = run({.files = {{"c", "only\r\ncomments\r\n"}, {"e", ""}}, .args = {"c", "e"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(CliInput, MoreThanAThousandWordsEndsTheRunBeforeAnyOption) {
  std::vector<std::string> words(999, "a");  // with the program name: 1000
  Result ok = run({.files = {{"a", "@a\r\n"}}, .args = words});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out.size(), 999u * 4);
  words.insert(words.begin(), "-h");  // 1001 words: not even -h is read
  Result over = run({.files = {{"a", "@a\r\n"}}, .args = words});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(over.err, "");
}

TEST(CliInput, TooManyRecordsIsMessageFourBeforeAnyRecordOfTheFile) {
  std::string big;
  for (int i = 0; i < 10001; ++i) big += "@r\r\n";
  Result r =
      run({.files = {{"a", "@a\r\n"}, {"big", big}, {"c", "@c\r\n"}}, .args = {"a", "big", "c"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "@a\r\n");
  EXPECT_EQ(r.err, err_text(sjis("レコードの数が多すぎます") + "\r\n"));
  big.resize(big.size() - 4);
  Result fits = run({.files = {{"big", big}}, .args = {"-e", "", "big"}});
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.err, "");
}

}  // namespace
}  // namespace kivo::test

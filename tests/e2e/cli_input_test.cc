// Choice of input from the file arguments: files that cannot be opened, the
// upper-cased names, -D with a terminal, the word limit and the exit status.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/text.h"

namespace kivo::test {
namespace {

// With no file argument there is nothing to read, so a run with just an option and a run with no
// words at all must end alike.
TEST(CliInput, NoFileArgumentsAndATerminalIsMessageOne) {
  Result r = run({.args = {"-s"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, msg::bad_stdin());
  Result bare = run({});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, r.err);
}

// Runs that end normally: the files that open are processed in turn, and a
// file that cannot be opened is message 2 and status 1.
TEST(CliInput, FileArguments) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"a missing file is message 2, upper-cased, and the run goes on",
       {{"a.txt", "@a\r\n"}, {"b.txt", "@b\r\n"}},
       {"-e", "$f$m", "a.txt", "missing.dat", "b.txt"},
       "A.TXT\r\nB.TXT\r\n",
       msg::cannot_open("MISSING.DAT"),
       1},
      // "\x83" "a" is one character: its trail byte is not upper-cased.
      {"a name with a double-byte character keeps its trail byte",
       {},
       {"\x83"
        "ab.txt"},
       "",
       msg::cannot_open("\x83"
                        "aB.TXT"),
       1},
      {"a folder cannot be opened",
       {{"sub/x", "@x\r\n"}, {"b", "@b\r\n"}},
       {"sub", "b"},
       "@b\r\n",
       msg::cannot_open("SUB"),
       1},
      {"a file is found ignoring case",
       {{"Books.txt", "@b\r\n"}},
       {"-e", "$f $0", "BOOKS.TXT", "books.txt"},
       "BOOKS.TXT @b\r\nBOOKS.TXT @b\r\n",
       "",
       0},
      {"-D with a terminal names the first file argument",
       {{"data.txt", "@a\r\n"}},
       {"-e", "$f", "-D", "data.txt"},
       "DATA.TXT",
       "",
       0},
      {"words after the first file argument are files",
       {{"a", "@b\r\n@a\r\n"}},
       {"a", "-s"},
       "@b\r\n@a\r\n",
       msg::cannot_open("-S"),
       1},
      {"a file without records writes nothing",
       {{"c", "only\r\ncomments\r\n"}, {"e", ""}},
       {"c", "e"},
       "",
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_output(run({.files = c.files, .args = c.args}), c.out, c.err, c.status);
  }
}

TEST(CliInput, MoreThanAThousandWordsEndsTheRunBeforeAnyOption) {
  std::vector<std::string> words(999, "a");  // with the program name: 1000
  Result ok = run({.files = {{"a", "@a\r\n"}}, .args = words});
  EXPECT_EQ(ok.status, 0);
  // A file named again is read again: 999 times the 4 bytes of "@a\r\n", 3996 in all.
  EXPECT_EQ(ok.out.size(), 999u * 4);
  words.insert(words.begin(), "-h");  // 1001 words: not even -h is read
  Result over = run({.files = {{"a", "@a\r\n"}}, .args = words});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "");
  // This end is silent; the status alone tells of it.
  EXPECT_EQ(over.err, "");
}

TEST(CliInput, TooManyRecordsIsMessageFourBeforeAnyRecordOfTheFile) {
  std::string big;
  for (int i = 0; i < 10001; ++i) big += "@r\r\n";
  Result r =
      run({.files = {{"a", "@a\r\n"}, {"big", big}, {"c", "@c\r\n"}}, .args = {"a", "big", "c"}});
  EXPECT_EQ(r.status, 1);
  // The record of a was already out when big was refused, and c is never reached.
  EXPECT_EQ(r.out, "@a\r\n");
  EXPECT_EQ(r.err, msg::too_many_records());
  // Drops one 4-byte record, leaving 10000, the most that is accepted.
  big.resize(big.size() - 4);
  Result fits = run({.files = {{"big", big}}, .args = {"-e", "", "big"}});
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.err, "");
}

}  // namespace
}  // namespace kivo::test

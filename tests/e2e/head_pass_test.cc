// Comment lines (-c) and the table of contents (-i): what the real binary
// writes ahead of the records, and what -i -o leaves in the data file.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

const std::string kBooks =
    sj("Club library\n"
       "@Dune    Herbert  paperback\n"
       " two copies\n"
       "@Solaris Lem      hardcover\n");

const std::string kBooksIndexed =
    sj("Club library\n"
       "#INDEX     2\n"
       "BOOKS.TXT     5: Dune    Herbert  paperback\n"
       "BOOKS.TXT     7: Solaris Lem      hardcover\n"
       "@Dune    Herbert  paperback\n"
       " two copies\n"
       "@Solaris Lem      hardcover\n");

TEST(TableOfContents, ExampleAndSecondRunGivesSameText) {
  Result first = run({.files = {{"books.txt", kBooks}}, .args = {"-i", "books.txt"}});
  expect_output(first, kBooksIndexed);

  // The second run reads the first run's own output. Its three-line table is replaced by one of
  // the same length, so the numbers 5 and 7 must not move.
  Result again = run({.files = {{"books.txt", first.out}}, .args = {"-i", "books.txt"}});
  expect_output(again, kBooksIndexed);
}

TEST(TableOfContents, OldTableOfOtherLengthIsReplacedWithTheLinesAfterIt) {
  // Five old entries and a stray comment between the old header and the
  // first record: all six lines go, the comment before the header stays.
  std::string data =
      sj("Club library\n"
         "#INDEX and whatever follows\n"
         "X     1: a\n"
         "X     2: b\n"
         "X     3: c\n"
         "X     4: d\n"
         "X     5: e\n"
         "stray comment\n"
         "@one\n"
         "@two\n"
         " body\n");
  Result r = run({.files = {{"A", data}}, .args = {"-i", "A"}});
  expect_output(r, sj("Club library\n"
                      "#INDEX     2\n"
                      "A     5: one\n"
                      "A     6: two\n"
                      "@one\n"
                      "@two\n"
                      " body\n"));
}

TEST(TableOfContents, OldTableAtTheStartOfTheFile) {
  std::string data = sj("#INDEX     1\nA     9: x\n@x\n");
  Result r = run({.files = {{"A", data}}, .args = {"-i", "A"}});
  expect_output(r, sj("#INDEX     1\nA     3: x\n@x\n"));
}

TEST(TableOfContents, IndexLineAfterTheFirstRecordBelongsToTheRecord) {
  // No comment lines: the header becomes line 1 and the records follow the
  // entries.
  std::string data = sj("@a\n#INDEX     9\n@b\n");
  Result r = run({.files = {{"f.dat", data}}, .args = {"-i", "f.dat"}});
  expect_output(r, sj("#INDEX     2\n"
                      "F.DAT     4: a\n"
                      "F.DAT     6: b\n"
                      "@a\n"
                      "#INDEX     9\n"
                      "@b\n"));
}

TEST(TableOfContents, EntriesKeepAtMost59ColumnsWithoutSplittingACharacter) {
  std::string text58(58, 'x');
  std::string text59(59, 'y');
  std::string kanji = sjis("漢");
  std::string data = "@" + text58 + kanji + "tail\r\n" +  // lead byte in column 59
                     "@" + text59 + "z\r\n" +             // cut after column 59
                     "@\r\n" +                            // the mark alone
                     "@" + kanji + "\r\n";
  Result r = run({.files = {{"L", data}}, .args = {"-i", "L"}});
  expect_output(r,
                "#INDEX     4\r\n"
                "L     6: " +
                    text58 + "\r\n" + "L     7: " + text59 + "\r\n" + "L     8: \r\n" +
                    "L     9: " + kanji + "\r\n" + data);
}

TEST(TableOfContents, LineNumbersWrapAfter65535) {
  // 65 533 comment lines put the two records at lines 65 534 and 65 535;
  // with the header and two entries they move to 65 537 and 65 538.
  std::string comments;
  for (int i = 0; i < 65533; ++i) comments += "c\r\n";
  std::string data = comments + "@a\r\n@b\r\n";
  Result r = run({.files = {{"W", data}}, .args = {"-i", "W"}});
  expect_output(r, comments + "#INDEX     2\r\nW     1: a\r\nW     2: b\r\n@a\r\n@b\r\n");
}

TEST(TableOfContents, StandardInputWithoutNameStartsEntriesWithABlank) {
  for (Stdin kind : {Stdin::File, Stdin::Pipe}) {
    Result r = run({.args = {"-i"}, .stdin_kind = kind, .input = kBooks});
    // With an empty name, what remains is the blank after it and the number in five columns.
    expect_output(r, sj("Club library\n"
                        "#INDEX     2\n"
                        "     5: Dune    Herbert  paperback\n"
                        "     7: Solaris Lem      hardcover\n"
                        "@Dune    Herbert  paperback\n"
                        " two copies\n"
                        "@Solaris Lem      hardcover\n"));
  }
}

TEST(TableOfContents, StandardInputNamedWithD) {
  Result r = run({.args = {"-D", "books.txt", "-i"}, .stdin_kind = Stdin::File, .input = kBooks});
  expect_output(r, kBooksIndexed);
}

TEST(TableOfContents, OnlyTheFirstFileWithRecordsGetsATable) {
  std::string none = sj("only a comment\n");
  std::string second = sj("second comment\n@c\n");
  Result r = run({.files = {{"n", none}, {"books.txt", kBooks}, {"s", second}},
                  .args = {"-i", "n", "books.txt", "s"}});
  // The numbers stay 5 and 7, so the line of the file without records is not counted into the
  // table.
  expect_output(r, kBooksIndexed + sj("@c\n"));
}

TEST(TableOfContents, IndexWithOverwriteRewritesTheFileInPlace) {
  Result first = run({.files = {{"books.txt", kBooks}}, .args = {"-i", "-o", "books.txt"}});
  expect_output(first, "");
  EXPECT_EQ(first.files, (std::map<std::string, std::string>{{"books.txt", kBooksIndexed}}));

  Result again = run({.files = {{"books.txt", kBooksIndexed}}, .args = {"-o", "-i", "books.txt"}});
  expect_output(again, "");
  EXPECT_EQ(again.files, (std::map<std::string, std::string>{{"books.txt", kBooksIndexed}}));
}

TEST(CommentCopy, WrittenOnceBeforeTheFirstRecordOfTheRun) {
  std::string a = sj("comment a1\ncomment a2\n@a0\n@a1\n");
  std::string b = sj("comment b\n@b0\n");
  Result r = run({.files = {{"a", a}, {"b", b}}, .args = {"-c", "a", "b"}});
  expect_output(r, sj("comment a1\ncomment a2\n@a0\n@a1\n@b0\n"));
}

TEST(CommentCopy, FirstFileWithoutRecordsLeavesTheCommentsToTheNext) {
  std::string none = sj("no records here\n");
  std::string b = sj("comment b\n@b0\n");
  std::string c = sj("comment c\n@c0\n");
  Result r = run({.files = {{"n", none}, {"b", b}, {"c", c}}, .args = {"-c", "n", "b", "c"}});
  expect_output(r, sj("comment b\n@b0\n@c0\n"));
}

TEST(CommentCopy, WrittenAlsoWhenTheFirstRecordIsNotSelected) {
  std::string a = sj("head\n@x 2\n@y 1\n");
  // The first record has the key x and is passed over; the output is the comment, then field 2 of
  // the record y.
  Result r = run({.files = {{"a", a}}, .args = {"-c", "-k", "y", "-e", "$12.$m", "a"}});
  expect_output(r, sj("head\n1\n"));
}

}  // namespace
}  // namespace kivo::test

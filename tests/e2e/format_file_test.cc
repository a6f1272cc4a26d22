// Format files: -e "$F" and a name take the output format from a file, each
// CR LF of it becoming one line end of the output.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/text.h"

namespace kivo::test {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kData = sj("@Dune Herbert\n@Solaris Lem\n");

// The format file FILE.SCR over the data file D.
Result run_format(const std::string& format_file, const std::string& data = kData) {
  return run(
      {.files = {{"D", data}, {"FILE.SCR", format_file}}, .args = {"-e", "$FFILE.SCR", "D"}});
}

TEST(FormatFile, EachLineEndBecomesALineEndOfTheOutput) {
  expect_output(run_format("$11.\r\n$12.\r\n"), "Dune\r\nHerbert\r\nSolaris\r\nLem\r\n");
}

TEST(FormatFile, LastLineWithoutLineEnd) {
  expect_output(run_format("$11.\r\n$12."), "Dune\r\nHerbertSolaris\r\nLem");
}

TEST(FormatFile, FiveHundredOneByteLinesAreAllKept) {
  std::string file, lines;
  for (int i = 0; i < 500; ++i) {
    char c = static_cast<char>('a' + i % 26);
    file += std::string(1, c) + "\r\n";
    lines += std::string(1, c) + "\r\n";
  }
  expect_output(run_format(file, sj("@x\n")), lines);
}

TEST(FormatFile, OnlyTheFirst1024BytesAreKept) {
  std::string head(1022, '-');
  expect_output(run_format(head + "$0$m", sj("@x\n")),
                head + "@x\r\n");  // "$m" lies beyond the limit

  // A CR stored as the 1 024th byte still takes its LF along.
  expect_output(run_format(std::string(1023, '=') + "\r\n$0", sj("@x\n")),
                std::string(1023, '=') + "\r\n");
}

TEST(FormatFile, BytesAreTakenRaw) {
  // ^Z and a bare LF are ordinary bytes; the byte after a CR is dropped
  // whatever it is; a NUL ends the format.
  std::string file = std::string(
                         "A\x1A"
                         "B\nC\rxD\r\n") +
                     '\0' + "$0";
  expect_output(run_format(file, sj("@x\n")),
                "A\x1A"
                "B\nC\r\nD\r\n");
}

TEST(FormatFile, EmptyFileWritesNothing) { expect_output(run_format(""), ""); }

TEST(FormatFile, FormatFilesDoNotChain) {
  Files files = {{"D", sj("@x\n")}, {"ONE", "$FTWO"}, {"TWO", "two"}};
  Result r = run({.files = files, .args = {"-e", "$FONE", "D"}});
  // In the loaded text "$FTW" is an addressed macro (line F, field T, the
  // command W writes nothing), and the O after it is plain text.
  expect_output(r, "O");
}

TEST(FormatFile, NameIsOpenedAsWrittenElseIgnoringCase) {
  Files files = {{"D", kData}, {"FILE.SCR", "upper$m"}, {"lower.scr", "lower$m"}};
  expect_output(run({.files = files, .args = {"-e", "$Ffile.scr", "D"}}), "upper\r\nupper\r\n");
  expect_output(run({.files = files, .args = {"-e", "$FLOWER.SCR", "D"}}), "lower\r\nlower\r\n");
}

TEST(FormatFile, FileThatCannotBeOpenedEndsTheRun) {
  struct Case {
    std::string format, shown;
  } cases[] = {
      {"$F", ""},  // the empty name
      {"$Fmissing.scr", "MISSING.SCR"},
      {"$F with blanks ", " WITH BLANKS "},
  };
  for (const Case& c : cases) {
    Result r = run({.files = {{"D", kData}}, .args = {"-e", c.format, "D"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, msg::cannot_open(c.shown));
  }
}

TEST(FormatFile, OnlyAtTheVeryStartOfTheText) {
  // " $FX" is a blank and an addressed macro cut short by the end.
  Result r = run({.files = {{"D", kData}}, .args = {"-e", " $FX", "D"}});
  expect_output(r, "  ");
}

TEST(FormatFile, NotReadWithIndex) {
  Result r = run({.files = {{"D", kData}}, .args = {"-i", "-e", "$Fmissing.scr", "D"}});
  expect_output(r, sj("#INDEX     2\nD     4: Dune Herbert\nD     5: Solaris Lem\n") + kData);
}

}  // namespace
}  // namespace kivo::test

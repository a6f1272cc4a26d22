// Addressed macros through the real binary: -e formats over small data
// files, whole standard output compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

struct Case {
  std::string data;               // the data file B.TXT
  std::vector<std::string> args;  // the file name is added last
  std::string out;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("B.TXT");
    std::string trace;
    for (const std::string& a : args) trace += " [" + a + "]";
    SCOPED_TRACE("args" + trace);
    Result r = run({.files = {{"B.TXT", c.data}}, .args = args});
    expect_output(r, c.out);
    EXPECT_EQ(r.files.size(), 1u);
  }
}

const std::string kBooks = sj("comment\n@Dune Herbert 1965\nline two\n@Solaris Lem\n");

TEST(Macros, EachCommandFound) {
  check({{kBooks,
          {"-e", "[$11.][$12-][$12+][$12C05][$12L09][$12R09][$12P0203][$1P0305]$m"},
          "[Dune][Herbert 1965\r\n][Herbert 1965\r\nline two\r\n][Herbe][Herbert  ][  Herbert]"
          "[erb][ne He]\r\n"
          "[Solaris][Lem\r\n][Lem\r\n][Lem][Lem      ][      Lem][em][laris]\r\n"}});
}

TEST(Macros, EachCommandNotFound) {
  // "+" and "-" still end the line; the others write nothing.
  check({{kBooks,
          {"-e", "[$14.][$14-][$14+][$14C05][$14L09][$14R09][$14P0203][$3P0305][$31.]$m"},
          "[][\r\n][\r\n][][][][][][]\r\n"
          "[][\r\n][\r\n][][][][][][]\r\n"}});
}

TEST(Macros, DoubleByteCharactersAreNeverCut) {
  std::string data = sj("@本 aあb あいう\n");
  check({
      {data, {"-e", "[$12L03][$12L02][$12R02][$12C03][$12C02]"}, sjis("[aあ][a ][ a][aあ][a]")},
      // Column 2 is the trail byte of the first character: copied as it stands.
      {data,
       {"-e", "[$13P0203][$13P0101][$1P0405][$1P0202]"},
       sjis("[い][][aあb ][") + sjis("本").substr(1) + " ]"},
  });
}

TEST(Macros, MoveToColumnAfterDoubleByteText) {
  std::string data = sj("@あい b ccc\n");
  check({{data, {"-e", "$11.$C08|$12R06$C16|$13.$C01$C21|$m"}, sj("あい   |     b |ccc |\n")},
         {data, {"-e", "$1P0103$C06|$12L00$C08|"}, sj("あ   | |")}});
}

TEST(Macros, RangeOfALongFieldStopsAtItsNinetyNinthByte) {
  std::string digits;
  for (int k = 0; k < 120; ++k) digits += static_cast<char>('0' + k % 10);
  check({{"@x " + digits + "\r\n",
          {"-e", "[$12P9810][$12P9901][$12L99]"},
          concat("[", digits.substr(97, 2), "][", digits.substr(98, 1), "][", digits.substr(0, 99),
                 "]")}});
}

// These wrote the field up to its counted length, NUL bytes and all: the
// field buffer is a C string, so a NUL ends the field ("." and "C" copy the
// bytes as they stand).
TEST(Macros, NulInsideAFieldEndsItForLeftRightAndRange) {
  using namespace std::string_literals;
  check({{"@a\0b x\r\n@\0c y\r\n"s,
          {"-e", "[$11L06][$11R04][$11P0103][$11P0301][$11.]$m"},
          "[a     ][   a][a][][a\0b]\r\n[      ][    ][][][\0c]\r\n"s}});
}

TEST(Macros, LineFoundByContent) {
  std::string titles = sj("@r1\nTITLE first\nTITLE second\n@r2\nother x\n");
  check({
      {titles, {"-e", "[$s2/TITLE/.][$s2/TITLE/-]"}, sj("[first][first\n][][\n]")},
      {sj("@r\na/b slash\n"), {"-e", "[$s2/a\\/b/.]"}, "[slash]"},
      {sj("@r\nTITLE one\nTITLE two SUB z\n"),
       {"-e", "[$ss/TITLE/SUB/-][$ss/TITLE/one/-]"},
       sj("[\n][one\n]")},
      {sj("@r\nTITLE one SUB z\n"), {"-e", "[$ss/TITLE/SUB/-]"}, sj("[SUB z\n]")},
  });
}

TEST(Macros, EmptyRecordMark) {
  // Every line is a record of one line.
  check({{sj("@a x\nb y\n"),
          {"-@", "", "-e", "[$11.][$21.][$s2/b/-][$1P0102]$m"},
          sj("[@a][][\n][@a]\n[b][][\n][b ]\n")}});
}

TEST(Macros, UnknownCommandEndsTheMacro) {
  check({{kBooks, {"-e", "[$12X][$12Xyz]"}, "[][yz][][yz]"}});
}

TEST(Macros, LineCharactersThatOpenOtherMacros) {
  std::string lines = "@L1\r\n";
  for (int k = 2; k <= 30; ++k) lines += concat("L", std::to_string(k), "\r\n");
  check({
      {kBooks, {"-e", "[$N1.]"}, "[000011.][000021.]"},
      // "0" opens the record macro: "$01." is the record, then the text "1.".
      {kBooks, {"-e", "$01."}, sj("@Dune Herbert 1965\nline two\n1.@Solaris Lem\n1.")},
      {lines, {"-e", "x$c1.|$F1.|$l1.|$M1.|$S1.|$sP0103|$sP0102"}, "xL12|L15|L21|L22|L28|L28|L2"},
  });
}

TEST(Macros, FormatEndingInsideAMacroEndsTheRecordOutput) {
  std::string titles = sj("@r1\nTITLE first\n@r2\n");
  check({
      {titles, {"-e", "a$1"}, "aa"},
      {titles, {"-e", "a$12"}, "aa"},
      {titles, {"-e", "a$12C3"}, "aa"},
      {titles, {"-e", "a$12P012"}, "aa"},
      {titles, {"-e", "a$1P012"}, "aa"},
      {titles, {"-e", "a$s2/TITLE"}, "aa"},
      {titles, {"-e", "a$s2/TITLE/"}, "aa"},
      {titles, {"-e", "a$ss/TITLE/first"}, "aa"},
  });
}

TEST(Macros, MalformedStringsAreNotFound) {
  std::string titles = sj("@r1\nTITLE first\n");
  std::string long_field = "@r\r\n" + std::string(100, 'a') + " v\r\n";
  check({
      // No opening "/": the byte there is the command, with its counts.
      {titles, {"-e", "[$s2.][$s2-][$s2L03x][$2s+]"}, sj("[][\n][x][\n]")},
      {titles,
       {"-e", "[$s2//.][$s2//-][$ss//first/-][$ss/TITLE//-][$2s//L03]"},
       sj("[][\n][\n][\n][]")},
      {long_field,
       {"-e", "[$s2/" + std::string(100, 'a') + "/-][$s2/" + std::string(99, 'a') + "/-]"},
       sj("[\n][v\n]")},
  });
}

TEST(Macros, SeparatorComma) {
  check({{"@a,,b\r\n@a\r\n@a,\r\n@a, b,c\r\n",
          {"-,", ",", "-e", "[$12L05][$12C09]$m"},
          "[     ][,b]\r\n[][]\r\n[     ][]\r\n[ b   ][ b,c]\r\n"}});
}

}  // namespace
}  // namespace kivo::test

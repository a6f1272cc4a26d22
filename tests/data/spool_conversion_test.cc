// The spool of a piped UTF-8 text made Shift-JIS: which spools change, how
// line ends and characters come out, also where a character or a CR LF
// stands across the 64 KiB pieces of the conversion, and the line of a
// character without a Shift-JIS form or of the first byte that is not
// UTF-8.
#include "data/spool_conversion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/byte_stream.h"
#include "support/text.h"

namespace kivo {
namespace {

using test::sjis;

constexpr size_t kPiece = 64 * 1024;

struct Converted {
  SpoolOutcome outcome;
  std::string bytes;  // the new spool when converted
  uint64_t line = 0;
};

Converted convert(const std::string& spool, SpoolText text = SpoolText::Characters) {
  int fd = make_unnamed_temp();
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(write_all(fd, spool.data(), spool.size()));
  SpoolConversion c = convert_spool(fd, text);
  close(fd);
  Converted r{c.outcome, "", c.line};
  if (c.outcome == SpoolOutcome::Converted) {
    char buf[4096];
    for (int64_t at = 0;;) {
      ssize_t n = pread(c.fd, buf, sizeof buf, at);
      if (n <= 0) break;
      r.bytes.append(buf, static_cast<size_t>(n));
      at += n;
    }
    close(c.fd);
  }
  return r;
}

// Data that the conversion would not change; a tag file whose characters
// are not UTF-8, or whose line ends are already CR LF.
TEST(SpoolConversion, SpoolsThatStayAsTheyAre) {
  for (const std::string& spool : {std::string(), std::string("@a b\r\n@c\r\n")}) {
    SCOPED_TRACE(testing::PrintToString(spool));
    EXPECT_EQ(convert(spool).outcome, SpoolOutcome::AsItIs);
    EXPECT_EQ(convert(spool, SpoolText::LineEnds).outcome, SpoolOutcome::AsItIs);
  }
  for (const std::string& spool : {sjis("@夏目漱石\r\n"), std::string("@\xFF\n"),
                                   std::string("@a\n\x80"), std::string("名簿.txt 1\r\n")}) {
    SCOPED_TRACE(testing::PrintToString(spool));
    EXPECT_EQ(convert(spool, SpoolText::LineEnds).outcome, SpoolOutcome::AsItIs);
  }
}

// Data that is not valid UTF-8 is refused with its first line that is
// not: the line of the first byte that is no part of a character, or of
// the first byte of a character cut off by the end; also past a piece, and
// where a character begun at a piece's end is not finished after it.
TEST(SpoolConversion, DataThatIsNotUtf8NamesItsFirstLineThatIsNot) {
  std::string lines;
  while (lines.size() < 3 * kPiece) lines += "@漢字かな\n";
  const uint64_t n = std::count(lines.begin(), lines.end(), '\n');
  const std::string big(kPiece - 1, 'x');
  struct Case {
    const char* what;
    std::string spool;
    uint64_t line;
  };
  const std::vector<Case> cases = {
      {"Shift-JIS", sjis("@夏目漱石\r\n"), 1},
      {"a stray byte", "@a\n@b \xFF\n@c \xFF\n", 2},
      {"a byte at the end", "@a\n\x80", 2},
      {"a character cut off by the end", "@a\n@\xE3\x81", 2},
      {"Shift-JIS of half-width katakana after UTF-8", "@宮沢\r\n@\xCE\xB3\r\n@\xCE\r\n", 3},
      {"past several pieces", lines + "@x\n@\xC0\xAF\n", n + 2},
      {"a character begun at a piece's end", big + "\xE3" + "x\n", 1},
      {"a character across pieces, then a stray byte", big + "宮\n\xFE", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Converted data = convert(c.spool);
    EXPECT_EQ(data.outcome, SpoolOutcome::NotUtf8);
    EXPECT_EQ(data.line, c.line);
  }
}

TEST(SpoolConversion, LineEndsAndCharacters) {
  struct Case {
    const char* what;
    std::string spool;
    std::string data;  // as Characters
    std::string tags;  // as LineEnds
  };
  const std::string big(kPiece - 1, 'x');
  const std::vector<Case> cases = {
      {"LF", "@a\n@b\n", "@a\r\n@b\r\n", "@a\r\n@b\r\n"},
      {"a byte order mark", "\xEF\xBB\xBF@a\r\n", "@a\r\n", "@a\r\n"},
      {"a mark later is a character", "@a\xEF\xBB\xBF\r\n", "", ""},
      {"characters", "@宮沢 ﾖﾐ\n", sjis("@宮沢 ﾖﾐ\r\n"), "@宮沢 ﾖﾐ\r\n"},
      {"a CR before another byte, and at the end", "@a\rb\n\r", "@a\rb\r\n\r", "@a\rb\r\n\r"},
      {"CR LF across pieces", big + "\r\n@b\n", big + "\r\n@b\r\n", big + "\r\n@b\r\n"},
      {"LF at the start of a piece", big + "x\n", big + "x\r\n", big + "x\r\n"},
      {"a character across pieces", big + "宮\n", big + sjis("宮\r\n"), big + "宮\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Converted data = convert(c.spool);
    Converted tags = convert(c.spool, SpoolText::LineEnds);
    if (c.data.empty()) {  // U+FEFF inside the text has no Shift-JIS form
      EXPECT_EQ(data.outcome, SpoolOutcome::NoForm);
      continue;
    }
    EXPECT_EQ(data.outcome, SpoolOutcome::Converted);
    EXPECT_TRUE(data.bytes == c.data) << data.bytes.size();
    EXPECT_EQ(tags.outcome, SpoolOutcome::Converted);
    EXPECT_TRUE(tags.bytes == c.tags) << tags.bytes.size();
  }
}

TEST(SpoolConversion, ACharacterWithoutAFormNamesItsLine) {
  std::string lines;
  while (lines.size() < 3 * kPiece) lines += "@漢字かな\n";
  const uint64_t n = std::count(lines.begin(), lines.end(), '\n');
  struct Case {
    std::string spool;
    uint64_t line;
  };
  const std::vector<Case> cases = {
      {"😀", 1},
      {"@a\r\n@b\n\n@c \xEF\xBF\xBD\n", 4},
      {lines + "@♞\n", n + 1},
      {lines.substr(0, kPiece - 2) + "😀", 0},  // filled in below
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& spool = cases[i].spool;
    uint64_t line = cases[i].line;
    if (line == 0) line = 1 + std::count(spool.begin(), spool.end(), '\n');
    SCOPED_TRACE(i);
    Converted c = convert(spool);
    EXPECT_EQ(c.outcome, SpoolOutcome::NoForm);
    EXPECT_EQ(c.line, line);
  }
}

}  // namespace
}  // namespace kivo

// read_tag_line over whole tag files: every call's result, name and number,
// up to the end.
#include "tag/tag_reading.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/byte_rules.h"
#include "support/text.h"

namespace kivo {
namespace {

// The results of reading `bytes` to the end, one per call: "1 NAME NUMBER",
// "0" or "3", joined by " | ".
std::string read_all(const std::string& bytes, const char* completion) {
  InStream in = InStream::from_bytes(bytes);
  std::string calls;
  // The limit turns a reader that fails to report the end into a mismatch, "(no end)", instead of
  // an endless loop.
  for (int guard = 0; guard < 100; ++guard) {
    TagLine line;
    TagResult result = read_tag_line(in, &line, completion);
    if (!calls.empty()) calls += " | ";
    calls += result == TagResult::Improper ? "0" : result == TagResult::Line ? "1" : "3";
    if (result == TagResult::Line) {
      calls += test::concat(" ", line.name, " ", std::to_string(line.number));
    }
    // Returns after the digit is appended, so the string for a text read to its end closes with
    // "3".
    if (result == TagResult::End) return calls;
  }
  return calls + " | (no end)";
}

// One tag text and the string read_all must give for it; `what` is printed when they differ.
struct Case {
  const char* what;
  std::string completion;  // the -f name, empty without -f
  std::string input;
  std::string calls;
};

// The longest name accepted from a tag line: the cases below take it as it stands and find it
// improper with one more N. A completion name is not held to this length.
const std::string k32(32, 'N');

// The number is kept in 16 bits, so 65537 gives 1 and 99999 gives 99999 - 65536 = 34463, while a
// sixth digit makes the line improper. An improper line yields "0" and reading goes on with the
// next one. A text that stops inside the name, the blanks or the digits yields just the end, but
// once a byte has followed the digits the line counts even without CR LF.
const Case kCases[] = {
    {"name, space, number", "", "A.DAT 12\r\n", "1 A.DAT 12 | 3"},
    {"tab and space, text after the number", "", "A.DAT\t 12 any text\r\n", "1 A.DAT 12 | 3"},
    {"a letter right after the digits ends the number", "", "A.DAT 12x\r\n", "1 A.DAT 12 | 3"},
    {"blanks before the line end", "", "A.DAT 12 \t \r\n", "1 A.DAT 12 | 3"},
    {"leading zeros", "", "A.DAT 00012\r\n", "1 A.DAT 12 | 3"},
    {"case and double-byte bytes are kept", "", "b.dat\x83\x61 1\r\n", "1 b.dat\x83\x61 1 | 3"},
    {"six digits are improper", "", "A.DAT 123456\r\nB 1\r\n", "0 | 1 B 1 | 3"},
    {"empty line", "", "\r\nB 1\r\n", "0 | 1 B 1 | 3"},
    {"line starting with a blank", "", " A.DAT 12\r\n\tB 1\r\nB 2\r\n", "0 | 0 | 1 B 2 | 3"},
    {"name without a number", "", "A.DAT\r\nA.DAT \r\nB 1\r\n", "0 | 0 | 1 B 1 | 3"},
    {"first byte after the blanks not a digit", "", "A.DAT x12\r\nB 1\r\n", "0 | 1 B 1 | 3"},
    {"32-byte name", "", k32 + " 5\r\n", "1 " + k32 + " 5 | 3"},
    {"33-byte name is improper", "", k32 + "N 5\r\nB 1\r\n", "0 | 1 B 1 | 3"},
    {"five digits above 65535 wrap", "", "A 65537\r\nA 99999\r\nA 65535\r\n",
     "1 A 1 | 1 A 34463 | 1 A 65535 | 3"},
    {"last line without CR LF is lost", "", "B 1\r\nA.DAT 12", "1 B 1 | 3"},
    {"last line without CR LF but with text after the number", "", "A.DAT 12 x", "1 A.DAT 12 | 3"},
    {"end inside the name", "", "A.DAT", "3"},
    {"end inside the blanks", "", "A.DAT  ", "3"},
    {"the byte after a CR is dropped unexamined", "", "A.DAT 12\rXB 1\r\n",
     "1 A.DAT 12 | 1 B 1 | 3"},
    {"CR right after the name drops the next byte too", "", "A.DAT\rXB 1\r\n", "0 | 1 B 1 | 3"},
    {"bare LF ends the number and swallows the next line", "", "A.DAT 12\nB.DAT 3\nC 4\n",
     "1 A.DAT 12 | 1 C 4 | 3"},
    {"bare LF inside a name is a name byte", "", "A\nB 3\r\n", "1 A\nB 3 | 3"},
    {"-f: blanks and number", "B.DAT", "  7\r\n", "1 B.DAT 7 | 3"},
    {"-f: no blanks at all", "B.DAT", "7\r\n", "1 B.DAT 7 | 3"},
    {"-f: a name is improper", "B.DAT", "A.DAT 7\r\n9\r\n", "0 | 1 B.DAT 9 | 3"},
    {"-f: empty line", "B.DAT", "\r\n  \r\n", "0 | 0 | 3"},
    {"-f: name over 32 bytes kept whole", k32 + "LONGER.DAT", " 3\r\n",
     "1 " + k32 + "LONGER.DAT 3 | 3"},
};

TEST(ReadTagLine, Cases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(read_all(c.input, c.completion.c_str()), c.calls) << c.what;
  }
}

// The completion name belongs to the call, not to the stream: the first line carries its own name,
// and the second starts with a blank, which is accepted because "F.DAT" is now given. Reusing
// `line` also shows that the earlier name is replaced.
TEST(ReadTagLine, ReadsCompletionNameAtEveryCall) {
  InStream in = InStream::from_bytes("A.DAT 1\r\n 2\r\n");
  TagLine line;
  ASSERT_EQ(read_tag_line(in, &line, ""), TagResult::Line);
  EXPECT_EQ(line.name, "A.DAT");
  ASSERT_EQ(read_tag_line(in, &line, "F.DAT"), TagResult::Line);
  EXPECT_EQ(line.name, "F.DAT");
  EXPECT_EQ(line.number, 2);
}

// The offsets add up the line lengths with their CR LF: 10 for "A 1 rest", 4 more for "BB" and 10
// more for "C 123456". Improper lines must be consumed whole too, or the next call would start in
// the middle of one.
TEST(ReadTagLine, StreamStandsAfterTheLineEnd) {
  InStream in = InStream::from_bytes("A 1 rest\r\nBB\r\nC 123456\r\nD 5\r\n");
  TagLine line;
  EXPECT_EQ(read_tag_line(in, &line, ""), TagResult::Line);
  EXPECT_EQ(in.tell(), 10);
  EXPECT_EQ(read_tag_line(in, &line, ""), TagResult::Improper);
  EXPECT_EQ(in.tell(), 14);
  EXPECT_EQ(read_tag_line(in, &line, ""), TagResult::Improper);
  EXPECT_EQ(in.tell(), 24);
}

// The window's reading of a line against the byte by byte rule, on random
// tag texts (names up to and past 32 bytes, blanks, up to six digits, CR,
// LF, NUL and lone bytes anywhere) read from files in reads of a few bytes,
// so that windows end everywhere: every call's result, name, number and
// where it leaves the stream must agree.
TEST(TagReading, WindowAgreesWithTheByteRule) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 rng(3232);
  const char* const kPieces[] = {"S", "DATA", "d", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", " ", "\t", "  ",
                                 "1", "12", "99999", "123456", "\r\n", "\r", "\n", "x", "\r\n"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (int k = static_cast<int>(rng() % 60); k > 0; --k) {
      // The literal has seven bytes before its terminator, with NUL at index 5 and 'a' at index 6,
      // so % 7 reaches both. Building the string from a count and a char keeps the NUL. "\r\n"
      // stands twice in kPieces to make whole line ends more frequent.
      text += rng() % 3 == 0 ? std::string(kPieces[rng() % 16]) : std::string(1, "S 7\r\n\0a"[rng() % 7]);
      // Runs of 1 to 40 N's push names across the 32-byte limit.
      if (rng() % 9 == 0) text += std::string(1 + rng() % 40, 'N');
    }
    // Rounds 0, 5, 10 and so on read with a completion name, 80 of the 400.
    const char* completion = round % 5 == 0 ? "COMP" : "";
    const size_t reads[] = {1, 3, 7, 64};
    InStream fast = test::file_stream(text, reads[rng() % 4]);
    InStream slow = InStream::from_bytes(text);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << testing::PrintToString(text));
    for (int call = 0; call < 200; ++call) {
      // Fresh objects for each call, so a name or number left from an earlier line cannot hide a
      // missing assignment.
      TagLine a;
      TagLine b;
      const TagResult ra = read_tag_line(fast, &a, completion);
      const TagResult rb = read_tag_line_by_bytes(slow, &b, completion);
      ASSERT_EQ(ra, rb) << call;
      // Checked for improper lines and the end as well. Once the two streams stand at different
      // places the later calls no longer read the same line, so the test stops at the first
      // difference.
      ASSERT_EQ(fast.tell(), slow.tell()) << call;
      // Name and number are compared just for a Line result, the one that delivers them.
      if (ra == TagResult::Line) {
        ASSERT_EQ(a.name, b.name) << call;
        ASSERT_EQ(a.number, b.number) << call;
      }
      if (ra == TagResult::End) break;
    }
  }
}

}  // namespace
}  // namespace kivo

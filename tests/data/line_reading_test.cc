// Line classification, line skip, character read, line copy and column copy,
// each with where it leaves the stream.
#include "data/line_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivo {
namespace {

// One classification: its result, the position after the mark (record
// lines only) and where the stream stands afterwards.
struct Step {
  LineKind kind;
  // Set to -1 for the other kinds, so a step does not depend on what classify_line left in the
  // variable.
  int64_t after_mark;
  int64_t next;
  bool operator==(const Step&) const = default;
};

// Lets gtest print readable steps when a comparison fails; a scoped enum has no stream output of
// its own, hence the cast.
std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << "{" << static_cast<int>(s.kind) << ", " << s.after_mark << ", " << s.next << "}";
}

constexpr LineKind P = LineKind::Plain;
constexpr LineKind R = LineKind::Record;
constexpr LineKind E = LineKind::End;

// Classifies line after line until the end of the file.
std::vector<Step> classify_all(const std::string& bytes, const std::string& mark) {
  InStream in = InStream::from_bytes(bytes);
  std::vector<Step> steps;
  // The bound ends the loop even if End never comes; the list then lacks its closing E and the
  // comparison fails.
  for (int guard = 0; guard < 20; ++guard) {
    int64_t after = -1;
    LineKind kind = classify_line(in, mark, &after);
    steps.push_back({kind, kind == R ? after : -1, in.tell()});
    if (kind == E) break;
  }
  return steps;
}

TEST(ClassifyLine, Cases) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string mark;
    std::vector<Step> steps;
  };
  // Bytes read while comparing the mark belong to the line. With mark "@@", "@\r\n" is a plain
  // line of 3 bytes; in "\rX@a" the CR takes X along, so the next line starts at 2. A file that
  // stops inside the mark gives End, not Plain, with the stream after the bytes read.
  const Case cases[] = {
      {"empty file", "", "@", {{E, -1, 0}}},
      {"empty file, empty mark", "", "", {{E, -1, 0}}},
      {"comment then records",
       "c\r\n@a\r\n b\r\n",
       "@",
       {{P, -1, 3}, {R, 4, 7}, {P, -1, 11}, {E, -1, 11}}},
      {"last record line without line end", "@a", "@", {{R, 1, 2}, {E, -1, 2}}},
      {"empty mark: last line without line end counts",
       "a\r\nb",
       "",
       {{R, 0, 3}, {R, 3, 4}, {E, -1, 4}}},
      {"empty mark: as many records as CR LF pairs",
       "a\r\n\r\n",
       "",
       {{R, 0, 3}, {R, 3, 5}, {E, -1, 5}}},
      {"empty line is plain for a non-empty mark",
       "\r\n@x\r\n",
       "@",
       {{P, -1, 2}, {R, 3, 6}, {E, -1, 6}}},
      {"a line that is only the start of the mark",
       "@\r\n@@x\r\n",
       "@@",
       {{P, -1, 3}, {R, 5, 8}, {E, -1, 8}}},
      {"mark found at the end of the file", "@", "@@", {{E, -1, 1}}},
      {"a line that begins with the mark twice", "@@x\r\n", "@", {{R, 1, 5}, {E, -1, 5}}},
      {"form feed mark",
       "\x0c"
       "a\r\n@b\r\n",
       "\x0c",
       {{R, 1, 4}, {P, -1, 8}, {E, -1, 8}}},
      {"a bare LF at the mark takes the next line with it",
       "\nX\r\n@a\r\n",
       "@",
       {{P, -1, 4}, {R, 5, 8}, {E, -1, 8}}},
      {"CR at the mark: the byte after it is taken unexamined",
       "\rX@a\r\n",
       "@",
       {{P, -1, 2}, {R, 3, 6}, {E, -1, 6}}},
      {"the mark is compared byte by byte, case-sensitively",
       "@A\r\n@a\r\n",
       "@a",
       {{P, -1, 4}, {R, 6, 8}, {E, -1, 8}}},
      {"^Z after the last line end is a plain last line",
       "@a\r\n\x1a",
       "@",
       {{R, 1, 4}, {P, -1, 5}, {E, -1, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(classify_all(c.bytes, c.mark), c.steps);
  }
}

TEST(SkipLine, StopsAfterTheLfOrAtTheEnd) {
  InStream in = InStream::from_bytes("ab\rc\nd");
  // The lone CR at 2 does not stop the skip; the LF at 4 does, which leaves the stream at d.
  EXPECT_EQ(skip_line(in), '\n');
  EXPECT_EQ(in.tell(), 5);
  // The unfinished last line is consumed too, and kEof tells the caller that no LF ended it.
  EXPECT_EQ(skip_line(in), kEof);
  EXPECT_EQ(in.tell(), 6);
  EXPECT_EQ(skip_line(in), kEof);
}

TEST(ReadChar, Cases) {
  struct Case {
    std::string bytes;
    int code;
    int64_t next;
  };
  // A double-byte code is lead * 256 + trail, so 82 and a0 give 0x82a0. The string holding 00 is
  // built with an explicit length, since a plain literal would end at the NUL and test a single
  // lead byte instead.
  const Case cases[] = {
      {"", kEof, 0},
      {"A", 'A', 1},
      {"ab", 'a', 1},  // the second byte is pushed back
      {"\x82\xa0x", 0x82a0, 2},
      {std::string("\x82\x00", 2), 0x8200, 2},
      {"\x82\r\n", 0x820d, 2},  // the trail byte is taken whatever it is
      {"\x82", 0x82, 1},        // a lead byte that is the last byte alone
      {"\xa0\x82", 0xa0, 1},    // half-width katakana is single-byte
      {"\xe0\x40", 0xe040, 2},
      {"\xfd\x40", 0xfd, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    InStream in = InStream::from_bytes(c.bytes);
    EXPECT_EQ(read_char(in), c.code);
    EXPECT_EQ(in.tell(), c.next);
  }
}

struct CopyCase {
  const char* what;
  std::string bytes;
  int n;  // column limit; 0 means line copy
  std::string written;
  int64_t next;
};

void check_copies(const std::vector<CopyCase>& cases) {
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    InStream in = InStream::from_bytes(c.bytes);
    std::string sink;
    {
      // The block destroys out before sink is compared, so the check does not depend on when out
      // hands its bytes over.
      OutStream out(&sink);
      // Limit 0 selects line copy, so these tables cannot ask copy_columns for zero columns.
      if (c.n == 0) {
        copy_line(in, out);
      } else {
        copy_columns(in, out, c.n);
      }
    }
    EXPECT_EQ(sink, c.written);
    EXPECT_EQ(in.tell(), c.next);
  }
}

TEST(CopyLine, Cases) {
  // In "ab\rXcd" the CR ends the line and X is read in the place of an LF, so the stream stops at
  // 4, before cd. A line end is written even where none was read: "abc" is 3 bytes in and 5 out.
  check_copies({
      {"line with its line end", "abc\r\nX", 0, "abc\r\n", 5},
      {"last line without line end", "abc", 0, "abc\r\n", 3},
      {"empty rest of the file", "", 0, "\r\n", 0},
      {"CR followed by another byte: that byte is lost", "ab\rXcd\r\n", 0, "ab\r\n", 4},
      {"an LF alone is an ordinary byte", "a\nb\r\n", 0, "a\nb\r\n", 5},
      {"^Z is an ordinary byte", "\x1a", 0, "\x1a\r\n", 1},
      {"double-byte text passes whole", "\x82\xa0\x95\x5c\r\n", 0, "\x82\xa0\x95\x5c\r\n", 6},
  });
}

TEST(CopyColumns, Cases) {
  std::string fifty_eight(58, 'a');
  // A lead byte is not written until its trail fits too: after 58 letters the pair needs columns
  // 59 and 60, so limit 59 drops it and limit 60 keeps it. In "\x82\r\nb\r\nc" the CR at 1 is a
  // trail byte, so the LF at 2 is text and the line ends with the CR LF at 4 and 5. After a cut
  // the rest of the line is still consumed, hence 8 for "abcdef\r\nX".
  check_copies({
      {"a lead byte at column 59 is dropped with its trail", fifty_eight + "\x82\xa0zz\r\nnext", 59,
       fifty_eight + "\r\n", 64},
      {"the limit falls after a whole double-byte character", fifty_eight + "\x82\xa0zz\r\n", 60,
       fifty_eight + "\x82\xa0\r\n", 64},
      {"cut inside a line", "abcdef\r\nX", 3, "abc\r\n", 8},
      {"line shorter than the limit", "ab\r\nX", 5, "ab\r\n", 4},
      {"the end of the file before the limit", "ab", 5, "ab\r\n", 2},
      {"a held lead byte at the end of the file is dropped", "a\x82", 5, "a\r\n", 2},
      {"a held lead byte takes a CR as its trail byte", "\x82\r\nb\r\nc", 5, "\x82\r\nb\r\n", 6},
      {"the limit exactly at the line end", "abc\r\nX", 3, "abc\r\n", 5},
      {"limit 1 over a double-byte character", "\x82\xa0\r\n", 1, "\r\n", 4},
  });
}

}  // namespace
}  // namespace kivo

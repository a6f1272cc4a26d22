// Line, field and record positioning, field copy and field write, with every
// kind of separator.
#include "data/field_positioning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kivo {
namespace {

// The fields of the line at the start of `bytes`, each found by field
// positioning from the line start and taken by field write, until a field is
// not found.
std::vector<std::string> fields_of(const std::string& bytes, uint16_t separator) {
  std::vector<std::string> fields;
  InStream in = InStream::from_bytes(bytes);
  // The bound ends the loop even if position_field never reports a missing field; the longest case
  // here has three.
  for (int f = 1; f < 20; ++f) {
    // Field numbers count from where the stream stands, and the last write_field has moved it on,
    // so each round starts again at the line's first byte.
    in.seek(0);
    if (!position_field(in, separator, f)) break;
    std::string sink;
    int width = 0;
    {
      OutStream out(&sink);
      width = write_field(in, separator, out);
    }
    EXPECT_EQ(width, static_cast<int>(sink.size()));
    fields.push_back(sink);
  }
  return fields;
}

TEST(Fields, EverySeparatorKind) {
  struct Case {
    const char* what;
    // 0 splits at runs of blanks and a value below 0x100 is one byte; otherwise the high byte is
    // the lead and the low byte the trail, so 0x8141 stands for the bytes 81 41.
    uint16_t separator;
    std::string line;
    std::vector<std::string> fields;
  };
  // Splitting goes by whole characters: in "x\x88\x81\x41y" the lead 88 takes 81 as its trail,
  // which leaves 41 as an ordinary A, so 0x8141 does not match. Some literals are broken after a
  // hex escape because a following hex digit, as in "\x40b", would be read as part of it.
  const Case cases[] = {
      {"blanks: leading run gives an empty field 1", 0, "  a  b\r\n", {"", "a", "b"}},
      {"blanks: trailing blanks start no field", 0, "a b \t \r\nc d", {"a", "b"}},
      {"blanks: TAB and space mix into one separator", 0, "a \t b", {"a", "b"}},
      {"blanks: full-width space is an ordinary character",
       0,
       "a\x81\x40"
       "b c",
       {"a\x81\x40"
        "b",
        "c"}},
      {"blanks: empty line", 0, "\r\nx y", {""}},
      {"comma: two in a row enclose an empty field", ',', "a,,b\r\n", {"a", "", "b"}},
      {"comma: one at the end gives an empty last field", ',', "a,b,\r\n", {"a", "b", ""}},
      {"comma: blanks belong to the field", ',', " a b ,c", {" a b ", "c"}},
      {"TAB: two in a row, a space inside a field", '\t', "a\t\tb c\r\n", {"a", "", "b c"}},
      {"bar: a trail byte 0x7C does not split", '|', "x\x83\x7cy|z\r\n", {"x\x83\x7cy", "z"}},
      {"double-byte separator splits where the whole character stands",
       0x8141,
       "a\x81\x41"
       "b\r\n",
       {"a", "b"}},
      {"double-byte separator across two characters does not split",
       0x8141,
       "x\x88\x81\x41y\r\n",
       {"x\x88\x81\x41y"}},
      {"two single-byte characters match nothing", 0x6162, "ab,ab ab\r\n", {"ab,ab ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fields_of(c.line, c.separator), c.fields);
  }
}

TEST(PositionField, WhereTheStreamStands) {
  struct Case {
    const char* what;
    uint16_t separator;
    std::string bytes;
    int n;
    bool found;
    int64_t next;
  };
  // With blanks, "a  \r\nX" has no field 2: the line end at 3 and 4 is consumed and the stream
  // stands at 5. With a comma, "a,\r\nX" has an empty field 2, so the stream stays at 2, before
  // the CR, where a following read finds the field empty.
  const Case cases[] = {
      {"field 0 is field 1, nothing read", 0, "a b", 0, true, 0},
      {"field 1, nothing read", 0, " a", 1, true, 0},
      {"at the first byte of the field", 0, "a  b\r\n", 2, true, 3},
      {"after trailing blanks: not found after the line end", 0, "a  \r\nX", 2, false, 5},
      {"past the last field: after the line end", 0, "a b\r\nX", 3, false, 5},
      {"past the last field at the end of the file", 0, "a b", 3, false, 3},
      {"blanks up to the end of the file", 0, "a  ", 2, false, 3},
      {"separator right before the line end", ',', "a,\r\nX", 2, true, 2},
      {"not found after the line end", ',', "a,b\r\nX", 3, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InStream in = InStream::from_bytes(c.bytes);
    EXPECT_EQ(position_field(in, c.separator, c.n), c.found);
    EXPECT_EQ(in.tell(), c.next);
  }
}

TEST(CopyField, Cases) {
  struct Case {
    const char* what;
    uint16_t separator;
    std::string bytes;
    size_t m;
    std::string copied;
    int64_t next;
  };
  std::string forty(40, 'k');
  std::string twenty_nine(29, 'k');
  std::string twenty_eight(28, 'k');
  // After 29 bytes the pair would fill bytes 30 and 31, so it is left out whole; after 28 it ends
  // exactly at 30. The limit does not count the NUL. The whole line is consumed even after a cut:
  // 40 + 2 + 2 gives 44.
  const Case cases[] = {
      {"a 40-byte field cut to 30", 0, forty + " x\r\nN", 30, std::string(30, 'k'), 44},
      {"29 when a double-byte character would straddle the limit", 0,
       twenty_nine + "\x82\xa0zz\r\nN", 30, twenty_nine, 35},
      {"a double-byte character that just fits", 0, twenty_eight + "\x82\xa0zz\r\n", 30,
       twenty_eight + "\x82\xa0", 34},
      {"field empty at the line end: only the NUL, CR LF read", 0, "\r\nN", 30, "", 2},
      {"ends at a blank and finishes the line", 0, "ab cd\r\nN", 30, "ab", 7},
      {"ends at the separator and finishes the line", ',', "ab,cd\r\nN", 30, "ab", 7},
      {"ends at the end of the file", ',', "ab", 30, "ab", 2},
      {"a double-byte separator", 0x8141, "\x82\xa0\x81\x41z\r\n", 30, "\x82\xa0", 7},
      {"limit 99", 0, std::string(120, 'w'), 99, std::string(99, 'w'), 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InStream in = InStream::from_bytes(c.bytes);
    char buf[100];
    // With a non-zero filler the NUL that ends the string must come from copy_field; a zeroed
    // buffer would hide a missing one.
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(copy_field(in, c.separator, buf, c.m), c.copied.size());
    EXPECT_EQ(std::string(buf), c.copied);
    EXPECT_EQ(in.tell(), c.next);
  }
}

TEST(WriteField, WidthAndWhereTheStreamStands) {
  InStream in = InStream::from_bytes(
      "a\x82\xa0"
      "b c\r\nN");
  std::string sink;
  {
    OutStream out(&sink);
    EXPECT_EQ(write_field(in, 0, out), 4);
  }
  EXPECT_EQ(sink,
            "a\x82\xa0"
            "b");
  // The blank at 4 ends the field unwritten; c and the line end are read and dropped, which leaves
  // the stream at N.
  EXPECT_EQ(in.tell(), 8);
}

// A record "@a" with line 2 "b", then the record "@c" with line 2 "d" and no
// line end at the end of the file.
const std::string kTwoRecords = "@a\r\nb\r\n@c\r\nd";

TEST(PositionLine, Cases) {
  struct Case {
    int64_t start;  // the position after the mark
    int n;
    bool found;
    int64_t next;
  };
  const Case cases[] = {
      {1, 1, true, 1},                      // line 1: the stream does not move
      {1, 2, true, 4},                      // at the start of line 2
      {1, 3, false, 7},                     // at the start of the next record line
      {8, 2, true, 11}, {8, 3, false, 12},  // the last record: at the end of the file
      {1, 0, false, 1},                     // a line number below 1 addresses nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " line " << c.n);
    InStream in = InStream::from_bytes(kTwoRecords);
    in.seek(c.start);
    EXPECT_EQ(position_line(in, "@", c.n), c.found);
    EXPECT_EQ(in.tell(), c.next);
  }
}

TEST(PositionLine, UsesTheRecordMarkInForce) {
  InStream in = InStream::from_bytes("a\r\nb\r\n");
  // The search passes a and its line end, meets a new record line at 3 and stops before it.
  EXPECT_FALSE(position_line(in, "", 2));  // every line is a record of one line
  EXPECT_EQ(in.tell(), 3);
}

TEST(PositionRecord, Cases) {
  const std::string file = "x\r\n@a\r\nb\r\n@c\r\n";
  struct Case {
    int n;
    bool found;
    int64_t next;
  };
  // Records count from 0, unlike lines and fields. Record 0 is at 3, past the leading x line, and
  // a found record leaves the stream on its mark, not after it. Numbers 2 and 5 both run to the
  // end at 14.
  const Case cases[] = {{0, true, 3}, {1, true, 10}, {2, false, 14}, {5, false, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    InStream in = InStream::from_bytes(file);
    EXPECT_EQ(position_record(in, "@", c.n), c.found);
    EXPECT_EQ(in.tell(), c.next);
  }
}

}  // namespace
}  // namespace kivo

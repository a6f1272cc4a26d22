// The fields of a line held in memory against field positioning and field
// write over a stream that holds the same bytes: random lines rich in
// blanks, separators of one byte and of two, lead bytes (also before a blank,
// a separator, a CR and as the last byte), trail bytes that look like
// separators, lone CRs, NUL and empty fields.
#include "data/line_fields.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/byte_stream.h"
#include "data/field_positioning.h"

namespace kivo {
namespace {

// Two readings of the same bytes meet here: stream_field takes field n through position_field and
// write_field, while line_field takes it straight from the string. Fixed examples pin the fields
// themselves, random lines hold the two readings together, and line_fields is then held against
// line_field called for n = 1, 2 and on until none is found. `found` is kept apart from the text
// because a field can be present and still empty.
struct StreamField {
  bool found;
  std::string text;
};

// Each call opens a fresh stream over the line, so field n is always counted from the line's start
// and no earlier call affects it.
StreamField stream_field(const std::string& line, uint16_t separator, int n) {
  InStream in = InStream::from_bytes(line);
  if (!position_field(in, separator, n)) return {false, ""};
  std::string sink;
  {
    // The inner scope ends `out` before `sink` is returned, so nothing the stream may still hold
    // back is missed.
    OutStream out(&sink);
    write_field(in, separator, out);
  }
  return {true, sink};
}

TEST(LineFields, Examples) {
  struct Case {
    const char* what;
    // 0 splits at blanks; a value above 0xFF is a byte pair, high byte first, so 0x8141 matches
    // the bytes 81 41.
    uint16_t separator;
    std::string line;
    std::vector<std::string> fields;
  };
  // The double-byte line is written as two literals because a `b` right after \x41 would be read
  // as one more hex digit.
  const Case cases[] = {
      {"blanks: a leading run gives an empty field 1", 0, "  a \t b", {"", "a", "b"}},
      {"blanks: trailing blanks start no field", 0, "a b \t ", {"a", "b"}},
      {"blanks: empty line", 0, "", {""}},
      {"comma: empty fields, one at the end", ',', "a,,b,", {"a", "", "b", ""}},
      {"bar: a trail byte 0x7C does not split", '|', "x\x83\x7cy|z", {"x\x83\x7cy", "z"}},
      {"double-byte separator",
       0x8141,
       "a\x81\x41\x82\xA0\x81\x41"
       "b",
       {"a", "\x82\xA0", "b"}},
      {"trail byte 0x5C before a blank", 0, "\x83\x5C \x83\x5C", {"\x83\x5C", "\x83\x5C"}},
      {"a CR ends the line", 0, "a b\rc d", {"a", "b"}},
      {"a lead byte takes a CR as its trail", 0, "a \x81\rc d", {"a", "\x81\rc", "d"}},
      {"a last lead byte stands alone", 0, "a \x81", {"a", "\x81"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (int n = 1; n < 10; ++n) {
      bool found = false;
      std::string_view f = line_field(c.line, c.separator, n, &found);
      if (!found) break;
      got.emplace_back(f);
    }
    EXPECT_EQ(got, c.fields);
    EXPECT_EQ(line_field_count(c.line, c.separator), static_cast<int>(c.fields.size()));
  }
}

TEST(LineFields, AgreeWithTheStreamOnRandomLines) {
  std::mt19937 rng(20261231);
  // Bytes are drawn singly, so a lead byte can land before anything, or last. 0x5C and 0x7C are
  // also the backslash and the bar.
  const char pieces[] = {'a',    ' ',    '\t',   ',',    '|',    '\\',   '\r',   '\0',  '\x81',
                         '\x83', '\x5C', '\x7C', '\x41', '\xE0', '\xFC', '\x40', '\xA6'};
  const uint16_t separators[] = {0, ',', '|', '\t', 0x8141, 0x837C, 0x81, 'a' << 8 | 'b'};
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const int length = static_cast<int>(rng() % 16);
    for (int i = 0; i < length; ++i) line += pieces[rng() % sizeof pieces];
    const uint16_t separator = separators[rng() % (sizeof separators / sizeof separators[0])];
    int count = 0;
    // A line of L bytes has at most L + 1 fields (three commas give four), so L + 2 always asks
    // past the last one.
    for (int n = 0; n <= length + 2; ++n) {
      SCOPED_TRACE(testing::Message() << "line " << testing::PrintToString(line) << " separator "
                                      << separator << " field " << n);
      const StreamField want = stream_field(line, separator, n);
      bool found = false;
      const std::string_view got = line_field(line, separator, n, &found);
      ASSERT_EQ(found, want.found);
      ASSERT_EQ(std::string(got), want.text);
      if (found && n >= 1) count = n;
    }
    ASSERT_EQ(line_field_count(line, separator), count) << testing::PrintToString(line);
  }
}

// All the fields at once are the fields one by one.
TEST(LineFields, AllAtOnceAreTheFieldsOneByOne) {
  std::mt19937 rng(29);
  const char pieces[] = {'a', ' ', '\t', ',', '\r', '\0', '\x81', '\x41', '\x82', '\xA0'};
  const uint16_t separators[] = {0, ',', 0x8141};
  // Kept across rounds on purpose: line_fields must replace what the previous line left, or the
  // comparison fails.
  std::vector<std::string_view> all;
  for (int round = 0; round < 5000; ++round) {
    std::string line;
    const int length = static_cast<int>(rng() % 14);
    for (int i = 0; i < length; ++i) line += pieces[rng() % sizeof pieces];
    for (uint16_t separator : separators) {
      std::vector<std::string_view> one_by_one;
      for (int n = 1;; ++n) {
        bool found = false;
        const std::string_view f = line_field(line, separator, n, &found);
        if (!found) break;
        one_by_one.push_back(f);
      }
      line_fields(line, separator, &all);
      ASSERT_EQ(all, one_by_one) << testing::PrintToString(line) << " " << separator;
    }
  }
}

TEST(LineFields, TextEndIsTheFirstCrThatIsNoTrailByte) {
  EXPECT_EQ(line_text_end("abc"), 3u);
  EXPECT_EQ(line_text_end("ab\rc"), 2u);
  // 0x81 takes the CR at index 1 as its trail byte, so the text runs on to the CR at index 3.
  EXPECT_EQ(line_text_end("\x81\r"
                          "a\rb"),
            3u);
  EXPECT_EQ(line_text_end(""), 0u);
}

}  // namespace
}  // namespace kivo

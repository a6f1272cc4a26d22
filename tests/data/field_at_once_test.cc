// A field of the record line found at once against the reading by the rules:
// classify_line for the byte after the mark, position_field and write_field
// over the whole bytes. Random record lines rich in blanks, separators (one
// byte and double-byte), lead bytes (also right before a CR, a blank or the
// end), lone CRs and LFs, NUL and parts of marks are cut at every byte; where
// the fast reading answers, whether the field is there and its bytes must be
// what the rules give; and it must answer for clean lines whole in the window.
#include "data/field_at_once.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>

#include "data/field_positioning.h"
#include "data/line_reading.h"

namespace kivo {
namespace {

struct Slow {
  bool found;
  std::string field;
};

// Field n of the record line at the start of s, by the rules; nothing found
// where s does not begin with a record line.
Slow slow_field(const std::string& s, std::string_view mark, uint16_t separator, int n) {
  InStream in = InStream::from_bytes(s);
  int64_t after_mark = 0;
  if (classify_line(in, mark, &after_mark) != LineKind::Record) return {false, ""};
  in.seek(after_mark);
  if (!position_field(in, separator, n)) return {false, ""};
  std::string sink;
  {
    OutStream out(&sink);
    write_field(in, separator, out);
  }
  return {true, sink};
}

std::string random_line(std::mt19937& rng, std::string_view mark) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kPieces[] = {
      "a"sv,    "b"sv,    " "sv,  "\t"sv, "  "sv, ","sv,   "\x81@"sv, "\x81"sv, "\x82"sv, "\x82\xa0"sv, "\r"sv,
      "\n"sv,   "\r\n"sv, "\0"sv, "@"sv,  "\x9f"sv, "\xe0"sv, "\xa0"sv, "\\"sv, "\x81\r"sv, "\x81 "sv};
  std::string s;
  if (rng() % 8 != 0) s += mark;
  const int pieces = static_cast<int>(rng() % 24);
  for (int i = 0; i < pieces; ++i) s += kPieces[rng() % std::size(kPieces)];
  if (rng() % 2 != 0) s += "\r\n@next";
  return s;
}

TEST(FieldAtOnce, AgreesWithTheRulesOnEveryCutOfRandomLines) {
  std::mt19937 rng(20261221);
  const std::string_view marks[] = {"@", "", "@@", "\x81@", "a\r"};
  const uint16_t separators[] = {0, ',', 0x8140, '\r', 0x81};
  int answered = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string_view mark = marks[rng() % std::size(marks)];
    uint16_t separator = separators[rng() % std::size(separators)];
    int n = 1 + static_cast<int>(rng() % 5);
    std::string s = random_line(rng, mark);
    Slow slow = slow_field(s, mark, separator, n);
    for (size_t cut = 0; cut <= s.size(); ++cut) {
      std::span<const uint8_t> w(reinterpret_cast<const uint8_t*>(s.data()), cut);
      FieldAtOnce fast{};
      if (!field_at_once(w, mark, separator, n, &fast)) continue;
      ++answered;
      SCOPED_TRACE(testing::Message() << "line \"" << s << "\" cut " << cut << " field " << n
                                      << " separator " << separator);
      ASSERT_EQ(fast.found, slow.found);
      if (fast.found) {
        ASSERT_LE(fast.start + fast.len, cut);
        EXPECT_EQ(std::string(s, fast.start, fast.len), slow.field);
      }
    }
  }
  EXPECT_GT(answered, 10000);
}

TEST(FieldAtOnce, AnswersForAWholeCleanLine) {
  struct Case {
    const char* line;
    uint16_t separator;
    int n;
    bool found;
    const char* field;
  };
  const Case cases[] = {
      {"@key rest\r\n", 0, 1, true, "key"},
      {"@ \t key\r\n", 0, 2, true, "key"},
      {"@a\x81 b c\r\n", 0, 2, true, "c"},  // the blank after a lead byte is its trail
      {"@a b \r\n", 0, 3, false, ""},
      {"@a,,b\r\n", ',', 3, true, "b"},
      {"@a\x81\x40" "b\r\n", 0x8140, 2, true, "b"},
      {"@a\r\n", 0, 1, true, "a"},
      {"@\r\n", 0, 2, false, ""},
  };
  for (const Case& c : cases) {
    std::string s(c.line);
    std::span<const uint8_t> w(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    FieldAtOnce fast{};
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(field_at_once(w, "@", c.separator, c.n, &fast));
    EXPECT_EQ(fast.found, c.found);
    if (c.found) {
      EXPECT_EQ(std::string(s, fast.start, fast.len), c.field);
    }
  }
}

// A line cut inside its field, or inside the mark, is not decided: the rest
// may lie past the window, or the window may be all a failed read gave.
TEST(FieldAtOnce, NoAnswerWhereTheWindowEndsFirst) {
  const std::string s = "@@key\x81";
  for (size_t cut = 0; cut <= s.size(); ++cut) {
    std::span<const uint8_t> w(reinterpret_cast<const uint8_t*>(s.data()), cut);
    FieldAtOnce fast{};
    EXPECT_FALSE(field_at_once(w, "@@", 0, 1, &fast)) << cut;
  }
}

}  // namespace
}  // namespace kivo

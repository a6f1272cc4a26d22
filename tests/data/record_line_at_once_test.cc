// The record line read at once against the scan's reading by the line and
// field rules: random record lines rich in blanks, marks, lead bytes (also
// right before a CR or an LF), lone CRs and LFs, NUL and long keys, each read
// from every cut of the window. Where the fast reading answers, its length,
// key and cleanliness must be what classify_line, position_key_field,
// copy_field_only and passed_clean_lines give over the whole bytes; where
// the line is clean and its key holds no lead byte before the CR, it must
// answer.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <string_view>

#include "data/byte_stream.h"
#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "data/plain_lines.h"
#include "data/record_line_at_once.h"
#include "data/record_scan.h"
#include "data/record_table.h"

namespace kivo {
namespace {

// The scan's reading of the line at the start of s, by the rules.
struct SlowReading {
  bool record = false;
  int64_t next = 0;  // where the next line starts
  std::string key;
  bool clean = false;
};

SlowReading read_by_rules(const std::string& s, std::string_view mark) {
  InStream in = InStream::from_bytes(s);
  SlowReading r;
  int64_t after = 0;
  r.record = classify_line(in, mark, &after) == LineKind::Record;
  r.next = in.tell();
  if (!r.record) return r;
  r.clean = passed_clean_lines(in, 0);
  in.seek(after);
  const RecordSyntax syntax{mark, 0};
  const Address address;
  EXPECT_TRUE(position_key_field(in, syntax, address));
  char copy[kKeyBytes + 1];
  const size_t n = copy_field_only(in, 0, copy, kKeyBytes);
  r.key.assign(copy, n);
  return r;
}

const char* const kPieces[] = {"a", "b", "Z", "1", " ", "\t", "@", "\x81", "\x82\xA0", "\x9F",
                               "\xE0", "\xFC", "\x40", "\x5C", "\x7C", "" /* NUL */,
                               "\r", "\n", "\x81\r\n", "\xE0\n", "\r@", "\x82\xA0\x82\xA1"};

std::string random_line(std::mt19937& rng, const std::string& mark) {
  std::string s = rng() % 8 == 0 ? mark.substr(0, rng() % (mark.size() + 1)) : mark;
  const size_t pieces = rng() % 5 == 0 ? 20 + rng() % 60 : rng() % 14;
  const bool broken = rng() % 3 == 0;
  for (size_t k = 0; k < pieces; ++k) {
    size_t i = rng() % (sizeof kPieces / sizeof kPieces[0]);
    if (!broken && i >= 16) i = rng() % 16;
    if (i == 15) {
      s += '\0';
    } else {
      s += kPieces[i];
    }
  }
  if (rng() % 10 != 0) s += rng() % 6 == 0 ? "\x81\r\n" : "\r\n";
  // What follows the line: another record line, a plain one, or nothing.
  if (rng() % 2) s += mark + "x\r\n";
  return s;
}

TEST(RecordLineAtOnce, AgreesWithTheRulesOnEveryCutOfTheWindow) {
  const std::string marks[] = {"@", "@", "@@", "a@", "\x81", "\x81@", ","};
  int answered = 0;
  for (int round = 0; round < 20000; ++round) {
    std::mt19937 rng(7100 + round);
    const std::string& mark = marks[rng() % (sizeof marks / sizeof marks[0])];
    const std::string s = random_line(rng, mark);
    SCOPED_TRACE(testing::Message() << "round " << round << ", input "
                                    << testing::PrintToString(s));
    const SlowReading slow = read_by_rules(s, mark);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t cut = 0; cut <= s.size(); ++cut) {
      RecordLineAtOnce fast;
      if (!read_record_line_at_once({p, cut}, mark, &fast)) continue;
      ASSERT_TRUE(slow.record);
      ASSERT_TRUE(slow.clean);
      ASSERT_LE(fast.length, cut);
      EXPECT_EQ(static_cast<int64_t>(fast.length), slow.next);
      EXPECT_EQ(s.substr(fast.key_from, fast.key_length), slow.key);
      if (cut == s.size()) ++answered;
    }
    // A clean record line whose key walk meets no lead byte before the CR
    // is always read at once from the whole window.
    if (slow.record && slow.clean) {
      const size_t cr = static_cast<size_t>(slow.next) - 2;
      const bool lead_before_cr = cr > 0 && is_lead(p[cr - 1]);
      RecordLineAtOnce fast;
      if (!lead_before_cr) {
        EXPECT_TRUE(read_record_line_at_once({p, s.size()}, mark, &fast));
      }
    }
  }
  EXPECT_GT(answered, 2000);
}

TEST(RecordLineAtOnce, TakenOnlyForLineOneFieldOneSplitByBlanks) {
  const Address line_one;
  Address line_two;
  line_two.address_line = 2;
  Address field_two;
  field_two.address_field = 2;
  Address by_content;
  by_content.field_string = "a";
  Address line_by_content;
  line_by_content.line_string = "a";
  EXPECT_TRUE(reads_record_lines_at_once({"@", 0}, line_one));
  EXPECT_TRUE(reads_record_lines_at_once({"\x81@", 0}, line_one));
  EXPECT_FALSE(reads_record_lines_at_once({"", 0}, line_one));
  EXPECT_FALSE(reads_record_lines_at_once({"@\n", 0}, line_one));
  EXPECT_FALSE(reads_record_lines_at_once({"\r", 0}, line_one));
  EXPECT_FALSE(reads_record_lines_at_once({"@", ','}, line_one));
  EXPECT_FALSE(reads_record_lines_at_once({"@", 0}, line_two));
  EXPECT_FALSE(reads_record_lines_at_once({"@", 0}, field_two));
  EXPECT_FALSE(reads_record_lines_at_once({"@", 0}, by_content));
  EXPECT_FALSE(reads_record_lines_at_once({"@", 0}, line_by_content));
}

}  // namespace
}  // namespace kivo

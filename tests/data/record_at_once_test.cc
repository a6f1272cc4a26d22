// The record read at once against the scan's reading by the line and field
// rules: random records rich in blanks, marks and parts of marks, lead bytes
// (also right before a CR or an LF), lone CRs and LFs, NUL, long keys and
// long lines, each read from every cut of the window. Where the fast reading
// answers, its key (stored up to its first NUL), the lines it passed and
// where it stopped must be what classify_line, position_key_field,
// copy_field_only and passed_clean_lines give over the whole bytes; where
// the record line is clean and its key holds no lead byte before the CR, it
// must answer.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/byte_stream.h"
#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "data/plain_lines.h"
#include "data/record_at_once.h"
#include "data/record_scan.h"
#include "data/record_table.h"
#include "text/sjis.h"

namespace kivo {
namespace {

// The scan's reading of the lines of s by the rules: the record line first.
struct SlowLine {
  LineKind kind;
  size_t start;
  size_t next;  // where the next line starts
  bool clean;
};
struct SlowReading {
  std::vector<SlowLine> lines;  // up to the end
  std::string key;              // of a record line first
};

SlowReading read_by_rules(const std::string& s, std::string_view mark) {
  InStream in = InStream::from_bytes(s);
  SlowReading r;
  for (;;) {
    const int64_t start = in.tell();
    int64_t after = 0;
    const LineKind kind = classify_line(in, mark, &after);
    if (kind == LineKind::End) break;
    const int64_t next = in.tell();
    r.lines.push_back({kind, static_cast<size_t>(start), static_cast<size_t>(next),
                       passed_clean_lines(in, start)});
    if (start == 0 && kind == LineKind::Record) {
      in.seek(after);
      const RecordSyntax syntax{mark, 0};
      const Address address;
      EXPECT_TRUE(position_key_field(in, syntax, address));
      char copy[kKeyBytes + 1];
      const size_t n = copy_field_only(in, 0, copy, kKeyBytes);
      r.key.assign(copy, n);
      in.seek(next);
    }
  }
  return r;
}

const char* const kPieces[] = {"a", "b", "Z", "1", " ", "\t", "@", "\x81", "\x82\xA0", "\x9F",
                               "\xE0", "\xFC", "\x40", "\x5C", "\x7C", "" /* NUL */,
                               "\r", "\n", "\x81\r\n", "\xE0\n", "\r@", "\x82\xA0\x82\xA1"};

// A line: the mark (or part of it) now and then, random pieces, mostly CR LF.
std::string random_line(std::mt19937& rng, const std::string& mark, bool broken) {
  const int start = static_cast<int>(rng() % 10);
  std::string s = start == 0 ? mark.substr(0, rng() % (mark.size() + 1)) : start < 3 ? mark : "";
  const size_t pieces = rng() % 6 == 0 ? 20 + rng() % 60 : rng() % 14;
  for (size_t k = 0; k < pieces; ++k) {
    size_t i = rng() % (sizeof kPieces / sizeof kPieces[0]);
    if (!broken || rng() % 4 != 0) i = rng() % 16;
    if (i == 15) {
      s += '\0';
    } else {
      s += kPieces[i];
    }
  }
  if (!broken || rng() % 8 != 0) s += broken && rng() % 6 == 0 ? "\x81\r\n" : "\r\n";
  return s;
}

// A record line, then a few lines of any kind.
std::string random_record(std::mt19937& rng, const std::string& mark) {
  const bool broken = rng() % 3 == 0;
  std::string s = mark + random_line(rng, "", broken);
  if (rng() % 8 == 0) s = random_line(rng, mark, broken);
  const int more = static_cast<int>(rng() % 6);
  for (int i = 0; i < more; ++i) s += random_line(rng, mark, broken);
  return s;
}

TEST(RecordAtOnce, AgreesWithTheRulesOnEveryCutOfTheWindow) {
  const std::string marks[] = {"@", "@", "@@", "a@", "\x81", "\x81@", ","};
  int answered = 0;
  int plain_lines = 0;
  int long_records = 0;  // read at once to the end, past the short bytes
  for (int round = 0; round < 20000; ++round) {
    std::mt19937 rng(7100 + round);
    const std::string& mark = marks[rng() % (sizeof marks / sizeof marks[0])];
    const std::string s = random_record(rng, mark);
    SCOPED_TRACE(testing::Message() << "round " << round << ", mark " << testing::PrintToString(mark)
                                    << ", input " << testing::PrintToString(s));
    const SlowReading slow = read_by_rules(s, mark);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t cut = 0; cut <= s.size(); ++cut) {
      RecordAtOnce fast;
      if (!read_record_at_once({p, cut}, mark, &fast)) continue;
      // The record line, then plain_lines plain lines, all clean.
      ASSERT_GT(slow.lines.size(), static_cast<size_t>(fast.plain_lines));
      ASSERT_EQ(slow.lines[0].kind, LineKind::Record);
      EXPECT_EQ(s.substr(fast.key_from, fast.key_length), slow.key);
      // The key stored: the field up to its first NUL, zero to the end.
      char stored[sizeof fast.key] = {};
      const std::string c_key = slow.key.substr(0, slow.key.find('\0'));
      memcpy(stored, c_key.data(), c_key.size());
      EXPECT_EQ(std::string(fast.key, sizeof stored), std::string(stored, sizeof stored));
      for (int k = 0; k <= fast.plain_lines; ++k) {
        EXPECT_EQ(slow.lines[k].kind, k == 0 ? LineKind::Record : LineKind::Plain) << k;
        EXPECT_TRUE(slow.lines[k].clean) << k;
      }
      const size_t through = slow.lines[fast.plain_lines].next;
      EXPECT_EQ(fast.length, through);
      ASSERT_LE(fast.length, cut);
      if (cut < s.size()) continue;
      ++answered;
      plain_lines += fast.plain_lines;
      // From the whole bytes it stops only where a line is no clean plain
      // line, begins with the mark's first byte or an LF, or lies beyond
      // the bytes of a short record.
      const size_t next = static_cast<size_t>(fast.plain_lines) + 1;
      if (next < slow.lines.size()) {
        const SlowLine& line = slow.lines[next];
        EXPECT_TRUE(line.kind != LineKind::Plain || !line.clean || s[line.start] == mark[0] ||
                    s[line.start] == '\n' || line.start >= kShortRecordBytes ||
                    line.next > 2 * kShortRecordBytes);
      } else {
        long_records += fast.length > kShortRecordBytes;
      }
    }
    // A clean record line whose key walk meets no lead byte before the CR
    // is always read at once from the whole window.
    if (!slow.lines.empty() && slow.lines[0].kind == LineKind::Record && slow.lines[0].clean) {
      const size_t cr = slow.lines[0].next - 2;
      const bool lead_before_cr = cr > 0 && is_lead(p[cr - 1]);
      RecordAtOnce fast;
      if (!lead_before_cr) {
        EXPECT_TRUE(read_record_at_once({p, s.size()}, mark, &fast));
      }
    }
  }
  EXPECT_GT(answered, 2000);
  EXPECT_GT(plain_lines, 5000);
  EXPECT_GT(long_records, 0);
}

TEST(RecordAtOnce, TakenOnlyForLineOneFieldOneSplitByBlanks) {
  const Address line_one;
  Address line_two;
  line_two.address_line = 2;
  Address field_two;
  field_two.address_field = 2;
  Address by_content;
  by_content.field_string = "a";
  Address line_by_content;
  line_by_content.line_string = "a";
  EXPECT_TRUE(reads_records_at_once({"@", 0}, line_one));
  EXPECT_TRUE(reads_records_at_once({"\x81@", 0}, line_one));
  EXPECT_FALSE(reads_records_at_once({"", 0}, line_one));
  EXPECT_FALSE(reads_records_at_once({"@\n", 0}, line_one));
  EXPECT_FALSE(reads_records_at_once({"\r", 0}, line_one));
  EXPECT_FALSE(reads_records_at_once({"@", ','}, line_one));
  EXPECT_FALSE(reads_records_at_once({"@", 0}, line_two));
  EXPECT_FALSE(reads_records_at_once({"@", 0}, field_two));
  EXPECT_FALSE(reads_records_at_once({"@", 0}, by_content));
  EXPECT_FALSE(reads_records_at_once({"@", 0}, line_by_content));
}

}  // namespace
}  // namespace kivo

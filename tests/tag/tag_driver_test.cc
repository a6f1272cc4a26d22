// Marking the record that holds a tagged line, and keeping the tagged ones.
#include "tag/tag_driver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/tagged_records.h"
#include "support/text.h"

namespace kivo {
namespace {

// A table in file order whose records start on the given lines, all
// selected unless listed in `unselected`.
std::unique_ptr<RecordTable> table_on(const std::vector<uint16_t>& lines,
                                      const std::vector<int>& unselected = {}) {
  std::unique_ptr<RecordTable> t = RecordTable::allocate();
  for (size_t i = 0; i < lines.size(); ++i) {
    RecordSlot& s = t->slot(static_cast<int>(i));
    s.flags = SELECTED;
    s.record_number = static_cast<uint16_t>(i);
    s.line_number = lines[i];
  }
  for (int i : unselected) t->slot(i).flags = 0;
  return t;
}

// Positions whose tag mark is set, as "0 2 ...".
std::string marked(const RecordTable& t, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (t.slot(i).flags & TAG_MARK) s += test::concat(s.empty() ? "" : " ", std::to_string(i));
  }
  return s;
}

struct MarkCase {
  std::vector<uint16_t> record_lines;
  uint16_t line;
  std::string marked;
};

TEST(MarkTaggedRecord, TheRecordThatHoldsTheLine) {
  const MarkCase cases[] = {
      {{4, 7, 9}, 1, ""},  // ahead of the first record
      {{4, 7, 9}, 3, ""},
      {{4, 7, 9}, 4, "0"},  // on a record line
      {{4, 7, 9}, 6, "0"},  // inside a record
      {{4, 7, 9}, 8, "1"},
      {{4, 7, 9}, 9, "2"},
      {{4, 7, 9}, 65535, "2"},  // past the end: the last record
      {{1}, 1, "0"},
      // Numbers wrapped after 65 535: the last record numbered <= line.
      {{1, 65000, 3, 40}, 2, "0"},
      {{1, 65000, 3, 40}, 5, "2"},
      {{1, 65000, 3, 40}, 60000, "3"},
      {{1, 65000, 3, 40}, 65100, "3"},
      {{10, 65000, 3, 40}, 5, ""},  // below the first record's number
      {{10, 65000, 3, 40}, 20, "2"},
      {{5, 5, 9}, 6, "1"},  // equal numbers after a wrap of exactly 65 536
  };
  for (const MarkCase& c : cases) {
    int n = static_cast<int>(c.record_lines.size());
    std::unique_ptr<RecordTable> linear = table_on(c.record_lines);
    test::mark_tagged_record(*linear, n, c.line);
    EXPECT_EQ(marked(*linear, n), c.marked) << "line " << c.line;
    std::unique_ptr<RecordTable> fast = table_on(c.record_lines);
    TaggedRecordFinder(*fast, n).mark(c.line);
    EXPECT_EQ(marked(*fast, n), c.marked) << "finder, line " << c.line;
  }
}

TEST(MarkTaggedRecord, TwoLinesInOneRecordMarkItOnce) {
  std::unique_ptr<RecordTable> t = table_on({2, 7});
  TaggedRecordFinder finder(*t, 2);
  finder.mark(3);
  finder.mark(5);
  EXPECT_EQ(marked(*t, 2), "0");
  EXPECT_EQ(t->slot(0).flags, SELECTED | TAG_MARK);
}

// The finder must pick the same record as the linear search on any table in
// file order, also where the 16-bit line numbers wrap many times.
TEST(MarkTaggedRecord, FinderAgreesWithLinearSearchOnWrappedTables) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    int n = 1 + static_cast<int>(rng() % 300);
    std::vector<uint16_t> lines;
    uint32_t line = 1 + rng() % 50;
    uint32_t max_gap = round % 2 ? 40000 : 3;
    for (int i = 0; i < n; ++i) {
      lines.push_back(static_cast<uint16_t>(line));
      line += 1 + rng() % max_gap;
    }
    std::unique_ptr<RecordTable> linear = table_on(lines);
    std::unique_ptr<RecordTable> fast = table_on(lines);
    TaggedRecordFinder finder(*fast, n);
    for (int k = 0; k < 50; ++k) {
      uint16_t probe = static_cast<uint16_t>(rng());
      test::mark_tagged_record(*linear, n, probe);
      finder.mark(probe);
    }
    ASSERT_EQ(marked(*fast, n), marked(*linear, n)) << "round " << round;
  }
}

TEST(KeepTaggedRecords, KeepsOnlySelectedAndTaggedAndClearsMarks) {
  std::unique_ptr<RecordTable> t = table_on({1, 2, 3, 4}, {2, 3});
  t->slot(0).flags |= TAG_MARK;  // selected, tagged: kept
  t->slot(2).flags |= TAG_MARK;  // unselected, tagged: dropped
  keep_tagged_records(*t, 4);
  EXPECT_EQ(t->slot(0).flags, SELECTED);
  EXPECT_EQ(t->slot(1).flags, 0);
  EXPECT_EQ(t->slot(2).flags, 0);
  EXPECT_EQ(t->slot(3).flags, 0);
}

}  // namespace
}  // namespace kivo

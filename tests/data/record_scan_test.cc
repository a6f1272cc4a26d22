// The record scan: record numbers, line numbers and offsets, the four forms
// of the -a address with the keys they take, and the table's limit.
#include "data/record_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "options/options.h"
#include "support/e2e.h"
#include "support/run_state.h"
#include "support/text.h"

namespace kivo {
namespace {

// What the scan left in one slot.
struct Found {
  // For an unselected record the key is compared too, so the expected {false, ""} also demands
  // that the scan leaves the key of such a slot empty.
  bool selected;
  std::string key;
  bool operator==(const Found&) const = default;
};

// Keys may hold bytes outside ASCII, such as \x82\xa0; PrintToString escapes them so that a failed
// comparison stays readable.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << (f.selected ? "selected " : "unselected ") << testing::PrintToString(f.key);
}

// Copies the results out, because the table goes away when this returns. A scan that gives -1 for
// a full table runs the loop zero times and looks like a file without records, so the tests of the
// limit call test::scan themselves.
std::vector<Found> scan(const std::string& bytes, const Options& options) {
  InStream in = InStream::from_bytes(bytes);
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  int n = test::scan(in, *table, options);
  std::vector<Found> found;
  for (int i = 0; i < n; ++i) {
    const RecordSlot& s = table->slot(i);
    // The key becomes a string up to its first NUL, so whatever lies behind that in the slot takes
    // no part in the comparison.
    found.push_back({(s.flags & SELECTED) != 0, s.key});
  }
  return found;
}

// Options with the address of -a as the option parser leaves it.
Options with_address(const Address& a) {
  Options options;
  options.address = a;
  return options;
}

// Record numbers count from 0, line numbers from 1, and comment lines before the first record
// count as lines but take no slot.
TEST(RecordScan, SlotsHoldNumberLineAndOffset) {
  const std::string file = "c1\r\nc2\r\n@a\r\nx\r\n\r\n@b\r\n@c";
  InStream in = InStream::from_bytes(file);
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  ASSERT_EQ(test::scan(in, *table, Options()), 3);
  struct Expect {
    uint16_t line;
    int64_t offset;
  };
  const Expect expect[] = {{3, 8}, {6, 17}, {7, 21}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table->slot(i).record_number, i);
    EXPECT_EQ(table->slot(i).line_number, expect[i].line);
    EXPECT_EQ(table->slot(i).offset, expect[i].offset);
  }
  // The last record has no line end; the scan must still count it and leave the stream at the very
  // end.
  EXPECT_EQ(in.tell(), static_cast<int64_t>(file.size()));
  EXPECT_EQ(in.get(), kEof);
}

// The clean length lets output write a record's text unchanged, so it must
// be known only where the line by line copy writes exactly those bytes.
TEST(RecordScan, CleanLengthOnlyForTextOfWholeCleanLines) {
  // One length is expected for each record, in file order; 0 stands for a record whose text may
  // not be written unchanged.
  struct Case {
    const char* what;
    std::string mark;
    std::string file;
    std::vector<uint32_t> lengths;
  };
  // In the first case the comment line belongs to no record, and @a has 4 + 3 + 2 = 9 bytes with
  // its empty line. One unclean line spoils its own record only: the next still gets 4. A lead
  // byte before the CR does not spoil a line, hence 5. A last line that is just the start of the
  // mark is left out of the length, whereas an unfinished plain line makes it 0.
  const Case cases[] = {
      {"clean records", "@", "c\r\n@a\r\nx\r\n\r\n@b\r\n", {9, 4}},
      {"a lone CR inside a line", "@", "@a\rb\r\nx\r\n@c\r\n", {0, 4}},
      {"a CR before another byte at a line start", "@", "@a\r\n\rx\r\n@c\r\n", {0, 4}},
      {"a bare LF inside a line", "@", "@a\nb\r\n@c\r\n", {0, 4}},
      {"a lead byte before the CR", "@", "@a\x81\r\n@c\r\n", {5, 4}},
      {"the last line without a line end", "@", "@a\r\nx", {0}},
      {"the last line only the start of the mark", "@@", "@@a\r\n@", {5}},
      {"empty mark: every line a record", "", "a\r\nb\rc\r\n\r\n", {3, 0, 2}},
      {"a mark holding an LF", "@\n", "@\nx\r\ny\r\n", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.syntax.record_mark = c.mark;
    InStream in = InStream::from_bytes(c.file);
    std::unique_ptr<RecordTable> table = RecordTable::allocate();
    int n = test::scan(in, *table, options);
    std::vector<uint32_t> lengths;
    for (int i = 0; i < n; ++i) lengths.push_back(table->slot(i).clean_length);
    EXPECT_EQ(lengths, c.lengths);
  }
}

// The line number is kept modulo 65536: a 0 is a wrapped number and no sign of a missing line, and
// the scan goes on past it without failing.
TEST(RecordScan, LineNumbersWrapAfter65535) {
  std::string file;
  for (int i = 0; i < 65535; ++i) file += "\r\n";  // 65 535 plain lines
  file += "@a\r\n@b\r\n";
  InStream in = InStream::from_bytes(file);
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  ASSERT_EQ(test::scan(in, *table, Options()), 2);
  EXPECT_EQ(table->slot(0).line_number, 0);  // line 65 536
  EXPECT_EQ(table->slot(1).line_number, 1);
}

TEST(RecordScan, ExampleTableOfAddressForms) {
  const std::string file = "@apple red 120\r\nsize small\r\n@pear green 80\r\nsize large\r\n";
  struct Case {
    const char* option;
    Address address;
    std::vector<Found> found;
  };
  const Case cases[] = {
      {"no -a", {}, {{true, "apple"}, {true, "pear"}}},
      {"-a12", {1, 2}, {{true, "red"}, {true, "green"}}},
      {"-a23", {2, 3}, {{false, ""}, {false, ""}}},
      {"-a2s large", {2, 1, "", "large"}, {{false, ""}, {true, "large"}}},
      {"-as2 size", {1, 2, "size", ""}, {{true, "small"}, {true, "large"}}},
      {"-ass size large", {1, 1, "size", "large"}, {{false, ""}, {true, "large"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(scan(file, with_address(c.address)), c.found);
  }
}

TEST(RecordScan, AddressEdgeCases) {
  std::string long_field(40, 'k');
  // The two-byte character starts at byte 30, so a cut at 30 would keep its lead byte alone; the
  // key ends at 29 instead.
  std::string cut29 = std::string(29, 'k') +
                      "\x82\xa0"
                      "kk";
  // Differs from the 40-byte field only at byte 31, beyond the part that is compared, so it has to
  // match.
  std::string s2_31 = std::string(30, 'k') + "X";
  struct Case {
    const char* what;
    const char* mark;
    Address address;
    std::string file;
    std::vector<Found> found;
  };
  // In the content forms the search goes on within the record until a line satisfies everything:
  // for {1, 2, "k", ""} the line "k" lacks field 2 and "k v" then gives "v"; for s1 "k" and s2 "w"
  // the line "k v" is passed over and "k w" selects.
  const Case cases[] = {
      {"default address: empty field 1 still selects",
       "@",
       {},
       "@\r\n@ x\r\n@\tx\r\n",
       {{true, ""}, {true, ""}, {true, ""}}},
      {"a key is cut to 30 bytes",
       "@",
       {},
       "@" + long_field + " z\r\n",
       {{true, std::string(30, 'k')}}},
      {"29 when a lead byte would stand at byte 30",
       "@",
       {},
       "@" + cut29 + "\r\n",
       {{true, std::string(29, 'k')}}},
      {"s2 matches within the first 30 bytes",
       "@",
       {1, 1, "", s2_31.c_str()},
       "@" + long_field + "\r\n",
       {{true, std::string(30, 'k')}}},
      {"a record with fewer lines than the address",
       "@",
       {3, 1},
       "@a\r\nb\r\n@a\r\nb\r\nc\r\n",
       {{false, ""}, {true, "c"}}},
      {"address line 0 selects nothing", "@", {0, 1}, "@a\r\n@b\r\n", {{false, ""}, {false, ""}}},
      {"field 0 is field 1", "@", {1, 0}, "@a b\r\n", {{true, "a"}}},
      {"the empty mark: every line is a record",
       "",
       {},
       "a b\r\nc\r\n",
       {{true, "a"}, {true, "c"}}},
      {"the empty mark: line 2 never exists", "", {2, 1}, "a\r\nb\r\n", {{false, ""}, {false, ""}}},
      {"the empty mark: the content forms never select",
       "",
       {1, 1, "a", ""},
       "a b\r\n",
       {{false, ""}}},
      {"content form: s1 is field 1 of the record line itself",
       "@",
       {1, 2, "k", ""},
       "@k v\r\n",
       {{true, "v"}}},
      {"content form: a record line beginning with the mark",
       "@",
       {1, 2, "@k", ""},
       "@@k v\r\n",
       {{false, ""}}},
      {"content form: a later line decides when the field is missing",
       "@",
       {1, 2, "k", ""},
       "@a\r\nk\r\nk v\r\n",
       {{true, "v"}}},
      {"content form: s2 on a later line with the same s1",
       "@",
       {1, 1, "k", "w"},
       "@a\r\nk v\r\nk w\r\n@k w\r\n",
       {{true, "w"}, {true, "w"}}},
      {"content form: the search stops at the next record",
       "@",
       {1, 2, "k", ""},
       "@a\r\n@b\r\nk v\r\n",
       {{false, ""}, {true, "v"}}},
      {"fixed line with s2: all fields tried",
       "@",
       {2, 1, "", "c"},
       "@x\r\na b c\r\n@y\r\na b\r\n",
       {{true, "c"}, {false, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options = with_address(c.address);
    options.syntax.record_mark = c.mark;
    EXPECT_EQ(scan(c.file, options), c.found);
  }
}

TEST(RecordScan, SeparatorInForceForKeys) {
  Options options = with_address({1, 2});
  options.syntax.separator = 0x8141;
  // With a separator set, blanks no longer split: field 1 is "a b", and field 2 keeps its inner
  // blank up to the line end.
  EXPECT_EQ(scan("@a b\x81\x41\x82\xa0 c\r\n", options),
            (std::vector<Found>{{true, "\x82\xa0 c"}}));
}

// Each record is a single 4-byte line, so the number of records equals the number of lines.
std::string repeated_records(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "@r\r\n";
  return s;
}

// Grants the index and three blocks, then nothing.
int grants_left = 0;
// The count is shared by all calls and drops on refused ones too, so a test must set it anew
// before each allocation.
void* three_blocks(size_t bytes) { return grants_left-- > 0 ? calloc(1, bytes) : nullptr; }

TEST(RecordScan, CapacityOfThreeBlocks) {
  // One grant for the index and three for blocks of 1000 slots; the fifth request is refused,
  // which leaves room for 3000.
  grants_left = 4;
  std::unique_ptr<RecordTable> table = RecordTable::allocate(three_blocks);
  ASSERT_EQ(table->capacity(), 3000);
  {
    // Exactly as many records as slots must still succeed; only one record more makes the scan
    // fail.
    InStream in = InStream::from_bytes(repeated_records(3000));
    EXPECT_EQ(test::scan(in, *table, Options()), 3000);
  }
  // The scan tells; its caller reports message 4 (see the driver's tests).
  InStream in = InStream::from_bytes(repeated_records(3001));
  // Standard error is captured to show that the scan itself prints nothing when it returns -1.
  testing::internal::CaptureStderr();
  EXPECT_EQ(test::scan(in, *table, Options()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The same border with the default allocator: 10000 records fit and the next one fails. The test
// needs the memory for all the blocks to be granted.
TEST(RecordScan, FullTableHoldsTenThousand) {
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  {
    InStream in = InStream::from_bytes(repeated_records(10000));
    EXPECT_EQ(test::scan(in, *table, Options()), 10000);
  }
  InStream in = InStream::from_bytes(repeated_records(10001));
  EXPECT_EQ(test::scan(in, *table, Options()), -1);
}

TEST(RecordScan, NoCapacityFailsAtTheFirstRecordLine) {
  // Only the index is granted, so a table exists but has no slot.
  grants_left = 1;
  std::unique_ptr<RecordTable> table = RecordTable::allocate(three_blocks);
  ASSERT_EQ(table->capacity(), 0);
  {
    // Without a record line no slot is needed, so even a table of capacity 0 gives a successful
    // scan with the count 0.
    InStream in = InStream::from_bytes("comment only\r\n");
    EXPECT_EQ(test::scan(in, *table, Options()), 0);
  }
  // The plain line passes; the failure comes only when @r asks for the first slot.
  InStream in = InStream::from_bytes("c\r\n@r\r\n");
  EXPECT_EQ(test::scan(in, *table, Options()), -1);
}

}  // namespace
}  // namespace kivo

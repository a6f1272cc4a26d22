// Key comparison (bytes and -kn numbers), the comb sort's gaps and order,
// keys with NUL bytes from the scan to the sort, reversing and inverting.
#include "select/ordering.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "data/byte_stream.h"
#include "options/options.h"
#include "support/run_state.h"
#include "support/text.h"

namespace kivo {
namespace {

using test::sjis;

int sign(int v) { return (v > 0) - (v < 0); }

TEST(KeyValue, SixteenBitWrapAndSign) {
  const struct {
    const char* key;
    int value;
  } cases[] = {
      {"7", 7},          {"0007", 7},       {"", 0},       {"abc", 0},   {"12ab", 12},
      {"  -12", -12},    {"\t+5", 5},       {"- 5", 0},    {"+-3", 0},   {"32767", 32767},
      {"32768", -32768}, {"40000", -25536}, {"65535", -1}, {"65536", 0}, {"-32768", -32768},
      {"-40000", 25536}, {"1 2", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(key_value(c.key), c.value) << c.key;
}

TEST(CompareKeys, BytesAndNumbers) {
  const std::string kana = sjis("ｱ");        // 0xB1
  const std::string low_lead = sjis("漢");   // lead 0x8A
  const std::string high_lead = "\xE0\x40";  // lead 0xE0
  const std::string thirty(30, 'x');
  const struct {
    bool numeric;
    std::string a;
    std::string b;
    int order;
  } cases[] = {
      {false, "a", "b", -1},
      {false, "b", "a", 1},
      {false, "ab", "abc", -1},
      {false, "A", "a", -1},
      {false, "abc", "abc", 0},
      {false, "", "a", -1},
      {false, "", "", 0},
      {false, thirty, thirty, 0},
      {false, kana, low_lead, 1},
      {false, kana, high_lead, -1},
      {false, sjis("あ"), sjis("い"), -1},
      {false, "0007", "7", -1},
      {true, "0007", "7", 0},
      {true, "abc", "0", 0},
      {true, "abc", "xyz", 0},
      {true, "40000", "0", -1},
      {true, "-1", "1", -1},
      {true, "10", "9", 1},
      {true, "32767", "-32768", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compare_keys(c.a.c_str(), c.b.c_str(), c.numeric)), c.order)
        << c.a << " vs " << c.b;
  }
}

// A table whose slot i has key keys[i] and file offset 10 * i.
std::unique_ptr<RecordTable> make_table(const std::vector<std::string>& keys) {
  auto table = RecordTable::allocate();
  for (size_t i = 0; i < keys.size(); ++i) {
    RecordSlot& s = table->slot(static_cast<int>(i));
    snprintf(s.key, sizeof s.key, "%s", keys[i].c_str());
    s.offset = 10 * static_cast<int64_t>(i);
    s.record_number = static_cast<uint16_t>(i);
    s.flags = SELECTED;
  }
  return table;
}

std::vector<int> order_of(const RecordTable& table, int n) {
  std::vector<int> order;
  for (int i = 0; i < n; ++i) order.push_back(table.slot(i).record_number);
  return order;
}

TEST(CombSort, EqualKeysEndInFileOrder) {
  auto table = make_table({"b", "a", "b", "", "a", "b", "c", "a"});
  // Start from the reverse order so that only the offset tie-break can
  // restore file order within a key.
  reverse_records(*table, 8);
  sort_records(*table, 8, false);
  EXPECT_EQ(order_of(*table, 8), (std::vector<int>{3, 1, 4, 7, 0, 2, 5, 6}));
}

TEST(CombSort, NumericKeysWithLeadingZerosAndWrap) {
  auto table = make_table({"7", "40000", "0007", "x", "0", "-3", "32767"});
  sort_records(*table, 7, true);
  // 40000 wraps to -25536; "x" counts as 0, after "0" by file offset.
  EXPECT_EQ(order_of(*table, 7), (std::vector<int>{1, 5, 3, 4, 0, 2, 6}));
}

TEST(CombSort, LargestTableOrdersByKeyThenOffset) {
  std::mt19937 rng(4);
  std::vector<std::string> keys;
  for (int i = 0; i < kIndexEntries; ++i)
    keys.push_back(std::string(1 + rng() % 3, static_cast<char>('a' + rng() % 4)));
  auto table = make_table(keys);
  ASSERT_EQ(table->capacity(), kIndexEntries);
  sort_records(*table, kIndexEntries, false);
  for (int i = 1; i < kIndexEntries; ++i) {
    const RecordSlot& a = table->slot(i - 1);
    const RecordSlot& b = table->slot(i);
    int c = compare_keys(a.key, b.key, false);
    ASSERT_TRUE(c < 0 || (c == 0 && a.offset < b.offset)) << i;
  }
}

TEST(CombSort, HighBytesAndFullLengthKeysOrderAsUnsignedBytes) {
  const std::vector<std::string> keys = {"\x82\xA0",
                                         "\xDF",
                                         "\x81",
                                         "a",
                                         std::string(30, 'z'),
                                         std::string(29, 'z') + "\xFC",
                                         "\xE0\x40",
                                         "",
                                         "\x82",
                                         std::string(29, 'z'),
                                         "\x82\xA0\x82\xA2",
                                         "A",
                                         "\xA1",
                                         "\x9F\xFC"};
  const int n = static_cast<int>(keys.size());
  auto table = make_table(keys);
  sort_records(*table, n, false);
  for (int i = 1; i < n; ++i) {
    int c = compare_keys(table->slot(i - 1).key, table->slot(i).key, false);
    ASSERT_LT(c, 0) << i;
  }
}

void* no_memory(size_t) { return nullptr; }

// Keys that tie in their first 8 or 16 bytes and differ after, or not at
// all, in shuffled order and with offsets out of file order: the sort must
// give the one order of key, then offset, in byte and in -kn mode, and so
// must the comb sort that runs when the sort's working memory cannot be had.
TEST(CombSort, LongKeysThatTieInTheirFirstBytesOrderByTheRestThenOffset) {
  std::mt19937 rng(15);
  const std::string a16(16, 'a');
  const std::vector<std::string> pool = {
      "",
      "a",
      a16,
      a16 + "b",
      a16 + "a",
      std::string(30, 'a'),
      std::string(29, 'a') + "b",
      "0012",
      "-7",
      "12",
      "40000",
      "\xFC\xFC",
      std::string(8, 'a') + "\x81",
      "  3",
  };
  for (bool numeric : {false, true}) {
    const int n = 3000;
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(pool[rng() % pool.size()]);
    auto table = make_table(keys);
    for (int i = 0; i < n; ++i)
      table->slot(i).offset = static_cast<int64_t>(rng() % 1000000) * n + i;
    std::shuffle(table->entries(), table->entries() + n, rng);
    std::vector<RecordSlot*> want(table->entries(), table->entries() + n);
    std::sort(want.begin(), want.end(), [numeric](const RecordSlot* x, const RecordSlot* y) {
      int c = compare_keys(x->key, y->key, numeric);
      return c < 0 || (c == 0 && x->offset < y->offset);
    });
    const std::vector<RecordSlot*> shuffled(table->entries(), table->entries() + n);
    for (Allocator alloc : {Allocator{nullptr}, Allocator{no_memory}}) {
      std::copy(shuffled.begin(), shuffled.end(), table->entries());
      sort_records(*table, n, numeric, alloc);
      ASSERT_EQ(std::vector<RecordSlot*>(table->entries(), table->entries() + n), want)
          << numeric << (alloc == nullptr ? "" : ", without memory for the fast sort");
    }
  }
}

// Keys whose first bytes cover every byte value (the sort places the
// records by the first byte before it compares them), in few and in many
// records: the order is the one of key, then offset, that the comb sort
// gives.
TEST(CombSort, KeysOfEveryFirstByteOrderAsTheCombSortOrdersThem) {
  std::mt19937 rng(22);
  for (int n : {2, 3, 40, 5000}) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
      std::string k;
      const size_t len = rng() % 4 == 0 ? 0 : 1 + rng() % 20;
      for (size_t j = 0; j < len; ++j) k += static_cast<char>(1 + rng() % (j == 0 ? 255 : 3));
      keys.push_back(k);
    }
    auto table = make_table(keys);
    for (int i = 0; i < n; ++i) table->slot(i).offset = static_cast<int64_t>(rng() % 1000) * n + i;
    std::shuffle(table->entries(), table->entries() + n, rng);
    const std::vector<RecordSlot*> shuffled(table->entries(), table->entries() + n);
    sort_records(*table, n, false, no_memory);
    const std::vector<RecordSlot*> want(table->entries(), table->entries() + n);
    std::copy(shuffled.begin(), shuffled.end(), table->entries());
    sort_records(*table, n, false, nullptr);
    ASSERT_EQ(std::vector<RecordSlot*>(table->entries(), table->entries() + n), want) << n;
  }
}

// Every small table, reversed, sorted by the comb sort alone: its passes
// shrink to a gap of 1 and go on until nothing moves, whatever the size
// (the sizes whose next gap would be 9 or 10 included).
TEST(CombSort, SmallTablesWithoutMemoryForTheFastSortEndSorted) {
  for (int n = 2; n <= 40; ++n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(std::string(1, static_cast<char>('a' + i % 7)));
    auto table = make_table(keys);
    reverse_records(*table, n);
    sort_records(*table, n, false, no_memory);
    for (int i = 1; i < n; ++i) {
      const RecordSlot& a = table->slot(i - 1);
      const RecordSlot& b = table->slot(i);
      int c = compare_keys(a.key, b.key, false);
      ASSERT_TRUE(c < 0 || (c == 0 && a.offset < b.offset)) << n << " entries, at " << i;
    }
  }
}

TEST(CombSort, ZeroAndOneEntryStayPut) {
  auto table = make_table({"b", "a"});
  sort_records(*table, 0, false);
  sort_records(*table, 1, false);
  EXPECT_EQ(order_of(*table, 2), (std::vector<int>{0, 1}));
}

// Keys are C strings: a NUL byte in the field ends the key, whatever bytes
// follow it. Random files whose keys hold NUL bytes with other bytes after
// them, scanned at once (the key at line 1, field 1) and by the rules (a
// separator; a key in field 2), must leave in every slot the field up to
// its first NUL, zero to the end; sorted (the fast sort, and the comb sort
// that runs without its memory), in bytes and as -kn numbers, they must come
// in the order a reference gives from those C strings alone: strcmp (or
// the number the digits before the NUL spell), then file order.
TEST(CStringKeys, ScanStoresAndSortOrdersTheBytesBeforeTheFirstNul) {
  struct Form {
    const char* what;
    char separator;    // 0: blanks
    bool second;       // the key is field 2 (-a12)
    const char* bytes; // what a key is made of; "@" stands for NUL
  };
  const Form forms[] = {
      {"at once", 0, false, "ab\xA1\xFF@@@"},
      {"a separator", ',', false, "ab\xA1\xFF @@@"},
      {"field 2", 0, true, "ab\xA1\xFF@@@"},
      {"numbers", 0, false, "0123456789@@@@"},
  };
  std::mt19937 rng(2718);
  for (const Form& form : forms) {
    const bool numeric = std::string(form.what) == "numbers";
    const size_t kinds = strlen(form.bytes);
    bool nul_then_bytes = false;  // some key's NUL has bytes after it
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE(testing::Message() << form.what << ", round " << round);
      const int n = 1 + static_cast<int>(rng() % 60);
      std::vector<std::string> keys;  // the C strings the slots must hold
      std::string file;
      for (int i = 0; i < n; ++i) {
        std::string field;
        // Four digits at most, below the 16-bit wrap; an empty field 2
        // would let the blanks around it join.
        const size_t length = numeric ? rng() % 5 : form.second + rng() % 12;
        for (size_t k = 0; k < length; ++k) {
          const char c = form.bytes[rng() % kinds];
          field += c == '@' ? '\0' : c;
        }
        const size_t nul = field.find('\0');
        nul_then_bytes = nul_then_bytes || (nul != std::string::npos && nul + 1 < field.size());
        keys.push_back(field.substr(0, nul));
        const std::string sep = form.separator != 0 ? std::string(1, form.separator) : " ";
        file += form.second ? "@x" + sep + field + sep + "t\r\n" : "@" + field + sep + "t\r\n";
        if (rng() % 3 == 0) file += "more\r\n";
      }
      Options options;
      options.syntax.separator = static_cast<uint16_t>(form.separator);
      if (form.second) options.address.address_field = 2;
      std::unique_ptr<RecordTable> table = RecordTable::allocate();
      InStream in = InStream::from_bytes(file);
      ASSERT_EQ(test::scan(in, *table, options), n);
      for (int i = 0; i < n; ++i) {
        char stored[kKeyBytes + 2] = {};
        memcpy(stored, keys[i].data(), keys[i].size());
        ASSERT_EQ(std::string(table->slot(i).key, sizeof stored), std::string(stored, sizeof stored))
            << "record " << i << " of " << testing::PrintToString(file);
      }
      std::vector<int> expected(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) expected[static_cast<size_t>(i)] = i;
      std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const char* x = keys[static_cast<size_t>(a)].c_str();
        const char* y = keys[static_cast<size_t>(b)].c_str();
        return numeric ? atoi(x) < atoi(y) : strcmp(x, y) < 0;
      });
      for (bool comb : {false, true}) {
        SCOPED_TRACE(comb ? "comb sort" : "fast sort");
        // From the reverse of file order, so that only the keys and the
        // offsets can put the records in place.
        reverse_records(*table, n);
        sort_records(*table, n, numeric, comb ? no_memory : nullptr);
        EXPECT_EQ(order_of(*table, n), expected) << testing::PrintToString(file);
      }
    }
    EXPECT_TRUE(nul_then_bytes);
  }
}

TEST(Reverse, ExchangesFromBothEnds) {
  for (int n : {0, 1, 2, 5}) {
    auto table = make_table({"a", "b", "c", "d", "e", "f"});
    reverse_records(*table, n);
    std::vector<int> expected;
    for (int i = n - 1; i >= 0; --i) expected.push_back(i);
    for (int i = n; i < 6; ++i) expected.push_back(i);
    EXPECT_EQ(order_of(*table, 6), expected) << n;
  }
}

TEST(Invert, TogglesOnlyTheSelectedBitOfTheFirstN) {
  auto table = make_table({"a", "b", "c", "d"});
  table->slot(0).flags = 0;
  table->slot(1).flags = SELECTED | TAG_MARK;
  table->slot(2).flags = TAG_MARK;
  table->slot(3).flags = SELECTED;
  invert_selection(*table, 3);
  EXPECT_EQ(table->slot(0).flags, SELECTED);
  EXPECT_EQ(table->slot(1).flags, TAG_MARK);
  EXPECT_EQ(table->slot(2).flags, SELECTED | TAG_MARK);
  EXPECT_EQ(table->slot(3).flags, SELECTED);
}

}  // namespace
}  // namespace kivo

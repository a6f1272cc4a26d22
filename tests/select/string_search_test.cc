// String search over records read back from the stream: the mark is not
// searched, matches never span a line end or start inside a double-byte
// character, and the search stops at the next record line.
#include "select/string_search.h"

#include <gtest/gtest.h>

#include <string>

#include "run/options.h"
#include "support/text.h"

namespace kivo {
namespace {

using test::sjis;

struct SearchCase {
  const char* what;
  std::string file;  // the record starts at offset 0
  std::string search;
  bool found;
  const char* mark = "@";
};

TEST(StringSearch, Cases) {
  const SearchCase cases[] = {
      {"in the record line", "@abc\r\n", "bc", true},
      {"last line without line end", "@x abc", "abc", true},
      {"the whole string", "@abc\r\n", "abc", true},
      {"mark is not searched", "@x\r\n", "@", false},
      {"mark later in the line", "@x@\r\n", "@", true},
      {"mark on a later line", "@x\r\n@\r\n", "@", false},
      {"later line", "@x\r\ny\r\nzzz\r\n", "zzz", true},
      {"after an empty line", "@x\r\n\r\nfoo\r\n", "foo", true},
      {"not in the next record", "@x\r\ny\r\n@z\r\n", "z", false},
      {"across a line end", "@ab\r\nc\r\n", "bc", false},
      {"partial match dropped at line end", "@xa\r\nb\r\n", "ab", false},
      {"scan again at the next line", "@xa\r\nab\r\n", "ab", true},
      {"restart after a partial match", "@aab\r\n", "ab", true},
      {"restart twice", "@aaab\r\n", "aab", true},
      {"restart inside the match", "@ababc\r\n", "abc", true},
      {"case matters", "@ABC\r\n", "abc", false},
      {"trail byte is not a character", sjis("@ソ\r\n"), "\\", false},
      {"trail byte then its own byte", sjis("@ソ\\\r\n"), "\\", true},
      {"double-byte string", sjis("@あいう\r\n"), sjis("いう"), true},
      {"double-byte mismatch on its trail", sjis("@あい\r\n"), sjis("あう"), false},
      {"LF alone is no line end", "@a\n@b x\n", "x", true},
      {"LF-only run ends at the next CR", "@a\n@b\r\n@x\r\n", "x", false},
      {"a CR never matches", "@ab\r\n", "b\r", false},
      {"lead byte after a CR takes its trail", "@a\r\x82x\r\n", "x", false},
      {"empty mark: one line only", "x\r\ny\r\n", "y", false, ""},
      {"empty mark: the line itself", "xy\r\n", "xy", true, ""},
      {"two-byte mark", "@@ab\r\n", "@", false, "@@"},
  };
  for (const SearchCase& c : cases) {
    reset_options();
    options.record_mark = c.mark;
    InStream in = InStream::from_bytes(c.file);
    EXPECT_EQ(string_search(in, c.search.c_str()), c.found) << c.what;
  }
}

TEST(StringFilter, SearchesSelectedRecordsOnly) {
  reset_options();
  options.search_string = "key";
  const std::string file = "@a key\r\n@b\r\n@c key\r\n@d\r\nkey\r\n";
  InStream in = InStream::from_bytes(file);
  auto table = RecordTable::allocate();
  const int64_t offsets[] = {0, 8, 12, 20};
  const uint8_t flags[] = {SELECTED, SELECTED, TAG_MARK, SELECTED};
  for (int i = 0; i < 4; ++i) {
    table->slot(i).offset = offsets[i];
    table->slot(i).flags = flags[i];
  }
  string_filter(in, *table, 4);
  EXPECT_EQ(table->slot(0).flags, SELECTED);
  EXPECT_EQ(table->slot(1).flags, 0);
  EXPECT_EQ(table->slot(2).flags, TAG_MARK);
  EXPECT_EQ(table->slot(3).flags, SELECTED);
}

}  // namespace
}  // namespace kivo

// The -dl line comparison over 128-byte pieces, and the -df reference rule.
#include "select/duplicates.h"

#include <gtest/gtest.h>

#include <string>

#include "options/options.h"

namespace kivo {
namespace {

struct LineCase {
  const char* what;
  std::string a;  // the bytes at position A, up to where B starts
  std::string b;  // the bytes at position B, to the end of the file
  bool equal;
};

TEST(LinesEqual, PiecesOf128Bytes) {
  const std::string x128(128, 'x');
  const std::string x200(200, 'x');
  // The lengths around 128 test the seam between pieces: a line that fills one piece exactly must
  // still be told from one that goes on. The NUL case passes its length of 6, since a plain
  // literal would be cut at the NUL.
  const LineCase cases[] = {
      {"short equal lines", "abc\r\n", "abc\r\n", true},
      {"short different lines", "abc\r\n", "abd\r\n", false},
      {"longer by one", "abc\r\n", "abcd\r\n", false},
      {"shorter by one", "abcd\r\n", "abc\r\n", false},
      {"empty lines", "\r\n", "\r\n", true},
      {"empty and not", "\r\n", "a\r\n", false},
      {"line end at the end of the file", "abc\r\n", "abc", true},
      {"exactly 128 bytes", x128 + "\r\n", x128 + "\r\n", true},
      {"128 and 129 bytes", x128 + "\r\n", x128 + "y\r\n", false},
      {"129 and 128 bytes", x128 + "y\r\n", x128 + "\r\n", false},
      {"128 bytes, one at the end of the file", x128 + "\r\n", x128, true},
      {"equal first 128, differ later", x128 + "abc\r\n", x128 + "abd\r\n", false},
      {"differ at byte 129 only", x128 + "a\r\n", x128 + "b\r\n", false},
      {"long equal lines", x200 + x200 + "\r\n", x200 + x200 + "\r\n", true},
      {"the LF is never reached", "ab\rX", "ab\rY", true},
      {"case and blanks count", "a b\r\n", "a  b\r\n", false},
      {"pieces end at a NUL", std::string("ab\0x\r\n", 6), std::string("ab\0y\r\n", 6), true},
  };
  for (const LineCase& c : cases) {
    // Both lines lie in one stream, so B starts at offset a.size(). Comparing in both orders shows
    // that the result does not depend on which line comes first.
    InStream in = InStream::from_bytes(c.a + c.b);
    EXPECT_EQ(lines_equal(in, 0, static_cast<int64_t>(c.a.size())), c.equal) << c.what;
    EXPECT_EQ(lines_equal(in, static_cast<int64_t>(c.a.size()), 0), c.equal)
        << c.what << " (swapped)";
  }
}

TEST(LinesEqual, SamePositionIsEqual) {
  InStream in = InStream::from_bytes("abc\r\n");
  EXPECT_TRUE(lines_equal(in, 2, 2));
}

TEST(DedupeByKey, ComparesWithTheLastKeptSelectedRecord) {
  const struct {
    bool numeric;
    std::vector<std::pair<const char*, uint8_t>> rows;  // key, flags before
    std::vector<uint8_t> after;
  } cases[] = {
      {false, {{"a", 1}, {"a", 1}, {"b", 1}, {"a", 1}}, {1, 0, 1, 1}},
      {false, {{"a", 1}, {"a", 0}, {"a", 1}, {"b", 0}, {"a", 1}}, {1, 0, 0, 0, 0}},
      {false, {{"", 1}, {"", 1}, {"x", 1}}, {1, 0, 1}},
      {false, {{"7", 1}, {"0007", 1}}, {1, 1}},
      {true, {{"7", 1}, {"0007", 1}, {"x", 1}, {"y", 1}, {"0", 1}}, {1, 0, 1, 0, 0}},
      {false, {{"a", 1}}, {1}},
  };
  for (const auto& c : cases) {
    Options options;
    options.flags |= DEDUPE;
    if (c.numeric) options.flags |= KEY_NUMERIC;
    auto table = RecordTable::allocate();
    int n = 0;
    for (const auto& [key, flags] : c.rows) {
      RecordSlot& s = table->slot(n++);
      snprintf(s.key, sizeof s.key, "%s", key);
      s.flags = flags;
    }
    // An empty stream is enough, because without DEDUPE_BY_LINE the keys in the table are compared
    // and no line is read.
    InStream in = InStream::from_bytes("");
    dedupe_records(options, in, *table, n);
    std::vector<uint8_t> after;
    for (int i = 0; i < n; ++i) after.push_back(table->slot(i).flags);
    EXPECT_EQ(after, c.after);
  }
}

}  // namespace
}  // namespace kivo

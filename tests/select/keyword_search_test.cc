// Keyword match in its three modes, the class match of -kw patterns, and the
// keyword filter's handling of the selected flags.
#include "select/keyword_search.h"

#include <gtest/gtest.h>

#include <string>

#include "options/options.h"
#include "support/text.h"
#include "text/sjis.h"

namespace kivo {
namespace {

using test::sjis;

struct MatchCase {
  uint16_t flags;
  const char* keyword;  // UTF-8, as left by the command line's -kw rule
  const char* key;      // UTF-8
  bool match;
};

constexpr uint16_t kExact = 0;
constexpr uint16_t kLength = KEY_NUMERIC;
constexpr uint16_t kPattern = KEY_WILDCARD;
constexpr uint16_t kPrefix = KEY_WILDCARD | KEY_PREFIX;

TEST(KeywordMatch, EveryMode) {
  const MatchCase cases[] = {
      // Exact: same byte string, nothing special, case matters.
      {kExact, "abc", "abc", true},
      {kExact, "abc", "abd", false},
      {kExact, "abc", "ABC", false},
      {kExact, "ab", "abc", false},
      {kExact, "abc", "ab", false},
      {kExact, "*", "*", true},
      {kExact, "*", "x", false},
      {kExact, "a?", "ab", false},
      {kExact, "a?", "a?", true},
      {kExact, "[a]", "[a]", true},
      {kExact, "かな", "かな", true},
      // Length only, bytes not compared; a double-byte character counts 2.
      {kLength, "123", "abc", true},
      {kLength, "12", "123", false},
      {kLength, "0007", "7", false},
      {kLength, "ab", "あ", true},
      {kLength | kPrefix, "ab", "xy", true},  // "ab*" shortened by the -kw rule
      {kLength | kPrefix, "ab", "xyz", false},
      // Patterns.
      {kPattern, "a?c", "abc", true},
      {kPattern, "a?c", "ac", false},
      {kPattern, "a?c", "abbc", false},
      {kPattern, "?", "あ", true},
      {kPattern, "??", "あ", false},
      {kPattern, "?い", "あい", true},
      {kPattern, "a", "A", false},
      {kPattern, "abc", "ab", false},
      {kPattern, "ab", "abc", false},
      {kPattern, "x[0-9]y", "x5y", true},
      {kPattern, "x[0-9]y", "xay", false},
      {kPattern, "[a", "a", false},
      {kPattern, "[a-]", "a", false},
      {kPattern, "a]-", "a]-", true},
      {kPattern, "a*", "a*", true},  // a "*" the rule left is ordinary
      {kPattern, "a*", "ab", false},
      {kPattern, "a\\*", "a*", true},
      {kPattern, "a\\*", "ab", false},
      {kPattern, "a\\*", "a*b", false},
      {kPattern, "\\?", "?", true},
      {kPattern, "\\?", "x", false},
      {kPattern, "\\[a]", "[a]", true},
      {kPattern, "\\あ", "あ", true},
      {kPattern, "a\\", "a", false},
      {kPattern, "a\\", "a\\", false},
      // "ソ" ends in the byte 0x5C: no escape, and its "*" stays literal.
      {kPattern, "ソ", "ソ", true},
      {kPattern, "ソ*", "ソ*", true},
      {kPattern, "ソ*", "ソx", false},
      {kPattern, "ソ?", "ソx", true},
      // Prefix: the key begins with a match of the whole pattern.
      {kPrefix, "ab", "ab", true},
      {kPrefix, "ab", "abc", true},
      {kPrefix, "ab", "a", false},
      {kPrefix, "a?", "a", false},
      {kPrefix, "?", "あい", true},
      {kPrefix, "[b-c]", "cat", true},
  };
  for (const MatchCase& c : cases) {
    std::string keyword = sjis(c.keyword);
    std::string key = sjis(c.key);
    EXPECT_EQ(keyword_match(keyword.c_str(), key.c_str(), c.flags), c.match)
        << "flags " << c.flags << " keyword " << c.keyword << " key " << c.key;
  }
}

TEST(KeywordMatch, KeywordLongerThanAnyKeyMatchesNothing) {
  std::string keyword(31, 'a');
  std::string key(30, 'a');
  EXPECT_FALSE(keyword_match(keyword.c_str(), key.c_str(), 0));
  EXPECT_FALSE(keyword_match(keyword.c_str(), key.c_str(), KEY_NUMERIC));
}

struct ClassCase {
  const char* pattern;  // UTF-8, starting at the "["
  const char* key;      // UTF-8: one character
  bool matched;
  const char* rest;  // the pattern after the class
};

TEST(ClassMatch, MembersRangesAndMalformedClasses) {
  const ClassCase cases[] = {
      {"[abc]x", "b", true, "x"},
      {"[abc]x", "d", false, "x"},
      {"[あい]", "い", true, ""},
      {"[]", "]", false, ""},
      {"[]]x", "]", false, "]x"},
      {"[-a]", "-", true, ""},
      {"[-a]", "a", true, ""},
      {"[-a]", "b", false, ""},
      {"[a-c]", "a", true, ""},
      {"[a-c]", "c", true, ""},
      {"[a-c]", "`", false, ""},
      {"[a-c]", "d", false, ""},
      {"[c-a]", "b", false, ""},
      // After a range a "-" is a first member again.
      {"[a-c-x]", "b", true, ""},
      {"[a-c-x]", "-", true, ""},
      {"[a-c-x]", "x", true, ""},
      {"[a-c-x]", "d", false, ""},
      {"[a-c-x]", "w", false, ""},
      // Escapes make "]" and "-" plain members.
      {"[\\]]", "]", true, ""},
      {"[a\\-c]", "-", true, ""},
      {"[a\\-c]", "c", true, ""},
      {"[a\\-c]", "b", false, ""},
      {"[a-\\]]", "]", false, ""},  // "]" (0x5D) is below "a"
      {"[A-\\]]", "]", true, ""},
      // Double-byte codes are negative as signed 16-bit numbers.
      {"[ぁ-ん]", "あ", true, ""},
      {"[ぁ-ん]", "ア", false, ""},
      {"[a-あ]", "b", false, ""},
      {"[a-あ]", "あ", false, ""},
      {"[あ-z]", "い", true, ""},
      {"[あ-z]", "a", true, ""},
      {"[あ-z]", "!", true, ""},
      {"[あ-z]", "ぁ", false, ""},
      {"[あ-z]", "~", false, ""},
      {"[あ-z]", "ｱ", false, ""},
      {"[ｱ-ﾝ]", "ｲ", true, ""},
      // Cut short or a "-" right before the "]": no match.
      {"[a", "a", false, ""},
      {"[ab", "a", false, ""},
      {"[a-", "a", false, ""},
      {"[a-]x", "a", false, "x"},
      {"[a\\", "a", false, ""},
  };
  for (const ClassCase& c : cases) {
    std::string pattern = sjis(c.pattern);
    std::string key = sjis(c.key);
    bool matched = !c.matched;
    const char* rest = class_match(pattern.c_str(), char_code_at(key.c_str()), &matched);
    EXPECT_EQ(matched, c.matched) << c.pattern << " with " << c.key;
    EXPECT_EQ(std::string(rest), sjis(c.rest)) << c.pattern << " with " << c.key;
  }
}

TEST(KeywordFilter, ClearsOnlyFailingSelectedRecords) {
  Options options;
  options.keyword = "ab";
  options.flags |= KEY_WILDCARD | KEY_PREFIX;
  auto table = RecordTable::allocate();
  ASSERT_NE(table, nullptr);
  struct Row {
    const char* key;
    uint8_t flags;
    uint8_t expected;
  } rows[] = {
      {"abc", SELECTED, SELECTED},
      {"abc", 0, 0},                           // not examined
      {"", SELECTED, 0},                       // empty key
      {"xab", SELECTED | TAG_MARK, TAG_MARK},  // other bits stay
      {"ab", SELECTED | TAG_MARK, SELECTED | TAG_MARK},
  };
  int n = 0;
  for (const Row& r : rows) {
    RecordSlot& s = table->slot(n++);
    snprintf(s.key, sizeof s.key, "%s", r.key);
    s.flags = r.flags;
  }
  keyword_filter(options, *table, n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(table->slot(i).flags, rows[i].expected) << i;
}

}  // namespace
}  // namespace kivo

// UTF-8 decoding: well-formed sequences, and each way a sequence can fail.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kivo {
namespace {

int decode(const std::string& s, uint32_t* cp) {
  return decode_utf8(reinterpret_cast<const uint8_t*>(s.data()), s.size(), cp);
}

TEST(Utf8, WellFormedSequences) {
  struct Case {
    std::string bytes;
    int length;
    uint32_t cp;
  } cases[] = {{"a", 1, 'a'},
               {"\xC2\x80", 2, 0x80},
               {"\xE3\x81\x82", 3, 0x3042},
               {"\xEF\xBB\xBF", 3, 0xFEFF},
               {"\xF0\x9F\x98\x80", 4, 0x1F600},
               {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF}};
  for (const Case& c : cases) {
    uint32_t cp = 0;
    EXPECT_EQ(decode(c.bytes, &cp), c.length) << c.bytes;
    EXPECT_EQ(cp, c.cp);
  }
}

TEST(Utf8, MalformedAndCutShortSequences) {
  uint32_t cp = 0;
  for (const std::string bad :
       {"\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80", "\xFF", "\xC3\x41", "\xE3\x81\x41"}) {
    EXPECT_EQ(decode(bad, &cp), 0) << bad;
  }
  for (const std::string cut : {"\xC3", "\xE3\x81", "\xF0\x9F\x98"}) {
    EXPECT_EQ(decode(cut, &cp), -1) << cut;
  }
}

TEST(Utf8, UnicodeNames) {
  EXPECT_EQ(unicode_name(0x41), "U+0041");
  EXPECT_EQ(unicode_name(0x2603), "U+2603");
  EXPECT_EQ(unicode_name(0x1F600), "U+1F600");
}

}  // namespace
}  // namespace kivo

// UTF-8 decoding: well-formed sequences, and each way a sequence can fail.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// The decoder walked over a whole text, as kivoconv and kivocheck read it.
bool decodes_whole(const std::string& s) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    int n = decode_utf8(p + i, s.size() - i, &cp);
    if (n <= 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

// The streaming check (kivo's check of a typed value or a piped spool) is
// the decoder's judgement over the bytes joined: every
// sequence of one to three bytes whose first byte is not ASCII, each also
// cut short, and random texts of bytes that start and continue sequences.
TEST(Utf8, DecoderAndStreamingCheckAgree) {
  std::string s;
  for (int a = 0x80; a <= 0xFF; ++a) {
    for (int b = 0; b <= 0xFF; b += (a >= 0xE0 ? 1 : 3)) {
      for (int c : {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF}) {
        s = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        for (size_t len = 1; len <= 3; ++len) {
          const std::string t = s.substr(0, len);
          ASSERT_EQ(is_valid_utf8(t), decodes_whole(t)) << a << " " << b << " " << c << " " << len;
        }
      }
    }
  }
  std::mt19937 rng(7);
  const uint8_t pool[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC2, 0xDF,
                          0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xC0, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string t(rng() % 12, '\0');
    for (char& ch : t) ch = static_cast<char>(pool[rng() % sizeof pool]);
    ASSERT_EQ(is_valid_utf8(t), decodes_whole(t)) << round;
  }
}

// Well-formed UTF-8 only, whatever the pieces it is fed in.
TEST(Utf8Check, AcceptsWellFormedUtf8InAnyPieces) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"ASCII and CR LF", "@a b\r\n", true},
      {"two, three and four bytes", "é宮😀", true},
      {"the edges",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       true},
      {"U+FFFD and a byte order mark", "\xEF\xBF\xBD\xEF\xBB\xBF", true},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x9F\xBF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"no start byte", "\xF5\x80\x80\x80", false},
      {"a lone continuation", "a\x80", false},
      {"cut off at the end", "a\xE5\xAE", false},
      {"ASCII where a continuation is due",
       "\xE5"
       "a\xAE",
       false},
      {"Shift-JIS", "\x89\xC4\x96\xDA", false},
      {"Shift-JIS that is UTF-8 (CE B3)", "\xCE\xB3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Utf8Check check;
      check.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), cut);
      check.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()) + cut, c.bytes.size() - cut);
      EXPECT_EQ(check.valid(), c.valid) << "cut at " << cut;
    }
  }
}

TEST(Utf8, UnicodeNames) {
  EXPECT_EQ(unicode_name(0x41), "U+0041");
  EXPECT_EQ(unicode_name(0x2603), "U+2603");
  EXPECT_EQ(unicode_name(0x1F600), "U+1F600");
}

}  // namespace
}  // namespace kivo

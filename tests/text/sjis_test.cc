// The Shift-JIS byte classes and character codes.
#include "text/sjis.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(Sjis, LeadBytesAreExactlyTheTwoRanges) {
  for (int b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(is_lead(static_cast<uint8_t>(b)), lead) << b;
    EXPECT_EQ(is_lead(b), lead) << b;
  }
  EXPECT_FALSE(is_lead(-1));
  EXPECT_FALSE(is_lead(0x8140));
}

TEST(Sjis, BlanksAreSpaceAndTab) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(is_blank(static_cast<uint8_t>(b)), b == ' ' || b == '\t') << b;
  }
}

TEST(Sjis, CharacterCodes) {
  EXPECT_EQ(char_code_at("\x82\xa0x"), 0x82a0);
  EXPECT_EQ(char_code_at("\x82"), 0x82);  // the trail is the NUL
  EXPECT_EQ(char_code_at("a\x82"), 'a');
  EXPECT_EQ(char_code_at("\xa0"), 0xa0);  // half-width katakana
  EXPECT_EQ(char_code_at(""), 0);
  EXPECT_EQ(char_width(0x82a0), 2);
  EXPECT_EQ(char_width('a'), 1);
}

}  // namespace
}  // namespace kivo

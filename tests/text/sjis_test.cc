// The Shift-JIS byte classes and character codes, held to what the C
// library's code page 932 decoder reads as one character.
#include "text/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace kivo {
namespace {

// Whether the C library's code page 932 decoder reads `bytes` as exactly
// one character.
class Cp932 {
 public:
  Cp932() : cd_(iconv_open("UTF-32LE", "CP932")) {}
  ~Cp932() {
    if (ok()) iconv_close(cd_);
  }
  Cp932(const Cp932&) = delete;
  Cp932& operator=(const Cp932&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  bool one_character(const std::string& bytes) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    char out[16];
    char* o = out;
    size_t out_left = sizeof out;
    if (iconv(cd_, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) return false;
    return in_left == 0 && o - out == 4;
  }

 private:
  iconv_t cd_;
};

// Every byte that is a character of its own in code page 932 reads as one
// byte, and every byte that begins a two-byte character there takes the
// byte after it, whatever that trail byte is (also "\", "@" or a byte of the
// lead rows), so that a walk never takes a trail byte for a character.
TEST(Sjis, CharactersAreReadAsCodePage932ReadsThem) {
  Cp932 cp932;
  ASSERT_TRUE(cp932.ok());
  int single = 0, double_byte = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char lead = static_cast<char>(b);
    if (cp932.one_character(std::string(1, lead))) {
      ++single;
      EXPECT_FALSE(is_lead(static_cast<uint8_t>(b)));
      EXPECT_EQ(char_code_at(std::string{lead, '\x40'}.c_str()), b);
    }
    for (int t = 1; t < 256; ++t) {
      const std::string two{lead, static_cast<char>(t)};
      if (!cp932.one_character(two)) continue;
      ++double_byte;
      EXPECT_TRUE(is_lead(static_cast<uint8_t>(b)));
      EXPECT_TRUE(is_lead(b));
      uint16_t code = char_code_at(two.c_str());
      EXPECT_EQ(code, b << 8 | t) << t;
      EXPECT_EQ(char_width(code), 2);
    }
  }
  // The decoder knows ASCII, the half-width katakana and the JIS, NEC and
  // IBM rows.
  EXPECT_GE(single, 127 + 63);
  EXPECT_GE(double_byte, 7000);
}

// Rows that code page 932 leaves without characters read as its other rows
// do: a byte among the leads still takes its trail, a byte outside them is
// a character alone.
TEST(Sjis, BytesWithoutACharacterKeepTheirRowsReading) {
  for (const char* two : {"\x85\x40", "\x86\xfc", "\xeb\x40", "\xef\x9f"}) {
    EXPECT_EQ(char_code_at(two), static_cast<uint8_t>(two[0]) << 8 | static_cast<uint8_t>(two[1]))
        << testing::PrintToString(two);
  }
  for (const char* alone : {"\x80\x40", "\xa0\x40", "\xfd\x40", "\xfe\x40", "\xff\x40"}) {
    EXPECT_EQ(char_code_at(alone), static_cast<uint8_t>(alone[0])) << testing::PrintToString(alone);
  }
}

TEST(Sjis, CharacterCodes) {
  EXPECT_EQ(char_code_at("\x82\xa0x"), 0x82a0);  // "あ"
  EXPECT_EQ(char_code_at("\x95\x5c"), 0x955c);   // "表": the trail is "\"
  EXPECT_EQ(char_code_at("\x82"), 0x82);         // the trail is the NUL
  EXPECT_EQ(char_code_at("a\x82"), 'a');
  EXPECT_EQ(char_code_at("\xb1\xb2"), 0xb1);  // half-width katakana are one byte each
  EXPECT_EQ(char_code_at(""), 0);
  EXPECT_EQ(char_width(0x82a0), 2);
  EXPECT_EQ(char_width(0x82), 1);
  EXPECT_EQ(char_width('a'), 1);
  // The int form takes a character read's result: the end of the file (-1)
  // and a whole character's code are no lead bytes.
  EXPECT_FALSE(is_lead(-1));
  EXPECT_FALSE(is_lead(0x8140));
}

// The default field separator: space and TAB, no other white space of the C
// locale and no byte of the ideographic space (0x81 0x40).
TEST(Sjis, BlanksAreSpaceAndTab) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(is_blank(static_cast<uint8_t>(b)), b == ' ' || b == '\t') << b;
  }
}

}  // namespace
}  // namespace kivo

// The code page 932 table against iconv itself, and its plain prefix
// against a byte by byte reading of the same rule, on random and broken
// text.
#include "text/cp932_table.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

#include "text/sjis.h"

namespace kivo {
namespace {

// Does iconv take these bytes as one character?
bool iconv_takes(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  char out[16];
  char* src = const_cast<char*>(bytes.data());
  size_t left = bytes.size(), room = sizeof out;
  char* dst = out;
  bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1) && left == 0;
  iconv_close(cd);
  return ok;
}

TEST(Cp932Table, AssignedCodesAreWhatIconvConverts) {
  auto t = Cp932Table::build();
  ASSERT_TRUE(t);
  for (uint16_t code : {0x8140, 0x82A0, 0x889F, 0x8790, 0xED40, 0xFA40, 0xF040, 0xF9FC}) {
    EXPECT_TRUE(t->assigned(code)) << std::hex << code;
  }
  for (uint16_t code : {0x8540, 0x86FC, 0xEF40, 0x80, 0xA0, 0xFD}) {
    EXPECT_FALSE(t->assigned(code)) << std::hex << code;
  }
  for (int lead = 0x81; lead <= 0xFC; lead += 7) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_lead(static_cast<uint8_t>(lead)) || !is_trail(static_cast<uint8_t>(trail))) continue;
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      EXPECT_EQ(t->assigned(static_cast<uint16_t>(lead << 8 | trail)), iconv_takes(pair))
          << std::hex << lead << trail;
    }
  }
}

TEST(Cp932Table, CharactersOfTwoFormsComeBackAsTheOtherCode) {
  auto t = Cp932Table::build();
  EXPECT_EQ(t->comes_back_as(0x8790), 0x81E0);  // NEC row 13 "≒"
  EXPECT_EQ(t->comes_back_as(0xED40), 0xFA5C);  // NEC-selected IBM row
  EXPECT_EQ(t->comes_back_as(0x82A0), 0x82A0);
  EXPECT_EQ(t->unicode_of(0x82A0), 0x3042u);  // "あ"
  EXPECT_EQ(t->unicode_of(0xF040), 0xE000u);  // the first user-defined character
  EXPECT_EQ(t->two_forms().size(), 398u);
}

// The rule plain_prefix passes by, byte by byte.
size_t plain_prefix_by_bytes(const Cp932Table& t, const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    if (is_lead(b)) {
      if (i + 1 >= s.size()) break;
      const uint16_t code = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(s[i + 1]));
      if (!t.assigned(code) || is_user_defined(code) || t.comes_back_as(code) != code) break;
      i += 2;
    } else {
      if (!t.assigned(b) || b == '\r' || b == '\n' || b == 0 || b == 0x1A) break;
      ++i;
    }
  }
  return i;
}

TEST(Cp932Table, PlainPrefixAgreesWithTheByteByByteRuleOnRandomText) {
  auto t = Cp932Table::build();
  std::mt19937 rng(7);
  // Mostly plain characters, now and then any byte at all.
  const std::string pieces[] = {"a",        " ",        "\t",   "\x82\xA0", "\x88\x9F", "\xB1",
                                "\x87\x90", "\xF0\x40", "\r\n", "\x82",     "\x85\x40", "\0"};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // Short texts, and texts of several blocks of 64 bytes.
    const int n = static_cast<int>(round % 2 == 0 ? rng() % 24 : rng() % 200);
    for (int k = 0; k < n; ++k) {
      if (rng() % 8 == 0) {
        s.push_back(static_cast<char>(rng() % 256));
      } else {
        s += pieces[rng() % std::size(pieces)];
      }
    }
    ASSERT_EQ(t->plain_prefix(reinterpret_cast<const uint8_t*>(s.data()), s.size()),
              plain_prefix_by_bytes(*t, s))
        << testing::PrintToString(s);
    // Plain text for most of its length: the blocks run long.
    std::string plain;
    for (int k = 0; k < 100; ++k) plain += pieces[rng() % 6];
    plain += s;
    ASSERT_EQ(t->plain_prefix(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()),
              plain_prefix_by_bytes(*t, plain));
  }
}

}  // namespace
}  // namespace kivo

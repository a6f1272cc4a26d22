// What code page 932 makes of each Unicode character, as iconv says when
// asked: the answers remembered agree with a fresh round trip over the
// whole Basic Multilingual Plane, and no character of that plane converts to
// nothing (the conversion of typed values and spools asks only characters
// outside it).
#include "text/cp932_trip.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "text/conversion.h"
#include "text/utf8.h"

namespace kivo {
namespace {

// The round trip of one character by two fresh conversions.
CharacterTrip round_trip(uint32_t cp) {
  std::unique_ptr<TextConverter> to = TextConverter::open("CP932", "UTF-8");
  std::unique_ptr<TextConverter> back = TextConverter::open("UTF-8", "CP932");
  const std::string u = utf8_of(cp);
  std::string sjis, again;
  if (to->convert(reinterpret_cast<const uint8_t*>(u.data()), u.size(), &sjis) != u.size()) {
    return {Trip::NoForm};
  }
  if (sjis.empty()) return {Trip::Nothing};
  back->convert(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size(), &again);
  uint32_t b = 0;
  decode_utf8(reinterpret_cast<const uint8_t*>(again.data()), again.size(), &b);
  uint16_t code = static_cast<uint8_t>(sjis[0]);
  if (sjis.size() == 2) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(sjis[1]));
  return {again == u ? Trip::Exact : Trip::Changes, code, b};
}

TEST(Cp932Trips, AgreeWithTheConverterOverTheWholePlane) {
  std::unique_ptr<Cp932Trips> trips = Cp932Trips::open();
  ASSERT_TRUE(trips);
  std::vector<uint32_t> changes;
  for (int pass = 0; pass < 2; ++pass) {  // asked, then remembered
    for (uint32_t cp = 0; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const CharacterTrip t = trips->of(cp);
      if (pass == 0) {
        const CharacterTrip want = round_trip(cp);
        ASSERT_EQ(t.trip, want.trip) << std::hex << cp;
        if (t.trip == Trip::Changes || t.trip == Trip::Exact) {
          ASSERT_EQ(t.code, want.code) << std::hex << cp;
          ASSERT_EQ(t.back, want.back) << std::hex << cp;
        }
        ASSERT_NE(t.trip, Trip::Nothing) << std::hex << cp;
        if (t.trip == Trip::Changes) changes.push_back(cp);
      } else {
        ASSERT_EQ(t.trip, round_trip(cp).trip) << std::hex << cp;
      }
    }
  }
  // The characters of ordinary text that come back as others.
  EXPECT_EQ(changes, (std::vector<uint32_t>{0xA2, 0xA3, 0xA5, 0xAC, 0x2014, 0x2016, 0x203E,
                                            0x2212, 0x301C}));
}

TEST(Cp932Trips, OutsideThePlane) {
  std::unique_ptr<Cp932Trips> trips = Cp932Trips::open();
  ASSERT_TRUE(trips);
  EXPECT_EQ(trips->of(0x1F600).trip, Trip::NoForm);
  for (uint32_t cp = 0xE0000; cp <= 0xE007F; ++cp) {
    EXPECT_EQ(trips->of(cp).trip, round_trip(cp).trip) << std::hex << cp;
  }
  EXPECT_EQ(trips->of(0xE0001).trip, Trip::Nothing);
  const CharacterTrip wave = trips->of(0x301C);
  EXPECT_EQ(wave.trip, Trip::Changes);
  EXPECT_EQ(wave.code, 0x8160);
  EXPECT_EQ(wave.back, 0xFF5Eu);
  const CharacterTrip yen = trips->of(0xA5);
  EXPECT_EQ(yen.code, 0x5C);
  EXPECT_EQ(yen.back, 0x5Cu);
}

// A character that the converter drops stops the conversion like one it has
// no form for, at its own offset; the text before it is converted.
TEST(SjisFromUtf8, CharacterThatConvertsToNothingHasNoForm) {
  std::unique_ptr<SjisFromUtf8> c = SjisFromUtf8::open();
  ASSERT_TRUE(c);
  struct Case {
    std::string utf8;
    SjisFromUtf8::Stop stop;
    std::string out;
    size_t taken;
  };
  const std::vector<Case> cases = {
      {"a宮\xF3\xA0\x80\x81" "b", SjisFromUtf8::Stop::NoForm, "a\x8B{", 4},
      {"\xF3\xA0\x80\x81", SjisFromUtf8::Stop::NoForm, "", 0},
      {"a\xF0\x9F\x98\x80", SjisFromUtf8::Stop::NoForm, "a", 1},
      {"a\xF3\xA0\x80", SjisFromUtf8::Stop::Cut, "a", 1},
      {"a\xF4\x90\x80\x80", SjisFromUtf8::Stop::NoForm, "a", 1},
      {"宮b", SjisFromUtf8::Stop::End, "\x8B{b", 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.utf8));
    std::string out;
    size_t taken = 99;
    EXPECT_EQ(c->convert(reinterpret_cast<const uint8_t*>(k.utf8.data()), k.utf8.size(), &out,
                         &taken),
              k.stop);
    EXPECT_EQ(out, k.out);
    EXPECT_EQ(taken, k.taken);
  }
}

}  // namespace
}  // namespace kivo

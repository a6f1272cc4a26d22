// Conversion for display (Shift-JIS to UTF-8, write by write) and of typed
// option values (UTF-8 to Shift-JIS).
#include "text/conversion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/byte_stream.h"

namespace kivo {
namespace {

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

std::string display(const std::vector<std::string>& writes) {
  std::unique_ptr<DisplayConverter> c = DisplayConverter::open();
  std::string out;
  for (const std::string& w : writes) {
    c->convert(reinterpret_cast<const uint8_t*>(w.data()), w.size(), &out);
  }
  c->finish(&out);
  return out;
}

struct DisplayCase {
  const char* what;
  std::string sjis;
  std::string utf8;
};

// One case per byte class; code page 932 keeps 0x5C and 0x7E as ASCII and
// has the NEC and IBM rows.
const std::vector<DisplayCase> kDisplayCases = {
    {"ASCII, backslash and tilde", "A\\~\r\n", "A\\~\r\n"},
    {"NUL passes", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"half-width katakana", "\xB1\xDF", "ｱﾟ"},
    {"double-byte character", "\x82\xA0\x88\x9F", "あ亜"},
    {"NEC row and IBM extension", "\x87\x40\xFA\x40", "①ⅰ"},
    {"bytes that start nothing", "\x80\xA0\xFD\xFE\xFF", kBad + kBad + kBad + kBad + kBad},
    {"lead byte before a byte that is no trail", "\x81\r\n", kBad + "\r\n"},
    {"lead byte before NUL", std::string("\x82\0x", 3), kBad + std::string("\0x", 2)},
    {"unassigned double-byte code is one character", "\x85\x40z", kBad + "z"},
    {"lead byte at the very end", "a\x82", "a" + kBad},
    {"lead byte before a byte that is no trail, above 0x7F", "\x82\xFD", kBad + kBad},
};

TEST(DisplayConverter, EveryByteClassInOneWrite) {
  for (const DisplayCase& c : kDisplayCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(display({c.sjis}), c.utf8);
  }
}

// A lead byte cut off by the end of a write is held for the next one: every
// split of every case, and byte by byte, gives what one write gives.
TEST(DisplayConverter, SplitsAtEveryPositionGiveTheSameText) {
  std::string all, expected;
  for (const DisplayCase& c : kDisplayCases) {
    if (std::string(c.what) == "lead byte at the very end") continue;
    all += c.sjis;
    expected += c.utf8;
  }
  ASSERT_EQ(display({all}), expected);
  for (size_t i = 0; i <= all.size(); ++i) {
    for (size_t j = i; j <= all.size(); ++j) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      ASSERT_EQ(display({all.substr(0, i), all.substr(i, j - i), all.substr(j)}), expected);
    }
  }
  std::vector<std::string> bytes;
  for (char b : all) bytes.push_back(std::string(1, b));
  EXPECT_EQ(display(bytes), expected);
}

TEST(DisplayConverter, AHeldLeadByteJoinsTheNextWriteOrEndsAsReplacement) {
  std::unique_ptr<DisplayConverter> c = DisplayConverter::open();
  std::string out;
  c->convert(reinterpret_cast<const uint8_t*>("\x82"), 1, &out);
  EXPECT_TRUE(c->holds_lead());
  EXPECT_EQ(out, "");
  c->convert(reinterpret_cast<const uint8_t*>(""), 0, &out);
  EXPECT_TRUE(c->holds_lead());
  c->convert(reinterpret_cast<const uint8_t*>("\xA0\x82"), 2, &out);
  EXPECT_EQ(out, "あ");
  c->finish(&out);
  EXPECT_FALSE(c->holds_lead());
  EXPECT_EQ(out, "あ" + kBad);
  c->finish(&out);
  EXPECT_EQ(out, "あ" + kBad);
}

std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n) s.append(buf, n);
  return s;
}

// Converting is done on the bytes finally written: after the CR before LF
// of a text stream, with a lead byte held across flushes, a file name passed
// as it stands, and the held lead byte ended by close().
TEST(OutStream, ConvertingTextStream) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  int fd = fileno(file);
  OutStream err(fd, false, true);
  EXPECT_FALSE(err.converts());
  err.set_display_converter(DisplayConverter::open());
  EXPECT_TRUE(err.converts());
  err.write("\x82\xA0\n\x82");
  err.flush();
  EXPECT_EQ(read_all(fd), "あ\r\n");
  err.write("\xA2");
  err.write_verbatim("\x82\xA0/ä\n");
  err.write(std::string(OutStream::kBufferSize, '\xB1'));
  err.put(0x88);
  EXPECT_TRUE(err.close());
  std::string ka;
  for (size_t i = 0; i < OutStream::kBufferSize; ++i) ka += "ｱ";
  EXPECT_EQ(read_all(fd), "あ\r\nい\x82\xA0/ä\r\n" + ka + kBad);
  EXPECT_EQ(err.bytes_written(), 5 + 1 + 7 + OutStream::kBufferSize + 1);
  fclose(file);
}

// Names written verbatim between converted text wait in the buffer with it,
// in order, and go out when it is full or flushed (not one write each).
TEST(OutStream, VerbatimNamesWaitInTheBufferInOrder) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  int fd = fileno(file);
  OutStream out(fd, false);
  out.set_display_converter(DisplayConverter::open());
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    out.write("\x82\xA0 ");
    out.write_verbatim("名簿.TXT");
    out.crlf();
    expected += "あ 名簿.TXT\r\n";
  }
  EXPECT_EQ(read_all(fd), "");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_all(fd), expected);
  EXPECT_EQ(out.bytes_written(), 100u * (3 + 10 + 2));
  fclose(file);
}

TEST(OutStream, StopsConvertingWhenTheConverterIsTakenAway) {
  std::string sink;
  OutStream out(&sink);
  out.set_display_converter(DisplayConverter::open());
  out.write("\x82\xA0");
  out.flush();
  out.set_display_converter(nullptr);
  EXPECT_FALSE(out.converts());
  out.write("\x82\xA0");
  out.write_verbatim("\x82");
  out.close();
  EXPECT_EQ(sink, "あ\x82\xA0\x82");
}

TEST(Utf8ToSjis, ConvertsOnlyTextThatHasAShiftJisForm) {
  struct Case {
    std::string utf8;
    bool ok;
    std::string sjis;
  };
  const std::vector<Case> cases = {
      {"abc", true, "abc"},
      {"宮沢賢治", true, "\x8B{\x91\xF2\x8C\xAB\x8E\xA1"},
      {"ﾖﾐ①ⅰ～", true, "\xD6\xD0\x87\x40\xFA\x40\x81\x60"},
      {"\xFF", false, ""},
      {"a\xE5\xAE", false, ""},
      {"\xC0\xAF", false, ""},
      {"😀", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string out;
    EXPECT_EQ(utf8_to_sjis(c.utf8, &out), c.ok);
    EXPECT_EQ(out, c.ok ? c.sjis : std::string());
  }
}

// A piece that ends inside a character says so and converts what comes
// before; a character without a Shift-JIS form stops the conversion there.
TEST(SjisFromUtf8, StopsAtACutAndAtACharacterWithoutAForm) {
  std::unique_ptr<SjisFromUtf8> c = SjisFromUtf8::open();
  ASSERT_TRUE(c);
  std::string out;
  size_t taken = 0;
  const std::string cut = "a宮\xE6\xB2";  // 宮 and two bytes of 沢
  EXPECT_EQ(c->convert(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), &out, &taken),
            SjisFromUtf8::Stop::Cut);
  EXPECT_EQ(out, "a\x8B{");
  EXPECT_EQ(taken, 4u);
  out.clear();
  const std::string no_form = "ab😀c";
  EXPECT_EQ(
      c->convert(reinterpret_cast<const uint8_t*>(no_form.data()), no_form.size(), &out, &taken),
      SjisFromUtf8::Stop::NoForm);
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(taken, 2u);
  out.clear();
  const std::string replacement = "x\xEF\xBF\xBD";  // U+FFFD has no Shift-JIS form
  EXPECT_EQ(c->convert(reinterpret_cast<const uint8_t*>(replacement.data()), replacement.size(),
                       &out, &taken),
            SjisFromUtf8::Stop::NoForm);
  EXPECT_EQ(taken, 1u);
}

// Shift-JIS to UTF-8 and back gives every double-byte code the C library
// can show back unchanged but 398: the NEC-selected IBM rows ED and EE come
// back as FA-FC, NEC row 13's ≒≡∫√⊥∠∵∩∪ as row 2, and IBM FA4A-FA5B as
// row 13 or row 2.
TEST(SjisFromUtf8, RoundTripChangesThe398CodesOfTheDuplicateRows) {
  std::unique_ptr<DisplayConverter> show = DisplayConverter::open();
  int changed = 0;
  int changed_nec_selected = 0, changed_row13 = 0, changed_ibm = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const uint8_t code[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
      std::string shown, back;
      show->convert(code, 2, &shown);
      if (shown == kBad || !utf8_to_sjis(shown, &back)) continue;
      if (back == std::string(reinterpret_cast<const char*>(code), 2)) continue;
      ++changed;
      if (lead == 0xED || lead == 0xEE) ++changed_nec_selected;
      if (lead == 0x87) ++changed_row13;
      if (lead == 0xFA) ++changed_ibm;
    }
  }
  EXPECT_EQ(changed, 398);
  EXPECT_EQ(changed_row13, 9);
  EXPECT_EQ(changed_nec_selected + changed_row13 + changed_ibm, 398);
}

}  // namespace
}  // namespace kivo

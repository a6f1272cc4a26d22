// Addressed macros evaluated on in-memory records: what each macro writes,
// the output column afterwards, and where the macro ends in the format.
#include "output/format_macros.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/record_syntax.h"
#include "support/byte_rules.h"
#include "support/text.h"

namespace kivo {
namespace {

using test::sj;
using test::sjis;

// Not zero, so that a macro that writes nothing (column still 10) can be told from one that ends a
// line (column back to 0).
constexpr int16_t kStartColumn = 10;

struct Evaluation {
  std::string out;
  int column;
  long end;  // index of the macro's last byte in the format, -1 for nullptr
};

// `format` is the text after "$". It is copied into an allocation of exactly
// its length plus the NUL, so a read past the NUL shows up under ASan.
// With read_size > 0 the record is read from a file in reads of that many
// bytes, so that no window holds a whole line.
Evaluation evaluate(const std::string& format, const std::string& data, int64_t offset = 0,
                    const RecordSyntax& syntax = {}, size_t read_size = 0) {
  std::unique_ptr<char[]> text(new char[format.size() + 1]);
  memcpy(text.get(), format.c_str(), format.size() + 1);
  // Without a read size the stream is made straight from the bytes; the short reads are there to
  // make fields and lines cross window borders.
  InStream in = read_size > 0 ? test::file_stream(data, read_size) : InStream::from_bytes(data);
  std::string sink;
  int16_t column = kStartColumn;
  const char* end;
  {
    // The context refers to the stream and the column rather than holding results, so both are
    // read back after the call, the sink once the stream has been flushed.
    OutStream out(&sink);
    MacroContext ctx{in, syntax, offset, out, column};
    end = eval_addressed_macro(text.get(), ctx);
    out.flush();
  }
  // The macro's end points into the local copy of the format, which is freed on return, so it
  // leaves as an index. For "12L09" the last byte is the "9", index 4.
  return {sink, column, end == nullptr ? -1 : static_cast<long>(end - text.get())};
}

struct Case {
  std::string format;
  std::string data;
  std::string out;
  int column;
  long end;
};

// Each case starts at offset 0, so its data must begin with the record under test. Tests that need
// another offset call evaluate directly.
void check(const std::vector<Case>& cases, const RecordSyntax& syntax = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE("format $" + c.format);
    Evaluation e = evaluate(c.format, c.data, 0, syntax);
    EXPECT_EQ(e.out, c.out);
    EXPECT_EQ(e.column, c.column);
    EXPECT_EQ(e.end, c.end);
  }
}

// The record has three lines, and two of them start with TITLE, so a search by content has to
// choose. The "@next" line gives the record an end other than the end of the data.
const std::string kBook = sj("@Dune Herbert\nTITLE one two\nTITLE three SUB x\n@next record\n");

// The first digit picks the line, the second the field. "12L09" pads the 7 bytes of "Herbert" to
// 9, so the column goes from 10 to 19. For a missing field "-" and "+" still write a line end,
// while ".", C, L, R and P write nothing. An unknown command such as X is consumed silently.
TEST(FormatMacros, CommandsFoundAndNotFound) {
  check({
      {"11.", kBook, "Dune", 14, 2},
      {"12.", kBook, "Herbert", 17, 2},
      {"13.", kBook, "", 10, 2},
      {"12-", kBook, "Herbert\r\n", 0, 2},
      {"13-", kBook, "\r\n", 0, 2},
      {"12+", kBook, "Herbert\r\nTITLE one two\r\nTITLE three SUB x\r\n", 0, 2},
      {"33+", kBook, "SUB x\r\n", 0, 2},
      {"43+", kBook, "\r\n", 0, 2},
      {"22C05", kBook, "one t", 15, 4},
      {"42C05", kBook, "", 10, 4},
      {"12L09", kBook, "Herbert  ", 19, 4},
      {"12R09", kBook, "  Herbert", 19, 4},
      {"12L05", kBook, "Herbe", 15, 4},
      {"13L05", kBook, "", 10, 4},
      {"13R05", kBook, "", 10, 4},
      {"12P0203", kBook, "erb", 13, 6},
      {"14P0203", kBook, "", 10, 6},
      {"12X", kBook, "", 10, 2},
      {"13X", kBook, "", 10, 2},
  });
}

// A field of the record line is taken from the buffered line where it can
// be: the same text whether the window holds the line or only a few bytes,
// for fields by number, by letter and by content, with each separator.
TEST(FormatMacros, RecordLineFieldsAlikeFromAWholeLineAndFromShortReads) {
  // A lead byte takes the next byte with it, even a blank: "l\x81 m" is not split after 0x81. The
  // pair 0x81 0x40 separates fields when it is the chosen separator, but not under separator 0,
  // where blanks and tabs do.
  const std::string data = "@a b\t c d e f g h i j k  l\x81 m\x81\x40n\r\nTITLE x\r\n@next,record\r\n";
  const struct {
    const char* format;
    uint16_t separator;
    const char* out;
  } cases[] = {
      {"11.", 0, "a"},        {"13.", 0, "c"},   {"1a.", 0, "j"},     {"1c.", 0, "l\x81 m\x81\x40n"},
      {"1d.", 0, ""},         {"1s/k/.", 0, "k"}, {"10.", 0, ""},      {"21.", 0, "TITLE"},
      {"1d.", 0x8140, ""},    {"12.", 0x8140, "n"}, {"11.", ',', "a b\t c d e f g h i j k  l\x81 m\x81\x40n"},
  };
  for (const auto& c : cases) {
    RecordSyntax syntax;
    syntax.separator = c.separator;
    SCOPED_TRACE(std::string("format $") + c.format);
    Evaluation whole = evaluate(c.format, data, 0, syntax);
    EXPECT_EQ(whole.out, c.out);
    EXPECT_EQ(whole.column, kStartColumn + static_cast<int>(whole.out.size()));
    // These sizes make reads end inside double-byte pairs, between CR and LF and within fields;
    // text and column must still equal those from the whole line.
    for (size_t read_size : {1, 2, 3, 7}) {
      Evaluation cut = evaluate(c.format, data, 0, syntax, read_size);
      EXPECT_EQ(cut.out, whole.out) << read_size;
      EXPECT_EQ(cut.column, whole.column) << read_size;
    }
  }
  // A record that is no longer one (the file changed) has no fields.
  EXPECT_EQ(evaluate("11.", data, static_cast<int64_t>(data.find("TITLE"))).out, "");
}

// Lines and fields count from 1. A zero is treated like an address past the end, so "01-" still
// writes its line end, and "#", neither digit nor letter, also finds nothing.
TEST(FormatMacros, ZeroLineOrFieldAddressesNothing) {
  check({
      {"10.", kBook, "", 10, 2},
      {"01.", kBook, "", 10, 2},
      {"01-", kBook, "\r\n", 0, 2},
      {"#1.", kBook, "", 10, 2},
      {"0P0101", kBook, "", 10, 5},
  });
}

TEST(FormatMacros, LinesStayInsideTheRecord) {
  std::string data = sj("comment line\n") + kBook;
  Evaluation e = evaluate("32.", data, 14);
  EXPECT_EQ(e.out, "three");
  e = evaluate("41.", data, 14);
  EXPECT_EQ(e.out, "");
  e = evaluate("2P0105", data, 14);
  EXPECT_EQ(e.out, "TITLE");
}

// The two count bytes are consumed whatever their value, so the end index is the same as for a
// valid count. In the P form a zero start and a zero length each write nothing.
TEST(FormatMacros, CountsFromNonDigitBytes) {
  // "-1" gives 10 * (0x2D - 0x30) + 1 = -29: a negative count writes nothing.
  check({
      {"12C-1", kBook, "", 10, 4},
      {"12L-1", kBook, "", 10, 4},
      {"12R-1", kBook, "", 10, 4},
      {"12C00", kBook, "", 10, 4},
      {"12L00", kBook, "", 10, 4},
      {"12R00", kBook, "", 10, 4},
      {"12P0001", kBook, "", 10, 6},
      {"12P0100", kBook, "", 10, 6},
      {"1P0001", kBook, "", 10, 5},
      {"1P0100", kBook, "", 10, 5},
  });
}

// C copies raw bytes from the start of the field, later fields and blanks included. C99 stops
// before CR LF and writes no line end, so the column is 15 and not 0.
TEST(FormatMacros, CopyCrossesSeparatorsButNotTheLineEnd) {
  std::string line = sj("@x  ab cd\n@y\n");
  check({
      {"12C05", line, "ab cd", 15, 4},
      {"12C99", line, "ab cd", 15, 4},
      {"11C03", line, "x  ", 13, 4},
  });
}

TEST(FormatMacros, DoubleByteCharactersAreNeverCut) {
  // Four bytes: one, a pair, one. Width 2 has room for "a" but not for the pair, so L and R fill
  // the second place with a blank, while C just stops at one byte.
  std::string mixed = sj("@x aあb\n");
  // In the field, the pairs take bytes 1-2, 3-4 and 5-6. P0203 covers bytes 2 to 4: the start
  // inside the first pair moves on to the second, which fits. P0303 covers 3 to 5, so the third
  // pair is left out.
  std::string three = sj("@x あいう\n");
  std::string a = sjis("あ");
  std::string i = sjis("い");
  check({
      {"12L03", mixed, "a" + a, 13, 4},
      {"12L02", mixed, "a ", 12, 4},
      {"12R02", mixed, " a", 12, 4},
      {"12R03", mixed, "a" + a, 13, 4},
      {"12L06", mixed, "a" + a + "b  ", 16, 4},
      {"12C03", mixed, "a" + a, 13, 4},
      {"12C02", mixed, "a", 11, 4},
      {"12.", mixed, "a" + a + "b", 14, 2},
      {"12P0203", three, i, 12, 6},
      {"12P0102", three, a, 12, 6},
      {"12P0101", three, "", 10, 6},
      {"12P0303", three, i, 12, 6},
      {"12P0603", three, "", 10, 6},
      {"12P0599", three, sjis("う"), 12, 6},
      {"1P0304", three, a + i, 14, 5},
      {"1P0303", three, a, 12, 5},
      // Column 4 is the trail byte of "あ": it is copied as a byte of its own.
      {"1P0401", three, a.substr(1), 11, 5},
  });
}

TEST(FormatMacros, CopyStopsAtALineEndRightAfterALeadByte) {
  // The lead byte has no trail byte before the line end. Pairing it with CR would carry the copy
  // past the end of the line, so the copy stops before it and drops it.
  std::string broken = "@ab\x82\r\n@c\r\n";
  check({
      {"11C05", broken, "ab", 12, 4},
      {"1P0105", broken, "ab", 12, 5},
      {"1P0205", broken, "b", 11, 5},
  });
}

TEST(FormatMacros, RangeOfALongFieldStopsAtItsNinetyNinthByte) {
  // The field has 120 bytes, more than a two-digit start and length can all reach. P9810 asks for
  // bytes 98 to 107 but gets 98 and 99, which are substr(97, 2).
  std::string digits;
  for (int k = 0; k < 120; ++k) digits += static_cast<char>('0' + k % 10);
  std::string data = "@x " + digits + "\r\n";
  std::string nine = "@x 123456789\r\n";
  check({
      {"12P9810", data, digits.substr(97, 2), 12, 6},
      {"12P9901", data, digits.substr(98, 1), 11, 6},
      {"12P1005", nine, "", 10, 6},
      {"12P0805", nine, "89", 12, 6},
      {"12P0909", nine, "9", 11, 6},
      {"12C99", data, digits.substr(0, 99), 109, 4},
      {"12R99", data, digits.substr(0, 99), 109, 4},
  });
}

TEST(FormatMacros, LinePositionForm) {
  // Columns on the record line count from the byte after the mark, so P0305 gives "cdefg". On
  // other lines they count from the first byte: the "l" of "line" is column 8.
  std::string data = sj("@abcdefgh\nsecond line\n@next\n");
  check({
      {"1P0305", data, "cdefg", 15, 5},
      {"1P0108", data, "abcdefgh", 18, 5},
      {"1P0899", data, "h", 11, 5},
      {"1P0901", data, "", 10, 5},
      {"1P2001", data, "", 10, 5},
      {"2P0804", data, "line", 14, 5},
      {"3P0101", data, "", 10, 5},
  });
}

// The digit after "s" is the field to take from the line found. The first match wins, so TITLE
// gives "one" rather than "three", and "TITL" fails because the whole field must be equal.
TEST(FormatMacros, LineFoundByContent) {
  check({
      {"s2/TITLE/.", kBook, "one", 13, 9},
      {"s3/TITLE/-", kBook, "two\r\n", 0, 9},
      {"s2/Dune/.", kBook, "Herbert", 17, 8},
      {"s2/NONE/.", kBook, "", 10, 8},
      {"s2/NONE/-", kBook, "\r\n", 0, 8},
      {"s2/NONE/+", kBook, "\r\n", 0, 8},
      // The next record's line is not part of this one.
      {"s2/@next/.", kBook, "", 10, 9},
      {"s1/TITL/.", kBook, "", 10, 8},
      {"s1/TITLE/P0203", kBook, "ITL", 13, 13},
  });
}

TEST(FormatMacros, FieldFoundByContentOnThatLineOnly) {
  check({
      {"3s/SUB/-", kBook, "SUB x\r\n", 0, 7},
      {"3s/SUB/.", kBook, "SUB", 13, 7},
      {"2s/SUB/-", kBook, "\r\n", 0, 7},
      {"1s/Herbert/L08", kBook, "Herbert ", 18, 13},
      {"ss/TITLE/one/-", kBook, "one two\r\n", 0, 13},
      {"ss/TITLE/SUB/-", kBook, "\r\n", 0, 13},
      {"ss/TITLE/SUB/.", kBook, "", 10, 13},
  });
}

TEST(FormatMacros, ThirtyByteMatchRule) {
  // The field is 40 bytes long, but 30 count. A string of 30 or 99 "a" matches, as does one that
  // differs at byte 32, while 29 is too short.
  std::string a40(40, 'a');
  std::string data = "@r\r\n" + a40 + " v\r\n";
  // A field of 30 single bytes followed by a double-byte character that
  // would cross the limit: the copy keeps 29 bytes.
  std::string a29(29, 'a');
  std::string straddle = "@r\r\n" + a29 + sjis("あ") + " w\r\n";
  check({
      {"s2/" + std::string(30, 'a') + "/.", data, "v", 11, 34},
      {"s2/" + std::string(99, 'a') + "/.", data, "v", 11, 103},
      {"s2/" + std::string(29, 'a') + "/.", data, "", 10, 33},
      {"s2/" + std::string(31, 'a') + "b/.", data, "v", 11, 36},
      {"s2/" + a29 + "/.", straddle, "w", 11, 33},
      {"s2/" + a29 + sjis("あ") + "/.", straddle, "", 10, 35},
  });
}

TEST(FormatMacros, StringEscapesAndDoubleByteCharacters) {
  // The trail byte of this character is 0x5C, the byte of "\".
  std::string hyo = sjis("表");
  ASSERT_EQ(hyo[1], '\\');
  // A backslash makes the next byte literal, so "\a\b" finds "ab". An unescaped "/" closes the
  // string: in "s2/a/b/." the command is the "b" at index 5, which writes nothing.
  std::string data = "@r\r\na/b slash\r\na\\b back\r\n" + hyo + " kanji\r\nab plain\r\n";
  check({
      {"s2/a\\/b/.", data, "slash", 15, 8},
      {"s2/a\\\\b/.", data, "back", 14, 8},
      {"s2/" + hyo + "/.", data, "kanji", 15, 6},
      {"s2/\\a\\b/.", data, "plain", 15, 8},
      {"s2/a/b/.", data, "", 10, 5},
  });
}

// Even when a string cannot match, the macro is read to its last byte, so that the walk of the
// format resumes in the right place. "ss//one/-" reads its second string although the first is
// empty.
TEST(FormatMacros, MalformedStrings) {
  check({
      // No "/" after the address: that byte is the command, with its counts.
      {"s2.", kBook, "", 10, 2},
      {"s2-", kBook, "\r\n", 0, 2},
      {"s2L05", kBook, "", 10, 4},
      {"1s+", kBook, "\r\n", 0, 2},
      {"ssL05", kBook, "", 10, 4},
      // Empty strings.
      {"s2//.", kBook, "", 10, 4},
      {"s2//-", kBook, "\r\n", 0, 4},
      {"ss//one/-", kBook, "\r\n", 0, 8},
      {"ss/TITLE//-", kBook, "\r\n", 0, 10},
      {"3s//+", kBook, "\r\n", 0, 4},
      // Over 99 bytes: read through to the closing "/", not found.
      {"s2/" + std::string(100, 'a') + "/.", "@r\r\n" + std::string(100, 'a') + " v\r\n", "", 10,
       104},
      {"s2/" + std::string(100, 'a') + "/R03", kBook, "", 10, 106},
  });
}

TEST(FormatMacros, FormatEndingInsideTheMacroWritesNothing) {
  // The cuts fall in each part of a macro: address, command, counts, string. After a backslash or
  // the lead byte 0x95 the next byte is the NUL, which must not be skipped as an escaped byte or a
  // trail byte.
  for (std::string format :
       {"1",        "12",         "12C",       "12C3",        "12L",          "12R0",      "12P",
        "12P012",   "1P",         "1P0",       "1P012",       "sP01",         "s2",        "s2/",
        "s2/TITLE", "s2/TITLE\\", "s2/TITLE/", "s2/TITLE/C0", "ss/TITLE/SUB", "ss/TITLE/", "3s/SUB",
        "s2/\x95",  "ss"}) {
    SCOPED_TRACE("format $" + format);
    Evaluation e = evaluate(format, kBook);
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.column, kStartColumn);
    EXPECT_EQ(e.end, -1);
  }
}

// A comma makes empty fields real: field 2 of "@a,,b" and of "@a," exists and is padded to five
// blanks, but "@a" has no field 2 and writes nothing. Blanks belong to the field, as in " b".
TEST(FormatMacros, SeparatorComma) {
  check(
      {
          {"12L05", "@a,,b\r\n", "     ", 15, 4},
          {"13.", "@a,,b\r\n", "b", 11, 2},
          {"12L05", "@a\r\n", "", 10, 4},
          {"12L05", "@a,\r\n", "     ", 15, 4},
          {"12R03", "@a, b,c\r\n", "  b", 13, 4},
          {"12C04", "@a,b,c,d\r\n", "b,c,", 14, 4},
      },
      {"@", ','});
}

TEST(FormatMacros, EmptyRecordMark) {
  std::string data = sj("@a b\nTITLE x\n");
  check(
      {
          {"11.", data, "@a", 12, 2},
          {"1P0102", data, "@a", 12, 5},
          {"21.", data, "", 10, 2},
          {"21-", data, "\r\n", 0, 2},
          {"s2/@a/.", data, "", 10, 6},
          {"s2/TITLE/-", data, "\r\n", 0, 9},
      },
      {"", 0});
}

TEST(FormatMacros, RecordLineRepeatingTheMarkEndsALineSearch) {
  std::string data = sj("@@TITLE x\nTITLE y\n");
  check({
      {"s2/@TITLE/.", data, "", 10, 10},
      {"s2/TITLE/.", data, "", 10, 9},
      {"11.", data, "@TITLE", 16, 2},
  });
}

TEST(FormatMacros, LinesAndFieldsAddressedByLetters) {
  std::string data = "@L1\r\n";
  for (int k = 2; k <= 35; ++k) data += test::concat("L", std::to_string(k), "\r\n");
  // There are 30 fields, so "p" (25) finds one and "z" (35) does not.
  std::string fields = "@";
  for (int k = 1; k <= 30; ++k) fields += test::concat("f", std::to_string(k), " ");
  fields += "\r\n";
  check({
      {"91.", data, "L9", 12, 2},
      {"a1.", data, "L10", 13, 2},
      {"c1.", data, "L12", 13, 2},
      {"F1.", data, "L15", 13, 2},
      {"l1.", data, "L21", 13, 2},
      {"M1.", data, "L22", 13, 2},
      {"S1.", data, "L28", 13, 2},
      {"Z1.", data, "L35", 13, 2},
      {"sP0103", data, "L28", 13, 5},
      {"SP0103", data, "L28", 13, 5},
      {"1p.", fields, "f25", 13, 2},
      {"1z.", fields, "", 10, 2},
  });
}

TEST(FormatMacros, DependsOnlyOnItsContext) {
  // Two streams at once, as references to other data files use them.
  std::string first = sj("@one a\n");
  std::string second = sj("comment\n@two b\n@three c\n");
  InStream in1 = InStream::from_bytes(first);
  InStream in2 = InStream::from_bytes(second);
  std::string sink;
  int16_t column = 0;
  {
    OutStream out(&sink);
    const RecordSyntax syntax;
    MacroContext ctx1{in1, syntax, 0, out, column};
    // Offset 17 is the 9 bytes of "comment" and the 8 of "@two b", each with CR LF, so this
    // context starts at "@three c".
    MacroContext ctx2{in2, syntax, 17, out, column};
    EXPECT_NE(eval_addressed_macro("12.", ctx1), nullptr);
    EXPECT_NE(eval_addressed_macro("11.", ctx2), nullptr);
    // Going back to the first context after the second shows that no line or position carries over
    // between calls. The shared column adds up 1, 5 and 3 bytes to 9.
    EXPECT_NE(eval_addressed_macro("11.", ctx1), nullptr);
    out.flush();
  }
  EXPECT_EQ(sink, "athreeone");
  EXPECT_EQ(column, 9);
}

}  // namespace
}  // namespace kivo

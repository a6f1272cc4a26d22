// Templates: what a usable one reads as, and every rule a broken one breaks,
// with the line and the column (in characters) of the fault.
#include "rows/row_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.h"

namespace kivo::rows {
namespace {

using test::sjis;

TEST(Template, TheLibraryLayout) {
  // Mixes what an editor may leave in a file: a byte order mark, CR LF beside LF, and a line end
  // after the last line. None of them may show up in a label or open a fifth line.
  const std::string text =
      "\xEF\xBB\xBF{書名} {著者} {分類} {年}\r\nﾖﾐ {読み}\ns{{x}} {a} {b}\n注記 {備考*}\n";
  Template t;
  TemplateError e;
  ASSERT_TRUE(parse_template(text, "@", 0, &t, &e)) << e.line << ":" << e.column;
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(t.lines[0].label, "");
  EXPECT_EQ(t.lines[0].names,
            (std::vector<std::string>{sjis("書名"), sjis("著者"), sjis("分類"), sjis("年")}));
  EXPECT_EQ(t.lines[1].label, sjis("ﾖﾐ"));
  EXPECT_EQ(t.lines[1].names, std::vector<std::string>{sjis("読み")});
  // Doubled braces in a label stand for single ones, so "s{{x}}" holds no placeholder.
  EXPECT_EQ(t.lines[2].label, "s{x}");
  EXPECT_FALSE(t.lines[2].repeatable);
  EXPECT_EQ(t.lines[3].label, sjis("注記"));
  EXPECT_EQ(t.lines[3].names, std::vector<std::string>{sjis("備考")});
  EXPECT_TRUE(t.lines[3].repeatable);
}

TEST(Template, OtherSeparators) {
  Template t;
  TemplateError e;
  // With a TAB as separator a blank is an ordinary character, in a name as well as in a label.
  ASSERT_TRUE(parse_template("{a}\t{b c}\nx y\t{d}\n", "@", '\t', &t, &e));
  EXPECT_EQ(t.lines[0].names, (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(t.lines[1].label, "x y");
  // The separator is given as its Shift-JIS value while the template text is UTF-8, so the two can
  // only meet once the text is converted. `t` still holds the template before; the parse must
  // replace its lines and not add to them.
  ASSERT_TRUE(parse_template("{a}、{b}\nラベル、{c}、{d}", "@", 0x8141, &t, &e));
  EXPECT_EQ(t.lines[1].label, sjis("ラベル"));
  EXPECT_EQ(t.lines[1].names, (std::vector<std::string>{"c", "d"}));
  // A trail byte 0x7D ("}") or 0x7B ("{") is no brace.
  ASSERT_TRUE(parse_template("{\xE3\x83\x9D}\nx{{ {b}", "@", 0, &t, &e));  // ポ: 83 7C
  // The doubled brace belongs to the label and the blank after it is the separator, so the next
  // brace opens a placeholder.
  EXPECT_EQ(t.lines[1].label, "x{");
  EXPECT_EQ(t.lines[0].names, std::vector<std::string>{"\x83\x7C"});
}

TEST(Template, EveryBrokenRuleWithItsPlace) {
  // `line` and `column` count from 1. `name` is what template_fault_text must return: the label,
  // name or character at fault, or nothing for faults that have none.
  struct Case {
    const char* text;
    uint16_t separator;
    const char* mark;
    TemplateFault fault;
    int line;
    int column;
    std::string name;
  };
  // A missing placeholder is reported just past the end of its line: "label" has five characters,
  // so column 6. In "x {{{b}" the first two braces are read as a pair, which puts the placeholder
  // at column 5 with no separator before it. With an empty mark every label begins with the mark,
  // so "x" is refused. "{a} {a*}" breaks two rules, and the repeat on the first line is the one
  // reported.
  const Case cases[] = {
      {"{a} {b}\xFF", 0, "@", TemplateFault::NotUtf8, 1, 8, ""},
      {"{a} {b\xE2\x82\xAC}", 0, "@", TemplateFault::NoShiftJis, 1, 7, "U+20AC"},
      {"{a}\x01", 0, "@", TemplateFault::ControlCharacter, 1, 4, ""},
      {"", 0, "@", TemplateFault::NoPlaceholder, 1, 1, ""},
      {"{a}\nlabel", 0, "@", TemplateFault::NoPlaceholder, 2, 6, ""},
      {"{a} {b", 0, "@", TemplateFault::Unclosed, 1, 5, ""},
      {"{a{b}", 0, "@", TemplateFault::StrayBrace, 1, 3, ""},
      {"{a}\nla}bel {b}", 0, "@", TemplateFault::StrayBrace, 2, 3, ""},
      {"{a} {}", 0, "@", TemplateFault::EmptyName, 1, 5, ""},
      {"{a} {*}", 0, "@", TemplateFault::EmptyName, 1, 5, ""},
      {"{a}{b}", 0, "@", TemplateFault::SideBySide, 1, 4, ""},
      {"{a} x {b}", 0, "@", TemplateFault::StrayText, 1, 5, ""},
      {"{a}  {b}", 0, "@", TemplateFault::StrayText, 1, 5, ""},
      {"{a} ", 0, "@", TemplateFault::StrayText, 1, 4, ""},
      {"x {a}", 0, "@", TemplateFault::StrayText, 1, 1, ""},
      {"{a}\t{b}", 0, "@", TemplateFault::StrayText, 1, 4, ""},
      {"{a}\nx {b} y", 0, "@", TemplateFault::StrayText, 2, 7, ""},
      {"{a}\nx{b}", 0, "@", TemplateFault::NoSeparator, 2, 2, ""},
      {"{a}\nx {{{b}", 0, "@", TemplateFault::NoSeparator, 2, 5, ""},
      {"{a}\n{b}", 0, "@", TemplateFault::NoLabel, 2, 1, ""},
      {"{a}\n {b}", 0, "@", TemplateFault::NoLabel, 2, 1, ""},
      {"{a}\n\n{b}", 0, "@", TemplateFault::NoLabel, 2, 1, ""},
      {"{a}\n@x {b}", 0, "@", TemplateFault::LabelBeginsWithMark, 2, 1, ""},
      {"{a}\nx {b}", 0, "", TemplateFault::LabelBeginsWithMark, 2, 1, ""},
      {"{a}\nx y {b}", 0, "@", TemplateFault::LabelHoldsSeparator, 2, 2, ""},
      {"{a}\nx\ty {b}", 0, "@", TemplateFault::LabelHoldsSeparator, 2, 2, ""},
      {"{a},{b}\nx,y,{c}", ',', "@", TemplateFault::LabelHoldsSeparator, 2, 2, ""},
      {"{a}\nx {b}\nx {c}", 0, "@", TemplateFault::SameLabel, 3, 1, "x"},
      {"{a} {b}\nx {a}", 0, "@", TemplateFault::SameName, 2, 3, "a"},
      {"{a} {a*}", 0, "@", TemplateFault::RepeatOnRecordLine, 1, 5, ""},
      {"{a} {b}\nx {a}", 0, "@", TemplateFault::SameName, 2, 3, "a"},
      {"{a} {b}\nx {c} {d*}", 0, "@", TemplateFault::RepeatNotAlone, 2, 7, ""},
      {"{a} {b}\nx {c*} {d}", 0, "@", TemplateFault::RepeatNotAlone, 2, 3, ""},
      {"{a}\nx {b}\ny {b*}", 0, "@", TemplateFault::SameName, 3, 3, "b"},
  };
  for (const Case& c : cases) {
    // Wrapped in a string because gtest prints the address along with the text of a char pointer.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    Template t;
    TemplateError e;
    // A broken template that is accepted ends the test, as `e` would then say nothing. The checks
    // after it go on, so one run shows every difference of a case.
    ASSERT_FALSE(parse_template(c.text, c.mark, c.separator, &t, &e));
    EXPECT_EQ(e.fault, c.fault);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    EXPECT_EQ(template_fault_text(e), c.name);
    // Compared as a string, since two char pointers would be compared by address.
    EXPECT_NE(std::string(template_fault_message(e.fault)), "");
  }
}

TEST(Template, ColumnsCountCharacters) {
  Template t;
  TemplateError e;
  // "{書名}" is four characters, so the second placeholder stands at column 5. Counted in bytes it
  // would be 9 in UTF-8 and 7 in Shift-JIS.
  ASSERT_FALSE(parse_template("{書名}{著者}", "@", 0, &t, &e));
  EXPECT_EQ(e.column, 5);
}

TEST(Template, SeparatorBytes) {
  // Reading with separator 0 accepts a TAB as well, but a single blank is what gets written. A
  // two-byte separator is written with its high byte first.
  EXPECT_EQ(separator_bytes(0), " ");
  EXPECT_EQ(separator_bytes(','), ",");
  EXPECT_EQ(separator_bytes(0x8141), "\x81\x41");
}

}  // namespace
}  // namespace kivo::rows

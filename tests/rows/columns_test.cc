// Columns: the --column words, the columns of a template and the default
// ones, and the cells they take from records (text and whether found).
#include "rows/columns.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/text.h"

namespace kivo::rows {
namespace {

using test::sjis;

// The tests depend on details of these lines: the first ends in two spaces, the label 注記 stands on
// two lines, and its second line has two spaces after the label.
RecordRow library_row() {
  RecordRow row;
  row.file = "LIBRARY.TXT";
  row.record = 1;
  row.line = 7;
  row.lines = {sjis("坊っちゃん 夏目漱石 913.6 1906  "), sjis("ﾖﾐ ﾎﾞｯﾁｬﾝ"), sjis("出版 新潮社"),
               sjis("注記 2冊所蔵"), sjis("注記  棚 3  ")};
  return row;
}

// "text" for a found cell, "-" for one that found nothing.
std::vector<std::string> shown(const std::vector<Cell>& cells) {
  std::vector<std::string> s;
  for (const Cell& c : cells) {
    // A cell that was not found must carry no text. A found cell may be empty too, and then shows
    // as "" and not as "-".
    EXPECT_TRUE(c.found || c.text.empty());
    s.push_back(c.found ? test::utf8(c.text) : "-");
  }
  return s;
}

TEST(Columns, ParseColumn) {
  // The fields line, field, rest and label hold the parsed address. Where a source does not use
  // line or field, or the word is refused, the 1 in the table is only a filler and is not
  // compared.
  struct Case {
    const char* word;
    bool ok;
    Source source;
    int line;
    int field;
    bool rest;
    std::string label;
  };
  // Lines and fields count from 1, so 0 is refused in either place. Leading zeros are accepted,
  // and a number too large for int stops at INT_MAX. In a label "\/" stands for a slash, so
  // "/x\/y/2-" has the label "x/y", while "/x\/" never closes its label.
  const Case cases[] = {
      {"a=2.3", true, Source::Field, 2, 3, false, ""},
      {"a=1.2-", true, Source::Field, 1, 2, true, ""},
      {"a=3", true, Source::Line, 3, 1, false, ""},
      {"a=01.10", true, Source::Field, 1, 10, false, ""},
      {"a=99999999999.1", true, Source::Field, INT_MAX, 1, false, ""},
      {"a=/ﾖﾐ/2", true, Source::Labelled, 1, 2, false, "ﾖﾐ"},
      {"a=/x\\/y/2-", true, Source::Labelled, 1, 2, true, "x/y"},
      {"a=/ソ/1", true, Source::Labelled, 1, 1, false, "ソ"},  // ソ: 83 5C
      {"a=/ソ\\/b/1", true, Source::Labelled, 1, 1, false, "ソ/b"},
      {"a=//2", true, Source::Labelled, 1, 2, false, ""},
      {"a==@file", false, Source::Field, 1, 1, false, ""},
      {"a=b=@file", false, Source::Field, 1, 1, false, ""},
      {"a=@file", true, Source::File, 1, 1, false, ""},
      {"a=@record", true, Source::Record, 1, 1, false, ""},
      {"a=@line", true, Source::LineNumber, 1, 1, false, ""},
      {"=1.1", false, Source::Field, 1, 1, false, ""},
      {"a", false, Source::Field, 1, 1, false, ""},
      {"a=", false, Source::Field, 1, 1, false, ""},
      {"a=0", false, Source::Field, 1, 1, false, ""},
      {"a=1.0", false, Source::Field, 1, 1, false, ""},
      {"a=0.1", false, Source::Field, 1, 1, false, ""},
      {"a=/x/0", false, Source::Field, 1, 1, false, ""},
      {"a=1.", false, Source::Field, 1, 1, false, ""},
      {"a=1-", false, Source::Field, 1, 1, false, ""},
      {"a=1.2--", false, Source::Field, 1, 1, false, ""},
      {"a=-1.2", false, Source::Field, 1, 1, false, ""},
      {"a=/x/", false, Source::Field, 1, 1, false, ""},
      {"a=/x", false, Source::Field, 1, 1, false, ""},
      {"a=/x\\/", false, Source::Field, 1, 1, false, ""},
      {"a=@FILE", false, Source::Field, 1, 1, false, ""},
      {"a=1.2 ", false, Source::Field, 1, 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Column col;
    // The word is converted before it is parsed because the trail byte of ソ is 0x5C, the code of a
    // backslash. Taken for an escape, it would swallow the slash that closes the label in
    // "a=/ソ/1".
    const std::string word = sjis(c.word);
    ASSERT_EQ(parse_column(word, &col), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(col.name, "a");
    EXPECT_EQ(col.address.source, c.source);
    // The line number is compared only for the sources that address a line by its number; a
    // labelled address finds its line by the label.
    if (c.source == Source::Field || c.source == Source::Line) {
      EXPECT_EQ(col.address.line, c.line);
    }
    if (c.source == Source::Field || c.source == Source::Labelled) {
      EXPECT_EQ(col.address.field, c.field);
      EXPECT_EQ(col.address.rest, c.rest);
    }
    EXPECT_EQ(col.address.label, sjis(c.label));
    // No word sets this flag; in these tests it comes from a "*" in a template or from the default
    // columns.
    EXPECT_FALSE(col.address.every);
  }
}

TEST(Columns, CellsOfAddresses) {
  // A plain field drops the spaces after it, a rest keeps them: 1.4 gives "1906" and 1.4- gives
  // "1906  ". A label must equal the whole first field, so /出/ does not find the line of 出版. Field
  // 1 of a labelled line is the label itself.
  const char* words[] = {"t=1.1",   "y=1.4",     "y-=1.4-",  "none=1.5", "l2=2",       "l9=9",
                         "l9f=9.1", "k=/ﾖﾐ/2",   "k1=/ﾖﾐ/1", "k3=/ﾖﾐ/3", "n=/注記/2-", "nx=/出/2",
                         "f=@file", "r=@record", "ln=@line", "whole=1",  "p=/出版/2-"};
  std::vector<Column> columns;
  for (const char* w : words) {
    Column c;
    ASSERT_TRUE(parse_column(sjis(w), &c)) << w;
    columns.push_back(c);
  }
  std::vector<Cell> cells;
  // Separator 0 splits on blanks. Two lines begin with 注記, but the address /注記/2- takes only the
  // first of them.
  row_cells(library_row(), 0, columns, &cells);
  EXPECT_EQ(shown(cells),
            (std::vector<std::string>{"坊っちゃん", "1906", "1906  ", "-", "ﾖﾐ ﾎﾞｯﾁｬﾝ", "-", "-",
                                      "ﾎﾞｯﾁｬﾝ", "ﾖﾐ", "-", "2冊所蔵", "-", "LIBRARY.TXT", "1", "7",
                                      "坊っちゃん 夏目漱石 913.6 1906  ", "新潮社"}));
}

TEST(Columns, TemplateColumnsTakeTheRestAndRepeat) {
  Template t;
  TemplateError e;
  // The template is given in UTF-8, while the column names and labels come out in Shift_JIS, as
  // the check of the third name shows.
  ASSERT_TRUE(parse_template("{書名} {著者} {残り}\nﾖﾐ {読み}\n注記 {備考*}\n無い {x} {y}", "@", 0,
                             &t, &e));
  const std::vector<Column> columns = template_columns(t);
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(columns[2].name, sjis("残り"));
  // The last name on a template line takes the rest of the record's line; a name before it takes
  // one field.
  EXPECT_TRUE(columns[2].address.rest);
  EXPECT_FALSE(columns[1].address.rest);
  EXPECT_TRUE(columns[4].address.every);
  std::vector<Cell> cells;
  // The starred column joins the cells of both 注記 lines with a line feed. The two spaces after the
  // second label count as one separator, so its text starts at 棚. No line has the label 無い, so x
  // and y find nothing.
  row_cells(library_row(), 0, columns, &cells);
  EXPECT_EQ(shown(cells), (std::vector<std::string>{"坊っちゃん", "夏目漱石", "913.6 1906  ",
                                                    "ﾎﾞｯﾁｬﾝ", "2冊所蔵\n棚 3  ", "-", "-"}));
}

TEST(Columns, CellsWithASeparator) {
  RecordRow row;
  // The literals are split because a hex escape runs on over every hex digit: "\x2Cc" would be
  // read as one number. The 0x2C after the lead byte 0x83 is a comma by value but must not
  // separate fields.
  row.lines = {
      "a,,b\x83\x2C"
      "c,",
      "x,1,,3", "x,9", "\x83\x5C,\\"};
  const char* words[] = {"a=1.1", "b=1.2",   "c=1.3",         "d=1.4",
                         "e=1.5", "f=/x/3-", "g=/\x83\x5C/2", "h=1.2-"};
  std::vector<Column> columns;
  for (const char* w : words) {
    Column c;
    ASSERT_TRUE(parse_column(w, &c)) << w;
    columns.push_back(c);
  }
  std::vector<Cell> cells;
  // With a given separator each one counts, unlike runs of blanks. The first line has four fields,
  // "a", "", "b..c" and an empty one after the last comma, so 1.4 is found empty and 1.5 is not
  // found. For /x/3- the line "x,1,,3" gives ",3": the empty third field and all that follows.
  row_cells(row, ',', columns, &cells);
  ASSERT_EQ(cells.size(), 8u);
  const std::vector<std::pair<std::string, bool>> want = {{"a", true},
                                                          {"", true},
                                                          {"b\x83\x2C"
                                                           "c",
                                                           true},
                                                          {"", true},
                                                          {"", false},
                                                          {",3", true},
                                                          {"\\", true},
                                                          {",b\x83\x2C"
                                                           "c,",
                                                           true}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(cells[i].text, want[i].first) << i;
    EXPECT_EQ(cells[i].found, want[i].second) << i;
  }
}

TEST(Columns, DefaultColumnsInOrderOfFirstAppearance) {
  // The columns are asked for only after all three records are learned, because each may widen the
  // first line or bring a new label. Record b makes it five fields wide, and the single field of c
  // does not narrow it.
  DefaultColumns d(0);
  RecordRow a;
  a.lines = {"k a b", "x 1", " lead", "y 2", "x 3"};
  RecordRow b;
  b.lines = {"k a b c d", "z 1", "1.2 p", "y"};
  RecordRow c;
  c.lines = {"k"};
  d.learn(a);
  d.learn(b);
  d.learn(c);
  const std::vector<Column> columns = d.columns();
  std::vector<std::string> names;
  for (const Column& col : columns) names.push_back(col.name);
  // The label "1.2" would clash with the name of the first line's second field, so its column is
  // named by its address. The empty name belongs to " lead", whose leading blank leaves an empty
  // first field.
  EXPECT_EQ(names, (std::vector<std::string>{"1.1", "1.2", "1.3", "1.4", "1.5", "x", "", "y", "z",
                                             "/1.2/2-"}));
  std::vector<Cell> cells;
  // The label x stands on two lines, so its cell holds both values, "1\n3".
  row_cells(a, 0, columns, &cells);
  EXPECT_EQ(shown(cells),
            (std::vector<std::string>{"k", "a", "b", "-", "-", "1\n3", "lead", "2", "-", "-"}));
  // The line "y" has its label and nothing after it, so the cell is found but empty; x is on no
  // line of this record and shows "-".
  row_cells(b, 0, columns, &cells);
  EXPECT_EQ(shown(cells),
            (std::vector<std::string>{"k", "a", "b", "c", "d", "-", "-", "", "1", "p"}));
}

}  // namespace
}  // namespace kivo::rows

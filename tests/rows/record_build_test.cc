// Records out of rows: the lines a template writes, each refusal, and the
// two promises on random templates, cells and records: cells that are not
// refused come back from the record they build, and a record that matches
// its template comes back from its cells byte for byte.
#include "rows/record_build.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rows/columns.h"
#include "support/text.h"

namespace kivo::rows {
namespace {

using test::sjis;

// The mark is fixed at "@", which no template in this file uses in a label. A failed parse is
// reported through EXPECT_TRUE, so the test goes on with whatever `t` then holds, and the message
// gives the line and column of the fault.
Template parsed(const std::string& text, uint16_t separator) {
  Template t;
  TemplateError e;
  EXPECT_TRUE(parse_template(text, "@", separator, &t, &e))
      << text << " " << e.line << ":" << e.column;
  return t;
}

// Faults are kept as plain pairs so that gtest can compare and print whole lists. The second
// member is the cell's index from 0, counted through all the names of the template in order and
// not afresh on each line.
struct Built {
  std::vector<std::string> lines;
  std::vector<std::pair<CellFault, size_t>> faults;
};

Built build(const Template& t, uint16_t separator, const std::vector<std::string>& cells) {
  // The views point into `cells`, so they hold only while the caller's strings do; the lines that
  // come back are strings of their own.
  std::vector<std::string_view> views(cells.begin(), cells.end());
  Built b;
  std::vector<CellFaultAt> faults;
  build_record(t, separator, views, &b.lines, &faults);
  for (const CellFaultAt& f : faults) b.faults.emplace_back(f.fault, f.cell);
  return b;
}

TEST(RecordBuild, LinesOfTheLibraryTemplate) {
  const Template t = parsed("{書名} {著者} {分類} {年}\nﾖﾐ {読み}\n出版 {出版社}\n注記 {備考*}", 0);
  // Cell 5, the publisher, is empty and its whole line is left out. The last cell fills a
  // repeatable line, so its LF makes two lines with the same label. The two blanks after 1906 must
  // survive.
  Built b = build(t, 0,
                  {sjis("坊っちゃん"), sjis("夏目漱石"), "913.6", "1906  ", sjis("ﾎﾞｯﾁｬﾝ"), "",
                   sjis("2冊所蔵\n棚 3")});
  EXPECT_TRUE(b.faults.empty());
  EXPECT_EQ(b.lines,
            (std::vector<std::string>{sjis("坊っちゃん 夏目漱石 913.6 1906  "), sjis("ﾖﾐ ﾎﾞｯﾁｬﾝ"),
                                      sjis("注記 2冊所蔵"), sjis("注記 棚 3")}));
  // Empty cells after the last filled one leave no separators behind, so the first line is "a" and
  // not "a" with three blanks.
  b = build(t, 0, {"a", "", "", "", "", "", ""});
  EXPECT_TRUE(b.faults.empty());
  EXPECT_EQ(b.lines, std::vector<std::string>{"a"});
}

TEST(RecordBuild, EveryRefusal) {
  struct Case {
    const char* what;
    uint16_t separator;
    std::vector<std::string> cells;  // for "{a} {b}\nL {c} {d}\nR {e*}"
    std::vector<std::pair<CellFault, size_t>> faults;
  };
  // Cells 0 and 2 have another cell after them on their line; 1, 3 and 4 are the last of theirs.
  // Only the former are refused for holding the separator, since the last cell takes the rest of
  // the line: with a comma, "a,b" and "e,x" fail while "c,d" and "f,g" pass. Separator 0 takes in
  // both blank and TAB, and it alone brings the refusals for leading blanks and for an empty cell
  // before a filled one.
  const std::vector<Case> cases = {
      {"CR", 0, {"a\r", "", "", "", ""}, {{CellFault::LineEnd, 0}}},
      {"LF in a last cell", 0, {"a", "b\nc", "", "", ""}, {{CellFault::LineEnd, 1}}},
      {"CR in a repeatable cell", 0, {"a", "", "", "", "x\ry"}, {{CellFault::LineEnd, 4}}},
      {"empty values", 0, {"a", "", "", "", "x\n\ny"}, {{CellFault::EmptyValue, 4}}},
      {"a last LF", 0, {"a", "", "", "", "x\n"}, {{CellFault::EmptyValue, 4}}},
      {"a blank in a first cell", 0, {"a b", "c", "", "", ""}, {{CellFault::HoldsSeparator, 0}}},
      {"a TAB in a first cell", 0, {"a\tb", "", "", "", ""}, {{CellFault::HoldsSeparator, 0}}},
      {"a comma",
       ',',
       {"a,b", "c,d", "e,x", "f,g", ""},
       {{CellFault::HoldsSeparator, 0}, {CellFault::HoldsSeparator, 2}}},
      {"a blank with a comma", ',', {"a b", " c", " e", " f", " g"}, {}},
      {"a trail byte 0x2C is no comma", ',', {"\x83\x2C", "", "", "", ""}, {}},
      {"leading blanks of a last cell", 0, {"a", " b", "", "", ""}, {{CellFault::LeadingBlank, 1}}},
      {"after a label", 0, {"a", "", "x", "\tb", ""}, {{CellFault::LeadingBlank, 3}}},
      {"in a repeatable value", 0, {"a", "", "", "", "x\n y"}, {{CellFault::LeadingBlank, 4}}},
      {"empty before a value",
       0,
       {"", "b", "", "d", ""},
       {{CellFault::EmptyBeforeValue, 0}, {CellFault::EmptyBeforeValue, 2}}},
      {"empty before a value, comma", ',', {"", "b", "", "d", ""}, {}},
      {"trailing blanks are kept", 0, {"a", "b  ", "c", "d \t", "e "}, {}},
  };
  // Both templates have the same five names in the same places, so one list of cells and one set
  // of fault indexes serves either separator.
  const Template blank = parsed("{a} {b}\nL {c} {d}\nR {e*}", 0);
  const Template comma = parsed("{a},{b}\nL,{c},{d}\nR,{e*}", ',');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(build(c.separator == 0 ? blank : comma, c.separator, c.cells).faults, c.faults);
  }
  // With a comma an empty field still holds its place, which is why the cells refused under blanks
  // can be written here: cell 0 gives the leading comma of ",b" and cell 2 the doubled one of
  // "L,,d".
  EXPECT_EQ(build(comma, ',', {"", "b", "", "d", "x\ny"}).lines,
            (std::vector<std::string>{",b", "L,,d", "R,x", "R,y"}));
}

// A random template over `separator` and cells for it, drawn from the
// characters that matter.
struct Draw {
  // A reference, so that the draws for each separator go on from the last ones. A copy would give
  // every separator the same random numbers.
  std::mt19937& rng;
  uint16_t separator;

  // `n` must not be 0, as it is the divisor. The result runs from 0 to n - 1.
  size_t below(size_t n) { return rng() % n; }

  // The two-byte pieces end in 0x5C, 0x7C, 0x40 and 0x41. The first three are also the codes of
  // the backslash, "|" and "@", so code that looks at single bytes would take half a character for
  // one of those. Each piece is a whole character, so no lead byte is left alone.
  std::string text(size_t most) {
    static const char* const pieces[] = {"a",  "b",        " ",        "\t",       ",",
                                         "\"", "\x83\x5C", "\x83\x7C", "\xE0\x40", "\\",
                                         "=",  "\x81\x41", "|",        "@"};
    std::string s;
    // `most` counts pieces and not bytes: text(4) gives 0 to 4 pieces, at most 8 bytes.
    for (size_t n = below(most + 1); n > 0; --n) s += pieces[below(sizeof pieces / sizeof *pieces)];
    return s;
  }

  // Keeps by construction the rules that parse_template would enforce: the first line has no label
  // and does not repeat, the other labels L1, L2 and so on differ, a repeatable line has a single
  // name, and `name` runs on across lines so that no name comes twice.
  Template make_template() {
    Template t;
    int name = 0;
    const size_t lines = 1 + below(4);
    for (size_t l = 0; l < lines; ++l) {
      TemplateLine tl;
      if (l > 0) tl.label = test::concat(std::string("L"), std::to_string(l));
      tl.repeatable = l > 0 && below(3) == 0;
      for (size_t k = tl.repeatable ? 1 : 1 + below(3); k > 0; --k) {
        tl.names.push_back(test::concat(std::string("n"), std::to_string(name++)));
      }
      t.lines.push_back(tl);
    }
    return t;
  }

  std::vector<std::string> cells(const Template& t) {
    std::vector<std::string> cells;
    for (const TemplateLine& tl : t.lines) {
      for (size_t k = 0; k < tl.names.size(); ++k) {
        // Empty cells are drawn often on purpose, as they decide whether a line is left out or a
        // cell is refused.
        std::string c = below(3) == 0 ? "" : text(4);
        // Either side of the LF may be empty, so this also draws cells that are refused for an
        // empty value.
        if (tl.repeatable && below(2) == 0) c = test::concat(c, std::string("\n"), text(3));
        cells.push_back(c);
      }
    }
    return cells;
  }
};

// Sets the lines only; file, record number and line number keep their defaults.
RecordRow row_of(const std::vector<std::string>& lines) {
  RecordRow row;
  row.lines = lines;
  return row;
}

TEST(RecordBuild, AcceptedCellsComeBack) {
  // The fixed seed, together with taking remainders instead of using a standard distribution,
  // gives the same draws on every run and with every library.
  std::mt19937 rng(2026);
  int accepted = 0;
  for (uint16_t separator :
       {uint16_t{0}, uint16_t{','}, uint16_t{'\t'}, uint16_t{0x8141}, uint16_t{'|'}}) {
    Draw d{rng, separator};
    for (int round = 0; round < 4000; ++round) {
      const Template t = d.make_template();
      const std::vector<std::string> cells = d.cells(t);
      const Built b = build(t, separator, cells);
      // A refused draw promises nothing about its lines, so it is passed over and not counted.
      if (!b.faults.empty()) continue;
      ++accepted;
      std::vector<Cell> back;
      row_cells(row_of(b.lines), separator, template_columns(t), &back);
      // Must stop the test on a difference, because the loop below indexes `back` by the size of
      // `cells`.
      ASSERT_EQ(back.size(), cells.size());
      for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(back[i].text, cells[i]) << "separator " << separator << " cell " << i;
      }
      ASSERT_TRUE(record_matches(t, separator, row_of(b.lines), back));
    }
  }
  // Guards against passing for nothing: were build_record to refuse nearly all of the 5 * 4000
  // draws, the loop would check hardly anything.
  EXPECT_GT(accepted, 1000);
}

TEST(RecordBuild, MatchingRecordsComeBackAndOthersDoNot) {
  const Template t = parsed("{a} {b}\nL {c}\nR {d*}", 0);
  struct Case {
    std::vector<std::string> lines;
    bool matches;
  };
  // In the first case the last cell of a line takes the rest, so {b} reads "y z" and {c} reads "c
  // c". An empty first line is accepted when a labelled line follows, while an empty line further
  // down is not.
  const Case cases[] = {
      {{"x y z", "L c c", "R 1", "R 2"}, true},
      {{"x", "R 1"}, true},
      {{"", "L c"}, true},
      {{"x  y"}, false},               // two blanks
      {{"x\ty"}, false},               // a TAB where a blank is written
      {{"x y", "R 1", "L c"}, false},  // labels out of order
      {{"x y", "L c", "L d"}, false},  // a label twice
      {{"x y", ""}, false},            // an empty line
      {{"x y", "L"}, false},           // only a label
      {{"x y", " L c"}, false},        // begins with a blank
      {{"x y", "M c"}, false},         // a label the template does not know
      {{" x y"}, false},               // an empty first field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    std::vector<Cell> cells;
    // The cells come from the same lines they are then checked against, so the answer depends only
    // on whether those lines have the form the template would write.
    row_cells(row_of(c.lines), 0, template_columns(t), &cells);
    EXPECT_EQ(record_matches(t, 0, row_of(c.lines), cells), c.matches);
  }
}

}  // namespace
}  // namespace kivo::rows

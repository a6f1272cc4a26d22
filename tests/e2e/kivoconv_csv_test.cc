// kivoconv --from-csv/--from-tsv and --to-csv/--to-tsv end to end: the KIVO
// file an import writes byte for byte (and kivocheck finds no error in it),
// every refusal with its row and column and nothing written, the rows an
// export writes, and both directions through one template.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

const std::string kLibraryTemplate =
    "{書名} {著者} {分類} {年}\nﾖﾐ {読み}\n出版 {出版社}\n注記 {備考*}\n";

Result conv(std::map<std::string, std::string> files, std::vector<std::string> args,
            std::vector<std::string> env = {}) {
  return run({.files = files, .args = args, .env = env, .program = kKivoconv});
}

// kivocheck finds nothing to report in a file that an import wrote
// (`check_args`: the mark and separator it was written with).
void expect_kivocheck_passes(const std::string& kivo_file,
                             std::vector<std::string> check_args = {}) {
  check_args.push_back("K.TXT");
  Result r = run({.files = {{"K.TXT", kivo_file}}, .args = check_args, .program = kKivocheck});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
}

// An import of `files` with `args`: its output, checked by kivocheck when
// the import passed.
Result import(std::map<std::string, std::string> files, std::vector<std::string> args,
              const std::vector<std::string>& check_args = {}) {
  Result r = conv(files, args);
  if (r.status == 0) expect_kivocheck_passes(r.out, check_args);
  return r;
}

std::string finding(const char* file, int row, int column, const char* level,
                    const std::string& message) {
  return concat(std::string(file), ":", std::to_string(row), ":", std::to_string(column), ": ",
                std::string(level), ": ", sjis(message), "\n");
}

// ---- --from-csv, --from-tsv ----

TEST(FromCsv, ASpreadsheetFileThroughTheLibraryTemplate) {
  // As a spreadsheet program saves it: a BOM, CR LF, a cell with line ends
  // quoted, quotes doubled, an empty cell at the end of a row.
  const std::string csv =
      "\xEF\xBB\xBF書名,著者,分類,年,読み,出版社,備考\r\n"
      "吾輩は猫である,夏目漱石,913.6,1905,ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ,岩波書店,\r\n"
      "\"坊っちゃん\",夏目漱石,913.6,\"1906  \",ﾎﾞｯﾁｬﾝ,,\"2冊所蔵\n棚に \"\"青\"\"\"\r\n";
  Result r = conv({{"t.txt", kLibraryTemplate}, {"a.csv", csv}},
                  {"--from-csv", "--template", "t.txt", "--comment", "蔵書目録", "a.csv"},
                  {"KIVO_CHARSET=utf-8"});
  expect_kivocheck_passes(r.out);
  expect_output(r, sj("蔵書目録\n"
                      "@吾輩は猫である 夏目漱石 913.6 1905\n"
                      "ﾖﾐ ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ\n"
                      "出版 岩波書店\n"
                      "@坊っちゃん 夏目漱石 913.6 1906  \n"
                      "ﾖﾐ ﾎﾞｯﾁｬﾝ\n"
                      "注記 2冊所蔵\n"
                      "注記 棚に \"青\"\n"));
}

TEST(FromCsv, WithoutATemplateEachRowIsARecordLine) {
  Result r = import({{"a.csv", "a,b,c\nx,y,z\n1,,\n"}}, {"--from-csv", "a.csv"});
  expect_output(r, sj("@x y z\n@1\n"));
  r = import({{"a.csv", "x,y\n"}}, {"--from-csv", "--no-header", "a.csv"});
  expect_output(r, sj("@x y\n"));
  // Without a header the columns are 1, 2, ...
  r = import({{"t.txt", "{2} {1}\n"}, {"a.csv", "x,y\n"}},
             {"--from-csv", "--no-header", "--template", "t.txt", "a.csv"});
  expect_output(r, sj("@y x\n"));
}

TEST(FromCsv, ExtraColumnsAndOtherInputs) {
  std::map<std::string, std::string> files = {
      {"t.txt", "{a}\n"}, {"a.csv", "a,b\n1,2\n"}, {"b.csv", "b,a\n3,4\n"}};
  Result r = import(files, {"--from-csv", "--template", "t.txt", "a.csv"});
  expect_output(r, "",
                finding("a.csv", 1, 2, "error",
                        "列 b はテンプレートにありません (--ignore-extra で除けます)"),
                1);
  r = import(files, {"--from-csv", "--template", "t.txt", "--ignore-extra", "a.csv", "b.csv"});
  expect_output(r, sj("@1\n@4\n"));
}

TEST(FromTsv, EscapesUndoneByCharacters) {
  // ソ is 0x83 0x5C: its trail byte is no backslash, so "\\t" after it is
  // a TAB (a last cell may hold one).
  const std::map<std::string, std::string> files = {{"t.txt", "{a}\nR {b*}\n"},
                                                    {"a.tsv", "a\tb\nソ\\tx\tl1\\nl2\\\\\n"}};
  Result r = import(files, {"--from-tsv", "--escape", "--template", "t.txt", "a.tsv"});
  expect_output(r, sj("@ソ\tx\nR l1\nR l2\\\n"));
  r = import(files, {"--from-tsv", "--template", "t.txt", "a.tsv"});
  expect_output(r, sj("@ソ\\tx\nR l1\\nl2\\\\\n"));
  r = import({{"a.tsv", "a\tb\nx\\ny\tz\n"}}, {"--from-tsv", "--escape", "a.tsv"});
  expect_output(r, "", finding("a.tsv", 2, 1, "error", "セルに改行 (CR か LF) があります"), 1);
}

TEST(FromCsv, ShiftJisInput) {
  Result r =
      import({{"a.csv", sjis("名,読み\r\n雪国,ﾕｷｸﾞﾆ\r\n")}}, {"--from-csv", "--sjis", "a.csv"});
  expect_output(r, sj("@雪国 ﾕｷｸﾞﾆ\n"));
  r = import({{"a.csv", "a,b\r\nx,\x81\x20\r\n"}}, {"--from-csv", "--sjis", "a.csv"});
  expect_output(r, "",
                finding("a.csv", 2, 2, "error", "0x81 0x20 は Shift-JIS の文字ではありません"), 1);
}

TEST(FromCsv, EveryRefusalWithItsRowAndColumn) {
  struct Case {
    const char* what;
    std::string tmpl;  // empty: no template
    std::string csv;
    std::string err;  // the findings, UTF-8, without the file name
  };
  const Case cases[] = {
      {"more cells than the header", "", "a,b\nx,y,z\n",
       "2:3: error: セルが 3 個あります (見出しは 2 個)"},
      {"fewer cells", "", "a,b\nx\n", "2:2: error: セルが 1 個あります (見出しは 2 個)"},
      {"an empty line", "", "a\n\nx\n", "2:1: error: セルが 0 個あります (見出しは 1 個)"},
      {"a column name twice", "", "a,a\nx,y\n", "1:2: error: 列の名前 a が 2 度あります"},
      {"a template name without a column", "{a} {c}\n", "a,b\nx,y\n",
       "1:1: error: テンプレートの名前 c の列がありません\n"
       "a.csv:1:2: error: 列 b はテンプレートにありません (--ignore-extra で除けます)"},
      {"a blank in a first cell", "", "a,b\nx y,z\n",
       "2:1: error: 行の最後でないセルに区切りがあります"},
      {"a TAB in a first cell", "", "a,b\n\"x\ty\",z\n",
       "2:1: error: 行の最後でないセルに区切りがあります"},
      {"leading blanks of a last cell", "", "a,b\nx, z\n",
       "2:2: error: セルが空白で始まっています (区切りに紛れます)"},
      {"leading blanks after a label", "{a}\nL {b}\n", "a,b\nx, z\n",
       "2:2: error: セルが空白で始まっています (区切りに紛れます)"},
      {"an empty cell before a value", "", "a,b,c\nx,,z\n",
       "2:2: error: 空のセルの後に空でないセルがあります"},
      {"a line end", "", "a,b\nx,\"y\r\nz\"\n", "2:2: error: セルに改行 (CR か LF) があります"},
      {"an empty repeated value", "{a}\nR {b*}\n", "a,b\nx,\"1\n\n2\"\n",
       "2:2: error: 繰り返しのセルに空の値があります"},
      {"no Shift-JIS form", "", "a\n€\n", "2:1: error: U+20AC には Shift-JIS の形がありません"},
      {"not UTF-8", "", "a\nx\xFF\n", "2:1: error: 0xFF は UTF-8 の文字になりません"},
      {"a quote after a quoted cell", "", "a,b\n\"x\"y,z\n",
       "2:1: error: 引用符で閉じたセルの後に文字があります"},
      {"a quote not closed", "", "a,b\nx,\"y\n", "2:2: error: 引用符が閉じていません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files = {{"a.csv", c.csv}};
    std::vector<std::string> args = {"--from-csv", "-o", "OUT", "a.csv"};
    if (!c.tmpl.empty()) {
      files["t.txt"] = c.tmpl;
      args = {"--from-csv", "-o", "OUT", "--template", "t.txt", "a.csv"};
    }
    Result r = conv(files, args);
    expect_output(r, "", sjis(concat(std::string("a.csv:"), c.err, std::string("\n"))), 1);
    EXPECT_EQ(r.files.count("OUT"), 0u);
  }
}

TEST(FromCsv, TenFindingsAFileThenTheirCount) {
  std::string csv = "a,b\n";
  for (int i = 0; i < 13; ++i) csv += "x y,z\n";
  Result r = conv({{"a.csv", csv}, {"b.csv", "a,b\n1,2,3\n"}}, {"--from-csv", "a.csv", "b.csv"});
  std::string err;
  for (int row = 2; row <= 11; ++row) {
    err += finding("a.csv", row, 1, "error", "行の最後でないセルに区切りがあります");
  }
  err += sjis("a.csv: ほかに 3 件の指摘があります\n");
  err += finding("b.csv", 2, 3, "error", "セルが 3 個あります (見出しは 2 個)");
  expect_output(r, "", err, 1);
}

TEST(FromCsv, MoreRecordsThanKivoReads) {
  std::string csv = "a\n";
  for (int i = 0; i < 10000; ++i) csv += "x\n";
  Result r = conv({{"a.csv", csv}, {"b.csv", "a\ny\n"}}, {"--from-csv", "a.csv", "b.csv"});
  expect_output(
      r, "", finding("b.csv", 2, 1, "error", "レコードが 10000 件を超えます (kivo が読めません)"),
      1);
  r = conv({{"a.csv", csv}}, {"--from-csv", "a.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 10000u * 4);
}

TEST(FromCsv, Comments) {
  const std::map<std::string, std::string> files = {{"a.csv", "a\nx\n"}};
  Result r = import(files, {"--from-csv", "--comment", "one", "--comment", "two", "a.csv"});
  expect_output(r, sj("one\ntwo\n@x\n"));
  for (const char* bad : {"@x", "#INDEX", "#INDEX 3"}) {
    r = conv(files, {"--from-csv", "--comment", bad, "a.csv"});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.out, "") << bad;
  }
  r = conv(files, {"--from-csv", "--comment", "@x", "a.csv"});
  expect_output(r, "",
                sjis("kivoconv: --comment: レコードマークで始まる行はコメントになりません\n"), 1);
  r = conv(files, {"--from-csv", "--comment", "#INDEX", "a.csv"});
  expect_output(r, "",
                sjis("kivoconv: --comment: #INDEX で始まる行は kivo -i が目次とみなします\n"), 1);
}

TEST(FromCsv, ATemplateRefusedWithItsLineAndColumn) {
  Result r = conv({{"t.txt", "{a} {b}\nﾖﾐ{c}\n"}, {"a.csv", "a,b,c\n"}},
                  {"--from-csv", "--template", "t.txt", "a.csv"});
  expect_output(r, "", finding("t.txt", 2, 3, "error", "ラベルと {名前} の間に区切りがありません"),
                1);
  r = conv({{"a.csv", "a\n"}}, {"--from-csv", "--template", "none.txt", "a.csv"});
  expect_output(r, "", sjis("kivoconv: ファイル none.txt がオープンできません\n"), 2);
}

TEST(FromCsv, OneWayCharactersAreWarned) {
  // U+2016 is stored as 0x8161, which comes back as U+2225; U+00A5 as 0x5C.
  // Standard error is no UTF-8 display here: the glyphs are the codes' bytes.
  Result r = conv({{"a.csv", "a,b\n‖,¥\n"}}, {"--from-csv", "a.csv"});
  expect_output(
      r, "@\x81\x61 \\\r\n",
      concat(finding("a.csv", 2, 1, "warning",
                     "U+2016 ∥ は Shift-JIS では 0x8161 になり、戻すと U+2225 ∥ になります"),
             finding("a.csv", 2, 2, "warning",
                     "U+00A5 \\ は Shift-JIS では 0x5C になり、戻すと U+005C \\ になります")));
  r = conv({{"a.csv", "a\n‖\n"}}, {"--from-csv", "--strict", "a.csv"});
  expect_output(r, "",
                finding("a.csv", 2, 1, "error",
                        "U+2016 ∥ は Shift-JIS では 0x8161 になり、戻すと U+2225 ∥ になります"),
                1);
}

}  // namespace
}  // namespace kivo::test

namespace kivo::test {
namespace {

// ---- --to-csv, --to-tsv ----

const std::string kSmall =
    sj("comment\n"
       "@a b  c d\n"
       "x 1\n"
       "y two words\n"
       "@e\n"
       "x 2\n"
       "x 3\n");

TEST(ToCsv, DefaultColumns) {
  Result r = conv({{"S.TXT", kSmall}}, {"--to-csv", "S.TXT"});
  const std::string want = "1.1,1.2,1.3,1.4,x,y\r\na,b,c,d,1,two words\r\ne,,,,\"2\n3\",\r\n";
  expect_output(r, want);
  // Standard input, piped: learnt in a first pass, written in a second.
  r = run({.args = {"--to-csv"}, .stdin_kind = Stdin::Pipe, .input = kSmall, .program = kKivoconv});
  expect_output(r, want);
  // A file without records has no columns: nothing at all is written.
  r = conv({{"N.TXT", sj("only a comment\n")}}, {"--to-csv", "N.TXT"});
  expect_output(r, "");
}

TEST(ToCsv, Columns) {
  Result r = conv({{"S.TXT", kSmall}},
                  {"--to-csv", "--column", "k=1.1", "--column", "rest=1.2-", "--column", "x=/x/2",
                   "--column", "no=/z/2", "--column", "l2=2", "--column", "f=@file", "--column",
                   "n=@record", "--column", "line=@line", "S.TXT"});
  expect_output(r,
                "k,rest,x,no,l2,f,n,line\r\n"
                "a,b  c d,1,,x 1,S.TXT,0,2\r\n"
                "e,,2,,x 2,S.TXT,1,5\r\n");
  r = conv({{"S.TXT", kSmall}}, {"--to-tsv", "--no-header", "--column", "y=/y/2-", "S.TXT"});
  expect_output(r, "two words\n\n");
  for (const char* bad : {"a=0", "a=1.0", "a=/x/0", "=1", "a=1.", "a=/x"}) {
    r = conv({{"S.TXT", kSmall}}, {"--to-csv", "--column", bad, "S.TXT"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
  }
}

// @file gives the file's name by the rule of names, as --to-jsonl and
// --to-sqlite write it: UTF-8 when the name is UTF-8, else read as CP932,
// else every byte above 0x7F as \xHH (and a backslash doubled). The name is
// no text of the file, so it is never refused as Shift-JIS.
TEST(ToCsv, FileColumnFollowsTheRuleOfNames) {
  const std::string rec = sj("@a\\ ソ\\\t1\n");  // a backslash, ソ (0x83 0x5C), a TAB
  const std::map<std::string, std::string> files = {
      {"蔵書.txt", rec}, {sjis("目録.txt"), rec}, {"b\xFF.txt", rec}};
  const std::vector<std::string> names = {"蔵書.txt", sjis("目録.txt"), "b\xFF.txt"};
  std::vector<std::string> args = {"--to-csv", "--column", "f=@file", "--column", "r=1"};
  args.insert(args.end(), names.begin(), names.end());
  Result r = conv(files, args);
  expect_output(r,
                "f,r\r\n"
                "蔵書.TXT,a\\ ソ\\\t1\r\n"
                "目録.TXT,a\\ ソ\\\t1\r\n"
                "B\\xFF.TXT,a\\ ソ\\\t1\r\n");
  // TSV's escapes go by the bytes of the UTF-8 it writes.
  args[0] = "--to-tsv";
  args.insert(args.begin() + 1, "--escape");
  r = conv(files, args);
  expect_output(r,
                "f\tr\n"
                "蔵書.TXT\ta\\\\ ソ\\\\\\t1\n"
                "目録.TXT\ta\\\\ ソ\\\\\\t1\n"
                "B\\\\xFF.TXT\ta\\\\ ソ\\\\\\t1\n");
}

// What an export refuses or warns of is said at its place in the file (the
// line of the record it stands on, the column in bytes, after the mark on
// the record line), every place up to ten of a kind an input and then their
// count, and nothing is written.
TEST(ToCsv, FindingsAtTheirPlacesInTheFileUpToTenAKind) {
  std::string many;
  for (int i = 0; i < 25; ++i) many += "@r" + std::to_string(i) + " x\r\nL y\x82 z\r\n";
  const std::string bad =
      sjis("0x82 0x20 は Shift-JIS の文字ではありません: 何も書かずに変換をやめます");
  std::string err;
  for (int i = 0; i < 10; ++i)
    err += "MANY.TXT:" + std::to_string(2 * i + 2) + ":4: error: " + bad + "\n";
  err += finding("MANY.TXT", 22, 4, "note", "同じ指摘がここから先にもあと 15 件あります");
  // The default columns (1.1, 1.2, L), a --column of the labelled line, and TSV.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--to-csv"}, {"--to-csv", "--column", "l=/L/2-"}, {"--to-tsv"}}) {
    args.push_back("many.txt");
    Result r = conv({{"many.txt", many}}, args);
    expect_output(r, "", err, 1);
  }
  // A bad byte on the record line is placed after the mark, and the next
  // input's findings are its own.
  Result r = conv({{"a.txt", "@@ab \x82 c\r\n"}, {"many.txt", many}},
                  {"--to-csv", "-@", "@@", "a.txt", "many.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "A.TXT:1:6: error: " +
                sjis("0x82 0x20 は Shift-JIS の文字ではありません: 何も書かずに変換をやめます") +
                "\n");
  // A cell that TSV cannot hold, at its TAB; a name that TSV cannot hold.
  r = conv({{"t.txt", sj("@a 1\n注記 x\ty\n")}}, {"--to-tsv", "--column", "n=/注記/2-", "t.txt"},
           {"KIVO_CHARSET=utf-8"});
  expect_output(
      r, "",
      finding("T.TXT", 2, 7, "error", "列 n のセルに TAB か改行があります (--escape で書けます)"),
      1);
  r = conv({{"t.txt", sj("@a 1\n")}}, {"--to-tsv", "--column", "x\ty=1.1", "t.txt"});
  expect_output(
      r, "",
      "kivoconv: " + sjis("列 x\ty の名前に TAB か改行があります (--escape で書けます)") + "\n", 1);
  // Records that do not match the template: ten warned, then counted; the
  // rows are written.
  std::string loose;
  for (int i = 0; i < 12; ++i) loose += sj("@t a\n出版 p\n");
  r = conv({{"t.tpl", "{書名} {著者}\n注記 {n}\n"}, {"l.txt", loose}},
           {"--to-csv", "--no-header", "--template", "t.tpl", "l.txt"});
  err.clear();
  for (int i = 0; i < 10; ++i) {
    err += finding("L.TXT", 2 * i + 1, 1, "warning",
                   "このレコードはテンプレートと合いません (CSV から戻すと同じになりません)");
  }
  err += finding("L.TXT", 21, 1, "note", "同じ指摘がここから先にもあと 2 件あります");
  std::string rows;
  for (int i = 0; i < 12; ++i) rows += "t,a,\r\n";
  expect_output(r, rows, err, 0);
}

TEST(ToCsv, UsageErrors) {
  const std::vector<std::vector<std::string>> words = {
      {"--to-csv", "--escape"},       {"--to-csv", "--template", "t", "--column", "a=1"},
      {"--to-csv", "--comment", "x"}, {"--to-csv", "--ignore-extra"},
      {"--to-csv", "--in-place"},     {"--from-csv", "--column", "a=1"},
      {"--from-csv", "--bom"},        {"--from-csv", "--spreadsheet"},
      {"--to-kivo", "--sjis"},        {"--to-csv", "--from-csv"},
      {"--to-csv", "--template"},
  };
  for (std::vector<std::string> args : words) {
    if (args.back() != "--template") args.push_back("S.TXT");
    Result r = conv({{"S.TXT", kSmall}}, args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
  }
}

TEST(ToCsv, QuotingEncodingsAndSpreadsheets) {
  const std::map<std::string, std::string> files = {
      {"Q.TXT", sj("@=1+1 say,\"hi\" -x\n@ソ表 @y\n")}};
  Result r = conv(files, {"--to-csv", "--no-header", "Q.TXT"});
  expect_output(r, "=1+1,\"say,\"\"hi\"\"\",-x\r\nソ表,@y,\r\n");
  r = conv(files, {"--to-csv", "--no-header", "--bom", "Q.TXT"});
  expect_output(r, "\xEF\xBB\xBF=1+1,\"say,\"\"hi\"\"\",-x\r\nソ表,@y,\r\n");
  r = conv(files, {"--to-csv", "--no-header", "--spreadsheet", "Q.TXT"});
  expect_output(r, "\xEF\xBB\xBF'=1+1,\"say,\"\"hi\"\"\",'-x\r\nソ表,'@y,\r\n");
  r = conv(files, {"--to-csv", "--no-header", "--sjis", "Q.TXT"});
  expect_output(r, sjis("=1+1,\"say,\"\"hi\"\"\",-x\r\nソ表,@y,\r\n"));
}

TEST(ToTsv, LineEndsAndTabsRefusedUnlessEscaped) {
  const std::map<std::string, std::string> files = {{"T.TXT", sj("@a\tb ソ\\\n")}};
  Result r = conv(files, {"--to-tsv", "--column", "all=1", "-o", "OUT", "T.TXT"});
  expect_output(
      r, "", sjis("T.TXT:1:3: error: 列 all のセルに TAB か改行があります (--escape で書けます)\n"),
      1);
  EXPECT_EQ(r.files.count("OUT"), 0u);
  r = conv(files, {"--to-tsv", "--escape", "--column", "all=1", "--column", "b=1.3", "T.TXT"});
  expect_output(r, "all\tb\na\\tb ソ\\\\\tソ\\\\\n");
}

TEST(ToCsv, BytesThatAreNoCharactersStopTheExportWithNothingWritten) {
  Result r = conv({{"B.TXT",
                    "@ok\r\n@a\x81\x20"
                    "b\r\n"}},
                  {"--to-csv", "--no-header", "B.TXT"});
  expect_output(r, "",
                sjis("B.TXT:2:3: error: 0x81 0x20 は Shift-JIS の文字ではありません: "
                     "何も書かずに変換をやめます\n"),
                1);
  // Kept as they stand with --sjis.
  r = conv({{"B.TXT",
             "@a\x81\x20"
             "b\r\n"}},
           {"--to-csv", "--no-header", "--sjis", "B.TXT"});
  expect_output(r,
                "a\x81\x20"
                "b\r\n");
}

TEST(ToCsv, CharactersOfTwoFormsAreWarned) {
  // 0xFA55 and 0xEEFA are one character; UTF-8 comes back as 0xFA55.
  Result r = conv({{"W.TXT", "@\xEE\xFA\r\n"}}, {"--to-csv", "--no-header", "W.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\xEF\xBF\xA4\r\n");
  EXPECT_NE(r.err.find("W.TXT:1:2: warning: 0xEEFA"), std::string::npos) << r.err;
  r = conv({{"W.TXT", "@\xEE\xFA\r\n"}}, {"--to-csv", "--strict", "--no-header", "W.TXT"});
  EXPECT_EQ(r.status, 1);
}

// ---- Both ways ----

std::string library() {
  std::ifstream f(std::string(KIVO_SOURCE_DIR) + "/examples/library.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(CsvBothWays, TheLibraryThroughItsTemplateAndBack) {
  const std::string lib = library();
  const std::string layout = "{書名} {著者} {分類} {年}\nﾖﾐ {読み}\n出版 {出版社}\n注記 {備考}\n";
  Result out = conv({{"LIBRARY.TXT", lib}, {"t.txt", layout}},
                    {"--to-csv", "--template", "t.txt", "LIBRARY.TXT"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(out.out.substr(0, 100),
            std::string("書名,著者,分類,年,読み,出版社,備考\r\n吾輩は猫である,夏目漱石,913.6,1905,"
                        "ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ,岩波書店,\r\n")
                .substr(0, 100));
  // Its three comment lines come back through --comment.
  std::vector<std::string> args = {"--from-csv", "--template", "t.txt"};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = lib.find("\r\n", at);
    args.push_back("--comment");
    args.push_back(lib.substr(at, end - at));
    at = end + 2;
  }
  args.push_back("L.CSV");
  Result back = import({{"L.CSV", out.out}, {"t.txt", layout}}, args);
  expect_output(back, lib);
}

}  // namespace
}  // namespace kivo::test

namespace kivo::test {
namespace {

TEST(CsvSelection, KivosSelectionWordsChooseTheRecords) {
  const std::map<std::string, std::string> files = {{"S.TXT", sj("@b 2\n@a 1\n@c 3\n")}};
  Result r = conv(files, {"--to-csv", "--no-header", "--column", "k=1.1", "-s", "S.TXT"});
  expect_output(r, "a\r\nb\r\nc\r\n");
  r = conv(files, {"--to-csv", "--column", "k=1.1", "--column", "n=@record", "-k", "c", "S.TXT"});
  expect_output(r, "k,n\r\nc,2\r\n");
  // The imports take only the mark and the separator.
  r = conv({{"a.csv", "a\nx\n"}}, {"--from-csv", "-k", "x", "a.csv"});
  EXPECT_EQ(r.status, 2);
}

TEST(CsvSelection, AnotherMarkAndSeparatorBothWays) {
  const std::string data = sj("#x,y z\nL,1,,3\n#w\nL,,2\n");
  const std::string layout = "{a},{b}\nL,{c},{d},{e}\n";
  const std::map<std::string, std::string> files = {{"D.TXT", data}, {"t.txt", layout}};
  Result out = conv(files, {"--to-csv", "-@", "#", "-,", ",", "--template", "t.txt", "D.TXT"});
  expect_output(out, "a,b,c,d,e\r\nx,y z,1,,3\r\nw,,,2,\r\n");
  Result back = import({{"in.csv", out.out}, {"t.txt", layout}},
                       {"--from-csv", "-@", "#", "-,", ",", "--template", "t.txt", "in.csv"},
                       {"-@", "#", "-,", ","});
  expect_output(back, data);
}

}  // namespace
}  // namespace kivo::test

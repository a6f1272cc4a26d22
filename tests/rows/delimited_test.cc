// CSV and TSV rows: the writer's quoting and escapes, the reader's splitting
// on text fed in pieces cut anywhere, and the two against each other.
#include "rows/delimited.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kivo::rows {
namespace {

// The text starts as "x" because append_row must add to what is there; the "x" is cut off again
// before the comparison. The returned index is the cell that was refused, or the number of cells
// when the row was written.
std::string row_of(const DelimitedFormat& f, const std::vector<std::string>& cells,
                   size_t* refused = nullptr) {
  std::vector<std::string_view> views(cells.begin(), cells.end());
  std::string out = "x";
  const size_t at = append_row(f, views, &out);
  if (refused != nullptr) *refused = at;
  return out.substr(1);
}

// Every row of `text`, fed in pieces of `step` bytes.
std::vector<std::vector<std::string>> rows_of(bool tsv, const std::string& text, size_t step,
                                              RowReader::Fault* fault = nullptr) {
  RowReader r(tsv);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> cells;
  for (size_t i = 0; i < text.size(); i += step) {
    // Complete rows are taken after each piece. A row still open stays in the reader until a later
    // piece, or finish(), ends it.
    r.feed(std::string_view(text).substr(i, step));
    while (r.next(&cells)) rows.push_back(cells);
  }
  r.finish();
  while (r.next(&cells)) rows.push_back(cells);
  if (fault != nullptr) *fault = r.fault();
  return rows;
}

TEST(Delimited, WritesCsv) {
  const DelimitedFormat csv;
  EXPECT_EQ(row_of(csv, {"a", "b c", ""}), "a,b c,\r\n");
  EXPECT_EQ(row_of(csv, {"a,b", "say \"x\"", "l\nm", "c\rr"}),
            "\"a,b\",\"say \"\"x\"\"\",\"l\nm\",\"c\rr\"\r\n");
  // A single empty cell is written as a pair of quotes, since a bare line end already stands for a
  // row without cells.
  EXPECT_EQ(row_of(csv, {""}), "\"\"\r\n");
  EXPECT_EQ(row_of(csv, {"", ""}), ",\r\n");
  EXPECT_EQ(row_of(csv, {}), "\r\n");
  EXPECT_EQ(row_of(csv, {"\x83\x5C", "\t"}), "\x83\x5C,\t\r\n");
  DelimitedFormat sheet;
  sheet.spreadsheet = true;
  // A cell that starts with one of these characters gets an apostrophe in front. The cell with a
  // CR is quoted as well, with the apostrophe inside the quotes. An "=" further on, as in "a=b",
  // changes nothing.
  EXPECT_EQ(row_of(sheet, {"=1+1", "+a", "-", "@x", "\tt", "\rr", "a=b", "'q", ""}),
            "'=1+1,'+a,'-,'@x,'\tt,\"'\rr\",a=b,'q,\r\n");
}

TEST(Delimited, WritesTsv) {
  DelimitedFormat tsv;
  tsv.tsv = true;
  size_t refused = 0;
  EXPECT_EQ(row_of(tsv, {"a b", "", "c\\d"}, &refused), "a b\t\tc\\d\n");
  EXPECT_EQ(refused, 3u);
  // Without escapes a tab or line end cannot be kept in a TSV cell. The row is refused at index 1,
  // and nothing of the "ok" before it stays in the text.
  for (const char* bad : {"a\tb", "a\nb", "a\rb"}) {
    EXPECT_EQ(row_of(tsv, {"ok", bad}, &refused), "");
    EXPECT_EQ(refused, 1u);
  }
  tsv.escape = true;
  // 0x83 0x5C is ソ: its trail byte is no backslash.
  EXPECT_EQ(row_of(tsv, {"a\tb\nc\rd\\e\x83\x5C" "f"}), "a\\tb\\nc\\rd\\\\e\x83\x5C" "f\n");
  // An unknown escape such as "\x" and a lone backslash at the end are kept as they stand.
  EXPECT_EQ(unescape_tsv("a\\tb\\nc\\rd\\\\e\x83\x5C" "f\\x\\"), "a\tb\nc\rd\\e\x83\x5C" "f\\x\\");
  EXPECT_EQ(unescape_tsv("\x83\x5Ct"), "\x83\x5Ct");
}

TEST(Delimited, ReadsCsv) {
  // CRLF, LF and a lone CR each end a row, but inside quotes they are text. The blank line is a
  // row of no cells, and the last row needs no line end.
  const std::string text =
      "a,\"b,c\",\"d\"\"e\"\r\n"
      "\"l\r\nm\",,\r\n"
      "\r\n"
      "x\n"
      "y\rz,\"\"\n"
      "last";
  const std::vector<std::vector<std::string>> want = {
      {"a", "b,c", "d\"e"}, {"l\r\nm", "", ""}, {}, {"x"}, {"y"}, {"z", ""}, {"last"}};
  // Every step size is tried, so cuts fall inside CRLF and between doubled quotes; the result must
  // not depend on them.
  for (size_t step = 1; step <= text.size(); ++step) {
    RowReader::Fault fault;
    EXPECT_EQ(rows_of(false, text, step, &fault), want) << step;
    EXPECT_EQ(fault, RowReader::Fault::None);
  }
}

TEST(Delimited, ReadsTsv) {
  // In TSV quotes are ordinary text, a blank line is one empty cell, and the reader leaves "\t"
  // for unescape_tsv.
  const std::string text = "a\tb c\t\r\n\n\"q\"\t\\t\nend";
  const std::vector<std::vector<std::string>> want = {
      {"a", "b c", ""}, {""}, {"\"q\"", "\\t"}, {"end"}};
  for (size_t step = 1; step <= text.size(); ++step) EXPECT_EQ(rows_of(true, text, step), want);
}

TEST(Delimited, CsvFaults) {
  struct Case {
    std::string text;
    RowReader::Fault fault;
    int64_t row;
    int64_t cell;
    size_t rows_before;
  };
  // Rows and cells of a fault count from 1, and rows completed before it are still delivered. In
  // the last case the two quotes after "a" are one quote of text, so the cell never closes.
  const Case cases[] = {
      {"a\r\nb,\"c\"d\r\n", RowReader::Fault::StrayQuote, 2, 2, 1},
      {"a,b\r\n\"open", RowReader::Fault::Unclosed, 2, 1, 1},
      {"\"a\"\"", RowReader::Fault::Unclosed, 1, 1, 0},
  };
  for (const Case& c : cases) {
    RowReader r(false);
    r.feed(c.text);
    r.finish();
    std::vector<std::string> cells;
    size_t rows = 0;
    while (r.next(&cells)) ++rows;
    EXPECT_EQ(rows, c.rows_before);
    EXPECT_EQ(r.fault(), c.fault);
    EXPECT_EQ(r.fault_row(), c.row);
    EXPECT_EQ(r.fault_cell(), c.cell);
  }
}

TEST(Delimited, WrittenRowsReadBack) {
  std::mt19937 rng(31);
  const char* pieces[] = {"a", ",", "\"", "\r", "\n", " ", "\t", "\\", "\x83\x5C", "", "=", "\r\n"};
  for (int tsv = 0; tsv < 2; ++tsv) {
    DelimitedFormat f;
    f.tsv = tsv == 1;
    // The random cells hold tabs and line ends, which TSV would refuse without escapes.
    f.escape = f.tsv;
    std::string text;
    std::vector<std::vector<std::string>> want;
    for (int row = 0; row < 300; ++row) {
      std::vector<std::string> cells(1 + rng() % 4);
      for (std::string& c : cells) {
        for (int k = static_cast<int>(rng() % 5); k > 0; --k) c += pieces[rng() % 12];
      }
      text += row_of(f, cells);
      want.push_back(cells);
    }
    // Pieces of 7 bytes cut rows and cells at shifting places.
    std::vector<std::vector<std::string>> got = rows_of(f.tsv, text, 7);
    // Escapes are undone only after the split; done earlier, a restored tab would divide its cell.
    if (f.tsv) {
      for (auto& r : got) {
        for (std::string& c : r) c = unescape_tsv(c);
      }
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace kivo::rows

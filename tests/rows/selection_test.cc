// The selection of rows: each input's header and its selected records in
// kivo's output order, with each record's own number, its unwrapped line
// number, its lines without line ends; the inputs refused for their line
// ends or their mark; and the sink stopping the walk.
#include "rows/selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/byte_stream.h"
#include "edge/charset.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::rows {
namespace {

using test::sj;
using test::sjis;

// Writes what it is given, one line per header or record.
class Recorder final : public RowSink {
 public:
  // The separator is written as a decimal number, so a comma shows as 44 and the default as 0.
  bool input(const InputHeader& h) override {
    std::string s = "H " + h.file + " [" + h.mark + "] " + std::to_string(h.separator);
    for (const std::string& c : h.comments) s += " {" + c + "}";
    seen.push_back(s);
    // The header is noted before the answer is given. Starting from 0 the first call returns
    // false, from n the call after n good ones does, and from -1 the count only moves further away
    // from 0.
    return headers_left-- != 0;
  }
  // The two numbers are the record's, counted from 0, and the line's, counted from 1.
  bool record(const RecordRow& r) override {
    std::string s = "R " + r.file + " " + std::to_string(r.record) + " " + std::to_string(r.line);
    for (const std::string& l : r.lines) s += " {" + l + "}";
    seen.push_back(s);
    return records_left-- != 0;
  }
  std::vector<std::string> seen;
  int headers_left = -1;  // stop after this many more (-1: never)
  int records_left = -1;
};

struct Outcome {
  SelectionEnd end;
  std::vector<std::string> seen;
  std::string err;
};

// The selection over files of the scratch folder named by `names`.
Outcome select(const Options& options, const std::vector<std::pair<std::string, std::string>>& files,
               Recorder sink = {}) {
  test::ScratchFolder folder;
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    paths.push_back(folder.at(name));
    test::write_file(paths.back(), bytes);
  }
  const std::optional<std::string> no_name;
  SelectionInputs inputs{options, no_name, {}, "kivoconv"};
  // Done only after `paths` is complete: adding to it could move the strings and leave earlier
  // pointers hanging.
  for (const std::string& p : paths) inputs.files.push_back(p.c_str());
  std::string err;
  OutStream err_stream(&err);
  CharsetRule charset(CharsetMode::Sjis);
  const SelectionEnd end = select_rows(inputs, charset, err_stream, sink);
  // `err` is read below, so what the stream still holds has to reach it first.
  err_stream.flush();
  // The folder's name is left out of what the test compares.
  const std::string shown = folder.path() + "/";
  std::string upper;
  // File names come back with their ASCII letters in upper case, so the folder's path has to be
  // changed the same way before it can be found in them.
  for (char c : shown) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (std::string& s : sink.seen) {
    // Each round shortens the string and `upper` holds at least the slash, so the loop ends.
    for (size_t at; (at = s.find(upper)) != std::string::npos;) s.erase(at, upper.size());
  }
  for (size_t at; (at = err.find(upper)) != std::string::npos;) err.erase(at, upper.size());
  // `sink` is a copy of the caller's recorder, so what it saw is returned here and the caller's
  // own stays as it was.
  return {end, sink.seen, err};
}

const std::string kData = sj("c1\nc2\n@b 2\nb line\n@a 1\n@c 3\n\n");

TEST(Selection, HandsOnTheSelectedRecordsInOutputOrderWithTheirOwnNumbers) {
  struct Case {
    const char* what;
    uint16_t flags;
    const char* keyword;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"all", 0, "", {"H F [@] 0", "R F 0 3 {b 2} {b line}", "R F 1 5 {a 1}", "R F 2 6 {c 3} {}"}},
      {"-s", SORT, "", {"H F [@] 0", "R F 1 5 {a 1}", "R F 0 3 {b 2} {b line}", "R F 2 6 {c 3} {}"}},
      {"-s -r", SORT | REVERSE, "", {"H F [@] 0", "R F 2 6 {c 3} {}", "R F 0 3 {b 2} {b line}", "R F 1 5 {a 1}"}},
      {"-k c", 0, "c", {"H F [@] 0", "R F 2 6 {c 3} {}"}},
      {"-k c -u", INVERT, "c", {"H F [@] 0", "R F 0 3 {b 2} {b line}", "R F 1 5 {a 1}"}},
      {"-c", COMMENTS, "", {"H F [@] 0 {c1} {c2}", "R F 0 3 {b 2} {b line}", "R F 1 5 {a 1}", "R F 2 6 {c 3} {}"}},
  };
  for (const Case& c : cases) {
    Options o;
    o.flags = c.flags;
    o.keyword = c.keyword;
    const Outcome got = select(o, {{"f", kData}});
    EXPECT_EQ(got.end, SelectionEnd::Done) << c.what;
    EXPECT_EQ(got.seen, c.want) << c.what;
    EXPECT_EQ(got.err, "") << c.what;
  }
}

TEST(Selection, LineNumbersGoOnPastTheWrapOfTheRecordTable) {
  // Record 1 stands on line 70 001, past 65 535.
  const std::string data = "@a\r\n" + test::repeated("x\r\n", 69999) + "@b\r\n";
  const Outcome got = select(Options{}, {{"f", data}});
  // Must hold before seen[2] is read: the header and two records.
  ASSERT_EQ(got.seen.size(), 3u);
  EXPECT_EQ(got.seen[2], "R F 1 70001 {b}");
}

TEST(Selection, EachInputHasItsHeaderAndItsOwnNumbersAndAFileWithoutRecordsItsComments) {
  Options o;
  o.flags = COMMENTS;
  o.syntax.record_mark = "%";
  o.syntax.separator = ',';
  // The first file has a comment before its record; the second has no mark, so all its lines are
  // comments; the empty third still gets a header. The mark and the separator, 44 for the comma,
  // are repeated in each.
  const Outcome got = select(o, {{"a", sj("x\n%1,2\n")}, {"b", sj("only\nlines\n")}, {"c", ""}});
  EXPECT_EQ(got.end, SelectionEnd::Done);
  const std::vector<std::string> want = {"H A [%] 44 {x}", "R A 0 2 {1,2}", "H B [%] 44 {only} {lines}",
                                         "H C [%] 44"};
  EXPECT_EQ(got.seen, want);
}

TEST(Selection, TheLastLineWithoutALineEndAndAFinalLoneCrAreLinesOfTheLastRecord) {
  // Three endings: no line end at all, a CR as the very last byte, which is dropped from the line,
  // and a lone mark, which still makes a record with one empty line.
  EXPECT_EQ(select(Options{}, {{"f", "@a\r\nlast"}}).seen,
            (std::vector<std::string>{"H F [@] 0", "R F 0 1 {a} {last}"}));
  EXPECT_EQ(select(Options{}, {{"f", "@a\r\nlast\r"}}).seen,
            (std::vector<std::string>{"H F [@] 0", "R F 0 1 {a} {last}"}));
  EXPECT_EQ(select(Options{}, {{"f", "@"}}).seen,
            (std::vector<std::string>{"H F [@] 0", "R F 0 1 {}"}));
}

TEST(Selection, RefusesLineEndsOtherThanCrLfAndAMarkThatCannotSplitLines) {
  struct Case {
    std::string data;
    const char* mark;
    std::string err;
  };
  const std::string stop = sjis(": 何も書かずに変換をやめます\n");
  // Line and column name the byte at fault: in "b" followed by LF the LF is column 2, and in "@b"
  // followed by CR the CR is column 3. A CR before 0x1A is refused although a CR that ends the
  // data is accepted. A fault of the mark concerns no place in a file, so its message begins with
  // the program's name.
  const std::vector<Case> cases = {
      {"@a\r\nb\n@c\r\n", "@", "F:2:2: error: " + sjis("行末の LF の前に CR がありません") + stop},
      {"@a\r\n@b\rc\r\n", "@", "F:2:3: error: " + sjis("CR の後に LF がありません") + stop},
      {"@a\r\x1a", "@", "F:1:3: error: " + sjis("CR の後に LF がありません") + stop},
      {"@a\r\n", "\x82", "kivoconv: " + sjis("記録の印 ") + "\x82" +
                             sjis(" が 2 バイト文字の途中で終わるか CR か LF を含むので、記録を行に分けられません\n")},
      {"@a\r\n", "@\r", "kivoconv: " + sjis("記録の印 ") + "@\r" +
                            sjis(" が 2 バイト文字の途中で終わるか CR か LF を含むので、記録を行に分けられません\n")},
  };
  for (const Case& c : cases) {
    Options o;
    o.syntax.record_mark = c.mark;
    const Outcome got = select(o, {{"f", c.data}});
    EXPECT_EQ(got.end, SelectionEnd::Refused) << c.data;
    // Not even the header may arrive, although some of these files begin with a good record. The
    // whole input therefore has to be checked before the sink is first called.
    EXPECT_EQ(got.seen, std::vector<std::string>{}) << c.data;
    EXPECT_EQ(got.err, c.err) << c.data;
  }
}

TEST(Selection, AMarkOfWholeCharactersSplitsLines) {
  // An empty mark and a form feed are fine; what counts is that the mark ends on a whole character
  // and holds neither CR nor LF. In the last case the LF is refused even though it follows a lead
  // byte.
  EXPECT_TRUE(mark_splits_lines(""));
  EXPECT_TRUE(mark_splits_lines("\x82\xA0"));
  EXPECT_TRUE(mark_splits_lines("\x0c"));
  EXPECT_FALSE(mark_splits_lines("@\x82"));
  EXPECT_FALSE(mark_splits_lines("\x82\n"));
}

TEST(Selection, TheSinkStopsTheWalkAndAMissingFileFailsIt) {
  Recorder stop_at_first;
  // With 0 the first record is still noted and then answered with false, so it is in the list
  // below while the two after it are not.
  stop_at_first.records_left = 0;
  const Outcome got = select(Options{}, {{"f", kData}}, stop_at_first);
  EXPECT_EQ(got.end, SelectionEnd::Stopped);
  EXPECT_EQ(got.seen, (std::vector<std::string>{"H F [@] 0", "R F 0 3 {b 2} {b line}"}));

  const std::optional<std::string> no_name;
  Options o;
  // Built by hand because select() writes every file it is given, and this one must not exist.
  SelectionInputs inputs{o, no_name, {"no/such/file"}, "kivoconv"};
  std::string err;
  OutStream err_stream(&err);
  CharsetRule charset(CharsetMode::Sjis);
  Recorder sink;
  EXPECT_EQ(select_rows(inputs, charset, err_stream, sink), SelectionEnd::Failed);
  err_stream.flush();
  // The name appears as it was given, not in upper case as in headers and line-end messages.
  EXPECT_EQ(err, "kivoconv: " + sjis("ファイル ") + "no/such/file" + sjis(" がオープンできません\n"));
  // The file fails to open before its header would be handed on.
  EXPECT_EQ(sink.seen, std::vector<std::string>{});
}

}  // namespace
}  // namespace kivo::rows

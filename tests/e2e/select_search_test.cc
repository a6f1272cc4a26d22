// -K through the real binary: records whose own text holds the string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

void expect_out(const Result& r, const std::string& out, const std::string& what) {
  SCOPED_TRACE(what);
  expect_output(r, out);
}

const std::string kRec0 = sj("@alpha one\n foo\n\ngamma bar\n");
const std::string kRec1 = sj("@delta two\n");
const std::string kRec2 = sj("@ソ tail @\n");
const std::string kRec3 = sj("@foo\nbar\n");
const std::string kData = sj("head ソ\n") + kRec0 + kRec1 + kRec2 + kRec3;

TEST(SelectSearch, RecordTextLineByLine) {
  const struct {
    std::string search;  // UTF-8
    std::string out;
  } cases[] = {
      {"foo", kRec0 + kRec3},
      {"gamma", kRec0},  // after an empty line
      {"ar", kRec0 + kRec3},
      {"two", kRec1},   // in the next record only
      {"one foo", ""},  // never across a line end
      {"oob", ""},
      {"foobar", ""},
      {"head", ""},  // comment lines belong to no record
      {"@", kRec2},  // not the mark, but later in the line
      {"\\", ""},    // the trail byte of "ソ"
      {"ソ", kRec2},
      {"ソ t", kRec2},
      {"ALPHA", ""},
      {"a", kRec0 + kRec1 + kRec2 + kRec3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    expect_out(run_on_data(kData, {"-K", sjis(c.search)}), c.out, c.search);
  }
}

TEST(SelectSearch, AfterTheKeywordAndBeforeTheInversion) {
  expect_out(run_on_data(kData, {"-k", "delta", "-K", "foo"}), "", "-k then -K");
  expect_out(run_on_data(kData, {"-k", "foo", "-K", "bar"}), kRec3, "-k then -K");
  expect_out(run_on_data(kData, {"-K", "foo", "-u"}), kRec1 + kRec2, "-K -u");
}

// Only a CR ends a line: in an LF-only file the search of a record runs on
// through the following records up to the next CR or the end of the file.
TEST(SelectSearch, LfOnlyFileRunsOnPastTheRecord) {
  const std::string data = "@a 1\n@b x\n@c 3\n";
  expect_out(run_on_data(data, {"-K", "x"}), data + "\r\n" + "@b x\n@c 3\n\r\n", "LF only");
  const std::string mixed = "@a 1\n@b 2\r\n@c x\n";
  expect_out(run_on_data(mixed, {"-K", "x"}), "@c x\n\r\n", "stops at the CR");
}

TEST(SelectSearch, EmptyRecordMarkSearchesOneLine) {
  const std::string data = sj("abc\nxyz\n");
  expect_out(run_on_data(data, {"-@", "", "-K", "xyz"}), sj("xyz\n"), "empty mark");
  expect_out(run_on_data(data, {"-@", "", "-K", "cx"}), "", "empty mark across lines");
}

TEST(SelectSearch, StandardInputPipe) {
  Result r = run({.args = {"-K", "two"}, .stdin_kind = Stdin::Pipe, .input = kData});
  expect_out(r, kRec1, "pipe");
}

}  // namespace
}  // namespace kivo::test

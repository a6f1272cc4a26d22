// -s, -r and -u through the real binary: output order and inversion.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

// The data file holds one record line "@<key> <i>" per key, in this order;
// the expected outputs list record numbers.
struct Case {
  std::vector<std::string> keys;  // UTF-8
  std::vector<std::string> args;
  std::vector<size_t> out;
};

void expect_order(const Case& c) {
  expect_records("comment\r\n", keyed_records(c.keys), c.args, c.out);
}

const std::vector<std::string> kLetters = {"b", "a", "b", "B", "ab", "a", "b"};

TEST(SelectOrder, SortReverseAndBoth) {
  for (const Case& c : std::vector<Case>{
           {kLetters, {"-s"}, {3, 1, 5, 4, 0, 2, 6}},
           {kLetters, {"-r"}, {6, 5, 4, 3, 2, 1, 0}},
           // Descending keys; equal keys in reverse file order.
           {kLetters, {"-s", "-r"}, {6, 2, 0, 4, 5, 1, 3}},
           {{"only"}, {"-s", "-r"}, {0}},
           // Half-width katakana between the two lead byte ranges.
           {{"ｱ", "漢", "\xE6\xBC\xBE", "ア", "~"}, {"-s"}, {4, 3, 1, 0, 2}},
       })
    expect_order(c);
}

TEST(SelectOrder, NumericKeys) {
  const std::vector<std::string> keys = {"7", "0007", "40000", "0", "x", "-3", "32767", "10", "+7"};
  for (const Case& c : std::vector<Case>{
           // 40000 wraps to -25536; "x" has the value 0.
           {keys, {"-kn", "-s"}, {2, 5, 3, 4, 0, 1, 8, 7, 6}},
           {keys, {"-s", "-kn", "-r"}, {6, 7, 8, 1, 0, 4, 3, 5, 2}},
           // Without -kn the same keys sort as bytes.
           {keys, {"-s"}, {8, 5, 3, 1, 7, 6, 2, 0, 4}},
       })
    expect_order(c);
}

// Records 0 and 3 have no third field.
const std::vector<std::string> kMixed = {"c", "b x", "a y", "d", "a x"};

TEST(SelectOrder, InvertFlipsEveryRecord) {
  for (const Case& c : std::vector<Case>{
           {kMixed, {"-a12", "-u"}, {}},  // every record has a second field
           {kMixed, {"-a13", "-u"}, {0, 3}},
           {kMixed, {"-u"}, {}},
           {kMixed, {"-u", "-u"}, {}},  // a flag, not a toggle per word
           {kMixed, {"-k", "a", "-u"}, {0, 1, 3}},
           // Unselected records are sorted too, so the inversion shows them
           // in key order.
           {kMixed, {"-k", "a", "-s", "-u"}, {1, 0, 3}},
           {kMixed, {"-k", "a", "-s", "-r", "-u"}, {3, 0, 1}},
       })
    expect_order(c);
}

TEST(SelectOrder, InvertShowsRecordsWithoutTheAddress) {
  expect_records("", {sj("@a 1\n"), sj("@b\n"), sj("@c 3\n"), sj("@d\n")}, {"-a12", "-u"}, {1, 3});
}

// A key is a C string: what follows a NUL byte in the field is no part of
// it. Keys that are all empty that way stay in file order under -s, and -df
// keeps the first record of them in file order.
TEST(SelectOrder, KeysEndAtANulByte) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> args;
    std::string out;
    std::string file_after;  // D.TXT afterwards
  };
  const std::string nul_keys = "@\0b\r\n@\0a\r\n"s;
  const std::string page_marks = "\f\0-\r\n\f\r\n"s;
  const std::string pairs = "@\0b 1\r\n@\0a 2\r\n@\0a 3\r\n"s;
  const Case cases[] = {
      {"bytes after the NUL", nul_keys, {"-s", "D.TXT"}, nul_keys, nul_keys},
      {"a NUL key beside an empty one", page_marks, {"-@L", "-s", "D.TXT"}, page_marks, page_marks},
      {"the slow scan (a key in field 2)", "@x \0b\r\n@x \0a\r\n"s, {"-a12", "-s", "D.TXT"},
       "@x \0b\r\n@x \0a\r\n"s, "@x \0b\r\n@x \0a\r\n"s},
      {"-s -df keeps the first in file order", pairs, {"-s", "-df", "D.TXT"}, "@\0b 1\r\n"s, pairs},
      {"... and -o keeps it in the file", pairs, {"-s", "-df", "-o", "D.TXT"}, "", "@\0b 1\r\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run({.files = {{"D.TXT", c.data}}, .args = c.args});
    expect_output(r, c.out);
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"D.TXT", c.file_after}}));
  }
}

TEST(SelectOrder, SortsTheLargestTable) {
  std::string data;
  std::string expected;
  for (int i = 0; i < 10000; ++i) data += concat("@", std::to_string((i * 7919) % 10000), "\r\n");
  for (int i = 0; i < 10000; ++i) expected += concat("@", std::to_string(i), "\r\n");
  expect_output(run({.files = {{"D.TXT", data}}, .args = {"-kn", "-s", "D.TXT"}}), expected);
}

}  // namespace
}  // namespace kivo::test

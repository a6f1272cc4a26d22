// -s, -r and -u through the real binary: output order and inversion.
#include <gtest/gtest.h>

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

TEST(SelectOrder, SortsTheLargestTable) {
  std::string data;
  std::string expected;
  for (int i = 0; i < 10000; ++i) data += concat("@", std::to_string((i * 7919) % 10000), "\r\n");
  for (int i = 0; i < 10000; ++i) expected += concat("@", std::to_string(i), "\r\n");
  expect_output(run({.files = {{"D.TXT", data}}, .args = {"-kn", "-s", "D.TXT"}}), expected);
}

}  // namespace
}  // namespace kivo::test

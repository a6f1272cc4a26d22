// -k, -kn and -kw through the real binary: which records a keyword keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

// Record i of the data file is the line "@<key> <i>" (default address: the
// key is field 1 of the record line). Record 3 has an empty key.
const std::vector<std::string> kKeys = {
    "abc", "ab", "abcd", "",  "*", "a*",  "a*b",  "ABC", "あい", "あ",
    "-",   "]",  "b",    "x", "ｱ", "007", "a\\*", "ソ*", "ソx",
};

std::vector<size_t> all_records() {
  std::vector<size_t> v;
  for (size_t i = 0; i < kKeys.size(); ++i) v.push_back(i);
  return v;
}

struct Case {
  std::vector<std::string> args;  // UTF-8
  std::vector<size_t> kept;
};

void expect_kept(const Case& c) {
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(sjis(a));
  expect_records("comment line\r\n", keyed_records(kKeys), args, c.kept);
}

TEST(SelectKeyword, Exact) {
  for (const Case& c : std::vector<Case>{
           {{"-k", "abc"}, {0}},
           {{"-k", "ABC"}, {7}},
           {{"-k", "a"}, {}},
           {{"-k", "*"}, {4}},  // no -kw: "*" is just a key
           {{"-k", "a*"}, {5}},
           {{"-k", "a?"}, {}},
           {{"-k", "あい"}, {8}},
           {{"-kk", "ab"}, {1}},
           {{"-k", ""}, all_records()},  // an empty keyword runs no filter
           {{"-k", "abc", "-k", "b"}, {12}},
           {{"-k", std::string(31, 'a')}, {}},
       })
    expect_kept(c);
}

TEST(SelectKeyword, ByLength) {
  for (const Case& c : std::vector<Case>{
           {{"-kn", "-k", "abc"}, {0, 6, 7, 15, 16, 17, 18}},
           {{"-kn", "-k", "abc*"}, {2, 8}},
           // -kw has removed the final "*" before the length counts.
           {{"-kn", "-kw", "-k", "abc*"}, {0, 6, 7, 15, 16, 17, 18}},
           {{"-kw", "-kn", "-k", "*"}, all_records()},
       })
    expect_kept(c);
}

TEST(SelectKeyword, Patterns) {
  for (const Case& c : std::vector<Case>{
           {{"-kw", "-k", "*"}, all_records()},  // empty key included
           {{"-kw", "-k", "ab*"}, {0, 1, 2}},
           {{"-kw", "-k", "a*"}, {0, 1, 2, 5, 6, 16}},
           {{"-kw", "-k", "a\\*"}, {5}},  // a final "\*" is literal
           {{"-kw", "-k", "\\*"}, {4}},
           {{"-kw", "-k", "a\\**"}, {5, 6}},
           {{"-kw", "-k", "ソ*"}, {17}},  // its "*" follows the trail byte 0x5C
           {{"-kw", "-k", "ソ?"}, {17, 18}},
           {{"-kw", "-k", "?"}, {4, 9, 10, 11, 12, 13, 14}},
           {{"-kw", "-k", "??"}, {1, 5, 8, 17, 18}},
           {{"-kw", "-k", "?い"}, {8}},
           {{"-kw", "-k", "あ?"}, {8}},
           {{"-kw", "-k", "a?c"}, {0}},
           {{"-kw", "-k", "A*"}, {7}},
           {{"-kw", "-k", "\\]"}, {11}},
           {{"-kw", "-k", "]"}, {11}},
           {{"-kw", "-k", "-"}, {10}},
       })
    expect_kept(c);
}

TEST(SelectKeyword, Classes) {
  for (const Case& c : std::vector<Case>{
           {{"-kw", "-k", "[]"}, {}},
           {{"-kw", "-k", "[]*"}, {}},
           {{"-kw", "-k", "[-b]"}, {10, 12}},
           {{"-kw", "-k", "[a-c-x]"}, {10, 12, 13}},
           {{"-kw", "-k", "[a-あ]"}, {}},
           {{"-kw", "-k", "[あ-z]"}, {4, 9, 10, 11, 12, 13}},
           {{"-kw", "-k", "[ｱ-ﾝ]"}, {14}},
           {{"-kw", "-k", "[\\]x]"}, {11, 13}},
           {{"-kw", "-k", "[aA][bB]*"}, {0, 1, 2, 7}},
           {{"-kw", "-k", "a[*b]*"}, {0, 1, 2, 5, 6}},
           {{"-kw", "-k", "[ab"}, {}},
           {{"-kw", "-k", "[a-]"}, {}},
       })
    expect_kept(c);
}

// A record without the addressed field (here the second) is never selected
// by the scan; -u brings it back together with those -k deselected.
TEST(SelectKeyword, InvertedKeepsDeselectedAndUnaddressedRecords) {
  expect_records("", {sj("@a x\n"), sj("@b\n"), sj("@c y\n"), sj("@d x\n")},
                 {"-a12", "-k", "x", "-u"}, {1, 2});
}

}  // namespace
}  // namespace kivo::test

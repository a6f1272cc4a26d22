// -df and -dl through the real binary: which repeat of a record stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

// Each record is given whole (UTF-8, LF line ends); outputs list record
// numbers.
struct Case {
  std::vector<std::string> records;
  std::vector<std::string> args;
  std::vector<size_t> out;
};

void expect_kept(const Case& c) {
  std::vector<std::string> records;
  for (const std::string& rec : c.records) records.push_back(sj(rec));
  expect_records(sj("comment\n"), records, c.args, c.out);
}

const std::vector<std::string> kKeys = {"@b 0\n", "@a 1\n", "@b 2\n", "@b 3\n", "@a 4\n", "@c 5\n"};

TEST(SelectDedupe, ByKey) {
  for (const Case& c : std::vector<Case>{
           // Only repeats next to each other in index order.
           {kKeys, {"-df"}, {0, 1, 2, 4, 5}},
           {kKeys, {"-s", "-df"}, {1, 0, 5}},
           // Of each key the record last in the file stays.
           {kKeys, {"-s", "-r", "-df"}, {5, 3, 4}},
           {kKeys, {"-r", "-df"}, {5, 4, 3, 1, 0}},
           {kKeys, {"-dl", "-df"}, {0, 1, 2, 4, 5}},  // the last mode given decides
           {kKeys, {"-k", "b", "-df"}, {0}},
           // A deselected record between two repeats does not part them.
           {kKeys, {"-K", "1", "-u", "-df"}, {0, 4, 5}},
           {{"@x 0\n"}, {"-s", "-df"}, {0}},
       })
    expect_kept(c);
}

TEST(SelectDedupe, ByNumericKey) {
  const std::vector<std::string> recs = {"@7 0\n", "@0007 1\n", "@x 2\n",
                                         "@y 3\n", "@0 4\n",    "@8 5\n"};
  for (const Case& c : std::vector<Case>{
           {recs, {"-kn", "-df"}, {0, 2, 5}},
           {recs, {"-df"}, {0, 1, 2, 3, 4, 5}},
           {recs, {"-kn", "-s", "-df"}, {2, 0, 5}},
       })
    expect_kept(c);
}

// After -u, the records whose address was missing have empty keys, which
// all repeat one another.
TEST(SelectDedupe, ByKeyAfterInvertingMissingAddresses) {
  expect_kept({{"@a\n", "@b 1\n", "@c\n", "@d\n"}, {"-a12", "-u", "-df"}, {0}});
}

TEST(SelectDedupe, ByLine) {
  const std::vector<std::string> recs = {
      "@a same\n", "@a other\n", "@a same\n", "@b same\n", "@a same\n", "@a same\n", "@a samE\n",
  };
  for (const Case& c : std::vector<Case>{
           // The default address compares the record line after the mark.
           {recs, {"-dl"}, {0, 1, 2, 3, 4, 6}},
           // Sorting keeps file order within a key, so a record with another
           // line stands between the two equal lines and both stay.
           {recs, {"-s", "-dl"}, {0, 1, 2, 6, 3}},
           {recs, {"-s", "-df", "-dl"}, {0, 1, 2, 6, 3}},
           // From the second field on, "@b same" repeats "@a same".
           {recs, {"-a12", "-dl"}, {0, 1, 2, 6}},
           {recs, {"-a12", "-s", "-dl"}, {1, 6, 0}},
       })
    expect_kept(c);
}

TEST(SelectDedupe, ByLineOverLongLines) {
  const std::string x128(128, 'x');
  const std::string x300(300, 'y');
  const std::vector<std::string> recs = {
      "@" + x128 + "1\n", "@" + x128 + "2\n", "@" + x128 + "2\n", "@" + x128 + "\n",
      "@" + x300 + "\n",  "@" + x300 + "\n",  "@" + x300 + "z\n",
  };
  expect_kept({recs, {"-dl"}, {0, 1, 3, 4, 6}});
}

TEST(SelectDedupe, ByLineOnOtherLines) {
  const std::vector<std::string> recs = {
      "@a\n  two x\n", "@b\n  two x\n", "@c\n", "@d\n  two x\nmore\n", "@e\n two y\n",
  };
  for (const Case& c : std::vector<Case>{
           // Line 2 field 2 onward: "two x" repeats; "@c" lacks line 2.
           {recs, {"-a22", "-dl"}, {0, 4}},
           {recs, {"-a22"}, {0, 1, 3, 4}},
           // Field 1 of line 2 is empty and starts at the line start.
           {recs, {"-a21", "-dl"}, {0, 4}},
           {recs, {"-a23", "-dl"}, {0, 4}},
       })
    expect_kept(c);
}

// A record that -u selected although it lacks the address is deselected by
// -dl, even when it repeats nothing.
TEST(SelectDedupe, ByLineDeselectsRecordsWithoutTheAddress) {
  const std::vector<std::string> recs = {"@a\n", "@b 1\n", "@c\n"};
  expect_kept({recs, {"-a12", "-u"}, {0, 2}});
  expect_kept({recs, {"-a12", "-u", "-dl"}, {}});
}

// Line 0 addresses nothing: the scan selects no record, and -dl deselects
// every record that -u selected.
TEST(SelectDedupe, AddressLineZeroAddressesNothing) {
  const std::vector<std::string> recs = {"@a 1\n", "@b 2\n", "@c 3\n"};
  expect_kept({recs, {"-a01"}, {}});
  expect_kept({recs, {"-a01", "-u"}, {0, 1, 2}});
  expect_kept({recs, {"-a01", "-u", "-df"}, {0}});
  expect_kept({recs, {"-a01", "-u", "-dl"}, {}});
}

}  // namespace
}  // namespace kivo::test

// Inputs whose lines do not end in CR LF, or run very long, through the real
// binary: the output is what the reading gives, and the time grows with the
// input, not with records times file size. Each input is sized so that a
// search that reads the rest of the line (or of the file) again for every
// record or field takes far beyond the limit, while one pass takes a small
// fraction of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace kivo::test {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(LongLines, RunInTimeThatGrowsWithTheInput) {
  std::string many_fields = "@";
  many_fields.append(repeat("a ", 120000)).append("zz");
  const std::string lf_fields =
      repeat(std::string("@").append(repeat("a ", 40)).append("\n"), 9000);
  const struct {
    const char* what;
    std::string data;
    std::vector<std::string> args;
    std::string out;
    int limit_seconds;
  } cases[] = {
      // Lines that end in LF alone: field 1 of every record runs on to the
      // end of the file, so no record has field 2.
      {"LF only, field 2",
       repeat(std::string("@").append(498, 'a').append("\n"), 10000),
       {"-a12"},
       "",
       10},
      // CR alone: one record of one line; the byte after each CR (the next
      // "@") is taken for its LF.
      {"CR only, whole record",
       repeat("@a b\r", 400000),
       {"-a12"},
       std::string("@a b\r\n").append(repeat("a b\r\n", 399999)),
       10},
      // The last of 120 000 fields of one line is the one looked for.
      {"field by content, key", many_fields, {"-a1s", "zz", "-e", "$11.$m"}, "a\r\n", 10},
      {"field by content, format", many_fields, {"-e", "$1s/zz/.$m"}, "zz\r\n", 10},
      // Blank-separated fields on lines that end in LF alone: the fields of
      // every record's line 1 run on to the end of the file, and none reads
      // "zz".
      {"LF only, field by content, key", lf_fields, {"-a1s", "zz"}, "", 10},
      {"LF only, field by content, format",
       lf_fields,
       {"-e", "$1s/zz/.$m"},
       repeat("\r\n", 9000),
       10},
      // A string of 131 000 bytes against 10 000 records.
      {"long search string", repeat("@r\r\n", 10000), {"-K", std::string(131000, 'x')}, "", 3},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("D");
    Result r = run({.files = {{"D", c.data}}, .args = args, .timeout_seconds = c.limit_seconds});
    EXPECT_FALSE(r.timed_out) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_TRUE(r.out == c.out) << c.what << ": " << r.out.size() << " bytes out";
  }
}

}  // namespace
}  // namespace kivo::test

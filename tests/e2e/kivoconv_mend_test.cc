// kivoconv --mend-line-ends: Shift-JIS stays as it is, every line end
// becomes CR LF; to standard output, to -o OUT, over each file, from
// standard input.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

using Files = std::map<std::string, std::string>;

Result mend(const Files& files, std::vector<std::string> args) {
  args.insert(args.begin(), "--mend-line-ends");
  return run({.files = files, .args = args, .program = kKivoconv});
}

TEST(KivoconvMend, LineEndsBecomeCrLfAndNothingElseChanges) {
  const std::string sjis_lf = sjis("@一 x\n 続き\r@二\r\n");
  expect_output(mend({{"A", sjis_lf}}, {"A"}), sjis("@一 x\r\n 続き\r\n@二\r\n"));
  // A CR at the very end ends the last line as CR LF; ^Z stays a byte.
  expect_output(mend({{"A", "@a\r"}, {"B", "@b\r\x1A"}, {"C", "@c\r\n\x1A"}}, {"A", "B", "C"}),
                "@a\r\n@b\r\n\x1A@c\r\n\x1A");
  // Bytes that are no Shift-JIS are no matter of the mend.
  expect_output(mend({{"A", "\x82\n\xFF\r\n"}}, {"A"}), "\x82\r\n\xFF\r\n");
}

TEST(KivoconvMend, ToOutInPlaceAndFromStandardInput) {
  Result r = mend({{"A", "@a\n"}, {"B", "@b\r"}, {"OUT", "old"}}, {"-o", "OUT", "A", "B"});
  expect_output(r, "");
  EXPECT_EQ(r.files, (Files{{"A", "@a\n"}, {"B", "@b\r"}, {"OUT", "@a\r\n@b\r\n"}}));
  r = run({.files = {{"A", "@a\n"}, {"B", "@b\r\n"}},
           .args = {"--mend-line-ends", "--in-place", "A", "B"},
           .file_modes = {{"A", 0640}},
           .program = kKivoconv});
  expect_output(r, "");
  EXPECT_EQ(r.files, (Files{{"A", "@a\r\n"}, {"B", "@b\r\n"}}));
  EXPECT_EQ(r.modes["A"], 0640u);
  for (Stdin kind : {Stdin::File, Stdin::Pipe}) {
    r = run({.args = {"--mend-line-ends"}, .stdin_kind = kind, .input = "@a\n@b", .program = kKivoconv});
    expect_output(r, "@a\r\n@b");
  }
}

TEST(KivoconvMend, OtherModesAndTheirModifiersAreUsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--mend-line-ends", "--to-kivo", "A"},
        std::vector<std::string>{"--to-utf8", "--mend-line-ends", "A"},
        std::vector<std::string>{"--mend-line-ends", "--crlf", "A"},
        std::vector<std::string>{"--mend-line-ends", "--strict", "A"},
        std::vector<std::string>{"--mend-line-ends", "--in-place"}}) {
    Result r = run({.files = {{"A", "@a\n"}}, .args = args, .program = kKivoconv});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.files, (Files{{"A", "@a\n"}}));
  }
}

}  // namespace
}  // namespace kivo::test

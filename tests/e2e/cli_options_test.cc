// Option words end to end: the address, separators and record marks as the
// records they select show them, and the words that end the options early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

struct Case {
  std::vector<std::string> args;  // the data file is added last
  std::string out;
};

void check(const std::string& data, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    expect_output(run_on_data(data, c.args), c.out);
  }
}

TEST(CliOptions, AddressFormsSelectRecords) {
  const std::string apple = "@apple red 120\r\nsize small\r\n";
  const std::string pear = "@pear green 80\r\nsize large\r\n";
  check(apple + pear, {
                          {{}, apple + pear},
                          {{"-a12"}, apple + pear},
                          {{"-a23"}, ""},
                          {{"-a2s", "large"}, pear},
                          {{"-as2", "size"}, apple + pear},
                          {{"-ass", "size", "large"}, pear},
                          {{"-a14"}, ""},
                          {{"-a1"}, apple + pear},  // field 0 is field 1
                          {{"-a0x"}, ""},           // line 0 addresses nothing
                          {{"-a"}, ""},
                          {{"-as3", "size"}, ""},  // line "size ..." has no field 3
                          {{"-a13", "-as2", "size"}, apple + pear},
                      });
}

TEST(CliOptions, SeparatorsDecideWhichFieldsExist) {
  // One record per line; -a1N keeps the records whose line has field N.
  const std::string r1 = "@a,,b\r\n";          // comma: fields a, "", b
  const std::string r2 = "@a\tb c\r\n";        // TAB: fields a, "b c"; blanks: a, b, c
  const std::string r3 = "@x\x83\x7cy|z\r\n";  // bar: the trail byte 0x7C does not split
  const std::string r4 = "@p\x81\x41q\r\n";    // "、" splits as a whole character
  const std::string r5 = "@  w  v\r\n";        // blanks: "", w, v
  const std::string data = r1 + r2 + r3 + r4 + r5;
  check(data, {
                  {{"-a13"}, r2 + r5},
                  {{"-,", ",", "-a13"}, r1},
                  {{"-,", ",", "-a14"}, ""},
                  {{"-,I", "-a12"}, r2},
                  {{"-,I", "-a13"}, ""},
                  {{"-,", "|", "-a12"}, r3},
                  {{"-,", "\x81\x41", "-a12"}, r4},
                  {{"-,", "ab", "-a12"}, ""},           // matches no character
                  {{"-,", ",", "-,", "", "-a13"}, r1},  // an empty word leaves it unchanged
                  {{"-,", "\x41", "-a12"}, ""},  // the trail byte "A" of "、" does not split
              });
}

TEST(CliOptions, RecordMarks) {
  check(
      "c\r\n@a\r\n\x0c"
      "b\r\n##c\r\n",
      {
          {{},
           "@a\r\n\x0c"
           "b\r\n##c\r\n"},
          {{"-@L"},
           "\x0c"
           "b\r\n##c\r\n"},
          {{"-@", "##"}, "##c\r\n"},
          {{"-@", ""},
           "c\r\n@a\r\n\x0c"
           "b\r\n##c\r\n"},
          {{"-@", "", "-a2"}, ""},
      });
}

TEST(CliOptions, OptionsWithIgnoredTrailingCharactersRun) {
  // Flags whose effect belongs to later steps: the words are accepted and
  // the run ends normally.
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"-sr"},
                                             {"-kwx", "-k", "*"},
                                             {"-kw", "-k", "a*"},
                                             {"-kw", "-k", "a\\*"},
                                             {"-kw", "-k", "\x95\x5c*"},
                                             {"-kn"},
                                             {"-dl", "-df"},
                                             {"-T", "-i", "-s"},
                                             {"-c"},
                                             {"-u"},
                                             {"-i", "-s", "-k", "x", "-e", "$n"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    args.push_back("d");
    Result r = run({.files = {{"d", "@a\r\n"}}, .args = args});
    EXPECT_LT(r.status, 2);
    EXPECT_TRUE(r.files.count("d"));
  }
}

TEST(CliOptions, ValueMissingAtTheEndProcessesNothing) {
  for (const char* last : {"-k", "-K", "-e", "-@", "-,", "-f", "-a1s", "-as1", "-ass"}) {
    SCOPED_TRACE(last);
    Result missing = run({.files = {{"d", "@a\r\n"}}, .args = {"-o", last}});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "");
    EXPECT_EQ(missing.files, (std::map<std::string, std::string>{{"d", "@a\r\n"}}));
  }
  Result two = run({.files = {{"d", "@a\r\n"}}, .args = {"-ass", "x"}});
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.out, "");
}

}  // namespace
}  // namespace kivo::test

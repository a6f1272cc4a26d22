// kivocheck reads its command line as kivo does: every option word form
// is fed to both readers and the state each reads is compared. A word
// kivocheck does not take is refused by name, once; a value missing at the
// end of the words is a usage error for kivocheck, where kivo runs nothing.
#include "check/check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/option_reader.h"
#include "run/command_line.h"
#include "support/argv.h"
#include "support/text.h"

namespace kivo {
namespace {

// The part of the options that both programs read.
struct Shared {
  std::string mark;
  uint16_t separator = 0;
  int line = 0;
  int field = 0;
  std::string s1, s2;
  bool tag = false;
  bool address = false;
  int first_file = 0;
  bool operator==(const Shared&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shared& s) {
  return os << "mark " << testing::PrintToString(s.mark) << " sep 0x" << std::hex << s.separator
            << std::dec << " a" << s.line << "," << s.field << " s1 "
            << testing::PrintToString(s.s1) << " s2 " << testing::PrintToString(s.s2) << " tag "
            << s.tag << " -a " << s.address << " first " << s.first_file;
}

using Words = test::Argv;

struct KivoRead {
  ParseOutcome outcome;
  Shared shared;
};

KivoRead read_as_kivo(const std::vector<std::string>& words) {
  Words w(words);
  Options o;
  CommandLine line;
  ValueConversion conversion;
  KivoRead r;
  r.outcome = parse_options(w.argc(), w.argv(), &o, &line, &conversion);
  bool address = false;
  for (const std::string& word : words) address |= word.rfind("-a", 0) == 0;
  r.shared = {std::string(o.syntax.record_mark), o.syntax.separator,    o.address.address_line,
              o.address.address_field, o.address.line_string, o.address.field_string,
              line.tag_mode, address, line.first_file};
  return r;
}

struct CheckRead {
  CheckParse outcome;
  Shared shared;
  std::string refused_word;
  std::string refused;  // the spelling of the option refused
  std::string bad;
};

CheckRead read_as_kivocheck(const std::vector<std::string>& words) {
  Words w(words);
  ValueConversion conversion;
  CheckOptions o;
  CheckRead r;
  r.outcome = parse_check_options(w.argc(), w.argv(), conversion, &o);
  r.shared = {std::string(o.syntax.record_mark), o.syntax.separator,    o.address.address_line,
              o.address.address_field, o.address.line_string, o.address.field_string,
              o.tag_files, o.key_checks, o.first_file};
  if (o.refused_word != nullptr) {
    r.refused_word = o.refused_word;
    r.refused = option_entry(o.refused).spelling;
  }
  if (o.bad_value != nullptr) r.bad = o.bad_value;
  return r;
}

// What kivocheck must do with words that kivo reads.
enum class Check { AsKivo, Refuses, MissingValue, Help };

struct Case {
  std::vector<std::string> words;
  Check check;
  std::string refused_word = {};  // Refuses: the word named
  std::string refused = {};       // Refuses: the option's spelling
};

void compare(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const KivoRead kivo = read_as_kivo(c.words);
    const CheckRead check = read_as_kivocheck(c.words);
    switch (c.check) {
      case Check::AsKivo:
        EXPECT_EQ(kivo.outcome, ParseOutcome::Run);
        EXPECT_EQ(check.outcome, CheckParse::Run);
        EXPECT_EQ(check.shared, kivo.shared);
        break;
      case Check::Refuses:
        EXPECT_EQ(check.outcome, CheckParse::NotTaken);
        EXPECT_EQ(check.refused_word, c.refused_word);
        EXPECT_EQ(check.refused, c.refused);
        break;
      case Check::MissingValue:
        EXPECT_EQ(kivo.outcome, ParseOutcome::Exhausted);
        EXPECT_EQ(check.outcome, CheckParse::Usage);
        break;
      case Check::Help:
        EXPECT_EQ(kivo.outcome, ParseOutcome::Help);
        EXPECT_EQ(check.outcome, CheckParse::Help);
        break;
    }
  }
}

TEST(CheckOptions, ReadsEveryWordFormAsKivoDoes) {
  compare({
      {{}, Check::AsKivo},
      {{"F"}, Check::AsKivo},
      {{"-T", "F"}, Check::AsKivo},
      {{"-Tx", "F"}, Check::AsKivo},
      {{"-@L"}, Check::AsKivo},
      {{"-@Lx"}, Check::AsKivo},
      {{"-@", "##", "F"}, Check::AsKivo},
      {{"-@", ""}, Check::AsKivo},
      {{"-@", "x", "-@L"}, Check::AsKivo},
      {{"-@", "＠"}, Check::AsKivo},  // a value typed in UTF-8, converted
      {{"-,", "ab"}, Check::AsKivo},
      {{"-,", "|", "F", "G"}, Check::AsKivo},
      {{"-,", ""}, Check::AsKivo},
      {{"-,I"}, Check::AsKivo},
      {{"-,Ix"}, Check::AsKivo},
      {{"-a"}, Check::AsKivo},
      {{"-a12"}, Check::AsKivo},
      {{"-a0x"}, Check::AsKivo},
      {{"-a123"}, Check::AsKivo},
      {{"-as", "w"}, Check::AsKivo},
      {{"-as3", "w", "F"}, Check::AsKivo},
      {{"-a2s", "w"}, Check::AsKivo},
      {{"-ass", "x", "y"}, Check::AsKivo},
      {{"-ass", "x", "y", "F"}, Check::AsKivo},
      {{"-as2", "x", "-a13"}, Check::AsKivo},  // the line string stays
      {{"-a52", "-a2s", "w"}, Check::AsKivo},
      {{"-h"}, Check::Help},
      {{"-hx", "-k"}, Check::Help},
  });
}

TEST(CheckOptions, RefusesKivosOtherOptionsByName) {
  compare({
      {{"-s"}, Check::Refuses, "-s", "-s"},
      {{"-sr"}, Check::Refuses, "-sr", "-s"},
      {{"-r"}, Check::Refuses, "-r", "-r"},
      {{"-u"}, Check::Refuses, "-u", "-u"},
      {{"-c"}, Check::Refuses, "-c", "-c"},
      {{"-i"}, Check::Refuses, "-i", "-i"},
      {{"-o"}, Check::Refuses, "-o", "-o"},
      {{"-k", "x"}, Check::Refuses, "-k", "-k"},
      {{"-kk", "x"}, Check::Refuses, "-kk", "-k"},
      {{"-kwx"}, Check::Refuses, "-kwx", "-kw"},
      {{"-kn"}, Check::Refuses, "-kn", "-kn"},
      {{"-K", "x"}, Check::Refuses, "-K", "-K"},
      {{"-e", "$0"}, Check::Refuses, "-e", "-e"},
      {{"-f", "c"}, Check::Refuses, "-f", "-f"},
      {{"-D", "n"}, Check::Refuses, "-D", "-D"},
      {{"-dl"}, Check::Refuses, "-dl", "-dl"},
      {{"-dfx"}, Check::Refuses, "-dfx", "-df"},
      {{"-h2"}, Check::Refuses, "-h2", "-h2"},
      {{"-a12", "-s"}, Check::Refuses, "-s", "-s"},
  });
}

TEST(CheckOptions, AValueMissingAtTheEndIsAUsageError) {
  compare({
      {{"-@"}, Check::MissingValue},
      {{"-,"}, Check::MissingValue},
      {{"-as"}, Check::MissingValue},
      {{"-a1s"}, Check::MissingValue},
      {{"-ass"}, Check::MissingValue},
      {{"-ass", "x"}, Check::MissingValue},
      {{"-T", "-@"}, Check::MissingValue},
  });
}

// Words that name no option are usage errors in both; the word of
// kivocheck alone is one for kivo.
TEST(CheckOptions, WordsOfNeitherAndWordsOfOne) {
  for (const char* w : {"-x", "-", "--", "-@x", "-,x", "-kq", "--format=text"}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(read_as_kivo({w}).outcome, ParseOutcome::Usage);
    EXPECT_EQ(read_as_kivocheck({w}).outcome, CheckParse::Usage);
  }
  EXPECT_EQ(read_as_kivo({"--format=json"}).outcome, ParseOutcome::Usage);
  Words w({"--format=json", "-a12", "F"});
  ValueConversion conversion;
  CheckOptions o;
  EXPECT_EQ(parse_check_options(w.argc(), w.argv(), conversion, &o), CheckParse::Run);
  EXPECT_TRUE(o.json);
  EXPECT_TRUE(o.key_checks);
  EXPECT_EQ(o.first_file, 3);
}

TEST(CheckOptions, AValueThatCannotBeConvertedIsNamed) {
  const std::string bad = "\xE3\x81";  // UTF-8 cut short
  const KivoRead kivo = read_as_kivo({"-@", bad});
  const CheckRead check = read_as_kivocheck({"-@", bad});
  EXPECT_EQ(kivo.outcome, ParseOutcome::BadValue);
  EXPECT_EQ(check.outcome, CheckParse::BadValue);
  EXPECT_EQ(check.bad, bad);
}

// The table: which program takes which option. kivoconv takes the
// selection options and the syntax of a data file.
TEST(OptionTable, WhichProgramTakesWhich) {
  std::string kivo, check, conv;
  for (int k = 0; k <= static_cast<int>(OptionKind::FindingsJson); ++k) {
    const OptionEntry& e = option_entry(static_cast<OptionKind>(k));
    EXPECT_EQ(static_cast<int>(e.kind), k);
    if (e.takes(Program::Kivo)) kivo += std::string(e.spelling) + " ";
    if (e.takes(Program::Kivocheck)) check += std::string(e.spelling) + " ";
    if (e.takes(Program::Kivoconv)) conv += std::string(e.spelling) + " ";
  }
  EXPECT_EQ(kivo, "-D -T -f -@ -@L -, -,I -a -k -kw -kn -K -e -c -s -r -u -dl -df -i -o -h -h2 ");
  EXPECT_EQ(check, "-T -@ -@L -, -,I -a -h --format=json ");
  EXPECT_EQ(conv, "-D -@ -@L -, -,I -a -k -kw -kn -K -c -s -r -u -dl -df ");
}

// A program's own words are the program's: the reader says so and stands
// on them, and reads on once the program has stepped past.
TEST(OptionReader, LeavesAProgramsOwnWordsToIt) {
  Words w({"-s", "--to-jsonl", "-kw", "F"});
  OptionReader reader(Program::Kivoconv, w.argc(), w.argv(), nullptr);
  Options o;
  CommandWords c;
  ASSERT_TRUE(reader.more_options());
  EXPECT_EQ(reader.read(&o, &c), WordResult::Read);
  EXPECT_EQ(reader.read(&o, &c), WordResult::NotMine);
  EXPECT_STREQ(reader.word(), "--to-jsonl");
  reader.skip();
  EXPECT_EQ(reader.read(&o, &c), WordResult::Read);
  EXPECT_FALSE(reader.more_options());
  EXPECT_EQ(reader.index(), 4);
  EXPECT_EQ(o.flags, SORT | KEY_WILDCARD);
}

}  // namespace
}  // namespace kivo

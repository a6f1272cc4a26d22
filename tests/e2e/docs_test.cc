// The manual page and the bash completion agree with the tool: every option
// that the usage text lists has an entry in the manual page and is offered by
// the completion, every macro of the macro help has an entry, and groff
// renders the page without a single warning.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/manual_page.h"

namespace kivo::test {
namespace {

const std::string kCompletion = std::string(KIVO_SOURCE_DIR) + "/completion/kivo.bash";

bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The option words that a Shift-JIS help text names: "-" followed by an
// option letter (a letter, "@" or ",") and at most one letter or digit more,
// such as -D, -@L, -,I, -kw and -h2. Double-byte characters are passed over
// whole, so a trail byte is never read as part of an option.
std::set<std::string> option_words(const std::string& text) {
  std::set<std::string> words;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if (is_lead(c)) {
      ++i;
      continue;
    }
    if (c != '-' || i + 1 >= text.size()) continue;
    char letter = text[i + 1];
    if (!is_alnum(letter) && letter != '@' && letter != ',') continue;
    std::string word = text.substr(i, 2);
    if (i + 2 < text.size() && is_alnum(text[i + 2])) word += text[i + 2];
    words.insert(word);
  }
  return words;
}

// The macro forms of the macro help: the first word of every line that
// begins with " $" ("$F", "$0", "$##+", ..., "$$").
std::vector<std::string> macro_forms(const std::string& text) {
  std::vector<std::string> forms;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(" $", 0) != 0) continue;
    size_t end = 1;
    while (end < line.size() && line[end] != '\t' && line[end] != ' ' && line[end] != '\r' &&
           !is_lead(static_cast<unsigned char>(line[end])))
      ++end;
    forms.push_back(line.substr(1, end - 1));
  }
  return forms;
}

bool have(const char* program) {
  return shell({.command = std::string("command -v ") + program + " >/dev/null 2>&1"}).status == 0;
}

// `script` sourced by bash after the completion file, in `dir`: its output.
ShellResult complete(const std::string& script, const std::string& dir = ".") {
  return shell({.command = "bash -c '. \"$0\"; " + script + "' '" + kCompletion + "'", .dir = dir});
}

// True when some line of the text begins, after blanks, with `word`: the
// page has an entry (or a line) that starts with it.
bool has_line_starting_with(const std::string& text, const std::string& word) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.compare(start, word.size(), word) == 0) return true;
  }
  return false;
}

class ManPage : public ::testing::Test {
 protected:
  // Renders the page: the text into page_, groff's warnings into warnings_.
  void SetUp() override {
    if (!have_groff()) GTEST_SKIP() << "groff is not installed";
    RenderedPage page = render_manual_page("kivo");
    EXPECT_EQ(page.status, 0);
    page_ = page.text;
    warnings_ = page.warnings;
  }
  template <typename Words>
  void expect_entries(const Words& words) {
    for (const std::string& word : words)
      EXPECT_TRUE(has_line_starting_with(page_, word)) << "no entry for " << word;
  }
  std::string page_;
  std::string warnings_;
};

TEST_F(ManPage, RendersWithoutWarnings) {
  EXPECT_EQ(warnings_, "");
  EXPECT_NE(page_.find("KIVO(1)"), std::string::npos);
}

TEST_F(ManPage, HasAnEntryForEveryOptionOfTheUsageText) {
  std::set<std::string> options = option_words(run({.args = {"-h"}}).err);
  // The reading of the usage text itself: these must be among what it found.
  for (const char* sure : {"-D", "-T", "-@L", "-,I", "-kn", "-kw", "-K", "-dl", "-df", "-h2"})
    EXPECT_TRUE(options.count(sure)) << sure;
  expect_entries(options);
}

TEST_F(ManPage, HasAnEntryForEveryMacroOfTheMacroHelp) {
  std::vector<std::string> forms = macro_forms(run({.args = {"-h2"}}).err);
  EXPECT_EQ(forms.size(), 17u);
  expect_entries(forms);
}

TEST_F(ManPage, ShowsTheVersionOfTheBannerAndEveryMessage) {
  std::string banner = run({.args = {"-h"}}).err;
  size_t at = banner.find("Version ");
  ASSERT_NE(at, std::string::npos);
  std::string version = banner.substr(at + 8, banner.find('\r', at) - at - 8);
  EXPECT_NE(page_.find("KIVO " + version), std::string::npos) << version;
  for (const char* message :
       {"標準入力が不適当です", "がオープンできません", "ファイルの数が多すぎます",
        "レコードの数が多すぎます", "メモリ不足です", "不適切な行が見つかりました",
        "の上書きに失敗しました", "KIVO.$$$", "#INDEX",
        "KIVO_CHARSET=", "は使えません(sjis, utf-8, auto)", "引数", "を変換できません",
        "を -o で使うには KIVO_CHARSET=utf-8 か KIVO_CHARSET=sjis を指定してください",
        "行目を変換できません", "標準入力", "の別の版が", "にあります",
        "行目の行末が CR LF ではありません", "行末は kivoconv --mend-line-ends で CR LF に直せます"})
    EXPECT_NE(page_.find(message), std::string::npos) << message;
}

TEST(Completion, OffersEveryOptionOfTheUsageText) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  ShellResult c =
      complete("COMP_WORDS=(kivo -); COMP_CWORD=1; _kivo; printf \"%s\\n\" \"${COMPREPLY[@]}\"");
  ASSERT_EQ(c.status, 0);
  std::vector<std::string> offered;
  std::istringstream lines(c.out);
  for (std::string line; std::getline(lines, line);) offered.push_back(line);
  for (const std::string& option : option_words(run({.args = {"-h"}}).err)) {
    bool found = false;
    for (const std::string& word : offered) found = found || word.rfind(option, 0) == 0;
    EXPECT_TRUE(found) << option << " is not offered";
  }
}

TEST(Completion, CompletesFileNamesAfterTheOptions) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  std::string dir = std::string(KIVO_SOURCE_DIR) + "/examples";
  // After "-k word" and after a first file name, words are file names; the
  // value of -k itself is not completed.
  for (const char* words : {"kivo -k abc lib", "kivo library.txt lib", "kivo -ass a b lib"}) {
    ShellResult c = complete(std::string("COMP_WORDS=(") + words +
                                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kivo; "
                                 "printf \"%s\\n\" \"${COMPREPLY[@]}\"",
                             dir);
    EXPECT_EQ(c.out, "library.txt\n") << words;
  }
  ShellResult value =
      complete("COMP_WORDS=(kivo -k lib); COMP_CWORD=2; _kivo; echo \"${#COMPREPLY[@]}\"", dir);
  EXPECT_EQ(value.out, "0\n");
}

// ---- kivocheck and kivoconv ----

// Each option the usage text of the program names (-x, --long-word), found
// by its spelling in the text.
std::vector<std::string> usage_options(const std::string& usage,
                                       const std::vector<std::string>& expected) {
  std::vector<std::string> found;
  for (const std::string& option : expected) {
    if (usage.find(" " + option) != std::string::npos) found.push_back(option);
  }
  return found;
}

struct Tool {
  const char* name;
  const char* binary;
  std::vector<std::string> options;  // all it takes
  std::vector<std::string> texts;    // the page must show these
};

std::vector<Tool> tools() {
  return {
      {"kivocheck",
       kKivocheck,
       {"-@", "-@L", "-,", "-,I", "-a", "-T", "--format=json", "-h"},
       {"UTF-8?", "UTF-16?", "#INDEX", "10001", "65536", "標準入力が不適当です",
        "がオープンできません", "の読み込みに失敗しました", "KIVO_CHARSET", "では使えません",
        "が貼り込まれています", "で始まる行がありません", "pasted-utf8", "no-records",
        "index-text", "summary"}},
      {"kivoconv",
       kKivoconv,
       {"--to-kivo", "--to-utf8", "--mend-line-ends", "--crlf", "--strict", "-o", "--in-place",
        "--to-sqlite", "--table", "--replace", "--fts", "--template", "--column", "--to-jsonl",
        "--from-jsonl", "-h", "--help", "--to-csv", "--to-tsv", "--from-csv", "--from-tsv",
        "--no-header", "--bom", "--spreadsheet", "--sjis", "--escape", "--comment",
        "--ignore-extra"},
       {"U+E000", "398", "変換をやめます", "の書き込みに失敗しました", "KIVO_CHARSET",
        "U+301C", "になり、戻すと", "件あります", "U+E0000"}},
  };
}

TEST(OtherPrograms, ManPagesRenderWithAnEntryForEveryOptionAndShowTheMessages) {
  if (!have_groff()) GTEST_SKIP() << "groff is not installed";
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(tool.name);
    RenderedPage page = render_manual_page(tool.name);
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.warnings, "");
    const std::string& text = page.text;
    std::string usage = run({.args = {"-h"}, .program = tool.binary}).err;
    std::vector<std::string> named = usage_options(usage, tool.options);
    EXPECT_EQ(named.size(), tool.options.size()) << "the usage text leaves out an option";
    for (const std::string& option : named) {
      // An entry of its own, or the second spelling of one ("-h, --help").
      EXPECT_TRUE(has_line_starting_with(text, option) ||
                  text.find(", " + option + "\n") != std::string::npos)
          << "no entry for " << option;
    }
    for (const std::string& t : tool.texts) {
      EXPECT_NE(text.find(t), std::string::npos) << t;
    }
    // The page's header names the version that --version shows.
    std::string version = run({.args = {"--version"}, .program = tool.binary}).out;
    std::string number = version.substr(version.find(") ") + 2);
    number = number.substr(0, number.find('\n'));
    EXPECT_NE(text.find("KIVO " + number), std::string::npos) << number;
  }
}

TEST(OtherPrograms, CompletionOffersEveryOption) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  for (const Tool& tool : tools()) {
    const std::string file = std::string(KIVO_SOURCE_DIR) + "/completion/" + tool.name + ".bash";
    ShellResult c = shell({.command = std::string("bash -c '. \"$0\"; COMP_WORDS=(") + tool.name +
                                      " -); COMP_CWORD=1; _" + tool.name +
                                      "; printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" + file + "'"});
    ASSERT_EQ(c.status, 0);
    for (const std::string& option : tool.options) {
      EXPECT_NE(("\n" + c.out).find("\n" + option), std::string::npos)
          << tool.name << " " << option << " is not offered";
    }
  }
}

// --help and --version are offered as the first word only, where they mean
// something.
TEST(Completion, OffersHelpAndVersionAsTheFirstWordOnly) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  for (const char* program : {"kivo", "kivocheck", "kivoconv"}) {
    SCOPED_TRACE(program);
    const std::string file = std::string(KIVO_SOURCE_DIR) + "/completion/" + program + ".bash";
    auto offered = [&](const std::string& words) {
      return shell({.command = std::string("bash -c '. \"$0\"; COMP_WORDS=(") + words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _" + program +
                               "; printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" + file + "'"})
          .out;
    };
    EXPECT_EQ(offered(std::string(program) + " --v"), "--version\n");
    const std::string second = std::string(program) == "kivoconv" ? " --to-kivo --v" : " -T --v";
    EXPECT_EQ(offered(program + second), "\n");
  }
  EXPECT_EQ(shell({.command = "bash -c '. \"$0\"; COMP_WORDS=(kivo --he); COMP_CWORD=1; _kivo; "
                              "printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" +
                              kCompletion + "'"})
                .out,
            "--help\n");
}

}  // namespace
}  // namespace kivo::test

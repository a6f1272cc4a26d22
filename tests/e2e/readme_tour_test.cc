// The tours of the documents run as shown. Every ```console block of
// README.md and of each doc/*.md holds commands, each on a line that begins
// with "$ ", and after each command the output it prints. The commands of one
// document run one after another with /bin/sh in a scratch folder holding a
// copy of the files of examples/ (as the README's set-up makes one), with
// the built kivo first on PATH and standard input on /dev/null, on a
// terminal whose locale is UTF-8: standard output and standard error both go
// to one pseudo-terminal, and every command must end with status 0. An
// `export` command holds for the commands after it in the same document. The
// documents show the output without the CR of each CR LF line end (the
// terminal does not show it either), so the CRs before every LF are dropped
// before the comparison (a message, written to standard error as a text
// stream, ends in CR CR LF).
//
// The EXAMPLES of the manual pages run the same way, as groff renders them:
// a line that begins with "$ " is a command, and the lines below it with the
// same indent, up to an empty line, are what it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/manual_page.h"
#include "support/scratch.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

struct Step {
  int line = 0;  // of the command in its document (of the rendered page)
  std::string command;
  std::string output;  // as the document shows it
};

std::vector<Step> tour_steps(const std::string& text) {
  std::vector<Step> steps;
  std::istringstream lines(text);
  std::string line;
  bool in_console = false, in_other = false;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      if (in_console || in_other) {
        in_console = in_other = false;
      } else if (line == "```console") {
        in_console = true;
      } else {
        in_other = true;
      }
      continue;
    }
    if (!in_console) continue;
    if (line.rfind("$ ", 0) == 0) {
      steps.push_back({number, line.substr(2), ""});
    } else if (!steps.empty()) {
      steps.back().output += line + "\n";
    }
  }
  return steps;
}

std::string without_cr_before_lf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      const size_t after = s.find_first_not_of('\r', i);
      if (after != std::string::npos && s[after] == '\n') {
        i = after - 1;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string source(const std::string& document) {
  return read_file(std::string(KIVO_SOURCE_DIR) + "/" + document);
}

// README.md and every doc/*.md that shows console commands, as paths from
// the top of the source tree.
std::vector<std::string> documents_with_tours() {
  std::vector<std::string> found;
  if (!tour_steps(source("README.md")).empty()) found.push_back("README.md");
  std::vector<std::string> docs;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(KIVO_SOURCE_DIR) / "doc", ec)) {
    if (e.path().extension() == ".md") docs.push_back("doc/" + e.path().filename().string());
  }
  std::sort(docs.begin(), docs.end());
  for (const std::string& doc : docs) {
    if (!tour_steps(source(doc)).empty()) found.push_back(doc);
  }
  return found;
}

// The test name of a document: "README.md" becomes "README_md".
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) c = '_';
  }
  return name;
}

// The commands of the EXAMPLES section of a rendered manual page.
std::vector<Step> example_steps(const std::string& page) {
  std::vector<Step> steps;
  std::istringstream lines(page);
  std::string line;
  bool in_examples = false;
  size_t indent = std::string::npos;  // of the command whose output is read
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line[0] != ' ') {
      in_examples = line == "EXAMPLES";
      indent = std::string::npos;
      continue;
    }
    if (!in_examples) continue;
    size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.compare(start, 2, "$ ") == 0) {
      steps.push_back({number, line.substr(start + 2), ""});
      indent = start;
    } else if (start == std::string::npos || start < indent) {
      indent = std::string::npos;
    } else if (indent != std::string::npos) {
      steps.back().output += line.substr(indent) + "\n";
    }
  }
  return steps;
}

// Runs the steps one after another in a fresh copy of the example files.
void expect_steps_print_what_is_shown(const std::string& document,
                                      const std::vector<Step>& steps) {
  ScratchFolder scratch("kivo-tour");
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(KIVO_SOURCE_DIR) / "examples"))
    fs::copy(e.path(), fs::path(scratch.path()) / e.path().filename());
  std::string bin_dir = fs::path(KIVO_BINARY).parent_path().string();

  std::string exports;
  for (const Step& step : steps) {
    SCOPED_TRACE(document + ":" + std::to_string(step.line) + ": $ " + step.command);
    ShellResult r = shell(
        {.command = "PATH='" + bin_dir + "':\"$PATH\" && export PATH\n" + exports + step.command,
         .dir = scratch.path(),
         .env = {"LC_ALL=C.UTF-8"},
         .terminal = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_cr_before_lf(r.out), step.output);
    if (step.command.rfind("export ", 0) == 0) exports += step.command + "\n";
  }
}

class Tour : public ::testing::TestWithParam<std::string> {};

TEST_P(Tour, EveryCommandPrintsWhatTheDocumentShows) {
  const std::string& document = GetParam();
  std::vector<Step> steps = tour_steps(source(document));
  ASSERT_FALSE(steps.empty());
  expect_steps_print_what_is_shown(document, steps);
}

INSTANTIATE_TEST_SUITE_P(Documents, Tour, ::testing::ValuesIn(documents_with_tours()), test_name);

class ManualExamples : public ::testing::TestWithParam<std::string> {};

TEST_P(ManualExamples, EveryCommandPrintsWhatThePageShows) {
  if (!have_groff()) GTEST_SKIP() << "groff is not installed";
  RenderedPage page = render_manual_page(GetParam());
  ASSERT_EQ(page.status, 0);
  std::vector<Step> steps = example_steps(page.text);
  ASSERT_FALSE(steps.empty()) << "the page shows no examples";
  expect_steps_print_what_is_shown(GetParam() + "(1)", steps);
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualExamples,
                         ::testing::Values("kivo", "kivocheck", "kivoconv"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// The README and the full tour show their commands, and both say how to make
// the folder the commands above run in: a copy of the example files in a
// fresh temporary folder, with the build on PATH.
TEST(TourSetUp, TheReadmeAndTheFullTourNameTheFolderTheTourRunsIn) {
  const std::string set_up =
      "    export PATH=$PWD/build:$PATH\n"
      "    tour=$(mktemp -d) && cp examples/* \"$tour\" && cd \"$tour\"\n";
  for (const char* document : {"README.md", "doc/tour.md"}) {
    SCOPED_TRACE(document);
    std::string text = source(document);
    EXPECT_FALSE(tour_steps(text).empty());
    EXPECT_NE(text.find(set_up), std::string::npos);
  }
}

}  // namespace
}  // namespace kivo::test

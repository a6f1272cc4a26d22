// The tour of README.md runs as shown. Every ```console block of the README
// holds commands, each on a line that begins with "$ ", and after each
// command the output it prints. The commands run one after another with
// /bin/sh in a scratch copy of examples/, with the built kivo first on PATH
// and standard input on /dev/null, on a terminal whose locale is UTF-8:
// standard output and standard error both go to one pseudo-terminal. An
// `export` command holds for the commands after it. The README shows the
// output without the CR of each CR LF line end (the terminal does not show
// it either), so the CR before every LF is dropped before the comparison.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/scratch.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

struct Step {
  int line = 0;  // of the command in README.md
  std::string command;
  std::string output;  // as the README shows it
};

std::vector<Step> tour_steps(const std::string& readme) {
  std::vector<Step> steps;
  std::istringstream lines(readme);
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
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

TEST(ReadmeTour, EveryCommandPrintsWhatTheReadmeShows) {
  std::vector<Step> steps = tour_steps(read_file(std::string(KIVO_SOURCE_DIR) + "/README.md"));
  ASSERT_FALSE(steps.empty()) << "README.md is missing or shows no ```console commands";

  ScratchFolder scratch("kivo-tour");
  fs::path dir = fs::path(scratch.path()) / "examples";
  fs::copy(fs::path(KIVO_SOURCE_DIR) / "examples", dir, fs::copy_options::recursive);
  std::string bin_dir = fs::path(KIVO_BINARY).parent_path().string();

  std::string exports;
  for (const Step& step : steps) {
    SCOPED_TRACE("README.md:" + std::to_string(step.line) + ": $ " + step.command);
    ShellResult r = shell(
        {.command = "PATH='" + bin_dir + "':\"$PATH\" && export PATH\n" + exports + step.command,
         .dir = dir.string(),
         .env = {"LC_ALL=C.UTF-8"},
         .terminal = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_cr_before_lf(r.out), step.output);
    if (step.command.rfind("export ", 0) == 0) exports += step.command + "\n";
  }
}

}  // namespace
}  // namespace kivo::test

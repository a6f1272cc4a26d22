// -o replaces a data file only with what it read as records: an input with
// records whose line ends are not all CR LF (an LF alone, a CR alone, CR ^Z)
// is refused before anything is replaced, naming the file and the line of
// the first such byte; so is an output that holds one. Without -o such files
// are read by the byte rules as before, and kivoconv --mend-line-ends makes
// every refused file one that -o takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kTemp = "KIVO.$$$";

// A clean text, and a fault put into it at a given place.
struct Planted {
  const char* what;
  std::string text;  // with the fault
  unsigned long line;  // 1 + the LFs before the fault
};

Planted plant(const char* what, const std::string& clean, size_t at, const std::string& fault) {
  std::string text = clean;
  text.insert(at, fault);
  unsigned long lfs = 0;
  for (size_t i = 0; i < at; ++i) lfs += clean[i] == '\n';
  return {what, text, lfs + 1};
}

// n short records of two lines, in reverse key order, the second line
// `second`.
std::string short_records(int n, const std::string& second = " line two") {
  std::string s = "catalogue of short records\r\n";
  for (int i = n; i > 0; --i) s += "@k" + std::to_string(100000 + i) + " a b\r\n" + second + "\r\n";
  return s;
}

// The names and sizes of the files, to show where they differ (the files
// are long).
std::string listing(const Files& files) {
  std::string s;
  for (const auto& [name, bytes] : files) s += name + " (" + std::to_string(bytes.size()) + ") ";
  return s;
}

// One record of many plain lines: past two blocks of 64 bytes the plain-line
// pass goes on in vector steps of 256 bytes.
std::string long_record(int lines) {
  std::string s = "@long record\r\n";
  for (int i = 0; i < lines; ++i) s += " plain line " + std::to_string(i) + " of the long record\r\n";
  s += "@after\r\n";
  return s;
}

constexpr char kLastPlain[] = " plain line 399 of the long record";

// Where `needle` first stands in `s`, plus `plus`.
size_t at_text(const std::string& s, const std::string& needle, size_t plus = 0) {
  size_t p = s.find(needle);
  EXPECT_NE(p, std::string::npos) << needle;
  return p + plus;
}

// The faulty inputs: one fault each, inside what each path of the scan
// passes at once, and in the small cases of the findings.
std::vector<Planted> refused_inputs() {
  const std::string shorts = short_records(300);
  const std::string longs = long_record(400);
  // About 700 KB: past the stream's buffer.
  const std::string big = short_records(9000, " the second line of a record in a big file");
  return {
      {"LF line ends throughout", "catalogue\n@b 2\n@a 1\n@c 3\n", 1},
      {"a CR alone inside a record line", "@a\rb\r\n", 1},
      plant("an LF alone in a short record read at once", shorts, at_text(shorts, "@k100150 a", 5), "\n"),
      plant("a CR alone in a short record's second line", shorts,
            at_text(shorts, "@k100007 a b\r\n line", 17), "\r"),
      plant("CR ^Z in a record", shorts, at_text(shorts, "@k100002"), "\r\x1A"),
      plant("an empty LF line between records", shorts, at_text(shorts, "@k100200"), "\n"),
      plant("a CR alone in the plain-line blocks", longs, at_text(longs, " plain line 3 ", 5), "\r"),
      plant("an LF alone in the vector steps", longs, at_text(longs, " plain line 250 ", 7), "\n"),
      plant("CR CR LF far in the vector steps", longs,
            at_text(longs, kLastPlain, sizeof kLastPlain - 1), "\r"),
      plant("an LF alone past the stream's buffer", big, at_text(big, "@k100100 a b", 12), "\n"),
      plant("CR CR LF at the end of a big file", big, big.size() - 2, "\r"),
      plant("an LF alone in the comment lines before the first record", shorts, 9, "\n"),
      plant("an LF alone at the very end", shorts, shorts.size(), "\n"),
  };
}

TEST(OverwriteLineEnds, InputWithLineEndsOtherThanCrLfIsRefused) {
  for (const Planted& p : refused_inputs()) {
    SCOPED_TRACE(p.what);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", "d.txt"}, std::vector<std::string>{"-s", "-o", "d.txt"}}) {
      Result r = run({.files = {{"d.txt", p.text}}, .args = args});
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, msg::unpaired_line_end("D.TXT", p.line) + msg::overwrite_failed("D.TXT"));
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.files == (Files{{"d.txt", p.text}})) << listing(r.files);
    }
  }
}

// The findings' cases, and what stays as it was: a CR as the very last
// byte, a final ^Z after the last CR LF, an input without records.
TEST(OverwriteLineEnds, WhatIsRefusedAndWhatIsNot) {
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> args;
    std::string err;
    int status;
    Files after;
  };
  const std::string lf_notes = "notes without records\nsecond line\n";
  const Case cases[] = {
      {"a second input with LF line ends: the first file is kept",
       {{"a", "@b\r\n@a\r\n"}, {"b", "@c 3\n@d 4\n"}},
       {"-o", "a", "b"},
       msg::unpaired_line_end("B", 1) + msg::overwrite_failed("A"),
       1,
       {{"a", "@b\r\n@a\r\n"}, {"b", "@c 3\n@d 4\n"}}},
      {"a CR alone as the very last byte is taken as before",
       {{"a", "@b\r\n@a\r"}},
       {"-s", "-o", "a"},
       "",
       0,
       {{"a", "@a\r\n@b\r\n"}}},
      {"a final ^Z after the last CR LF is taken as before",
       {{"a", "@b\r\n@a\r\n\x1A"}},
       {"-s", "-o", "a"},
       "",
       0,
       {{"a", "@a\r\n\x1A\r\n@b\r\n"}}},
      {"an input without records is taken as before: nothing is replaced",
       {{"a", lf_notes}},
       {"-o", "a"},
       "",
       0,
       {{"a", lf_notes}}},
      {"a second input without records but with LF line ends",
       {{"a", "@b\r\n@a\r\n"}, {"n", lf_notes}},
       {"-s", "-o", "a", "n"},
       "",
       0,
       {{"a", "@a\r\n@b\r\n"}, {"n", lf_notes}}},
      {"a format that writes an LF alone: the output is refused, naming its line",
       {{"a", "c\r\n@b\r\n@a\r\n"}},
       {"-o", "-e", "$0x\ny", "a"},
       msg::unpaired_line_end("A", 3, false) + msg::overwrite_failed("A"),
       1,
       {{"a", "c\r\n@b\r\n@a\r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run({.files = c.files, .args = c.args});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.files, c.after);
  }
}

// The finding of -i -o: the file grew at every run. Now the first run
// refuses it and so does every later one, the file as it was.
TEST(OverwriteLineEnds, IndexRunThreeTimesLeavesTheFileAsItWas) {
  ScratchFolder dir("kivo-lineends");
  const std::string text = "c\n@a 1\n@b 2\n";
  write_file(dir.at("i.txt"), text);
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    ShellResult r = shell({.command = KIVO_BINARY " -i -o i.txt", .dir = dir.path()});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, msg::unpaired_line_end("I.TXT", 1) + msg::overwrite_failed("I.TXT"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"i.txt"});
    EXPECT_EQ(read_file(dir.at("i.txt")), text);
  }
}

// Standard output is written as before: the byte rules read the text, and
// kivocheck is what explains it.
TEST(OverwriteLineEnds, WithoutOverwriteTheOutputIsAsBefore) {
  Result r = run({.files = {{"f", "@b 2\n@a 1\n"}}, .args = {"f"}});
  EXPECT_EQ(r.out, "@b 2\n@a 1\n\r\n@a 1\n\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  r = run({.files = {{"f", "@a\rb\r\n"}}, .args = {"-s", "f"}});
  EXPECT_EQ(r.out, "@a\r\n\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Every refused input, mended, passes -o: the same records, line ends CR
// LF, and -o writes them back as they are.
TEST(OverwriteLineEnds, EveryRefusedInputPassesAfterTheMend) {
  for (const Planted& p : refused_inputs()) {
    SCOPED_TRACE(p.what);
    ScratchFolder dir("kivo-mend");
    write_file(dir.at("d.txt"), p.text);
    ShellResult mend = shell({.command = std::string(kKivoconv) + " --mend-line-ends --in-place d.txt",
                              .dir = dir.path()});
    EXPECT_EQ(mend.err, "");
    EXPECT_EQ(mend.status, 0);
    const std::string mended = read_file(dir.at("d.txt"));
    EXPECT_TRUE(mended != p.text);
    ShellResult r = shell({.command = KIVO_BINARY " -o d.txt", .dir = dir.path()});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"d.txt"});
    EXPECT_TRUE(read_file(dir.at("d.txt")) == mended);
  }
}

}  // namespace
}  // namespace kivo::test

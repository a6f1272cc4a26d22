// Tag mode (-T): tag files name data files and lines; the records that hold
// the tagged lines go through the usual pipeline.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/text.h"

namespace kivo::test {
namespace {

// Lines: 1 comment, 2 "@c3 first", 4 "@b2 second" (through 7), 8 "@a1".
const std::string kA = crlf("comment\n@c3 first\na line\n@b2 second\nx\ny\nz\n@a1\n");
const std::string kB = crlf("@b1\n@b2\n");

// Each record as "NAME" and its line number in five columns.
const char* const kShow = "$f$n$m";

// The caller passes the name already upper-cased, as `$f` shows it. `num` holds at most seven
// digits and the NUL.
std::string rec(const std::string& name, int line) {
  char num[8];
  snprintf(num, sizeof num, "%5d", line);
  return name + num + "\r\n";
}

Result tag_run(const std::string& tags, std::vector<std::string> options = {},
               std::map<std::string, std::string> files = {{"A.DAT", kA}, {"B.DAT", kB}}) {
  // Replaces any entry of that name in `files`. The options must go in ahead of the tag file name,
  // which stays the last argument.
  files["TAGS"] = tags;
  std::vector<std::string> args = {"-T", "-e", kShow};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("TAGS");
  return run({.files = files, .args = args});
}

TEST(TagMode, DataFilesInNameOrderShownUpperCased) {
  Result r = tag_run(crlf("b.dat 2\nA.DAT 4\n"), {}, {{"A.DAT", kA}, {"b.dat", kB}});
  expect_output(r, rec("A.DAT", 4) + rec("B.DAT", 2));
}

// Compared as signed chars, 0x95 would be negative and the kanji name would come first instead of
// last.
TEST(TagMode, NamesOrderByUnsignedBytesWithPrefixFirst) {
  const std::string kanji = sjis("表.DAT");  // lead byte 0x95
  Result r = tag_run(crlf(kanji + " 1\nAB 1\nA 2\n"), {}, {{"A", kB}, {"AB", kB}, {kanji, kB}});
  expect_output(r, rec("A", 2) + rec("AB", 1) + rec(kanji, 1));
}

TEST(TagMode, OneDataFileNamedInTwoCasesIsProcessedOnce) {
  expect_output(tag_run(crlf("a.dat 8\nA.DAT 2\n")), rec("A.DAT", 2) + rec("A.DAT", 8));
}

TEST(TagMode, RecordsWholeInFileOrderAndOnceEach) {
  Result r = run({.files = {{"A.DAT", kA}, {"T", crlf("A.DAT 8\nA.DAT 5\nA.DAT 7\nA.DAT 4\n")}},
                  .args = {"-T", "T"}});
  expect_output(r, crlf("@b2 second\nx\ny\nz\n@a1\n"));
}

TEST(TagMode, LineAheadOfFirstRecordSelectsNothingLinePastEndSelectsLast) {
  expect_output(tag_run(crlf("A.DAT 1\n")), "");
  expect_output(tag_run(crlf("A.DAT 1\nA.DAT 500\n")), rec("A.DAT", 8));
}

TEST(TagMode, TaggedRecordThatScanLeftUnselectedIsNotWritten) {
  // -a12: "@a1" on line 8 has no field 2.
  expect_output(tag_run(crlf("A.DAT 4\nA.DAT 8\n"), {"-a12"}), rec("A.DAT", 4));
}

TEST(TagMode, InvertWritesUntaggedAndScanUnselectedRecords) {
  expect_output(tag_run(crlf("A.DAT 4\nA.DAT 8\n"), {"-a12", "-u"}),
                rec("A.DAT", 2) + rec("A.DAT", 8));
}

// Sorting stays within one data file: key "b1" of B.DAT still follows "b2" and "c3" of A.DAT.
TEST(TagMode, SortOrdersTaggedRecordsByKey) {
  expect_output(tag_run(crlf("A.DAT 2\nA.DAT 4\nA.DAT 8\nB.DAT 1\n"), {"-s"}),
                rec("A.DAT", 8) + rec("A.DAT", 4) + rec("A.DAT", 2) + rec("B.DAT", 1));
}

TEST(TagMode, TwoTagFilesEachHandledWithCommentsWrittenOnce) {
  Result r = run({.files = {{"A.DAT", kA}, {"T1", crlf("A.DAT 2\n")}, {"T2", crlf("A.DAT 8\n")}},
                  .args = {"-T", "-c", "-e", kShow, "T1", "T2"}});
  expect_output(r, crlf("comment\n") + rec("A.DAT", 2) + rec("A.DAT", 8));
}

TEST(TagMode, TwoTagFilesProcessTheSameDataFileTwice) {
  Result r = run({.files = {{"A.DAT", kA}, {"T1", crlf("A.DAT 2\n")}, {"T2", crlf("A.DAT 3\n")}},
                  .args = {"-T", "-e", kShow, "T1", "T2"}});
  expect_output(r, rec("A.DAT", 2) + rec("A.DAT", 2));
}

// Tag lines for N<first>.DAT down to N01.DAT, and data files for all of them.
void add_names(int count, std::string* tags, std::map<std::string, std::string>* files) {
  // Counting down puts the tags in reverse name order, so output in ascending order shows that the
  // names were sorted. The two-digit padding makes byte order agree with number order.
  for (int i = count; i >= 1; --i) {
    char name[16];
    snprintf(name, sizeof name, "N%02d.DAT", i);
    *tags += std::string(name) + " 1\r\n";
    (*files)[name] = crlf("@r\n");
  }
}

// 36 is the largest number of names one tag file may hold; the next test adds one more.
TEST(TagMode, ThirtySixDataFilesAreProcessedInOrder) {
  std::string tags;
  std::map<std::string, std::string> files;
  add_names(36, &tags, &files);
  std::string out;
  for (int i = 1; i <= 36; ++i) {
    char name[16];
    snprintf(name, sizeof name, "N%02d.DAT", i);
    out += rec(name, 1);
  }
  expect_output(tag_run(tags, {}, files), out);
}

TEST(TagMode, ThirtySeventhNameEndsTheRunBeforeAnyRecordOfThatTagFile) {
  std::string tags;
  std::map<std::string, std::string> files = {
      {"A.DAT", kA}, {"T1", crlf("A.DAT 2\n")}, {"T3", crlf("A.DAT 8\n")}};
  add_names(37, &tags, &files);
  // The improper line comes first, so its message precedes the one about too many files. T1 is
  // already written by then, none of T2's 37 names yields a record, and T3 is never reached.
  files["T2"] = crlf("bad\n") + tags;
  Result r = run({.files = files, .args = {"-T", "-e", kShow, "T1", "T2", "T3"}});
  expect_output(r, rec("A.DAT", 2), msg::bad_tag_line() + msg::too_many_files(), 1);
}

// "ab.dat" sorts between the two good files, so B.DAT's record shows that the run went on after
// the failure. E.DAT opens but has no record to select, which gives no message.
TEST(TagMode, MissingDataFileIsReportedAndTheRunGoesOn) {
  Result r = tag_run(crlf("b.dat 1\nab.dat 1\nA.DAT 2\nE.DAT 1\n"), {},
                     {{"A.DAT", kA}, {"B.DAT", kB}, {"E.DAT", crlf("no records\n")}});
  expect_output(r, rec("A.DAT", 2) + rec("B.DAT", 1), msg::cannot_open("AB.DAT"), 1);
}

TEST(TagMode, OnlyImproperLinesWriteMessageSixForEach) {
  // Five improper forms: an empty line, a blank before the name, no line number, a number that
  // starts with a letter, and one of six digits.
  Result r = tag_run(crlf("\n A.DAT 1\nA.DAT\nA.DAT x1\nA.DAT 123456\n"));
  std::string six = msg::bad_tag_line();
  expect_output(r, "", six + six + six + six + six);
}

// Two data files are processed but the message appears once, so a change that rereads the tag
// lines for each data file must not report them again.
TEST(TagMode, ImproperLineReportedOnceWhateverTheNumberOfDataFiles) {
  expect_output(tag_run(crlf("B.DAT 1\nbad\nA.DAT 2\n")), rec("A.DAT", 2) + rec("B.DAT", 1),
                msg::bad_tag_line());
}

TEST(TagMode, TagInputFromPipeOrRedirectedFile) {
  for (Stdin kind : {Stdin::Pipe, Stdin::File}) {
    Result r = run({.files = {{"A.DAT", kA}, {"B.DAT", kB}},
                    .args = {"-T", "-e", kShow},
                    .stdin_kind = kind,
                    .input = crlf("B.DAT 2\nbad\nA.DAT 5\nA.DAT 2\n")});
    expect_output(r, rec("A.DAT", 2) + rec("A.DAT", 4) + rec("B.DAT", 2), msg::bad_tag_line());
  }
}

// A leading blank marks the name as left out, so "  2" takes the -f name. "7" starts in the first
// column and is the one improper line. The completed name and "A.DAT" count as one file.
TEST(TagMode, CompletionNameForLinesWithoutName) {
  expect_output(tag_run(crlf("  2\n7\nA.DAT 4\n"), {"-f", "a.dat"}),
                rec("A.DAT", 2) + rec("A.DAT", 4), msg::bad_tag_line());
}

// The -f name was upper-cased before it was opened, so a folder in lower
// case was never found, and of two names in different cases the upper-cased
// one was taken.
TEST(TagMode, CompletionNameIsOpenedAsWrittenFirst) {
  expect_output(tag_run(crlf(" 2\n"), {"-f", "sub/b.dat"}, {{"sub/b.dat", kB}}),
                rec("SUB/B.DAT", 2));
  expect_output(tag_run(crlf(" 1\n"), {"-f", "a.dat"}, {{"a.dat", kB}, {"A.DAT", kA}}),
                rec("A.DAT", 1));
}

// The name has 39 bytes. Cut at 32 it would neither open the file nor match the name shown.
TEST(TagMode, CompletionNameOverThirtyTwoBytesIsKeptWhole) {
  std::string name = "COMPLETION_NAME_OF_FORTY_BYTES_XXXX.DAT";
  Result r = tag_run(crlf(" 1\n"), {"-f", name}, {{name, kB}});
  expect_output(r, rec(name, 1));
}

// Line numbers are 16-bit: a record line on line 65 539 is numbered 3, and a
// tag for line 2 still lies in the first record.
TEST(TagMode, WrappedLineNumbersPickTheLastRecordNumberedAtOrBelow) {
  std::string big = "@first\r\n";
  for (int i = 0; i < 65537; ++i) big += "x\r\n";
  big += "@second\r\n";
  expect_output(tag_run(crlf("D.DAT 2\n"), {}, {{"D.DAT", big}}), rec("D.DAT", 1));
  expect_output(tag_run(crlf("D.DAT 5\n"), {}, {{"D.DAT", big}}), rec("D.DAT", 3));
}

}  // namespace
}  // namespace kivo::test

// kivoconv end to end: both directions byte for byte, what stops a
// conversion (nothing written then), the warnings and notes of --to-utf8,
// where the output goes, and the round trip over the example files, every
// assigned Shift-JIS code and random records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/scratch.h"
#include "support/text.h"
#include "text/cp932_table.h"
#include "text/sjis.h"

namespace kivo::test {
namespace {

using namespace std::string_literals;

Result conv(std::map<std::string, std::string> files, std::vector<std::string> args) {
  return run({.files = files, .args = args, .program = kKivoconv});
}

Result conv_bytes(const std::string& direction, const std::string& data,
                  std::vector<std::string> options = {}) {
  std::vector<std::string> args = {direction};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("F");
  return conv({{"F", data}}, args);
}

std::string finding(int line, int column, const char* level, const std::string& message) {
  return "F:" + std::to_string(line) + ":" + std::to_string(column) + ": " + level + ": " +
         sjis(message) + "\n";
}

const std::string kStop = ": 何も書かずに変換をやめます";

std::string no_form(const char* u) {
  return std::string(u) + " には Shift-JIS の形がありません" + kStop;
}
std::string not_utf8(const char* b) {
  return std::string(b) + " は UTF-8 の文字になりません" + kStop;
}
std::string not_sjis(const char* b) {
  return std::string(b) + " は Shift-JIS の文字ではありません" + kStop;
}
std::string two_forms(const char* code, const char* u, const char* back) {
  return std::string(code) + " (" + u + ") には Shift-JIS の形が 2 つあり、UTF-8 から戻すと " +
         back + " になります";
}
const std::string kUserDefined =
    "外字 0xF040 は私用領域の U+E000 になります: この文字の字形は標準にありません";

// ---- --to-kivo ----

TEST(KivoconvToKivo, LineEndsBecomeCrLfAndTheBomGoes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"@あ い\nう\n", sj("@あ い\nう\n")},
      {"@あ\r\nい\r\n", sj("@あ\nい\n")},
      {"\xEF\xBB\xBF@a\n", "@a\r\n"},
      {"@a\rb\nc", "@a\rb\r\nc"},  // a lone CR and a last line without an end stay
      {"", ""},
  };
  for (const Case& c : cases) expect_output(conv_bytes("--to-kivo", c.in), c.out);
}

TEST(KivoconvToKivo, CharacterWithoutAShiftJisFormStopsIt) {
  expect_output(conv_bytes("--to-kivo", "@a\nb\xE2\x98\x83\n"), "",
                finding(2, 2, "error", no_form("U+2603")), 1);
}

TEST(KivoconvToKivo, BytesThatAreNotUtf8StopIt) {
  expect_output(conv_bytes("--to-kivo", sj("@あ\n")), "", finding(1, 2, "error", not_utf8("0x82")),
                1);
  expect_output(conv_bytes("--to-kivo", "@a\xE3\x81"), "", finding(1, 3, "error", not_utf8("0xE3")),
                1);
}

// The characters that code page 932 has a form for only one way: each is
// said at its place with the code it becomes and the character that code
// comes back as; converted as said, or with --strict refused.
const std::string kOneWay = "1〜10 −5 — ¥100 ‖ ¢ £ ¬ ‾\n";
struct OneWay {
  int column;
  const char* name;
  const char* shown;  // the character on a Shift-JIS display: its code's
  const char* code;
  const char* back;
};
const OneWay kOneWays[] = {
    {2, "U+301C", "〜", "0x8160", "U+FF5E"}, {8, "U+2212", "－", "0x817C", "U+FF0D"},
    {13, "U+2014", "―", "0x815C", "U+2015"}, {17, "U+00A5", "\\", "0x5C", "U+005C"},
    {23, "U+2016", "∥", "0x8161", "U+2225"}, {27, "U+00A2", "￠", "0x8191", "U+FFE0"},
    {30, "U+00A3", "￡", "0x8192", "U+FFE1"}, {33, "U+00AC", "￢", "0x81CA", "U+FFE2"},
    {36, "U+203E", "~", "0x7E", "U+007E"},
};
std::string one_way(const char* level) {
  std::string all;
  for (const OneWay& c : kOneWays) {
    all += finding(1, c.column, level,
                   std::string(c.name) + " " + c.shown + " は Shift-JIS では " + c.code +
                       " になり、戻すと " + c.back + " " + c.shown + " になります");
  }
  return all;
}

TEST(KivoconvToKivo, CharacterWhoseTripChangesItIsSaidAtItsPlace) {
  expect_output(conv_bytes("--to-kivo", kOneWay),
                sj("1～10 －5 ― \\100 ∥ ￠ ￡ ￢ ~\n"), one_way("warning"));
  Result strict = conv({{"F", kOneWay}}, {"--to-kivo", "--strict", "-o", "OUT", "F"});
  expect_output(strict, "", one_way("error"), 1);
  EXPECT_EQ(strict.files.count("OUT"), 0u);
}

// On a display that speaks UTF-8 the message shows the character itself
// and the one it comes back as.
TEST(KivoconvToKivo, CharacterWhoseTripChangesItShownOnAUtf8Display) {
  Result r = run({.files = {{"a.utf8", "1〜10\n"}},
                  .args = {"--to-kivo", "a.utf8"},
                  .err_sink = Sink::Pipe,
                  .env = {"KIVO_CHARSET=utf-8"},
                  .program = kKivoconv});
  expect_output(r, sj("1～10\n"),
                "a.utf8:1:2: warning: U+301C 〜 は Shift-JIS では 0x8160 になり、戻すと U+FF5E ～ "
                "になります\n");
}

// A character that iconv converts to nothing (the tag characters) is
// refused like one without a form, not dropped.
TEST(KivoconvToKivo, CharacterThatConvertsToNothingIsRefused) {
  expect_output(conv_bytes("--to-kivo", "a\xF3\xA0\x80\x81" "b\n"), "",
                finding(1, 2, "error", no_form("U+E0001")), 1);
}

// Every place is said, up to ten of a kind in a file; then the count of
// the rest at the first place not listed.
TEST(KivoconvToKivo, EveryPlaceUpToTenOfAKindThenTheCount) {
  std::string data, listed;
  for (int i = 1; i <= 25; ++i) {
    data += "x☃\n";
    if (i <= 10) listed += finding(i, 2, "error", no_form("U+2603"));
  }
  data += "\xFF\n";
  expect_output(conv_bytes("--to-kivo", data), "",
                listed + finding(26, 1, "error", not_utf8("0xFF")) +
                    finding(11, 2, "note", "同じ指摘がここから先にもあと 15 件あります"),
                1);
  std::string sjis_data, sjis_listed;
  for (int i = 1; i <= 12; ++i) {
    sjis_data += "x\x85\x40\r\n";
    if (i <= 10) sjis_listed += finding(i, 2, "error", not_sjis("0x85 0x40"));
  }
  expect_output(conv_bytes("--to-utf8", sjis_data), "",
                sjis_listed + finding(11, 2, "note", "同じ指摘がここから先にもあと 2 件あります"),
                1);
}

TEST(KivoconvToKivo, NothingIsWrittenWhenAnyFileIsRefused) {
  Result r = conv({{"A", "@a\n"}, {"F", "\xE2\x98\x83"}}, {"--to-kivo", "-o", "OUT", "A", "F"});
  expect_output(r, "", finding(1, 1, "error", no_form("U+2603")), 1);
  EXPECT_EQ(r.files.count("OUT"), 0u);
}

TEST(KivoconvToKivo, OutputIsNeverConvertedForDisplay) {
  Result r = run({.files = {{"F", "@あ\n"}},
                  .args = {"--to-kivo", "F"},
                  .out_sink = Sink::Pipe,
                  .env = {"KIVO_CHARSET=utf-8"},
                  .program = kKivoconv});
  expect_output(r, sj("@あ\n"));
}

// ---- --to-utf8 ----

TEST(KivoconvToUtf8, CrLfBecomesLfOrStays) {
  expect_output(conv_bytes("--to-utf8", sj("@あ い\nう\n")), "@あ い\nう\n");
  expect_output(conv_bytes("--to-utf8", sj("@あ\n"), {"--crlf"}), "@あ\r\n");
  expect_output(conv_bytes("--to-utf8", "@a\rb\nc\r"), "@a\rb\nc\r");
}

TEST(KivoconvToUtf8, BytesThatAreNotShiftJisStopIt) {
  struct Case {
    std::string in;
    int column;
    const char* bytes;
  } cases[] = {{"@a\x82\r\n", 3, "0x82 0x0D"},
               {"@\x82\x20\r\n", 2, "0x82 0x20"},
               {"@\x85\x40\r\n", 2, "0x85 0x40"},
               {"@\x80\r\n", 2, "0x80"},
               {"@a\x82", 3, "0x82"}};
  for (const Case& c : cases) {
    expect_output(conv_bytes("--to-utf8", c.in), "",
                  finding(1, c.column, "error", not_sjis(c.bytes)), 1);
  }
}

TEST(KivoconvToUtf8, CharacterOfTwoFormsIsAWarningOrWithStrictAnError) {
  const std::string data = "@\x87\x90 \xED\x40\r\n";
  const std::string warnings = finding(1, 2, "warning", two_forms("0x8790", "U+2252", "0x81E0")) +
                               finding(1, 5, "warning", two_forms("0xED40", "U+7E8A", "0xFA5C"));
  expect_output(conv_bytes("--to-utf8", data), "@≒ 纊\n", warnings);
  expect_output(conv_bytes("--to-utf8", data, {"--strict"}), "",
                finding(1, 2, "error", two_forms("0x8790", "U+2252", "0x81E0")) +
                    finding(1, 5, "error", two_forms("0xED40", "U+7E8A", "0xFA5C")),
                1);
  // What the warning says comes back: the other code.
  expect_output(conv_bytes("--to-kivo", "@≒ 纊\n"), "@\x81\xE0 \xFA\x5C\r\n");
}

TEST(KivoconvToUtf8, UserDefinedCharacterIsANoteAndGoesToThePrivateUseArea) {
  expect_output(conv_bytes("--to-utf8", "@\xF0\x40\r\n"), "@\xEE\x80\x80\n",
                finding(1, 2, "note", kUserDefined));
  expect_output(conv_bytes("--to-kivo", "@\xEE\x80\x80\n"), "@\xF0\x40\r\n");
}

// A finding far into a file: its line counts every line before it, also
// those of the pieces read before the one that holds it (20 000 lines are
// more than a read brings).
TEST(KivoconvPositions, FindingPastTheFirstReadNamesItsOwnLine) {
  const std::string lines = repeated("abcd\r\n", 20000);
  expect_output(conv_bytes("--to-utf8", lines + "x\x81\x20\r\n"), "",
                finding(20001, 2, "error", not_sjis("0x81 0x20")), 1);
  expect_output(conv_bytes("--to-kivo", repeated("abcd\n", 20000) + "x\xFF\n"), "",
                finding(20001, 2, "error", not_utf8("0xFF")), 1);
  const Result r = conv_bytes("--to-utf8", lines + "x\xED\x40\r\n");
  EXPECT_EQ(r.err, finding(20001, 2, "warning", two_forms("0xED40", "U+7E8A", "0xFA5C")));
  EXPECT_EQ(r.status, 0);
}

// ---- Where the output goes; the command line ----

TEST(KivoconvOutput, FilesOneAfterAnotherToStandardOutputOrToOut) {
  expect_output(conv({{"A", "@a\n"}, {"B", "@b\n"}}, {"--to-kivo", "A", "B"}), "@a\r\n@b\r\n");
  Result r = conv({{"A", "@a\n"}, {"OUT", "old"}}, {"--to-kivo", "-o", "OUT", "A"});
  expect_output(r, "");
  EXPECT_EQ(r.files["OUT"], "@a\r\n");
  EXPECT_EQ(r.files["A"], "@a\n");
}

TEST(KivoconvOutput, InPlaceReplacesEachFileKeepingItsMode) {
  Result r = run({.files = {{"A", sj("@あ\n")}, {"B", "@b\r\n"}},
                  .args = {"--to-utf8", "--in-place", "A", "B"},
                  .hardlinks = {"L=A"},
                  .file_modes = {{"A", 0640}},
                  .program = kKivoconv});
  expect_output(r, "");
  EXPECT_EQ(r.files["A"], "@あ\n");
  EXPECT_EQ(r.files["B"], "@b\n");
  EXPECT_EQ(r.modes["A"], 0640u);
  EXPECT_EQ(r.files["L"], sj("@あ\n"));  // a new file took the name
  EXPECT_EQ(r.files.size(), 3u);         // and no temporary file is left
}

TEST(KivoconvOutput, InPlaceRefusedLeavesEveryFileAsItWas) {
  Result r = conv({{"A", "@a\n"}, {"F", "\xE2\x98\x83\n"}}, {"--to-kivo", "--in-place", "A", "F"});
  expect_output(r, "", finding(1, 1, "error", no_form("U+2603")), 1);
  EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"A", "@a\n"}, {"F", "\xE2\x98\x83\n"}}));
}

// --in-place holds each file under its lock from before it is read; a name
// turned to another file meanwhile (here a link to another file) is refused
// before anything is written, as kivo's -o refuses it, instead of being
// replaced by the conversion of the file that no longer stands there.
// strace holds the run at the lock while the name is turned.
TEST(KivoconvOutput, InPlaceNameTurnedToAnotherFileAfterTheLockIsRefused) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  ScratchFolder dir("kivoconv-swap");
  write_file(dir.at("F"), "@a\n");
  write_file(dir.at("other"), "@b\n");
  ShellResult r = shell({.command = std::string("strace -o /dev/null -e trace=flock "
                                                "-e inject=flock:delay_exit=1500000:when=1 '") +
                                    kKivoconv +
                                    "' --to-kivo --in-place F & sleep 0.5; ln F kept;"
                                    " ln -s other L; mv -T L F; wait $!",
                         .dir = dir.path(),
                         .env = {kTracedEnv}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(without_strace_notes(r.err), sjis("kivoconv: ファイル F の書き込みに失敗しました\n"));
  EXPECT_EQ(r.status, 2);
  char target[64] = {};
  EXPECT_GT(readlink(dir.at("F").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), "other");
  EXPECT_EQ(read_file(dir.at("kept")), "@a\n");
  EXPECT_EQ(read_file(dir.at("other")), "@b\n");
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"F", "kept", "other"}));
}

TEST(KivoconvOutput, OutThatIsAnInputIsRefused) {
  Result r = conv({{"A", "@a\n"}}, {"--to-kivo", "-o", "A", "A"});
  expect_output(r, "", sjis("kivoconv: ファイル A の書き込みに失敗しました\n"), 2);
  EXPECT_EQ(r.files["A"], "@a\n");
}

TEST(KivoconvOutput, StandardInput) {
  for (Stdin kind : {Stdin::File, Stdin::Pipe}) {
    Result r =
        run({.args = {"--to-kivo"}, .stdin_kind = kind, .input = "@a\n", .program = kKivoconv});
    expect_output(r, "@a\r\n");
  }
  Result r = run({.args = {"--to-kivo"}, .program = kKivoconv});
  expect_output(r, "", sjis("kivoconv: 標準入力が不適当です\n"), 2);
}

TEST(KivoconvOutput, FileThatCannotBeReadGivesStatusTwo) {
  expect_output(conv({}, {"--to-utf8", "missing"}), "",
                sjis("kivoconv: ファイル missing がオープンできません\n"), 2);
  ShellResult dir = shell({.command = std::string("'") + kKivoconv + "' --to-utf8 < ."});
  EXPECT_EQ(dir.out, "");
  EXPECT_EQ(dir.err, sjis("kivoconv: ファイル 標準入力 の読み込みに失敗しました\n"));
  EXPECT_EQ(dir.status, 2);
}

// A read that fails, in the check or in the conversion, is never the end of
// the file: a message, status 2 (in the check also nothing written).
TEST(KivoconvOutput, FailedReadGivesStatusTwo) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  // A MiB: more than one read, and more than the stream keeps, so that the
  // conversion reads the file again (about 17 reads each).
  const std::string big = repeated("@\x82\xA0\r\n", 200000);
  struct Case {
    const char* when;
    bool written;  // the check passed: the conversion had begun
  } cases[] = {{"1", false}, {"2", false}, {"24", true}};
  for (const Case& c : cases) {
    ScratchFolder dir("kivoconv-read");
    write_file(dir.at("F"), big);
    ShellResult r = shell({.command = std::string("strace -o /dev/null -P F -e trace=pread64 "
                                                  "-e inject=pread64:error=EIO:when=") +
                                      c.when + " '" + kKivoconv + "' --to-utf8 F",
                           .dir = dir.path(),
                           .env = {kTracedEnv}});
    EXPECT_EQ(without_strace_notes(r.err), sjis("kivoconv: ファイル F の読み込みに失敗しました\n"))
        << c.when;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.empty(), !c.written) << c.when;
  }
}

// -o OUT replaces OUT whole: a conversion that fails during the writing
// (here a read of the input, late in the file) leaves OUT as it was and
// nothing beside it; one that succeeds keeps OUT's permission bits.
TEST(KivoconvOutput, OutputFileIsReplacedWholeOrNotAtAll) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  const std::string big = repeated("@\x82\xA0\r\n", 200000);
  ScratchFolder dir("kivoconv-out");
  write_file(dir.at("F"), big);
  write_file(dir.at("OUT"), "old\n");
  ASSERT_EQ(chmod(dir.at("OUT").c_str(), 0640), 0);
  ShellResult failed = shell({.command = std::string("strace -o /dev/null -P F -e trace=pread64 "
                                                     "-e inject=pread64:error=EIO:when=24 '") +
                                         kKivoconv + "' --to-utf8 -o OUT F",
                              .dir = dir.path(),
                              .env = {kTracedEnv}});
  EXPECT_EQ(without_strace_notes(failed.err),
            sjis("kivoconv: ファイル F の読み込みに失敗しました\n"));
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(read_file(dir.at("OUT")), "old\n");
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"F", "OUT"}));
  ShellResult ok =
      shell({.command = std::string("'") + kKivoconv + "' --to-utf8 -o OUT F", .dir = dir.path()});
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(read_file(dir.at("OUT")), repeated("@\xE3\x81\x82\n", 200000));
  struct stat st;
  ASSERT_EQ(stat(dir.at("OUT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"F", "OUT"}));
}

// A read that fails between the two bytes of a character is a failed read,
// not a character cut short at the end of the file: no finding, no output.
TEST(KivoconvOutput, FailedReadInsideACharacterIsNoFinding) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  struct Case {
    const char* direction;
    std::string data;  // the first read (64 KiB) ends inside a character
  } cases[] = {{"--to-utf8", concat(std::string("@"), repeated("\x82\xA0", 100000), "\r\n")},
               {"--to-kivo", concat(std::string("@a"), repeated("\xE3\x81\x82", 100000), "\n")}};
  for (const Case& c : cases) {
    ScratchFolder dir("kivoconv-read");
    write_file(dir.at("F"), c.data);
    ShellResult r = shell({.command = std::string("strace -o /dev/null -P F -e trace=pread64 "
                                                  "-e inject=pread64:error=EIO:when=2+ '") +
                                      kKivoconv + "' " + c.direction + " F",
                           .dir = dir.path(),
                           .env = {kTracedEnv}});
    EXPECT_EQ(without_strace_notes(r.err), sjis("kivoconv: ファイル F の読み込みに失敗しました\n"))
        << c.direction;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
  }
}

TEST(KivoconvOutput, UsageErrors) {
  Result help = conv({}, {"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.err.find("--to-kivo"), std::string::npos);
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{},
                                             {"F"},
                                             {"--to-kivo", "--to-utf8", "F"},
                                             {"--to-kivo", "--crlf", "F"},
                                             {"--to-kivo", "--in-place"},
                                             {"--to-kivo", "--in-place", "-o", "X", "F"},
                                             {"--to-kivo", "-o"},
                                             {"--to-kivo", "-x"}}) {
    expect_output(conv({{"F", ""}}, args), "", help.err, 2);
  }
}

// ---- Round trip ----

bool says(const std::string& err, const char* level) {
  return err.find(std::string(": ") + level + ": ") != std::string::npos;
}

// --to-utf8 then --to-kivo gives back the same bytes; the way there finds
// nothing but notes (user-defined characters), the way back nothing at all.
void expect_round_trip(const std::string& kivo_file) {
  Result there = conv_bytes("--to-utf8", kivo_file);
  ASSERT_EQ(there.status, 0);
  ASSERT_FALSE(says(there.err, "error") || says(there.err, "warning"));
  Result back = conv_bytes("--to-kivo", there.out);
  ASSERT_EQ(back.status, 0);
  ASSERT_TRUE(back.err.empty());
  EXPECT_TRUE(back.out == kivo_file) << "round trip changed the bytes";
}

std::string read_example(const char* name);

TEST(KivoconvRoundTrip, ExampleFiles) {
  for (const char* name : {"library.txt", "loans.txt", "tags.txt", "report.scr"}) {
    SCOPED_TRACE(name);
    expect_round_trip(read_example(name));
  }
}

TEST(KivoconvRoundTrip, EveryAssignedCodeOfOneForm) {
  auto table = Cp932Table::build();
  std::string text;
  int on_line = 0;
  for (int code = 0x20; code <= 0xFFFF; ++code) {
    const bool single = code < 0x100;
    if (single && (is_lead(static_cast<uint8_t>(code)) || code == 0x7F)) continue;
    if (!single && !is_lead(static_cast<uint8_t>(code >> 8))) continue;
    if (!table->assigned(static_cast<uint16_t>(code)) ||
        table->comes_back_as(static_cast<uint16_t>(code)) != code) {
      continue;
    }
    if (!single) text.push_back(static_cast<char>(code >> 8));
    text.push_back(static_cast<char>(code & 0xFF));
    if (++on_line == 32) {
      text += "\r\n";
      on_line = 0;
    }
  }
  text += "\r\n";
  EXPECT_GT(text.size(), 2u * (7000 + 1880));
  expect_round_trip(text);
}

TEST(KivoconvRoundTrip, RandomRecords) {
  auto table = Cp932Table::build();
  std::vector<std::string> characters;
  for (int code = 0x20; code <= 0xFFFF; ++code) {
    const bool single = code < 0x100;
    if (single ? is_lead(static_cast<uint8_t>(code)) : !is_lead(static_cast<uint8_t>(code >> 8)))
      continue;
    if (!table->assigned(static_cast<uint16_t>(code)) ||
        table->comes_back_as(static_cast<uint16_t>(code)) != code) {
      continue;
    }
    std::string c;
    if (!single) c.push_back(static_cast<char>(code >> 8));
    c.push_back(static_cast<char>(code & 0xFF));
    characters.push_back(c);
  }
  characters.insert(characters.end(), {" ", " ", "\t", "a", "1", "\xB1", "\r\n@"});
  std::mt19937 rng(21);
  for (int file = 0; file < 20; ++file) {
    std::string text = "@";
    const int n = static_cast<int>(rng() % 3000);
    for (int i = 0; i < n; ++i) text += characters[rng() % characters.size()];
    text += "\r\n";
    expect_round_trip(text);
  }
}

TEST(KivoconvRoundTrip, LinesLongerThanAPieceAreCutBetweenCharacters) {
  // Three lines of more than a MiB each, of odd and even lengths, so that a
  // cut falls between the bytes of a character unless it is moved.
  std::string text;
  for (const std::string unit : {"\x82\xA0"
                                 "a",
                                 "\x88\x9F", "b\x82\xA0\x82\xA2"}) {
    text += concat(std::string("@"), repeated(unit, 400000), "\r\n");
  }
  expect_round_trip(text);
}

std::string read_example(const char* name) {
  ShellResult r = shell(
      {.command = std::string("cat ") + name, .dir = std::string(KIVO_SOURCE_DIR) + "/examples"});
  return r.out;
}

}  // namespace
}  // namespace kivo::test

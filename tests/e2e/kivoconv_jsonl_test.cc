// kivoconv --to-jsonl and --from-jsonl end to end: the records kivo's
// selection words choose, in kivo's order, each with its own record and line
// numbers; every line read back by python3's json module and compared with
// what kivo writes for the same records; the round trip over the example
// files and random files; each refusal, with nothing written; where the
// output goes; standard input under each KIVO_CHARSET.
#include <gtest/gtest.h>

#include <random>
#include <regex>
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

// Runs kivoconv over `files`. `input` matters only together with `kind`: the default is
// Stdin::DevNull, so a test that feeds standard input has to pass Stdin::Pipe or Stdin::File as
// well.
Result conv(std::map<std::string, std::string> files, std::vector<std::string> args,
            std::string input = "", Stdin kind = Stdin::DevNull, std::vector<std::string> env = {}) {
  return run({.files = files, .args = args, .stdin_kind = kind, .input = input, .env = env,
              .program = kKivoconv});
}

// The numbers of the record objects: "record line" for each.
std::string record_lines(const std::string& jsonl) {
  // A file object has "mark" right after "file", so only record objects match. Quotes inside a
  // JSON string are written as \", so the text of a record cannot pass for the start of an object.
  static const std::regex record(R"(\{"file":"[^"]*","record":(\d+),"line":(\d+),)");
  std::string s;
  for (auto it = std::sregex_iterator(jsonl.begin(), jsonl.end(), record);
       it != std::sregex_iterator(); ++it) {
    s += (*it)[1].str() + " " + (*it)[2].str() + "\n";
  }
  return s;
}

// The pieces of `s` that each end in `end`.
std::vector<std::string> pieces(const std::string& s, const std::string& end) {
  // Text after the last `end` is dropped: "a\r\nb" split at "\r\n" gives "a" alone. `end` must not
  // be empty, since find would then stop at the same place on each turn and the loop would not
  // finish.
  std::vector<std::string> v;
  size_t from = 0;
  for (size_t at; (at = s.find(end, from)) != std::string::npos; from = at + end.size()) {
    v.push_back(s.substr(from, at - from));
  }
  return v;
}

// kivo's "$n$m" as the line numbers alone.
std::string kivo_lines(const std::string& out) {
  // A line counts as a number when it holds nothing but digits and blanks. The comments of the
  // data used with -c therefore need some other character, as "# comment" has, or they would be
  // taken for line numbers.
  std::string s;
  for (const std::string& line : pieces(out, "\r\n")) {
    // The comment lines of -c come first.
    if (line.empty() || line.find_first_not_of(" 0123456789") != std::string::npos) continue;
    // stoll skips the blanks that pad $n to its width, so "    4" becomes "4", the form in which
    // record_lines gives it.
    s += std::to_string(std::stoll(line)) + "\n";
  }
  return s;
}

// The line numbers of record_lines.
std::string only_lines(const std::string& numbers) {
  // Drops the record number, which `$n` does not give: the row "1 4" becomes "4". What is left can
  // be compared with kivo_lines.
  std::string s;
  for (const std::string& row : pieces(numbers, "\n")) s += row.substr(row.find(' ') + 1) + "\n";
  return s;
}

// The selection words `sel` choose the same records in the same order in
// kivo -e '$n$m' and in kivoconv --to-jsonl over a file D of `data`.
void expect_kivos_records(const std::string& data, const std::vector<std::string>& sel) {
  // `$n` gives the line number of a record and `$m` the CR LF that kivo_lines splits at. Since
  // both sides are reduced to line numbers in output order, a record too many, one missing or two
  // exchanged shows as a difference. The record numbers are not compared here;
  // ASelectionKeepsEachRecordsOwnNumbers checks those.
  std::vector<std::string> kivo_args = sel;
  kivo_args.insert(kivo_args.end(), {"-e", "$n$m", "D"});
  std::vector<std::string> conv_args = {"--to-jsonl"};
  conv_args.insert(conv_args.end(), sel.begin(), sel.end());
  conv_args.push_back("D");
  const Result k = run({.files = {{"D", data}}, .args = kivo_args});
  const Result c = conv({{"D", data}}, conv_args);
  const std::string what = testing::PrintToString(sel);
  EXPECT_EQ(c.status, 0) << what << c.err;
  EXPECT_EQ(c.err, "") << what;
  EXPECT_EQ(only_lines(record_lines(c.out)), kivo_lines(k.out)) << what;
}

const std::string kData = sj(
    "# comment\n"
    "@b 20 x\n"
    "  more of b\n"
    "@a 3 y\n"
    "@c 100 x\n"
    "extra\n"
    "@a 3 z\n"
    "@d 7 y\n");

// Every selection word through kivo -e '$n$m' and kivoconv: the same
// records in the same order.
TEST(KivoconvJsonl, ChoosesTheRecordsKivoChoosesInItsOrder) {
  const std::vector<std::vector<std::string>> selections = {
      {},
      {"-s"},
      {"-s", "-r"},
      {"-r"},
      {"-a12", "-s", "-kn"},
      {"-a12", "-s"},
      {"-k", "a"},
      {"-k", "a", "-u"},
      {"-kw", "-k", "b*"},
      {"-K", "x"},
      {"-K", "more", "-u"},
      {"-s", "-dl"},
      {"-a13", "-s", "-df"},
      {"-a13", "-k", "y"},
      {"-c", "-s"},
  };
  // With -c the comment comes out of both programs, but neither list takes it up: kivo_lines skips
  // "# comment" as no number, and kivoconv puts it in the file object, which record_lines does not
  // match.
  for (const auto& sel : selections) expect_kivos_records(kData, sel);
}

TEST(KivoconvJsonl, MarksAndSeparatorsAreKivos) {
  // Each record line holds both a comma and a TAB, so the fields depend on the separator. With ","
  // the first record is "a" and "2\tq", the TAB staying inside the second field.
  const std::string data = sj("%a,2\tq\n%b,1\tp\nx\n");
  const std::vector<std::vector<std::string>> selections = {
      {"-@", "%", "-,", ",", "-a12", "-s"},
      {"-@", "%", "-,I", "-a12", "-s"},
      {"-@", "%", "-a11", "-s", "-r"},
  };
  for (const auto& sel : selections) expect_kivos_records(data, sel);
  expect_output(conv({{"D", data}}, {"--to-jsonl", "-@", "%", "-,", ",", "-s", "D"}),
                "{\"file\":\"D\",\"mark\":\"%\",\"separator\":\",\",\"comments\":[]}\n"
                "{\"file\":\"D\",\"record\":0,\"line\":1,\"lines\":[\"a,2\\u0009q\"],"
                "\"fields\":[[\"a\",\"2\\u0009q\"]]}\n"
                "{\"file\":\"D\",\"record\":1,\"line\":2,\"lines\":[\"b,1\\u0009p\",\"x\"],"
                "\"fields\":[[\"b\",\"1\\u0009p\"],[\"x\"]]}\n");
}

// Each record keeps its own number and line however the selection orders
// and thins the records, and every input has its file object first.
TEST(KivoconvJsonl, ASelectionKeepsEachRecordsOwnNumbers) {
  expect_output(conv({{"d.txt", kData}, {"E", sj("@z 1\n")}},
                     {"--to-jsonl", "-c", "-k", "a", "-s", "d.txt", "E"}),
                concat("{\"file\":\"D.TXT\",\"mark\":\"@\",\"separator\":null,\"comments\":[\"# comment\"]}\n",
                       "{\"file\":\"D.TXT\",\"record\":1,\"line\":4,\"lines\":[\"a 3 y\"],\"fields\":[[\"a\",\"3\",\"y\"]]}\n",
                       "{\"file\":\"D.TXT\",\"record\":3,\"line\":7,\"lines\":[\"a 3 z\"],\"fields\":[[\"a\",\"3\",\"z\"]]}\n",
                       "{\"file\":\"E\",\"mark\":\"@\",\"separator\":null,\"comments\":[]}\n"));
  // With -u the key "c" leaves out record 2 and keeps the other four. In reverse order the two "a"
  // records come as 3 and then 1, because "a 3 z" sorts after "a 3 y".
  const Result r = conv({{"D", kData}}, {"--to-jsonl", "-s", "-r", "-u", "-k", "c", "D"});
  EXPECT_EQ(record_lines(r.out), "4 8\n0 2\n3 7\n1 4\n");
}

// A python3 script over the JSON Lines in J: for each record, what kivo
// writes with FORMAT below (line numbers wrapped as $n wraps them), in
// UTF-8; then, with "texts", each record's text as kivo writes it ($0).
constexpr const char* kReader = R"PY(
import json, sys
mode = sys.argv[1]
out = sys.stdout.buffer
mark = "@"
for raw in open("J", "rb"):
    assert raw.endswith(b"\n")
    o = json.loads(raw.decode("utf-8"))
    if "lines" not in o:
        mark = o["mark"]
        continue
    f = o["fields"]
    def field(l, n):
        return f[l][n] if l < len(f) and n < len(f[l]) else ""
    if mode == "fields":
        s = "%5d|%s|%s|%s|%s|%s\r\n" % (o["line"] % 65536, field(0, 0), field(0, 1), field(0, 2),
                                       field(1, 0), field(1, 1))
    else:
        s = mark + "".join(l + "\r\n" for l in o["lines"])
    out.write(s.encode("utf-8"))
)PY";

// Random records of every byte kind that matters, with blanks, empty
// lines, NUL, ^Z and double-byte characters of one form.
std::string random_file(std::mt19937& rng, const Cp932Table& table, bool comments) {
  // The NUL is built with a count because the literal "\0" would make an empty string. The two
  // blanks in one piece give runs of separators, and 0xB1 and 0xDF are single-byte characters.
  std::vector<std::string> chars = {"a", "Z", "0", " ", "  ", "\t", std::string(1, '\0'), "\x1a",
                                    "\"", "\\", "|", "/", "\x7f", "\xb1", "\xdf", "@"};
  for (int k = 0; k < 40; ++k) {
    // Draws codes until one is an assigned double-byte character that comes back from Unicode as
    // the same code and is not user-defined. Other characters would change on the way back or
    // bring a warning or a note, and round_trip expects the same bytes and an empty standard
    // error.
    uint16_t code;
    do {
      code = static_cast<uint16_t>(0x8140 + rng() % (0xFCFC - 0x8140));
    } while (!is_lead(static_cast<uint8_t>(code >> 8)) || !is_trail(static_cast<uint8_t>(code)) ||
             !table.assigned(code) || table.comes_back_as(code) != code || is_user_defined(code));
    // The lead byte goes first, as in the file: 0x82A0 becomes 0x82 0xA0.
    chars.push_back(std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
  }
  // Makes a line of 0 to 8 pieces, so empty lines occur too. It adds no line end; the caller does.
  auto text = [&](bool first_may_be_mark) {
    std::string s;
    const int n = static_cast<int>(rng() % 9);
    for (int i = 0; i < n; ++i) {
      std::string c = chars[rng() % chars.size()];
      // An "@" at the start of a comment or of a later line would begin a new record, so it
      // becomes "b". On a record line it may stay, which gives lines that start with "@@".
      if (s.empty() && c == "@" && !first_may_be_mark) c = "b";
      s += c;
    }
    return s;
  };
  std::string f;
  // A file gets 0 to 2 comments, then 1 to 12 records with up to 3 further lines each. Each line
  // ends in CR LF, because a last line without one would gain it in the round trip and the bytes
  // would differ.
  if (comments) {
    for (int i = static_cast<int>(rng() % 3); i > 0; --i) f += text(false) + "\r\n";
  }
  for (int r = static_cast<int>(rng() % 12) + 1; r > 0; --r) {
    f += "@" + text(true) + "\r\n";
    for (int l = static_cast<int>(rng() % 4); l > 0; --l) f += text(false) + "\r\n";
  }
  return f;
}

TEST(KivoconvJsonl, AnIndependentReaderFindsWhatKivoWrites) {
  std::unique_ptr<Cp932Table> table = Cp932Table::build();
  ASSERT_TRUE(table);
  // The fixed seed makes the same files on each run, so the round number in a failure message is
  // enough to find the file again.
  std::mt19937 rng(2029);
  ScratchFolder folder;
  write_file(folder.at("reader.py"), kReader);
  for (int round = 0; round < 30; ++round) {
    std::string data = random_file(rng, *table, true);
    if (round == 0) data += "@long\r\n" + repeated("x\r\n", 70000) + "@past the wrap\r\n";
    write_file(folder.at("F"), data);
    // The reader opens the output by the name J. With && it runs only when kivoconv passed, so a
    // refusal reaches p.status instead of leaving the reader to work on a partial J.
    const std::string conv_cmd = concat(std::string(kKivoconv), " --to-jsonl -c F >J && ");
    for (const char* mode : {"fields", "texts"}) {
      // The single quotes keep the shell from expanding `$n` and from taking "|" as a pipe. The
      // fields stand in the order in which the reader prints them; without a format kivo writes
      // the whole records, which "texts" mode rebuilds from `lines`.
      const std::string format = mode == std::string("fields") ? " -e '$n|$11.|$12.|$13.|$21.|$22.$m'" : "";
      const ShellResult k = shell({.command = concat(std::string(KIVO_BINARY), format, " F"),
                                   .dir = folder.path()});
      const ShellResult p = shell({.command = concat(conv_cmd, "python3 reader.py ", mode),
                                   .dir = folder.path()});
      ASSERT_EQ(p.status, 0) << p.err;
      // kivo's bytes are Shift-JIS and the reader's are UTF-8, so kivo's are converted before the
      // comparison.
      EXPECT_EQ(p.out, utf8(k.out)) << round << " " << mode;
    }
  }
}

// Both conversions run in one pipe. The status is that of --from-jsonl, the last command, but
// standard error is shared by the two, so a complaint from --to-jsonl shows in r.err. "-c" is the
// default because the comments are lost without it.
std::string round_trip(const std::string& data, const std::string& options = "-c") {
  ScratchFolder folder;
  write_file(folder.at("F"), data);
  const ShellResult r = shell({.command = concat(std::string(kKivoconv), " --to-jsonl ", options,
                                                 " F | ", std::string(kKivoconv), " --from-jsonl"),
                               .dir = folder.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST(KivoconvJsonl, RoundTripGivesTheFileBack) {
  for (const char* name : {"library.txt", "loans.txt"}) {
    const std::string data = read_file(std::string(KIVO_SOURCE_DIR) + "/examples/" + name);
    // An empty text would make the round trip below prove nothing about the example.
    ASSERT_FALSE(data.empty()) << name;
    EXPECT_EQ(round_trip(data), data) << name;
  }
  std::unique_ptr<Cp932Table> table = Cp932Table::build();
  std::mt19937 rng(29);
  for (int round = 0; round < 200; ++round) {
    const std::string data = random_file(rng, *table, true);
    // ASSERT stops at the first file that differs, and PrintToString shows its NUL and control
    // bytes in readable form.
    ASSERT_EQ(round_trip(data), data) << round << " " << testing::PrintToString(data);
  }
}

// What the page names as changed on the way back.
TEST(KivoconvJsonl, RoundTripChangesOnlyWhatThePageSays) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // A CR as the very last byte counts as a line end and becomes CR LF; one followed by another
  // byte is refused, as the --to-jsonl refusals below show. In a file without records the lines
  // travel as comments, so they come back only with -c.
  const std::vector<Case> cases = {
      {"a last line without CR LF gets one", "@a\r\nb", "@a\r\nb\r\n"},
      {"a final lone CR", "@a\r", "@a\r\n"},
      {"a ^Z line", "@a\r\n\x1a", "@a\r\n\x1a\r\n"},
      {"a file without records keeps its lines", "x\r\ny", "x\r\ny\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.in), c.out) << c.what;
  // Without -c the comments stay behind.
  EXPECT_EQ(round_trip("x\r\n@a\r\n", ""), "@a\r\n");
}

// Ends the findings that stop a conversion because of the bytes themselves. The two-forms finding
// under --strict is an error without this tail.
const std::string kStop = ": 何も書かずに変換をやめます";

// `line` and `column` count from 1, and for --to-jsonl the column counts bytes with the mark
// included. The message is given in UTF-8 and converted, since standard error is expected in
// Shift-JIS; the name goes in as it is.
std::string finding(const char* name, int line, int column, const char* level,
                    const std::string& message) {
  return concat(std::string(name), ":", std::to_string(line), ":", std::to_string(column), ": ",
                level, ": ", sjis(message), "\n");
}

TEST(KivoconvJsonl, ToJsonlRefusesWhatItCannotWriteExactlyAndWritesNothing) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> options;
    std::string err;
  };
  // The places follow from the bytes. In "b\x82\r\n" the 0x82 is byte 2, and the CR after it is no
  // trail byte, so the message names 0x82 alone. In "@b\nc" the LF is byte 3, and in "@a\rb" the
  // CR is. Two bad bytes side by side in a comment give two findings, at columns 1 and 2.
  const std::vector<Case> cases = {
      {"bytes that are no character", "@a\r\nb\x82\r\n", {},
       finding("F", 2, 2, "error", "0x82 は Shift-JIS の文字ではありません" + kStop)},
      {"in a comment", "\x80\x85\r\n@a\r\n", {"-c"},
       concat(finding("F", 1, 1, "error", "0x80 は Shift-JIS の文字ではありません" + kStop),
              finding("F", 1, 2, "error", "0x85 は Shift-JIS の文字ではありません" + kStop))},
      {"a bare LF", "@a\r\n@b\nc\r\n", {},
       finding("F", 2, 3, "error", "行末の LF の前に CR がありません" + kStop)},
      {"a CR before another byte", "@a\rb\r\n", {},
       finding("F", 1, 3, "error", "CR の後に LF がありません" + kStop)},
      {"two forms under --strict", "@\x87\x90\r\n", {"--strict"},
       finding("F", 1, 2, "error",
               "0x8790 (U+2252) には Shift-JIS の形が 2 つあり、UTF-8 から戻すと 0x81E0 になります")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--to-jsonl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("F");
    const Result r = conv({{"F", c.data}}, args);
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
  }
  // A mark or a separator that JSON cannot hold as text.
  for (const std::vector<std::string>& syntax :
       {std::vector<std::string>{"-@", "\x80"}, {"-,", "\x82\x20"}}) {
    std::vector<std::string> args = {"--to-jsonl"};
    args.insert(args.end(), syntax.begin(), syntax.end());
    args.push_back("F");
    // The message shows the mark in both cases. When the separator is the bad one, the mark is
    // still the default "@".
    const std::string mark = syntax[0] == "-@" ? syntax[1] : "@";
    expect_output(conv({{"F", "@a\r\n"}}, args), "",
                  concat("kivoconv: ", sjis("記録の印 "), mark,
                         sjis(" か区切りの文字が Shift-JIS の文字ではないので、JSON に書けません\n")),
                  1);
  }
  // A mark that ends inside a double-byte character.
  expect_output(conv({{"F", "@a\r\n"}}, {"--to-jsonl", "-@", "\x82", "F"}), "",
                concat("kivoconv: ", sjis("記録の印 "), "\x82",
                       sjis(" が 2 バイト文字の途中で終わるか CR か LF を含むので、記録を行に分けられません\n")),
                1);
}

TEST(KivoconvJsonl, ToJsonlWarnsOfTwoFormsAndNotesUserDefinedCharacters) {
  // Neither finding stops the conversion. The columns count bytes: the mark is 1, 0x8790 is 2 and
  // 3, the blank is 4, so 0xF040 starts at 5.
  expect_output(conv({{"F", "@\x87\x90 \xF0\x40\r\n"}}, {"--to-jsonl", "F"}),
                "{\"file\":\"F\",\"mark\":\"@\",\"separator\":null,\"comments\":[]}\n"
                "{\"file\":\"F\",\"record\":0,\"line\":1,\"lines\":[\"\xE2\x89\x92 \xEE\x80\x80\"],"
                "\"fields\":[[\"\xE2\x89\x92\",\"\xEE\x80\x80\"]]}\n",
                concat(finding("F", 1, 2, "warning",
                               "0x8790 (U+2252) には Shift-JIS の形が 2 つあり、UTF-8 から戻すと 0x81E0 になります"),
                       finding("F", 1, 5, "note",
                               "外字 0xF040 は私用領域の U+E000 になります: この文字の字形は標準にありません")));
}

TEST(KivoconvJsonl, ToJsonlListsTenPlacesThenTheirCount) {
  const std::string not_sjis = "0x80 は Shift-JIS の文字ではありません" + kStop;
  std::string one_line;
  // The twelve bad bytes stand at columns 2 to 13. The first ten are listed, at 2 to 11, and the
  // note stands at the eleventh, column 12, counting itself and the one after it.
  for (int i = 0; i < 10; ++i) one_line += finding("F", 1, i + 2, "error", not_sjis);
  expect_output(conv({{"F", "@" + repeated("\x80", 12) + "\r\n"}}, {"--to-jsonl", "F"}), "",
                concat(one_line, finding("F", 1, 12, "note", "同じ指摘がここから先にもあと 2 件あります")),
                1);
  std::string many = "@a\r\n";
  for (int i = 0; i < 12; ++i) many += "\x80\r\n";
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += finding("F", i + 2, 1, "error", not_sjis);
  expect_output(conv({{"F", many}}, {"--to-jsonl", "F"}), "",
                concat(lines, finding("F", 12, 1, "note", "同じ指摘がここから先にもあと 2 件あります")), 1);
}

TEST(KivoconvJsonl, FromJsonlRefusesEachFaultWithItsObjectAndWritesNothing) {
  struct Case {
    const char* what;
    std::string in;
    std::string err;
  };
  const std::string file = "{\"mark\":\"@\",\"comments\":[]}\n";
  // Without a file object the mark is "@", which is why "@b" as a second line is refused. A
  // comment or a second line that starts with the mark would be read back as a record. With the
  // empty mark each line would start one, so neither comments nor second lines can be written.
  const std::vector<Case> cases = {
      {"no JSON", "{\"lines\":[\"a\"]\n", finding("J", 1, 1, "error", "JSON として読めません (The JSON document has an improper structure: missing or superfluous commas, braces, missing keys, etc.)")},
      {"none of ours", "[1]\n", finding("J", 1, 1, "error", "行のオブジェクトでもファイルのオブジェクトでもありません")},
      {"lines no array", "{\"lines\":\"a\"}\n", finding("J", 1, 1, "error", "lines には文字列の配列がありません")},
      {"a line no string", "{\"lines\":[\"a\",2]}\n", finding("J", 1, 1, "error", "lines[1] は文字列ではありません")},
      {"no lines", "{\"lines\":[]}\n", finding("J", 1, 1, "error", "lines は空です")},
      {"a CR in a line", file + "{\"lines\":[\"a\\rb\"]}\n", finding("J", 2, 1, "error", "lines[0] の中に CR か LF があります")},
      {"an LF in a comment", "{\"mark\":\"@\",\"comments\":[\"a\\n\"]}\n", finding("J", 1, 1, "error", "comments[0] の中に CR か LF があります")},
      {"no Shift-JIS form", "{\"lines\":[\"a\xF0\x9F\x98\x80\"]}\n", finding("J", 1, 1, "error", "lines[0] の中の U+1F600 に Shift-JIS の形がありません")},
      {"a second line with the mark", "{\"lines\":[\"a\",\"@b\"]}\n", finding("J", 1, 1, "error", "lines[1] は記録の印で始まります")},
      {"a comment with the mark", "{\"mark\":\"%\",\"comments\":[\"%x\"]}\n", finding("J", 1, 1, "error", "comments[0] は記録の印で始まります")},
      {"the empty mark and a comment", "{\"mark\":\"\",\"comments\":[\"x\"]}\n", finding("J", 1, 1, "error", "comments[0]: 記録の印が空なので、コメントも 2 行目以降も書けません")},
      {"the empty mark and a second line", "{\"mark\":\"\",\"comments\":[]}\n{\"lines\":[\"a\",\"b\"]}\n", finding("J", 2, 1, "error", "lines[1]: 記録の印が空なので、コメントも 2 行目以降も書けません")},
      {"comments in a later file object", file + "{\"lines\":[\"a\"]}\n{\"mark\":\"@\",\"comments\":[\"c\"]}\n", finding("J", 3, 1, "error", "2 つ目からのファイルのオブジェクトにコメントがあります (前の記録の中に入ってしまいます)")},
      {"another mark", file + "{\"mark\":\"%\",\"comments\":[]}\n", finding("J", 2, 1, "error", "記録の印がほかのオブジェクトと違います")},
  };
  for (const Case& c : cases) {
    const Result r = conv({{"J", c.in}}, {"--from-jsonl", "J"});
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
  }
  std::string many;
  for (int i = 0; i < 10001; ++i) many += "{\"lines\":[\"r\"]}\n";
  expect_output(conv({{"J", many}}, {"--from-jsonl", "J"}), "",
                finding("J", 10001, 1, "error", "レコードが 10000 件を超えます"), 1);
  std::string bad;
  for (int i = 0; i < 25; ++i) bad += "{\"lines\":[\"a\\n\"]}\n";
  std::string want;
  for (int i = 0; i < 10; ++i) want += finding("J", i + 1, 1, "error", "lines[0] の中に CR か LF があります");
  want += finding("J", 11, 1, "note", "同じ指摘がここから先にもあと 15 件あります");
  expect_output(conv({{"J", bad}}, {"--from-jsonl", "J"}), "", want, 1);
}

// A character whose trip through code page 932 changes it is said as
// --to-kivo says it (an error with --strict); one that converts to nothing
// is refused.
TEST(KivoconvJsonl, FromJsonlSaysWhatToKivoSaysOfACharacter) {
  // --to-kivo's finding for the character at line 1, column 2 of F, with
  // the place of the object in J instead.
  auto as_to_kivo = [](const std::string& utf8, std::vector<std::string> options) {
    // Takes the expected text from a real --to-kivo run, so the two modes cannot drift apart in
    // their wording. The "a" before the character puts it at column 2 there; the seven characters
    // "F:1:2: " are checked and then replaced by the object's place in J.
    std::vector<std::string> args = {"--to-kivo"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("F");
    std::string err = conv({{"F", "a" + utf8 + "\n"}}, args).err;
    EXPECT_EQ(err.substr(0, 7), "F:1:2: ");
    return "J:1:1: " + err.substr(7);
  };
  const std::string wave = "\xE3\x80\x9C";  // U+301C, 0x8160 in Shift-JIS, back as U+FF5E
  const std::string json = "{\"lines\":[\"a" + wave + "\"]}\n";
  expect_output(conv({{"J", json}}, {"--from-jsonl", "J"}), "@a\x81\x60\r\n", as_to_kivo(wave, {}));
  // The same input as above: a warning with the output written becomes an error with nothing
  // written.
  expect_output(conv({{"J", json}}, {"--from-jsonl", "--strict", "J"}), "",
                as_to_kivo(wave, {"--strict"}), 1);
  // This one is refused without --strict too, since dropping the character would turn "a", tag,
  // "b" into "ab".
  const std::string tag = "\xF3\xA0\x80\x81";  // U+E0001, which converts to nothing
  expect_output(conv({{"J", "{\"lines\":[\"a" + tag + "b\"]}\n"}}, {"--from-jsonl", "J"}), "",
                finding("J", 1, 1, "error", "lines[0] の中の U+E0001 に Shift-JIS の形がありません"), 1);
}

TEST(KivoconvJsonl, FromJsonlWritesTheFileAndIgnoresFields) {
  // "record", "line" and "fields" have no effect on what is written; only the mark, the comments
  // and `lines` count. The empty line between the objects is skipped, and the "%" of the file
  // object holds for the records after it.
  const std::string in = concat(
      "{\"file\":\"X\",\"mark\":\"%\",\"separator\":null,\"comments\":[\"c \xE3\x81\x82\"]}\n",
      "\n",
      "{\"file\":\"X\",\"record\":5,\"line\":9,\"lines\":[\"a\",\"\",\"\\u0000\\t\\\"\"],\"fields\":[[\"zz\"]]}\n",
      "{\"lines\":[\"\"]}\n");
  // The length 3 is needed because the literal begins with a NUL and would otherwise give an empty
  // string. A record whose only line is empty is written as the mark alone.
  expect_output(conv({{"J", in}}, {"--from-jsonl", "J"}),
                concat(sjis("c あ"), "\r\n%a\r\n\r\n", std::string("\0\t\"", 3), "\r\n%\r\n"));
  // Several inputs make one file; records before any file object take "@".
  expect_output(conv({{"J", "{\"lines\":[\"a\"]}\n"}, {"K", "{\"lines\":[\"b\"]}\n"}},
                     {"--from-jsonl", "J", "K"}),
                "@a\r\n@b\r\n");
}

TEST(KivoconvJsonl, OutputGoesToOutReplacedWholeOrNotAtAll) {
  const Result ok = conv({{"F", "@a\r\n"}, {"OUT", "old"}}, {"--to-jsonl", "-o", "OUT", "F"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.files.at("OUT"),
            "{\"file\":\"F\",\"mark\":\"@\",\"separator\":null,\"comments\":[]}\n"
            "{\"file\":\"F\",\"record\":0,\"line\":1,\"lines\":[\"a\"],\"fields\":[[\"a\"]]}\n");
  // The refusal must leave the earlier content of OUT whole, neither emptied nor partly
  // overwritten.
  const Result refused = conv({{"F", "@\x80\r\n"}, {"OUT", "old"}}, {"--to-jsonl", "-o", "OUT", "F"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.files.at("OUT"), "old");
  const Result back = conv({{"J", "{\"lines\":[\"a\"]}\n"}, {"OUT", "old"}}, {"--from-jsonl", "-o", "OUT", "J"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.files.at("OUT"), "@a\r\n");
  // An output that is also an input is a usage error, status 2, and the input keeps its bytes.
  // Status 1 is for input that was read and refused.
  const Result self = conv({{"F", "@a\r\n"}}, {"--to-jsonl", "-o", "F", "F"});
  EXPECT_EQ(self.status, 2);
  EXPECT_EQ(self.files.at("F"), "@a\r\n");
  expect_output(conv({}, {"--to-jsonl", "NONE"}), "",
                concat("kivoconv: ", sjis("ファイル "), "NONE", sjis(" がオープンできません\n")), 2);
}

TEST(KivoconvJsonl, StandardInputUnderEachCharset) {
  // The escapes spell 標準入力, the name standard input gets when -D gives no other.
  const std::string stdin_header =
      concat("{\"file\":\"", "\xE6\xA8\x99\xE6\xBA\x96\xE5\x85\xA5\xE5\x8A\x9B",
             "\",\"mark\":\"@\",\"separator\":null,\"comments\":[]}\n");
  const std::string record_a = "\"record\":0,\"line\":1,\"lines\":[\"\xE3\x81\x82\"],\"fields\":[[\"\xE3\x81\x82\"]]}\n";
  struct Case {
    const char* charset;
    Stdin kind;
    std::string input;
  };
  // Under utf-8 only a pipe is read as UTF-8; a file redirected to standard input is still
  // Shift-JIS, as the last case shows. The UTF-8 pipe may end its lines with a bare LF, which is
  // refused in a Shift-JIS file.
  const std::vector<Case> cases = {
      {"sjis", Stdin::Pipe, sj("@あ\n")},
      {"auto", Stdin::Pipe, sj("@あ\n")},
      {"sjis", Stdin::File, sj("@あ\n")},
      {"utf-8", Stdin::Pipe, "@\xE3\x81\x82\n"},
      {"utf-8", Stdin::File, sj("@あ\n")},
  };
  for (const Case& c : cases) {
    expect_output(conv({}, {"--to-jsonl"}, c.input, c.kind, {std::string("KIVO_CHARSET=") + c.charset}),
                  concat(stdin_header, "{\"file\":\"", "\xE6\xA8\x99\xE6\xBA\x96\xE5\x85\xA5\xE5\x8A\x9B",
                         "\",", record_a));
  }
  // The -D name, upper-cased as kivo shows it.
  expect_output(conv({}, {"--to-jsonl", "-D", "in.txt"}, "@a\r\n", Stdin::Pipe),
                "{\"file\":\"IN.TXT\",\"mark\":\"@\",\"separator\":null,\"comments\":[]}\n"
                "{\"file\":\"IN.TXT\",\"record\":0,\"line\":1,\"lines\":[\"a\"],\"fields\":[[\"a\"]]}\n");
  // A pipe that is not UTF-8 where KIVO_CHARSET says pipes speak it.
  expect_output(conv({}, {"--to-jsonl"}, sj("@a\n@あ\n"), Stdin::Pipe, {"KIVO_CHARSET=utf-8"}), "",
                concat(sjis("標準入力"), ":2:1: error: ",
                       sjis("UTF-8 ではありません (KIVO_CHARSET=utf-8 ではパイプは UTF-8 です。"
                            "Shift-JIS のファイルは引数か < で与えてください)"),
                       "\n"),
                1);
  // A UTF-8 pipe with a character without a Shift-JIS form.
  expect_output(conv({}, {"--to-jsonl"}, "@a\n\xF0\x9F\x98\x80\n", Stdin::Pipe, {"KIVO_CHARSET=utf-8"}),
                "", concat(sjis("標準入力"), ":2:1: error: ", sjis("Shift-JIS の形がない文字があります" + kStop), "\n"), 1);
}

// File names by the one rule: UTF-8 as it is, else code page 932, else
// escaped.
TEST(KivoconvJsonl, FileNamesAreTextByTheOneRule) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The second name is ソ in code page 932, whose trail byte 0x5C must not be taken for a
  // backslash. The third is neither UTF-8 nor code page 932: 0x80 becomes \x80 and the backslash
  // is doubled, then JSON doubles each backslash again. The "x" of \x80 stays small, so the name
  // is put in capitals before it is escaped.
  const std::vector<Case> cases = {
      {"\xE3\x81\x82.txt", "\xE3\x81\x82.TXT"},
      {"\x83\x5C.txt", "\xE3\x82\xBD.TXT"},
      {"a\x80\\b", "A\\\\x80\\\\\\\\B"},
  };
  for (const Case& c : cases) {
    const Result r = conv({{c.name, "@a\r\n"}}, {"--to-jsonl", c.name});
    EXPECT_EQ(r.status, 0) << r.err;
    // Compares only up to the first comma, the "file" member of the first object; none of these
    // names holds a comma.
    EXPECT_EQ(r.out.substr(0, r.out.find(',')), "{\"file\":\"" + c.shown + "\"") << c.name;
  }
}

TEST(KivoconvJsonl, SelectionWordsBelongToTheModesThatSelect) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--to-kivo", "-s", "F"}, {"--to-utf8", "-k", "a", "F"},
        {"--from-jsonl", "-s", "F"}, {"--to-jsonl", "-e", "$0", "F"}, {"--to-jsonl", "-k"},
        {"--to-jsonl", "--in-place", "F"}, {"--to-jsonl", "--crlf", "F"}}) {
    // The words are refused before anything is converted: status 2 and an empty output, though F
    // itself is a good file. In the case that ends in "-k" the word lacks its value.
    const Result r = conv({{"F", "@a\r\n"}}, args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(r.out, "") << testing::PrintToString(args);
  }
}

// Standard output opened to append (">>"): a refused run leaves the file as
// it was, a run that passes adds its bytes after what stood there.
TEST(KivoconvJsonl, AFileOpenedToAppendKeepsWhatItHeld) {
  ScratchFolder folder;
  // The bad byte is in the second record, so a converter that wrote as it read would already have
  // added the first one to the log. bad.jsonl is built the same way, with a good file object
  // before the bad record.
  write_file(folder.at("bad.txt"), "@a 1\r\n@b \x82 2\r\n");
  write_file(folder.at("ok.txt"), "@a 1\r\n");
  write_file(folder.at("bad.jsonl"),
             "{\"file\":\"x\",\"mark\":\"@\",\"separator\":null,\"comments\":[]}\n"
             "{\"lines\":[\"a\\r\"]}\n");
  const std::string conv = std::string(kKivoconv);
  for (const std::string mode :
       {"--to-jsonl bad.txt", "--to-csv bad.txt", "--to-tsv bad.txt", "--from-jsonl bad.jsonl"}) {
    // Written anew for each mode, so that bytes left by one mode cannot be blamed on the next.
    write_file(folder.at("log"), "kept\n");
    const ShellResult r =
        shell({.command = conv + " " + mode + " >>log 2>/dev/null", .dir = folder.path()});
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_EQ(read_file(folder.at("log")), "kept\n") << mode;
  }
  write_file(folder.at("log"), "kept\n");
  const ShellResult r = shell({.command = conv + " --to-csv ok.txt >>log", .dir = folder.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The bytes kept come first and the new ones after them: a run that emptied the file or wrote
  // from its start would lose "kept".
  EXPECT_EQ(read_file(folder.at("log")), "kept\n1.1,1.2\r\na,1\r\n");
}

}  // namespace
}  // namespace kivo::test

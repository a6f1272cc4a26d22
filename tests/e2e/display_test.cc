// What standard output and standard error show on a UTF-8 display: converted
// from Shift-JIS on a terminal whose locale is UTF-8 and, under
// KIVO_CHARSET=utf-8, also into a pipe; exact bytes into regular files, under
// KIVO_CHARSET=sjis and into pipes by default. Under KIVO_CHARSET=utf-8
// (and, when valid, on a UTF-8 locale) option values are typed in UTF-8;
// file names never change.
#include <gtest/gtest.h>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/text.h"

namespace kivo::test {
namespace {

const std::string kUtf8Locale = "LC_ALL=C.UTF-8";
const std::string kCharsetUtf8 = "KIVO_CHARSET=utf-8";
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

const std::string kListingUtf8 =
    "@吾輩は猫である 夏目漱石\r\nﾖﾐ ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ\r\n@舞姫 森鴎外\r\n@こころ 夏目漱石\r\n";
const std::string kData = sj("蔵書\n") + sjis(kListingUtf8);

// The missing file's message, as the terminal shows it.
const std::string kOpenMessageUtf8 = msg::cannot_open("NONE.TXT", msg::Shown::Utf8);
const std::string kOpenMessage = msg::cannot_open("NONE.TXT");

struct Case {
  const char* what;
  std::vector<std::string> env;
  Sink out_sink;
  Sink err_sink;
  std::string out;  // expected
  std::string err;
};

// The listing of every record and the message for a missing second file,
// through each kind of output under each setting.
TEST(Display, ConvertedOnlyWhereTheSettingAndTheOutputAskForIt) {
  const std::vector<Case> cases = {
      {"terminal, UTF-8 locale",
       {kUtf8Locale},
       Sink::Terminal,
       Sink::Terminal,
       kListingUtf8,
       kOpenMessageUtf8},
      {"terminal, UTF-8 from LANG",
       {"LANG=C.UTF-8"},
       Sink::Terminal,
       Sink::File,
       kListingUtf8,
       kOpenMessage},
      {"terminal, C locale", {}, Sink::Terminal, Sink::Terminal, sjis(kListingUtf8), kOpenMessage},
      {"auto is the default",
       {kUtf8Locale, "KIVO_CHARSET=auto"},
       Sink::File,
       Sink::Terminal,
       sjis(kListingUtf8),
       kOpenMessageUtf8},
      {"pipe and file, UTF-8 locale",
       {kUtf8Locale},
       Sink::Pipe,
       Sink::File,
       sjis(kListingUtf8),
       kOpenMessage},
      {"file and pipe, UTF-8 locale",
       {kUtf8Locale},
       Sink::File,
       Sink::Pipe,
       sjis(kListingUtf8),
       kOpenMessage},
      {"sjis on a terminal",
       {kUtf8Locale, "KIVO_CHARSET=sjis"},
       Sink::Terminal,
       Sink::Terminal,
       sjis(kListingUtf8),
       kOpenMessage},
      {"utf-8 into pipes, C locale",
       {kCharsetUtf8},
       Sink::Pipe,
       Sink::Pipe,
       kListingUtf8,
       kOpenMessageUtf8},
      {"utf-8 on terminals",
       {kCharsetUtf8},
       Sink::Terminal,
       Sink::Terminal,
       kListingUtf8,
       kOpenMessageUtf8},
      {"utf-8 into regular files",
       {kUtf8Locale, kCharsetUtf8},
       Sink::File,
       Sink::File,
       sjis(kListingUtf8),
       kOpenMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run({.files = {{"data.txt", kData}},
                    .args = {"data.txt", "none.txt"},
                    .out_sink = c.out_sink,
                    .err_sink = c.err_sink,
                    .env = c.env});
    EXPECT_EQ(r.status, 1);  // none.txt could not be opened
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// The help as the terminal shows it is the conversion of the exact bytes
// written into a file, CR before LF included.
TEST(Display, HelpOnATerminalIsTheConvertedHelp) {
  for (const char* help : {"-h", "-h2", "-x"}) {
    SCOPED_TRACE(help);
    Result exact = run({.args = {help}});
    Result shown = run({.args = {help}, .err_sink = Sink::Terminal, .env = {kUtf8Locale}});
    EXPECT_EQ(shown.status, exact.status);
    EXPECT_EQ(shown.out, "");
    ASSERT_NE(exact.err, "");
    EXPECT_EQ(shown.err, utf8(exact.err));
  }
}

// A lead byte at the end of one input's output is held across the flush
// after that input and joins the next input's first byte; a lead byte that
// ends the whole output is shown as U+FFFD.
TEST(Display, LeadBytesAcrossInputsAndAtTheVeryEnd) {
  const test::Run base = {.files = {{"a.txt", "@a\r\n"}, {"b.txt", "@\xA0z\r\n"}},
                          .args = {"-e", "$11.\x82", "a.txt", "b.txt"}};
  test::Run file = base;
  Result exact = run(file);
  EXPECT_EQ(exact.out, "a\x82\xA0z\x82");
  test::Run terminal = base;
  terminal.out_sink = Sink::Terminal;
  terminal.env = {kUtf8Locale};
  Result shown = run(terminal);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, "aあz" + kBad);
  EXPECT_EQ(shown.err, "");
}

// More than 100 KB of double-byte and single-byte characters, in records
// of several lengths so that every kind of byte meets the edges of the
// output buffer, written as whole records, field by field, and with the text
// of a format (which goes out byte by byte, so that an edge of the buffer
// falls inside a character).
TEST(Display, LongOutputWithCharactersAcrossEveryBufferEdge) {
  for (std::string shift; shift.size() < 4; shift += "x") {
    SCOPED_TRACE(shift.size());
    std::string text, fields, literal, words;
    for (int i = 0; i < 5; ++i) words += "漢字かな交じり文";
    while (text.size() < 160 * 1024) {
      text += "@あｱ亜ﾖ漢字かな" + shift + " ｶﾅ①\r\n";
      fields += "あｱ亜ﾖ漢字かな" + shift + "\r\n";
      literal += words + "あｱ亜ﾖ漢字かな" + shift + "\r\n";
    }
    for (const auto& [format, shown] : {std::pair<std::string, std::string>{"$0", text},
                                        {"$11.$m", fields},
                                        {sjis(words) + "$11.$m", literal}}) {
      SCOPED_TRACE(format);
      Result r = run({.files = {{"big.txt", sjis(text)}},
                      .args = {"-e", format, "big.txt"},
                      .out_sink = Sink::Terminal,
                      .env = {kUtf8Locale}});
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.out == shown) << "output differs, " << r.out.size() << " bytes";
    }
  }
}

// Under KIVO_CHARSET=utf-8 a keyword, a format and -D's name are typed in
// UTF-8; a file name with bytes above 0x7F, as a file argument or in a
// format, is used as its bytes stand.
TEST(Display, Utf8ArgumentsFindWhatTheyName) {
  const std::string names = sj("@夏目漱石 こころ\n@森鴎外 舞姫\n@夏目漱石 坊っちゃん\n");
  struct Case {
    const char* what;
    test::Run run;
    std::string out;
  };
  const Case cases[] = {
      {"a keyword",
       {.files = {{"名簿.txt", names}},
        .args = {"-k", "夏目漱石", "-e", "$12.／$m", "名簿.txt"},
        .out_sink = Sink::Pipe,
        .env = {kCharsetUtf8}},
       "こころ／\r\n坊っちゃん／\r\n"},
      {"-D's name and a search string",
       {.args = {"-D", "名簿.txt", "-K", "鴎", "-e", "$f $12.$m"},
        .stdin_kind = Stdin::Pipe,
        .input = "@夏目漱石 こころ\n@森鴎外 舞姫\n@夏目漱石 坊っちゃん\n",  // a pipe carries UTF-8
        .out_sink = Sink::Terminal,
        .env = {kCharsetUtf8}},
       "名簿.TXT 舞姫\r\n"},
      {"the name of a format file in a format",
       {.files = {{"名簿.txt", names}, {"書式.scr", sj("$12.【$11.】$m")}},
        .args = {"-k", "森鴎外", "-e", "$F書式.scr", "名簿.txt"},
        .out_sink = Sink::Pipe,
        .env = {kCharsetUtf8}},
       "舞姫【森鴎外】\r\n"},
      {"the name of another data file in a format",
       {.files = {{"名簿.txt", names}, {"他.txt", sj("@一\n@二\n@三\n")}},
        .args = {"-e", "$11.→$[他.txt]11.$m", "名簿.txt"},
        .out_sink = Sink::Pipe,
        .env = {kCharsetUtf8}},
       "夏目漱石→一\r\n森鴎外→二\r\n夏目漱石→三\r\n"},
      // No setting, a UTF-8 locale: the UTF-8 keyword is read as UTF-8 too,
      // and the pipe gets Shift-JIS.
      {"no setting",
       {.files = {{"名簿.txt", names}},
        .args = {"-k", "夏目漱石", "名簿.txt"},
        .out_sink = Sink::Pipe,
        .env = {kUtf8Locale}},
       sj("@夏目漱石 こころ\n@夏目漱石 坊っちゃん\n")},
      // The C locale: the UTF-8 keyword is bytes.
      {"no setting, C locale",
       {.files = {{"名簿.txt", names}},
        .args = {"-k", "夏目漱石", "名簿.txt"},
        .out_sink = Sink::Pipe,
        .env = {"LC_ALL=C"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run(c.run);
    expect_output(r, c.out);
    EXPECT_EQ(r.files, c.run.files);
  }
}

// A missing file's name is shown as it was typed, not converted.
TEST(Display, AFileNameInAMessageKeepsItsBytes) {
  Result r = run({.args = {"無い.txt"}, .err_sink = Sink::Terminal, .env = {kUtf8Locale}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, msg::cannot_open("無い.TXT", msg::Shown::Utf8));
}

// Refused settings and values: the message, status 1, nothing read or
// written, the value shown as given.
TEST(Display, RefusedSettingsAndValues) {
  struct Refusal {
    std::vector<std::string> env;
    std::vector<std::string> args;
    Sink err_sink;
    std::string err;
  };
  const std::vector<Refusal> cases = {
      {{"KIVO_CHARSET=latin1"}, {"data.txt"}, Sink::File, msg::bad_charset("latin1")},
      {{"KIVO_CHARSET=UTF-16", kUtf8Locale},
       {"-h"},
       Sink::Terminal,
       msg::bad_charset("UTF-16", msg::Shown::Utf8)},
      {{kCharsetUtf8},
       {"-s", "-k", "\xFF", "-h", "data.txt"},
       Sink::File,
       msg::cannot_convert("\xFF")},
      {{kCharsetUtf8},
       {"-e", "😀", "data.txt"},
       Sink::Terminal,
       msg::cannot_convert("😀", msg::Shown::Utf8)},
      {{kCharsetUtf8},
       {"-ass", "x", "\x82\xA0", "data.txt"},
       Sink::Terminal,
       msg::cannot_convert("\x82\xA0", msg::Shown::Utf8)},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = run({.files = {{"data.txt", kData}},
                    .args = c.args,
                    .out_sink = Sink::Pipe,
                    .err_sink = c.err_sink,
                    .env = c.env});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"data.txt", kData}}));
  }
}

// -o writes the data file in Shift-JIS whatever the display takes.
TEST(Display, OverwriteKeepsTheDataFileInShiftJis) {
  Result r = run({.files = {{"data.txt", kData}},
                  .args = {"-k", "夏目漱石", "-a12", "-o", "data.txt"},
                  .out_sink = Sink::Terminal,
                  .err_sink = Sink::Pipe,
                  .env = {kCharsetUtf8, kUtf8Locale}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files, (std::map<std::string, std::string>{
                         {"data.txt", sj("蔵書\n@吾輩は猫である 夏目漱石\nﾖﾐ ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ\n"
                                         "@こころ 夏目漱石\n")}}));
}

}  // namespace
}  // namespace kivo::test

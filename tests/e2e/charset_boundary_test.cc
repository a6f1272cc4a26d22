// The one rule at the encoding boundary: files are Shift-JIS bytes always;
// UTF-8 is spoken only where a person is at the other end (a terminal whose
// locale is UTF-8) or where KIVO_CHARSET=utf-8 asks for it (terminals and
// pipes), in both directions: values typed there, a pipe read there, names
// shown there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

const std::string kUtf8Locale = "LC_ALL=C.UTF-8";
const std::string kCLocale = "LC_ALL=C";
const std::string kCharsetUtf8 = "KIVO_CHARSET=utf-8";

const std::string kBooks =
    sj("蔵書\n"
       "@吾輩は猫である 夏目漱石 1905\nﾖﾐ ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ\n注記 寄贈本\n"
       "@舞姫 森鴎外 1890\nﾖﾐ ﾏｲﾋﾒ\n"
       "@こころ 夏目漱石 1914\nﾖﾐ ｺｺﾛ\n注記 寄贈本\n"
       "@γ線 ﾎｳ 1900\n");

using Files = std::map<std::string, std::string>;

struct Case {
  const char* what;
  std::vector<std::string> env;
  std::vector<std::string> args;  // "books.txt" follows
  std::string out;                // on the terminal
};

// A word for /bin/sh, in single quotes.
std::string sh_word(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      q.append("'\\''");
    } else {
      q.push_back(c);
    }
  }
  q.push_back('\'');
  return q;
}

std::string command(const std::vector<std::string>& words) {
  std::string c = "kivo";
  for (const std::string& w : words) {
    c.push_back(' ');
    c.append(sh_word(w));
  }
  return c;
}

// A command run with the built kivo first on the PATH and KIVO_CHARSET
// exported.
std::string with_kivo(const std::string& charset, const std::string& commands) {
  std::string bin = fs::path(KIVO_BINARY).parent_path().string();
  return concat(std::string("PATH="), sh_word(bin), std::string(":\"$PATH\" KIVO_CHARSET="),
                charset, std::string(" && export PATH KIVO_CHARSET && "), commands);
}

// Values typed on a terminal whose locale is UTF-8 (KIVO_CHARSET unset or
// auto) are read as UTF-8 when they are valid UTF-8, and as the bytes typed
// when they are not; under the C locale and under sjis they are bytes.
TEST(CharsetBoundary, TypedValuesFollowTheLocale) {
  const std::string titles = "吾輩は猫である\r\nこころ\r\n";
  const std::vector<Case> cases = {
      {"-k, UTF-8 locale", {kUtf8Locale}, {"-a12", "-k", "夏目漱石", "-e", "$11.$m"}, titles},
      {"-K, UTF-8 locale", {kUtf8Locale}, {"-K", "寄贈", "-e", "$11.$m"}, titles},
      {"-as2, UTF-8 locale",
       {kUtf8Locale, "KIVO_CHARSET=auto"},
       {"-as2", "ﾖﾐ", "-s", "-e", "$22.$m"},
       "ｺｺﾛ\r\nﾏｲﾋﾒ\r\nﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ\r\n"},
      {"a -e text, UTF-8 locale",
       {kUtf8Locale},
       {"-a13", "-k", "1890", "-e", "「$11.」$m"},
       "「舞姫」\r\n"},
      {"-k, C locale", {kCLocale}, {"-a12", "-k", "夏目漱石", "-e", "$11.$m"}, ""},
      {"-K, C locale", {kCLocale}, {"-K", "寄贈", "-e", "$11.$m"}, ""},
      {"-as2, C locale", {kCLocale}, {"-as2", "ﾖﾐ", "-s", "-e", "$22.$m"}, ""},
      {"-k, sjis", {kUtf8Locale, "KIVO_CHARSET=sjis"}, {"-a12", "-k", "夏目漱石"}, ""},
      // Shift-JIS bytes that are not UTF-8 are taken as typed.
      {"Shift-JIS -k, UTF-8 locale",
       {kUtf8Locale},
       {"-a12", "-k", sjis("夏目漱石"), "-e", "$11.$m"},
       titles},
      {"Shift-JIS -as2, UTF-8 locale",
       {kUtf8Locale},
       {"-as2", sjis("ﾖﾐ"), "-s", "-e", "$22.$m"},
       "ｺｺﾛ\r\nﾏｲﾋﾒ\r\nﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ\r\n"},
      // ﾎｳ in Shift-JIS is CE B3, which is UTF-8 for γ: read as γ.
      {"Shift-JIS that is UTF-8, UTF-8 locale",
       {kUtf8Locale},
       {"-a12", "-k", sjis("ﾎｳ"), "-e", "$11.$m"},
       ""},
      {"the same under sjis",
       {kUtf8Locale, "KIVO_CHARSET=sjis"},
       {"-a12", "-k", sjis("ﾎｳ"), "-e", "$11.$m"},
       sjis("γ線\r\n")},
      {"γ typed, UTF-8 locale", {kUtf8Locale}, {"-a11", "-k", "γ線", "-e", "$12.$m"}, "ﾎｳ\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.push_back("books.txt");
    Result r = run({.files = {{"books.txt", kBooks}},
                    .args = args,
                    .out_sink = Sink::Terminal,
                    .err_sink = Sink::Terminal,
                    .env = c.env});
    expect_output(r, c.out);
    EXPECT_EQ(r.files, (Files{{"books.txt", kBooks}}));
  }
}

// A valid UTF-8 value with a character that has no Shift-JIS form is
// refused before anything is read, under auto as under utf-8; so is one
// that the conversion would drop (a tag character converts to nothing).
TEST(CharsetBoundary, ATypedCharacterWithoutAShiftJisFormIsRefused) {
  for (const std::string& charset : {std::string("KIVO_CHARSET=auto"), kCharsetUtf8}) {
    for (const std::string value : {"猫😀", "猫\xF3\xA0\x80\x81"}) {
      SCOPED_TRACE(charset + " " + value);
      Result r = run({.files = {{"books.txt", kBooks}},
                      .args = {"-K", value, "books.txt"},
                      .out_sink = Sink::Terminal,
                      .err_sink = Sink::Terminal,
                      .env = {kUtf8Locale, charset}});
      expect_output(r, "", msg::cannot_convert(value, msg::Shown::Utf8), 1);
      EXPECT_EQ(r.files, (Files{{"books.txt", kBooks}}));
    }
  }
}

// -o keeps exactly what the run writes, so a value read on a guess ends the
// run before anything is touched; with the setting said, -o goes on.
TEST(CharsetBoundary, OverwriteRefusesAValueReadOnAGuess) {
  for (const std::vector<std::string>& env :
       std::vector<std::vector<std::string>>{{kUtf8Locale}, {kUtf8Locale, "KIVO_CHARSET=auto"}}) {
    SCOPED_TRACE(env.back());
    Result r = run({.files = {{"books.txt", kBooks}},
                    .args = {"-a12", "-k", "夏目漱石", "-o", "books.txt"},
                    .out_sink = Sink::Terminal,
                    .err_sink = Sink::Terminal,
                    .env = env});
    expect_output(r, "", msg::guess_under_overwrite("夏目漱石", msg::Shown::Utf8), 1);
    EXPECT_EQ(r.files, (Files{{"books.txt", kBooks}}));
    EXPECT_EQ(r.others, (Files{}));
  }
  // The same -o where no guess is made: a Shift-JIS value, or the setting.
  const std::string kept =
      sj("蔵書\n@吾輩は猫である 夏目漱石 1905\nﾖﾐ ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ\n注記 寄贈本\n"
         "@こころ 夏目漱石 1914\nﾖﾐ ｺｺﾛ\n注記 寄贈本\n");
  const std::vector<std::pair<std::string, std::string>> sure = {
      {kCharsetUtf8, "夏目漱石"}, {"KIVO_CHARSET=auto", sjis("夏目漱石")}};
  for (const auto& [charset, keyword] : sure) {
    SCOPED_TRACE(charset);
    Result r = run({.files = {{"books.txt", kBooks}},
                    .args = {"-a12", "-k", keyword, "-o", "books.txt"},
                    .out_sink = Sink::Terminal,
                    .err_sink = Sink::Terminal,
                    .env = {kUtf8Locale, charset}});
    expect_output(r, "");
    EXPECT_EQ(r.files, (Files{{"books.txt", kept}}));
  }
}

// Under utf-8 a piped standard input that holds valid UTF-8 is read in its
// Shift-JIS form: a leading byte order mark dropped, LF and CR LF made
// CR LF, any other CR kept. Into a regular file the output is Shift-JIS.
TEST(CharsetBoundary, PipedUtf8TextIsReadAsShiftJis) {
  Result r = run({.args = {"-s"},
                  .stdin_kind = Stdin::Pipe,
                  .input = "\xEF\xBB\xBF"
                           "頭書き\n@森鴎外 舞姫\r\n@夏目漱石 こころ\n",
                  .env = {kCharsetUtf8}});
  expect_output(r, sj("@夏目漱石 こころ\n@森鴎外 舞姫\n"));
  Result c = run({.args = {"-c", "-e", "$11.$m"},
                  .stdin_kind = Stdin::Pipe,
                  .input = "\xEF\xBB\xBF"
                           "頭書き\n@森鴎外 舞姫\n",
                  .env = {kCharsetUtf8}});
  expect_output(c, sj("頭書き\n森鴎外\n"));
  // A CR before another byte stays: the output is that of a redirected
  // file holding "@x", CR, "y", CR LF.
  Result cr = run({.stdin_kind = Stdin::Pipe, .input = "@x\ry\n@z\n", .env = {kCharsetUtf8}});
  Result file = run({.stdin_kind = Stdin::File, .input = "@x\ry\r\n@z\r\n"});
  expect_output(cr, file.out);
  EXPECT_EQ(file.out, "@x\r\n\r\n@z\r\n");
}

// Under utf-8 a pipe carries UTF-8: one that is not valid UTF-8 (Shift-JIS,
// as `cat file |` sends it; UTF-8 with one stray byte) is refused, naming
// its first line that is not, with nothing on standard output; valid UTF-8
// is read as UTF-8, also where Shift-JIS bytes happen to be valid UTF-8. A
// redirected file is always bytes: no LF becomes CR LF, no character
// changes. Under sjis, auto or no setting a pipe is bytes too.
TEST(CharsetBoundary, PipesUnderUtf8CarryUtf8AndRedirectedFilesAreBytes) {
  const std::string lf_only = sjis("@夏目漱石 こころ\n@森鴎外 舞姫\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Stdin kind;
    std::string input;
    std::vector<std::string> env;
    std::string out;
    std::string err;
    int status;
  };
  const std::vector<std::string> keyword = {"-D", "books.txt", "-a12", "-k", "夏目漱石", "-e",
                                            "$f $13.$m"};
  const std::vector<Case> cases = {
      {"a Shift-JIS file redirected", keyword, Stdin::File, kBooks, {kCharsetUtf8},
       sj("BOOKS.TXT 1905\nBOOKS.TXT 1914\n"), "", 0},
      {"its LFs stay LFs", {}, Stdin::File, lf_only, {kCharsetUtf8},
       sjis("@夏目漱石 こころ\n@森鴎外 舞姫\n\r\n@森鴎外 舞姫\n\r\n"), "", 0},
      {"UTF-8 redirected from a regular file is bytes too", {"-e", "[$11.]$m"}, Stdin::File,
       "@夏目漱石 こころ\n", {kCharsetUtf8}, "[夏目漱石]\r\n", "", 0},
      {"a Shift-JIS file piped under utf-8 is refused", keyword, Stdin::Pipe, kBooks,
       {kCharsetUtf8}, "", msg::pipe_not_utf8("BOOKS.TXT", 1), 1},
      {"... without a -D name", {}, Stdin::Pipe, lf_only, {kCharsetUtf8}, "",
       msg::pipe_not_utf8("標準入力", 1), 1},
      {"UTF-8 with one stray byte", {"-a12", "-k", "夏目漱石"}, Stdin::Pipe,
       "@こころ 夏目漱石\n@羅生門 x \xFF\n", {kCharsetUtf8}, "", msg::pipe_not_utf8("標準入力", 2), 1},
      {"Shift-JIS that is valid UTF-8 is read as UTF-8, as declared", {"-e", "$11.$m"},
       Stdin::Pipe, "@\xCE\xB3 13\r\n", {kCharsetUtf8}, sjis("γ\r\n"), "", 0},
      {"sjis: a pipe is bytes", {}, Stdin::Pipe, lf_only, {"KIVO_CHARSET=sjis"},
       sjis("@夏目漱石 こころ\n@森鴎外 舞姫\n\r\n@森鴎外 舞姫\n\r\n"), "", 0},
      {"auto: a pipe is bytes", {"-e", "$11.$m"}, Stdin::Pipe, "@\xCE\xB3 13\r\n",
       {"KIVO_CHARSET=auto", kUtf8Locale}, "\xCE\xB3\r\n", "", 0},
      {"no setting: a pipe is bytes", {}, Stdin::Pipe, lf_only, {kUtf8Locale},
       sjis("@夏目漱石 こころ\n@森鴎外 舞姫\n\r\n@森鴎外 舞姫\n\r\n"), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_output(run({.args = c.args, .stdin_kind = c.kind, .input = c.input, .env = c.env}),
                  c.out, c.err, c.status);
  }
}

// A character without a Shift-JIS form (U+FFFD among them) ends the run
// with the line it stands on, before anything is written.
TEST(CharsetBoundary, PipedCharacterWithoutAShiftJisFormNamesItsLine) {
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text += "@漢字かな交じりの長い行 " + std::to_string(i) + "\n";
  struct Spool {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    Sink err_sink;
    std::string err;
    int status = 1;
  };
  const std::vector<Spool> cases = {
      {"standard input", {}, "@a\n@b 😀\n", Sink::File, msg::unconvertible_line("標準入力", 2)},
      {"a tag character, which converts to nothing",
       {},
       "@a\n@a\xF3\xA0\x80\x81" "b\n",
       Sink::File,
       msg::unconvertible_line("標準入力", 2)},
      {"U+FFFD, a -D name, on a terminal",
       {"-D", "メモ.txt", "-s"},
       "@a\r\n\r\n@b \xEF\xBF\xBD\r\n",
       Sink::Terminal,
       msg::unconvertible_line("メモ.TXT", 3, msg::Shown::Utf8)},
      {"past several pieces of the spool",
       {"-e", "$11.$m"},
       long_text + "@終わり ♞\n",
       Sink::Pipe,
       msg::unconvertible_line("標準入力", 3001, msg::Shown::Utf8)},
      // Only the line ends of a tag file are converted: the rest is never
      // looked at, and the run goes on as for any tag file (a data file it
      // names that cannot be opened: status 1).
      {"tag mode", {"-T"}, "NONE.TXT 1 😀\n", Sink::File, msg::cannot_open("NONE.TXT")},
  };
  for (const Spool& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run({.args = c.args,
                    .stdin_kind = Stdin::Pipe,
                    .input = c.input,
                    .out_sink = Sink::Pipe,
                    .err_sink = c.err_sink,
                    .env = {kCharsetUtf8}});
    EXPECT_TRUE(r.out.empty()) << r.out.size() << " bytes on standard output";
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.files, Files{});
  }
}

// A UTF-8 tag file piped in under utf-8: its line ends are converted, its
// names open as given, and $f shows them as typed on the pipe.
TEST(CharsetBoundary, PipedUtf8TagFileOpensItsNamesAsGiven) {
  const std::string names = sj("@夏目漱石 こころ\n@森鴎外 舞姫\n@樋口一葉 たけくらべ\n");
  Result r = run({.files = {{"名簿.txt", names}},
                  .args = {"-T", "-e", "$f$n: $12.$m"},
                  .stdin_kind = Stdin::Pipe,
                  .input = "名簿.txt 3 返却待ち\n名簿.txt 1\n",
                  .out_sink = Sink::Pipe,
                  .env = {kCharsetUtf8}});
  expect_output(r, "名簿.TXT    1: こころ\r\n名簿.TXT    3: たけくらべ\r\n");
  EXPECT_EQ(r.files, (Files{{"名簿.txt", names}}));
}

// Inside "$[...]" of a format typed in UTF-8 (under utf-8, or read as UTF-8
// on a guess) the name runs to the first "]" and is opened as given; a
// missing one is message 2, as for any other data file.
TEST(CharsetBoundary, Utf8NameInsideAReferenceEndsAtItsBracket) {
  const std::string data = sj("@一 い\n@二 ろ\n");
  const std::string other = sj("@甲\n@乙\n");
  for (const std::vector<std::string>& env :
       std::vector<std::vector<std::string>>{{kCharsetUtf8}, {kUtf8Locale}}) {
    SCOPED_TRACE(env[0]);
    Result r = run({.files = {{"D", data}, {"あ", other}},
                    .args = {"-e", "$11.→$[あ]11.$m", "D"},
                    .out_sink = Sink::Terminal,
                    .env = env});
    expect_output(r, "一→甲\r\n二→乙\r\n");
    Result missing = run({.files = {{"D", data}},
                          .args = {"-e", "$[い]12.$m", "D"},
                          .out_sink = Sink::Terminal,
                          .err_sink = Sink::Terminal,
                          .env = env});
    expect_output(missing, "", msg::cannot_open("い", msg::Shown::Utf8), 1);
  }
}

// A file name written by $f or the table of contents keeps its bytes: on a
// UTF-8 terminal a UTF-8 name reads as typed, and into a regular file its
// bytes go as they are. The -D name is text, converted like the values.
TEST(CharsetBoundary, NamesOnADisplayKeepTheirBytes) {
  const std::string names = sj("@夏目漱石 こころ\n@森鴎外 舞姫\n");
  Result shown = run({.files = {{"名簿.txt", names}},
                      .args = {"-e", "$f $12.$m", "名簿.txt"},
                      .out_sink = Sink::Terminal,
                      .env = {kUtf8Locale}});
  expect_output(shown, "名簿.TXT こころ\r\n名簿.TXT 舞姫\r\n");
  Result index = run({.files = {{"名簿.txt", names}},
                      .args = {"-i", "名簿.txt"},
                      .out_sink = Sink::Terminal,
                      .env = {kUtf8Locale}});
  expect_output(index,
                "#INDEX     2\r\n名簿.TXT     4: 夏目漱石 こころ\r\n名簿.TXT     5: 森鴎外 舞姫\r\n"
                "@夏目漱石 こころ\r\n@森鴎外 舞姫\r\n");
  // A tag file written with $f opens its files again.
  Result tags = run({.files = {{"名簿.txt", names}},
                     .args = {"-e", "$f $n$m", "名簿.txt"},
                     .env = {kUtf8Locale}});
  expect_output(tags, "名簿.TXT     1\r\n名簿.TXT     2\r\n");
  Result again = run({.files = {{"名簿.txt", names}, {"tags.txt", tags.out}},
                      .args = {"-T", "-e", "$12.$m", "tags.txt"}});
  expect_output(again, sj("こころ\n舞姫\n"));
  // -D's name, typed in UTF-8, on the terminal and into a file.
  for (Sink sink : {Sink::Terminal, Sink::File}) {
    Result d = run({.args = {"-D", "名簿.txt", "-e", "$f$m"},
                    .stdin_kind = Stdin::File,
                    .input = names,
                    .out_sink = sink,
                    .env = {kUtf8Locale}});
    std::string line = "名簿.TXT\r\n";
    expect_output(d, sink == Sink::Terminal ? line + line : sjis(line + line));
  }
}

// The name of standard input in a message is text: "標準入力", or the -D
// name typed in UTF-8, read as typed on a UTF-8 terminal.
TEST(CharsetBoundary, StandardInputIsNamedAsTextOnADisplay) {
  const int folder = open(".", O_RDONLY | O_DIRECTORY);  // it seeks, every read fails
  ASSERT_GE(folder, 0);
  for (const auto& [args, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "標準入力"}, {{"-D", "名簿.txt"}, "名簿.TXT"}, {{"-T"}, "標準入力"}}) {
    SCOPED_TRACE(name);
    RawPty pty;
    ASSERT_TRUE(open_raw_pty(&pty));
    pid_t pid = fork();
    if (pid == 0) {
      set_child_environment({kUtf8Locale});
      dup2(folder, 0);
      dup2(open("/dev/null", O_WRONLY), 1);
      dup2(pty.slave, 2);
      exec_kivo(args);
    }
    close(pty.slave);
    std::string err;
    read_until_closed({pty.master}, {&err});
    int ws = 0;
    waitpid(pid, &ws, 0);
    EXPECT_EQ(err, msg::cannot_open(name, msg::Shown::Utf8));
    EXPECT_EQ(WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, 1);
  }
  close(folder);
}

// Values KIVO_CHARSET may take are named when it has another.
TEST(CharsetBoundary, TheRefusalOfASettingNamesTheAcceptedOnes) {
  Result r = run({.files = {{"books.txt", kBooks}},
                  .args = {"books.txt"},
                  .out_sink = Sink::Terminal,
                  .err_sink = Sink::Terminal,
                  .env = {kUtf8Locale, "KIVO_CHARSET=UTF-16"}});
  expect_output(r, "", "KIVO: KIVO_CHARSET=UTF-16 は使えません(sjis, utf-8, auto)\r\r\n", 1);
}

// The setting is read without regard to case, and each set answers to its
// common names: under a name of UTF-8 a pipe gets UTF-8 and a typed value is
// read as UTF-8 in the C locale; under a name of Shift-JIS a UTF-8 terminal
// gets the bytes; AUTO is the default.
TEST(CharsetBoundary, TheSettingTakesTheCommonNamesInAnyCase) {
  const std::string utf8_out = "吾輩は猫である\r\nこころ\r\n";
  const std::string sjis_out = sj("吾輩は猫である\nこころ\n");
  struct Spelling {
    const char* value;
    std::string locale;
    Sink sink;
    std::vector<std::string> keyword;  // -k and its value
    std::string out;
  };
  const std::vector<Spelling> cases = {
      {"UTF-8", kCLocale, Sink::Pipe, {"-k", "夏目漱石"}, utf8_out},
      {"utf8", kCLocale, Sink::Pipe, {"-k", "夏目漱石"}, utf8_out},
      {"UTF8", kCLocale, Sink::Pipe, {"-k", "夏目漱石"}, utf8_out},
      {"Utf-8", kCLocale, Sink::Terminal, {"-k", "夏目漱石"}, utf8_out},
      {"SJIS", kUtf8Locale, Sink::Terminal, {"-k", sjis("夏目漱石")}, sjis_out},
      {"Shift_JIS", kUtf8Locale, Sink::Terminal, {"-k", sjis("夏目漱石")}, sjis_out},
      {"shift-jis", kUtf8Locale, Sink::Terminal, {"-k", sjis("夏目漱石")}, sjis_out},
      {"CP932", kUtf8Locale, Sink::Terminal, {"-k", sjis("夏目漱石")}, sjis_out},
      {"Windows-31J", kUtf8Locale, Sink::Terminal, {"-k", sjis("夏目漱石")}, sjis_out},
      {"AUTO", kUtf8Locale, Sink::Terminal, {"-k", "夏目漱石"}, utf8_out},
      {"Auto", kUtf8Locale, Sink::Pipe, {"-k", "夏目漱石"}, sjis_out},
  };
  for (const Spelling& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> args = {"-a12"};
    args.insert(args.end(), c.keyword.begin(), c.keyword.end());
    args.insert(args.end(), {"-e", "$11.$m", "books.txt"});
    Result r = run({.files = {{"books.txt", kBooks}},
                    .args = args,
                    .out_sink = c.sink,
                    .env = {c.locale, std::string("KIVO_CHARSET=") + c.value}});
    expect_output(r, c.out);
  }
  // kivocheck and kivoconv take the same names.
  for (const char* program : {kKivocheck, kKivoconv}) {
    for (const char* value : {"UTF8", "Shift_JIS", "Windows-31J", "AUTO"}) {
      SCOPED_TRACE(std::string(program) + " " + value);
      Result r = run({.files = {{"books.txt", kBooks}},
                      .args = {program == kKivocheck ? "books.txt" : "--to-utf8", "books.txt"},
                      .env = {std::string("KIVO_CHARSET=") + value},
                      .program = program});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    }
  }
}

// A run whose values are ASCII and that writes to no terminal never asks
// the locale (no locale file is opened); a value above 0x7F does ask it.
TEST(CharsetBoundary, ARunWithAsciiValuesNeverAsksTheLocale) {
  if (shell({.command = "command -v strace >/dev/null 2>&1"}).status != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  ScratchFolder scratch("kivo-locale");
  write_file(scratch.at("books.txt"), kBooks);
  for (const auto& [value, asks] :
       std::vector<std::pair<std::string, bool>>{{"1905", false}, {"夏目漱石", true}}) {
    SCOPED_TRACE(value);
    // (The leak checker of a sanitizer build cannot run under ptrace.)
    ShellResult r =
        shell({.command = concat(std::string("ASAN_OPTIONS=detect_leaks=0 "
                                             "strace -f -e trace=open,openat -o trace "),
                                 sh_word(KIVO_BINARY), std::string(" -a13 -k "), sh_word(value),
                                 std::string(" books.txt > out")),
               .dir = scratch.path(),
               .env = {kUtf8Locale}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(scratch.at("trace")).find("/locale") != std::string::npos, asks);
  }
}

// ---- Two runs in a pipeline ----

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(KIVO_SOURCE_DIR) / "examples", dir_, fs::copy_options::recursive);
  }
  // `first | second` on a terminal whose locale is UTF-8, with `charset`
  // exported; under sjis the values are typed in Shift-JIS and the output
  // goes through iconv once at the end.
  ShellResult pipeline(const std::string& charset, std::vector<std::string> first,
                       std::vector<std::string> second) {
    bool sjis_run = charset == "sjis";
    if (sjis_run) {
      for (std::string& w : first) w = sjis(w);
      for (std::string& w : second) w = sjis(w);
    }
    std::string c = concat(command(first), std::string(" | "), command(second),
                           std::string(sjis_run ? " | iconv -f CP932 -t UTF-8" : ""));
    return shell(
        {.command = with_kivo(charset, c), .dir = dir_, .env = {kUtf8Locale}, .terminal = true});
  }
  ScratchFolder scratch_{"kivo-pipeline"};
  std::string dir_ = scratch_.at("examples");
};

TEST_F(Pipeline, TwoRunsUnderUtf8KeepEveryRecord) {
  const std::string expected =
      "1905 吾輩は猫である\r\n1906 坊っちゃん\r\n1914 こころ\r\n1914 こころ\r\n";
  for (const char* charset : {"utf-8", "sjis"}) {
    SCOPED_TRACE(charset);
    ShellResult r = pipeline(charset, {"-a12", "-k", "夏目漱石", "library.txt"},
                             {"-a14", "-s", "-e", "$14. $11.$m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
  }
}

// The tour's record-writing commands, each piped into a second run that
// sorts, picks by keyword or searches: the same records under utf-8 as
// under sjis with one conversion at the end.
TEST_F(Pipeline, TourCommandsPipedIntoASecondRunWriteTheSameUnderBothSettings) {
  const std::vector<std::vector<std::string>> firsts = {
      {"-a13", "-k", "911.168", "library.txt"},
      {"-a12", "-k", "宮沢賢治", "library.txt"},
      {"-K", "寄贈", "library.txt"},
      {"-as2", "ﾖﾐ", "-s", "-df", "library.txt"},
      {"-i", "library.txt"},
      {"-c", "loans.txt"},
  };
  const std::vector<std::vector<std::string>> seconds = {
      {"-a14", "-s", "-e", "$14. $11.$m"},
      {"-as2", "ﾖﾐ", "-s", "-r"},
      {"-c", "-a12", "-k", "夏目漱石"},
      {"-K", "新潮社", "-e", "$n $11.$m"},
      {"-a12", "-kw", "-k", "[宮樋]*", "-e", "$12.$m"},
  };
  for (const auto& first : firsts) {
    for (const auto& second : seconds) {
      SCOPED_TRACE(command(first) + " | " + command(second));
      ShellResult utf8 = pipeline("utf-8", first, second);
      ShellResult sjis = pipeline("sjis", first, second);
      EXPECT_EQ(utf8.status, 0);
      EXPECT_EQ(sjis.status, 0);
      EXPECT_EQ(utf8.out, sjis.out);
    }
  }
}

// The codes whose round trip through UTF-8 changes them come back in the
// form the C library gives: 纊 of the NEC-selected rows (ED40) as the IBM
// code FA5C, ∵ of NEC row 13 (879A) as the row 2 code 81E6. They then sort
// by their new codes: after ⅰ (FA40), which kept its own.
TEST_F(Pipeline, CodesThatChangeInTheRoundTripComeBackInTheLibrarysForm) {
  write_file(scratch_.at("examples/codes.txt"),
             "@\xED\x40 a\r\n@\xFA\x40 b\r\n@\x87\x9A c\r\n@\x81\xE6 d\r\n");
  for (const char* charset : {"utf-8", "sjis"}) {
    SCOPED_TRACE(charset);
    ShellResult r = shell(
        {.command = with_kivo(charset, "kivo codes.txt | kivo -s > sorted.txt"), .dir = dir_});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(scratch_.at("examples/sorted.txt")),
              std::string(charset) == "sjis"
                  ? "@\x81\xE6 d\r\n@\x87\x9A c\r\n@\xED\x40 a\r\n@\xFA\x40 b\r\n"
                  : "@\x81\xE6 c\r\n@\x81\xE6 d\r\n@\xFA\x40 b\r\n@\xFA\x5C a\r\n");
  }
}

}  // namespace
}  // namespace kivo::test

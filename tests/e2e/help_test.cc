// -h, -h2 and usage errors: the exact texts on standard error. --help and
// --version of the three programs: the exact texts on standard output.
#include <gtest/gtest.h>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

// The usage text as stored: lines ending in LF (standard error puts a CR
// before each).
std::string usage_lines() {
  return sjis("テキスト型データベース支援ツール KIVO (Kivonar) Version 2.20b\n"
           "Copyright (C) 2026 KIVO contributors. MIT License.\n"
           "使用方法: KIVO [<オプション> …] [<ファイル名> …]\n"
           " <オプション>\n"
           " -D [<f>]\tデータモード(デフォルトモード <f>:標準入力使用時のファイル名)\n"
           " -T \t\tタグモード\n"
           " -f <f>\t\t(-T)データファイル名を<f>で補完\n"
           " -@…\t\t(DT)レコードマークを変更(-@ <s>:<s> -@L:^L)\n"
           " -,…\t\t(DT)区切り文字を変更(-, <c>:<c> -,I:^I(TAB))\n"
           " -a<l><f> [<s1> [<s2>]]\n"
           "\t\t(DT)アドレス指定((<l>:行 <f>:フィールド)= 1～9,s デフォルト=1)\n"
           " -k <k>\t\t(DT)キーワード<k>を検索\n"
           " -k…\t\t(DT)キーワード(-kn:数字と見なす -kw:ワイルドカード有効)\n"
           " -K <s>\t\t(DT)文字列<s>を検索\n"
           " -e <e>\t\t(DT)<e>:書式(マクロが使用可 デフォルト=\"$0\")\n"
           " -…\t\t(DT)出力(-c:コメントも出力 -s:並べ替え -r:逆順 -u:不一致)\n"
           " -d…\t\t(DT)重複レコード削除(-dl:行をチェック -df:フィールドをチェック)\n"
           " -i\t\t(D-)目次挿入(-a,-k,-K,-e,-s,-r,-u,-dを無視し-cを自動的に指定)\n"
           " -o\t\t(D-)上書き(-cを自動的に指定)\n"
           " -h…\t\t(--)ヘルプメッセージ(-h:このメッセージ -h2:マクロ)\n");
}

std::string usage_text() { return crlf(usage_lines()); }

TEST(Help, UsageTextAndStatusZero) {
  Result r = run({.args = {"-h"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, usage_text());
}

TEST(Help, MacroHelpWithoutBanner) {
  // Equality with the complete macro text also proves that no banner line is written before it.
  Result r = run({.args = {"-h2"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, crlf(sjis(" <マクロ>\t(#は数字 $##+から$##P####までは相対指定可)\n"
                             "\t\t($##+から$#P####までは他データファイル指定可)\n"
                             " $F…\t\t例:$FFILE.SCR\t書式ファイルFILE.SCRを使用\n"
                             " $0\t\tレコード\n"
                             " $##+\t\t例:$12+\t\t第1行目第2フィールド～レコード末\n"
                             " $##-\t\t例:$12-\t\t第1行目第2フィールド～行末\n"
                             " $##.\t\t例:$12.\t\t第1行目第2フィールド\n"
                             " $##C##\t\t例:$12C34\t第1行目第2フィールドから34桁\n"
                             " $##L##\t\t例:$12L34\t第1行目第2フィールド(左詰め34桁)\n"
                             " $##R##\t\t例:$12R34\t第1行目第2フィールド(右詰め34桁)\n"
                             " $##P####\t例:$12P3425\t第1行目第2フィールド(34桁目から25桁)\n"
                             " $#P####\t例:$1P2345\t第1行目23桁目から45桁\n"
                             " $C##\t\t例:$C72\t\t72桁目に移動\n"
                             " $L\t\t^L\n"
                             " $N\t\tレコード番号(5桁)\n"
                             " $f\t\tデータファイル名\n"
                             " $m\t\t改行\n"
                             " $n\t\t行番号\n"
                             " $$\t\t$自身\n")));
}

TEST(Help, UsageErrorsWriteTheUsageTextWithStatusOne) {
  // The words fail in different ways: an unknown letter (-x), a missing or unknown letter after a
  // known option (-d, -kq), an unaccepted character directly after -@ or -, and a lone hyphen. The
  // file A exists and holds a record, so the empty output shows that no data was written before
  // the error.
  for (const char* word : {"-x", "-d", "-@x", "-,x", "-kq", "-"}) {
    SCOPED_TRACE(word);
    Result r = run({.files = {{"A", "@a\r\n"}}, .args = {word, "A"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage_text());
  }
}

TEST(Help, HelpEndsReadingBeforeAMalformedOption) {
  // The order matters: -x alone gives status 1, but after -h it is never reached, so the status
  // stays 0.
  Result r = run({.args = {"-h", "-x"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, usage_text());
}

// ---- --help and --version ----

const std::string kRights = "Copyright (C) 2026 KIVO contributors. MIT License.\n";

struct Program {
  const char* name;
  std::string binary;    // empty: kivo
  int usage_status;      // of a usage error
  bool usage_has_crlf;   // standard error puts a CR before each LF
};

const Program kPrograms[] = {
    {"kivo", "", 1, true},
    {"kivocheck", kKivocheck, 2, false},
    {"kivoconv", kKivoconv, 2, false},
};

std::string without_cr_before_lf(std::string s) {
  for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
  return s;
}

// --help writes to standard output what -h writes to standard error, as
// standard output carries it (no CR inserted), and ends with status 0;
// --version writes the name, the version and the rights notice.
TEST(StandardWords, HelpAndVersionOnStandardOutputWithStatusZero) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    Result h = run({.args = {"-h"}, .program = p.binary});
    ASSERT_EQ(h.status, 0);
    std::string usage = p.usage_has_crlf ? without_cr_before_lf(h.err) : h.err;
    ASSERT_NE(usage, "");
    if (p.binary.empty()) {
      EXPECT_EQ(usage, usage_lines());
    }

    Result help = run({.args = {"--help"}, .program = p.binary});
    expect_output(help, usage);
    Result version = run({.args = {"--version"}, .program = p.binary});
    expect_output(version, std::string(p.name) + " (KIVO) 2.20b\n" + kRights);
    // What follows the word is never read: not an option, not a file.
    Result then = run({.args = {"--version", "-x", "NO.TXT"}, .program = p.binary});
    expect_output(then, version.out);
  }
}

// Only the exact words, as the first option word, change meaning: every
// other spelling and place keeps what the program made of it before.
TEST(StandardWords, OtherSpellingsAndPlacesKeepTheirMeaning) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    Result h = run({.args = {"-h"}, .program = p.binary});
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--Help"}, {"--helpx"}, {"--help=1"}, {"--versio"}, {"--VERSION"}, {"-version"},
             {"--", "--version"}, {"-T", "--version"}, {"-T", "--help"}}) {
      SCOPED_TRACE(args.front() + " " + args.back());
      Result r = run({.files = {{"A", "@a\r\n"}}, .args = args, .program = p.binary});
      expect_output(r, "", h.err, p.usage_status);
    }
  }
  // A value is never an option word: kivo looks for the keyword "--help".
  expect_output(run({.files = {{"A", "@--help\r\n@b\r\n"}}, .args = {"-k", "--help", "A"}}),
                "@--help\r\n");
  // kivoconv took --help anywhere among its options before, to standard error.
  Result later = run({.args = {"--to-utf8", "--help"}, .program = kKivoconv});
  Result h = run({.args = {"-h"}, .program = kKivoconv});
  expect_output(later, "", h.err, 0);
}

// On a terminal whose locale is UTF-8 the usage text is shown in UTF-8, as
// every text written there; a failed write to standard output is a failure.
TEST(StandardWords, ShownAsTheDisplayRuleSaysAndAFailedWriteFails) {
  Result shown = run({.args = {"--help"},
                      .out_sink = Sink::Terminal,
                      .env = {"LC_ALL=C.UTF-8"}});
  expect_output(shown, utf8(usage_lines()));
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    for (const char* word : {"--help", "--version"}) {
      Result full = run({.args = {word}, .stdout_full = true, .program = p.binary});
      EXPECT_EQ(full.status, p.usage_status) << word;
    }
  }
}

}  // namespace
}  // namespace kivo::test

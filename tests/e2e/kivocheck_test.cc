// kivocheck end to end: for every finding a small fixture, the exact
// output, and beside it kivo run on the same fixture, showing that kivo does
// what the message says it does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/scratch.h"
#include "support/text.h"
#include "text/cp932_table.h"
#include "text/sjis.h"

namespace kivo::test {
namespace {

using namespace std::string_literals;

// Stores the data in a file named D and appends "D" after the options, so a test passes only
// options and option strings here. The arguments are taken by value, so the append stays local.
// Column and line numbers expected by the tests refer to the bytes of data.
Result check(const std::string& data, std::vector<std::string> args = {}) {
  args.push_back("D");
  return run({.files = {{"D", data}}, .args = args, .program = kKivocheck});
}

// Unlike check(), nothing is appended to the arguments: the caller names the files to read. That
// lets a test use other file names, name a file that is not in the map, or pass a tag file with
// -T.
Result check_files(std::map<std::string, std::string> files, std::vector<std::string> args) {
  return run({.files = files, .args = args, .program = kKivocheck});
}

// One finding line; the message as UTF-8 source text.
std::string found(const std::string& name, int line, int column, const char* level,
                  const std::string& message) {
  // Only the message goes through sjis(). The name is inserted as the bytes it has, so a name
  // outside ASCII must already be in the form expected in the output, as the standard input test
  // does with sjis("標準入力"). The column counts bytes from 1, so one double-byte character takes two
  // columns.
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + level + ": " +
         sjis(message) + "\n";
}

// The closing line of a run that has findings; a run without any prints nothing at all, so tests
// for that case expect "" and not three zeros. The counts also go with the exit status: an error
// or a warning gives 1, notes alone leave it 0.
std::string totals(int errors, int warnings, int notes) {
  return sjis("kivocheck: エラー " + std::to_string(errors) + " 件, 警告 " +
              std::to_string(warnings) + " 件, 注記 " + std::to_string(notes) + " 件\n");
}

// Message constants are kept as UTF-8 source text. found() converts them for the usual Shift-JIS
// output, while the JSON test compares some of them unconverted, so they must not be converted
// here.
const std::string kLfAlone =
    "CR のない LF です: kivo のレコード走査はここで行を終えますが、行とフィールドの複写は CR "
    "まで、次の行へ続けて読みます";
// The byte is passed as the text to be shown, such as "0x62" for the letter b, not as the byte
// itself.
std::string cr_other(const char* byte) {
  return std::string("CR の後に LF がありません: kivo は CR の次のバイト (") + byte +
         ") を LF と見なして読み捨てます";
}
const std::string kCrAtEnd =
    "ファイルの最後の CR の後に LF がありません: kivo はここで行を終え、行の複写では CR LF "
    "を書きます";
const std::string kLeadCr =
    "2 バイト文字の第 1 バイト (0x82) の後が CR です: kivo は CR を第 2 "
    "バイトとして読むので、フィールドと行の複写は行末を越えて続きます";
const std::string kLeadLf =
    "2 バイト文字の第 1 バイト (0x82) の後が LF です: kivo の文字の読み取りは LF を第 2 "
    "バイトとして取り込みます";
const std::string kLeadEof =
    "ファイルが 2 バイト文字の第 1 バイト (0x82) で終わっています: kivo "
    "は最後のバイトを半分だけの文字として読みます";
const std::string kBadTrail =
    "0x82 の後の 0x20 は Shift-JIS の第 2 バイトではありません: kivo "
    "はこのバイトを前の文字の第 2 バイトとして読み、それ自体の文字 (空白や区切りなど) "
    "としては読みません";
const std::string kUnassigned =
    "0x8540 は符号ページ 932 に文字のないコードです: kivo は 2 "
    "バイト文字として読みますが、表示ではこの文字が U+FFFD になり、kivoconv も変換しません";
const std::string kUnassignedByte =
    "0x80 は符号ページ 932 に文字のないバイトです: kivo は 1 "
    "バイトの文字として読みますが、表示ではこの文字が U+FFFD になり、kivoconv も変換しません";
const std::string kNul =
    "NUL バイトです: kivo のキー、-a の文字列との比較、L, R, P のフィールドはここで終わります";
// The count covers places that cannot be read as Shift-JIS, not characters or lines. One finding
// with this count stands for the whole file, in place of a finding at each bad lead or trail byte.
std::string utf8_guess(int places) {
  return "UTF-8? このファイルは UTF-8 として正しく、Shift-JIS としては " + std::to_string(places) +
         " か所で読めません: kivo は Shift-JIS として読むので、文字もキーもフィールドも崩れます "
         "(kivoconv --to-kivo で Shift-JIS にできます)";
}
const std::string kUtf16Bom =
    "UTF-16? UTF-16 のバイト順マークがあります: kivo は Shift-JIS "
    "として読むので、行もフィールドも正しく読めません";
std::string utf16_nuls(int nuls) {
  return "UTF-16? 文字の間に NUL バイトが挟まっています (" + std::to_string(nuls) +
         " 個): kivo は Shift-JIS として読むので、行もフィールドも正しく読めません";
}
const std::string kTooManyRecords =
    "10001 番目のレコードです: kivo はこのファイルを読むたびにメッセージ 4 "
    "(レコードの数が多すぎます) で終わります";
const std::string kTooManyLines =
    "65536 行目です: kivo の行番号はここから 0 に戻ります ($n、目次、タグファイルの行番号)";
std::string missing(int count, const std::string& lines) {
  return std::to_string(count) + " 件のレコードに -a のアドレスがありません (行 " + lines +
         "): kivo の走査はこれらを選ばないので、-u のときしか書かれず、この -a で -o "
         "を使うとファイルから消えます";
}
// The finding is placed at the later record, and the number given here is the line of the earlier
// one, which is the one -s -df keeps.
std::string tie(int kept) {
  return "このレコードのキーは " + std::to_string(kept) +
         " 行目のレコードのキーと先頭 30 バイトで一致し、その後で異なります: -s "
         "ではファイルの順に並び、-s -df ではこちらが重複として落とされます";
}
std::string index_count(int shown, int records) {
  return "目次の件数 " + std::to_string(shown) + " がレコードの数 " + std::to_string(records) +
         " と合いません: -i はこの目次を書き直します";
}
std::string index_entries(int shown, int records) {
  return "目次の項目は " + std::to_string(shown) + " 行で、レコードの数 " +
         std::to_string(records) + " と合いません: -i はこの目次を書き直します";
}
std::string index_line(int shown, int actual) {
  return "目次の行番号 " + std::to_string(shown) + " がレコードの行 " + std::to_string(actual) +
         " と合いません: -i はこの目次を書き直します";
}
const std::string kFinalCtrlZ =
    "ファイルの最後が ^Z (0x1A) です: kivo "
    "はこれを普通のバイトとして読み、最後のレコードの最後の行 (レコードがなければ注釈行) とします";
const std::string kUserDefined =
    "外字 0xF040 です: 標準の字形がなく、UTF-8 では私用領域の U+E000 になります";
std::string omitted(int n) {
  return "同じ指摘がここから先にもあと " + std::to_string(n) + " 件あります";
}
const std::string kTagBadLine =
    "タグ行ではありません: kivo はメッセージ 6 (不適切な行が見つかりました) "
    "を書き、この行を使いません";
std::string tag_lf(const std::string& tag) {
  return "行番号の直後が LF です: kivo は次の LF までを読み捨てるので、次の行のタグ (" + tag +
         ") を使いません";
}
const std::string kTagLfPlain =
    "行番号の直後が LF です: kivo は次の LF までを読み捨てるので、次の行を読みません";
std::string tag_no_file(const std::string& name) {
  return "データファイル " + name +
         " がオープンできません: kivo はメッセージ 2 を書き、このファイルのタグを使いません";
}
std::string tag_past_end(int number, const std::string& name, int lines) {
  return "行番号 " + std::to_string(number) + " は " + name + " の最後の行 (" +
         std::to_string(lines) +
         " 行目) より後です: kivo はこのタグでファイルの最後のレコードを書きます";
}
std::string tag_too_many(const std::string& name) {
  return "37 番目のデータファイル " + name +
         " です: kivo はメッセージ 3 (ファイルの数が多すぎます) で終わります";
}

// ---- Line ends ----

TEST(KivocheckLineEnds, LfWithoutCr) {
  // The column is that of the LF itself: "@a x" fills columns 1 to 4, so the LF is at 5. The CR LF
  // that ends the second line draws no finding.
  expect_output(check("@a x\n@b y\r\n"), found("D", 1, 5, "error", kLfAlone) + totals(1, 0, 0), "",
                1);
}
TEST(KivocheckLineEnds, LfWithoutCrKivoCopiesOnIntoTheNextLine) {
  // The scan sees two records; the first one's copy runs on to the CR.
  expect_output(run_on_data("@a x\n@b y\r\n", {}), "@a x\n@b y\r\n@b y\r\n");
}

TEST(KivocheckLineEnds, CrFollowedByAnotherByte) {
  expect_output(check("@a\rb c\r\n"), found("D", 1, 3, "error", cr_other("0x62")) + totals(1, 0, 0),
                "", 1);
}
TEST(KivocheckLineEnds, CrFollowedByAnotherByteKivoDropsThatByte) {
  // The b after the CR is read in place of an LF and lost, and CR LF is written for the line end.
  // What is left, " c", becomes a further line of the same record because it has no record mark.
  expect_output(run_on_data("@a\rb c\r\n", {}), "@a\r\n c\r\n");
}

TEST(KivocheckLineEnds, LoneCrAtTheEnd) {
  // Only a warning, unlike a CR followed by another byte, because no data byte is lost here. The
  // status is still 1.
  expect_output(check("@a\r"), found("D", 1, 3, "warning", kCrAtEnd) + totals(0, 1, 0), "", 1);
}
TEST(KivocheckLineEnds, LoneCrAtTheEndKivoWritesCrLf) {
  expect_output(run_on_data("@a\r", {}), "@a\r\n");
}

// ---- Double-byte characters ----

TEST(KivocheckCharacters, LeadByteBeforeCr) {
  expect_output(check("@a \x82\r\n@b c\r\n"), found("D", 1, 4, "error", kLeadCr) + totals(1, 0, 0),
                "", 1);
}
TEST(KivocheckCharacters, LeadByteBeforeCrKivoFieldRunsPastTheLineEnd) {
  // The second field of the first record starts at the lead byte, takes the CR as its trail and
  // runs on through "\n@b" to the next blank. The scan still sees two records, so the second one
  // prints its own field, "c".
  expect_output(run_on_data("@a \x82\r\n@b c\r\n", {"-e", "$12.|$m"}), "\x82\r\n@b|\r\nc|\r\n");
}

TEST(KivocheckCharacters, LeadByteBeforeLf) {
  expect_output(check("@a \x82\nb\r\n"), found("D", 1, 4, "error", kLeadLf) + totals(1, 0, 0), "",
                1);
}
TEST(KivocheckCharacters, LeadByteBeforeLfKivoTakesTheLfIntoTheField) {
  // With the LF taken as a trail byte there is no line end before the final CR LF, so the field is
  // the three bytes 0x82, LF and b, and only one record is written.
  expect_output(run_on_data("@a \x82\nb\r\n", {"-e", "$12.|$m"}), "\x82\nb|\r\n");
}

TEST(KivocheckCharacters, LeadByteAtTheEnd) {
  expect_output(check("@a \x82"), found("D", 1, 4, "error", kLeadEof) + totals(1, 0, 0), "", 1);
}
TEST(KivocheckCharacters, LeadByteAtTheEndKivoReadsHalfACharacter) {
  // The format has no $m, so the output ends right after the bar and shows that the field holds
  // the single byte 0x82 and nothing added to it.
  expect_output(run_on_data("@a \x82", {"-e", "$12.|"}), "\x82|");
}

TEST(KivocheckCharacters, TrailByteOutsideTheRanges) {
  expect_output(check("@a\x82 b\r\n"), found("D", 1, 3, "error", kBadTrail) + totals(1, 0, 0), "",
                1);
}
TEST(KivocheckCharacters, TrailByteOutsideTheRangesKivoSwallowsTheBlank) {
  // The blank is the lead byte's trail: the line has one field.
  expect_output(run_on_data("@a\x82 b\r\n", {"-e", "$12.|$11.|$m"}), "|a\x82 b|\r\n");
}

TEST(KivocheckCharacters, CodeWithoutACharacter) {
  // Two codes are needed because they are read differently: 0x8540 is a lead byte with a trail in
  // the accepted range, 0x80 a character of one byte. Each has its own message, and both are
  // reported at the column of their first byte.
  expect_output(check("@\x85\x40\r\n"), found("D", 1, 2, "error", kUnassigned) + totals(1, 0, 0),
                "", 1);
  expect_output(check("@\x80\r\n"), found("D", 1, 2, "error", kUnassignedByte) + totals(1, 0, 0),
                "", 1);
}
TEST(KivocheckCharacters, CodeWithoutACharacterKivoShowsReplacementCharacter) {
  for (const std::string data : {"@\x85\x40\r\n", "@\x80\r\n"}) {
    // Output goes to a pipe with KIVO_CHARSET=utf-8 so that the conversion for display takes
    // place. EF BF BD is U+FFFD in UTF-8; the double-byte code gives one such character, not one
    // for each of its bytes.
    Result r = run({.files = {{"D", data}},
                    .args = {"D"},
                    .out_sink = Sink::Pipe,
                    .env = {"KIVO_CHARSET=utf-8"}});
    expect_output(r, "@\xEF\xBF\xBD\r\n");
  }
}

TEST(KivocheckCharacters, UserDefinedCharacterIsANote) {
  // No status is passed to expect_output, so 0 is expected: a note alone does not make the run
  // fail. The same holds for the final ^Z.
  expect_output(check("@\xF0\x40\r\n"), found("D", 1, 2, "note", kUserDefined) + totals(0, 0, 1));
}
TEST(KivocheckCharacters, UserDefinedCharacterKivoShowsPrivateUseCharacter) {
  Result r = run({.files = {{"D", "@\xF0\x40\r\n"}},
                  .args = {"D"},
                  .out_sink = Sink::Pipe,
                  .env = {"KIVO_CHARSET=utf-8"}});
  expect_output(r, "@\xEE\x80\x80\r\n");
}

TEST(KivocheckCharacters, NulByte) {
  // The s suffix keeps the bytes after the NUL. Without it the string would be built from a C
  // string and end at "@a", and the fixture would lose the very byte it is about.
  expect_output(check("@a\0b c\r\n"s), found("D", 1, 3, "warning", kNul) + totals(0, 1, 0), "", 1);
}
TEST(KivocheckCharacters, NulByteKivoEndsTheFieldOfL) {
  // The field is "a" because it ends at the NUL, and L03 fills it with blanks to three columns;
  // the b after the NUL does not appear.
  expect_output(run_on_data("@a\0b c\r\n"s, {"-e", "$11L03|$m"}), "a  |\r\n");
}

TEST(KivocheckCharacters, ManyOfOneKindAreCountedAfterTheFirstTen) {
  // The twelve NULs take columns 2 to 13, after the record mark in column 1.
  std::string data = concat(std::string("@"), std::string(12, '\0'), "\r\n");
  std::string expected;
  for (int c = 2; c <= 11; ++c) expected += found("D", 1, c, "warning", kNul);
  // Findings one to ten are at columns 2 to 11, so the note sits at column 12, where the eleventh
  // would have been, and says that 2 more follow. The totals still count all 12 warnings, and the
  // note about the omitted ones is not counted among the notes.
  expected += found("D", 1, 12, "note", omitted(2)) + totals(0, 12, 0);
  expect_output(check(data), expected, "", 1);
}

// ---- Character sets ----

// The example catalogue's entry, saved by a UTF-8 editor.
const std::string kUtf8Record =
    "@こころ 夏目漱石 913.6 1914\r\n@坊っちゃん 夏目漱石 913.6 1906\r\n";

TEST(KivocheckCharacterSet, Utf8FileNamesItselfAndNothingElse) {
  // Column 10 is the last byte of こころ: its nine bytes take columns 2 to 10, and the final 0x8D is
  // a lead byte followed by a blank. The second place is in the next line, where the bytes 0x83
  // 0xE3 inside ゃん form a code without a character. Both are folded into the one finding.
  expect_output(check(kUtf8Record), found("D", 1, 10, "error", utf8_guess(2)) + totals(1, 0, 0), "",
                1);
}
// The key is given in Shift-JIS, as a terminal of that character set would send it, while the file
// holds the UTF-8 bytes of the same name. The comparison is of bytes, so no record is selected and
// the run still ends with status 0.
TEST(KivocheckCharacterSet, Utf8FileKivoReadsWrongKeys) {
  // The author's name, typed in Shift-JIS, finds none of his books.
  expect_output(run_on_data(kUtf8Record, {"-a12", "-k", sjis("夏目漱石")}), "");
}

TEST(KivocheckCharacterSet, Utf16ByteOrderMark) {
  // The mark decides the matter alone: the NULs after it and the CR without an LF next to it add
  // no findings of their own.
  expect_output(check("\xFF\xFE@\0a\0\r\0\n\0"s),
                found("D", 1, 1, "error", kUtf16Bom) + totals(1, 0, 0), "", 1);
}
TEST(KivocheckCharacterSet, Utf16ByteOrderMarkKivoFindsNoRecord) {
  expect_output(run_on_data("\xFF\xFE@\0a\0\r\0\n\0"s, {}), "");
}

TEST(KivocheckCharacterSet, NulInterleavedText) {
  // Each of the six characters, CR and LF included, is followed by one NUL, hence 6. The position
  // is that of the first NUL, and the single error replaces the NUL warnings and the line end
  // finding that these bytes would otherwise give.
  expect_output(check("@\0a\0 \0b\0\r\0\n\0"s),
                found("D", 1, 2, "error", utf16_nuls(6)) + totals(1, 0, 0), "", 1);
}
TEST(KivocheckCharacterSet, NulInterleavedTextKivoKeysAreEmpty) {
  // The NUL follows the record mark directly, so the first field is empty and L03 prints three
  // blanks.
  expect_output(run_on_data("@\0a\0 \0b\0\r\0\n\0"s, {"-e", "$11L03|$m"}), "   |\r\n");
}

// ---- Limits ----

TEST(KivocheckLimits, MoreThanTenThousandRecords) {
  // The finding is at the first record over the limit. 10000 records are still accepted, which the
  // random corpus further down shows by giving no findings.
  expect_output(check(repeated("@r\r\n", 10001)),
                found("D", 10001, 1, "error", kTooManyRecords) + totals(1, 0, 0), "", 1);
}
TEST(KivocheckLimits, MoreThanTenThousandRecordsKivoEndsWithMessageFour) {
  expect_output(run_on_data(repeated("@r\r\n", 10001), {}), "", msg::too_many_records(), 1);
}

TEST(KivocheckLimits, MoreThan65535Lines) {
  expect_output(check(repeated("x\r\n", 65536) + "@a\r\n"),
                found("D", 65536, 1, "warning", kTooManyLines) + totals(0, 1, 0), "", 1);
}
TEST(KivocheckLimits, MoreThan65535LinesKivoLineNumbersWrap) {
  expect_output(run_on_data(repeated("x\r\n", 65536) + "@a\r\n", {"-e", "$n$m"}), "    1\r\n");
}

// ---- Keys (-a) ----

const std::string kMissing = "@a b\r\n@c\r\n@d e\r\n";

TEST(KivocheckKeys, RecordsWithoutTheAddress) {
  expect_output(check(kMissing, {"-a12"}),
                found("D", 2, 1, "warning", missing(1, "2")) + totals(0, 1, 0), "", 1);
  expect_output(check(kMissing), "");  // without -a there are no key checks
  std::string many = repeated("@x\r\n", 7) + "@y z\r\n";
  expect_output(check(many, {"-a12"}),
                found("D", 1, 1, "warning", missing(7, "1, 2, 3, 4, 5 ほか")) + totals(0, 1, 0), "",
                1);
}
TEST(KivocheckKeys, AddressTypedOnAUtf8LocaleIsReadAsKivoReadsIt) {
  // The reading ﾖﾐ typed in UTF-8: read as its Shift-JIS form on a UTF-8
  // locale, as kivo reads it, and as its bytes under the C locale.
  const std::string data = "@a\r\n" + sjis("ﾖﾐ") + " x\r\n@b\r\n";
  const std::vector<std::string> args = {"-as2", "ﾖﾐ", "D"};
  Result utf8_locale =
      run({.files = {{"D", data}}, .args = args, .env = {"LC_ALL=C.UTF-8"}, .program = kKivocheck});
  expect_output(utf8_locale, found("D", 3, 1, "warning", missing(1, "3")) + totals(0, 1, 0), "", 1);
  Result c_locale =
      run({.files = {{"D", data}}, .args = args, .env = {"LC_ALL=C"}, .program = kKivocheck});
  expect_output(c_locale, found("D", 1, 1, "warning", missing(2, "1, 3")) + totals(0, 1, 0), "", 1);
}
TEST(KivocheckKeys, RecordsWithoutTheAddressKivoWritesThemOnlyWithU) {
  expect_output(run_on_data(kMissing, {"-a12"}), "@a b\r\n@d e\r\n");
  expect_output(run_on_data(kMissing, {"-a12", "-u"}), "@c\r\n");
  // Here D is both input and output, so the records that the scan does not select are gone from
  // the file afterwards. This is the loss that the warning message announces, and it happens
  // without any message from kivo.
  Result r = run({.files = {{"D", kMissing}}, .args = {"-a12", "-o", "D"}});
  expect_output(r, "");
  EXPECT_EQ(r.files["D"], "@a b\r\n@d e\r\n");
}

// Keys that agree in their first 30 bytes: the second record's sorts first
// by its 31st byte, but keys are 30 bytes.
const std::string kTied =
    concat(std::string("@"), std::string(30, 'k'), "2 x\r\n@", std::string(30, 'k'), "1 y\r\n");

TEST(KivocheckKeys, KeysThatTieInTheirFirstThirtyBytes) {
  expect_output(check(kTied, {"-a11"}), found("D", 2, 1, "warning", tie(1)) + totals(0, 1, 0), "",
                1);
  expect_output(check(kTied, {"-a12"}), "");  // the second fields differ early
}
TEST(KivocheckKeys, KeysThatTieKivoKeepsFileOrderAndDropsTheSecond) {
  // A comparison of the whole keys would put the second record first, because 1 sorts before 2.
  // The unchanged order shows that the 31st byte plays no part.
  expect_output(run_on_data(kTied, {"-s"}), kTied);
  expect_output(run_on_data(kTied, {"-s", "-df"}),
                concat(std::string("@"), std::string(30, 'k'), "2 x\r\n"));
}

// ---- Table of contents ----

TEST(KivocheckIndex, TableThatDoesNotMatchTheRecords) {
  const std::string data = "#INDEX     1\r\nD     9: a\r\n@a\r\n@b\r\n";
  expect_output(check(data),
                found("D", 1, 1, "warning", index_count(1, 2)) +
                    found("D", 1, 1, "warning", index_entries(1, 2)) +
                    found("D", 2, 7, "warning", index_line(9, 3)) + totals(0, 3, 0),
                "", 1);
}
TEST(KivocheckIndex, TableThatMatchesIsClean) {
  // The table is made by kivo itself and then checked. Entries carry the file name, which works
  // because both helpers call the file D.
  Result indexed = run_on_data("c\r\n@a\r\n x\r\n@b\r\n", {"-i"});
  expect_output(check(indexed.out), "");
}
TEST(KivocheckIndex, TableThatDoesNotMatchKivoIRewritesIt) {
  expect_output(run_on_data("#INDEX     1\r\nD     9: a\r\n@a\r\n@b\r\n", {"-i"}),
                "#INDEX     2\r\nD     4: a\r\nD     5: b\r\n@a\r\n@b\r\n");
}

// ---- ^Z ----

TEST(KivocheckCtrlZ, FinalCtrlZIsANote) {
  expect_output(check("@a\r\n\x1a"), found("D", 2, 1, "note", kFinalCtrlZ) + totals(0, 0, 1));
}
TEST(KivocheckCtrlZ, FinalCtrlZKivoWritesItAsTheRecordsLastLine) {
  expect_output(run_on_data("@a\r\n\x1a", {}), "@a\r\n\x1a\r\n");
}

// ---- Tag files ----

const std::string kTagData = "@a\r\n@b\r\n@c\r\n@d\r\n";

// Puts the tags into T and supplies A.DAT unless the test brings its own. Its four records take
// one line each, so a tag with number n stands for the nth record, up to 4.
Result check_tags(const std::string& tags, std::map<std::string, std::string> files = {}) {
  files["T"] = tags;
  if (!files.count("A.DAT")) files["A.DAT"] = kTagData;
  return check_files(files, {"-T", "T"});
}
// Builds the same folder as check_tags() and differs only in the program run. A change to the
// default data or to the names must be made in both, or the pairs of tests no longer compare the
// same fixture.
Result kivo_tags(const std::string& tags, std::map<std::string, std::string> files = {}) {
  files["T"] = tags;
  if (!files.count("A.DAT")) files["A.DAT"] = kTagData;
  return run({.files = files, .args = {"-T", "T"}});
}

TEST(KivocheckTags, LineThatIsNoTagLine) {
  // The first line has a file name but no number. The second is a proper tag line and adds nothing
  // to the findings.
  expect_output(check_tags("A.DAT\r\nA.DAT 2\r\n"),
                found("T", 1, 1, "warning", kTagBadLine) + totals(0, 1, 0), "", 1);
}
TEST(KivocheckTags, LineThatIsNoTagLineKivoWritesMessageSix) {
  // Message 6 does not stop the run: the next tag is still used and the status stays 0, although
  // kivocheck gives 1 for the same file.
  expect_output(kivo_tags("A.DAT\r\nA.DAT 2\r\n"), "@b\r\n", msg::bad_tag_line());
}

TEST(KivocheckTags, NumberFollowedByLfSwallowsTheNextLine) {
  expect_output(check_tags("A.DAT 2\nA.DAT 3\nA.DAT 4\n"),
                found("T", 1, 8, "error", tag_lf("A.DAT 3")) + totals(1, 0, 0), "", 1);
  // When the swallowed line is not a tag line, the message names no tag, and the line is not
  // reported as a bad one either.
  expect_output(check_tags("A.DAT 2\nxx\nA.DAT 3\r\n"),
                found("T", 1, 8, "error", kTagLfPlain) + totals(1, 0, 0), "", 1);
}
TEST(KivocheckTags, NumberFollowedByLfKivoSkipsTheNextTag) {
  expect_output(kivo_tags("A.DAT 2\nA.DAT 3\nA.DAT 4\n"), "@b\r\n@d\r\n");
  expect_output(kivo_tags("A.DAT 2\nxx\nA.DAT 3\r\n"), "@b\r\n@c\r\n");  // no message 6 for xx
}

TEST(KivocheckTags, DataFileThatCannotBeOpened) {
  // Names in a tag file are turned to upper case, so both lines mean B.DAT. The file is reported
  // once, at the first tag that names it.
  expect_output(check_tags("b.dat 1\r\nB.DAT 2\r\n"),
                found("T", 1, 1, "error", tag_no_file("B.DAT")) + totals(1, 0, 0), "", 1);
}
TEST(KivocheckTags, DataFileThatCannotBeOpenedKivoWritesMessageTwo) {
  expect_output(kivo_tags("b.dat 1\r\n"), "", msg::cannot_open("B.DAT"), 1);
}

TEST(KivocheckTags, LinePastTheEndOfTheDataFile) {
  // A.DAT has four lines, so 9 lies past its end. This is a warning and not an error, as kivo
  // still writes a record for the tag, namely the last one.
  expect_output(check_tags("A.DAT 9\r\n"),
                found("T", 1, 1, "warning", tag_past_end(9, "A.DAT", 4)) + totals(0, 1, 0), "", 1);
}
TEST(KivocheckTags, LinePastTheEndKivoWritesTheLastRecord) {
  expect_output(kivo_tags("A.DAT 9\r\n"), "@d\r\n");
}

std::map<std::string, std::string> many_data_files(std::string* tags) {
  std::map<std::string, std::string> files;
  for (int i = 1; i <= 37; ++i) {
    std::string name = concat(std::string("F"), std::to_string(i));
    files[name] = concat(std::string("@"), name, "\r\n");
    tags->append(concat(name, " 1\r\n"));
  }
  return files;
}

TEST(KivocheckTags, MoreThanThirtySixDataFiles) {
  std::string tags;
  std::map<std::string, std::string> files = many_data_files(&tags);
  // check_tags() adds A.DAT to the folder as well, but no tag names it, so it does not count
  // towards the 36 files allowed.
  expect_output(check_tags(tags, files),
                found("T", 37, 1, "error", tag_too_many("F37")) + totals(1, 0, 0), "", 1);
}
TEST(KivocheckTags, MoreThanThirtySixDataFilesKivoEndsWithMessageThree) {
  std::string tags;
  std::map<std::string, std::string> files = many_data_files(&tags);
  // Nothing is written for the 36 files before the one too many: the output is empty, with message
  // 3 and status 1.
  expect_output(kivo_tags(tags, files), "", msg::too_many_files(), 1);
}

// ---- The run ----

TEST(KivocheckRun, ExampleFilesAreClean) {
  const std::string examples = std::string(KIVO_SOURCE_DIR) + "/examples/";
  for (const char* name : {"library.txt", "loans.txt"}) {
    Result r = run({.args = {examples + name}, .program = kKivocheck});
    expect_output(r, "");
  }
  // Run through the shell so that the working folder can be set to the examples: tags.txt is given
  // as a relative name. The quotes around the program keep a path with blanks in one piece.
  ShellResult tags =
      shell({.command = std::string("'") + kKivocheck + "' -T tags.txt", .dir = examples});
  EXPECT_EQ(tags.out, "");
  EXPECT_EQ(tags.err, "");
  EXPECT_EQ(tags.status, 0);
}

TEST(KivocheckRun, StandardInputIsReadAsItsBytes) {
  for (Stdin kind : {Stdin::File, Stdin::Pipe}) {
    // No file is named, so the standard input is read, both as a file and as a pipe. The charset
    // setting does not change the reading, and the finding carries 標準入力 in place of a file name.
    Result r = run({.stdin_kind = kind,
                    .input = "@a\rb\r\n",
                    .env = {"KIVO_CHARSET=utf-8"},
                    .program = kKivocheck});
    expect_output(r, found(sjis("標準入力"), 1, 3, "error", cr_other("0x62")) + totals(1, 0, 0), "",
                  1);
  }
}

TEST(KivocheckRun, FindingsFollowTheDisplayRule) {
  Result r = run({.files = {{"D", "@a\0\r\n"s}},
                  .args = {"D"},
                  .out_sink = Sink::Pipe,
                  .env = {"KIVO_CHARSET=utf-8"},
                  .program = kKivocheck});
  // The whole expected text, the closing line included, is converted at once, because with this
  // setting and a pipe the output comes in UTF-8.
  expect_output(r, utf8(found("D", 1, 3, "warning", kNul) + totals(0, 1, 0)), "", 1);
}

TEST(KivocheckRun, FileNameShownAsGiven) {
  // The lower-case name appears unchanged, in contrast to names read from a tag file, which are
  // shown in upper case.
  Result r = check_files({{"d.txt", "@a\0\r\n"s}}, {"d.txt"});
  expect_output(r, found("d.txt", 1, 3, "warning", kNul) + totals(0, 1, 0), "", 1);
}

TEST(KivocheckRun, FileThatCannotBeReadGivesStatusTwo) {
  // The good file after the missing one does not bring the status back to 0, and the message goes
  // to the error output, leaving the standard output empty.
  Result r = check_files({{"D", "@a\r\n"}}, {"missing", "D"});
  expect_output(r, "", sjis("kivocheck: ファイル missing がオープンできません\n"), 2);
  // The shell opens a directory as standard input without trouble, and only reading it fails. This
  // reaches the message for a failed read and not the one for a failed open.
  ShellResult dir = shell({.command = std::string("'") + kKivocheck + "' < ."});
  EXPECT_EQ(dir.out, "");
  EXPECT_EQ(dir.err, sjis("kivocheck: ファイル 標準入力 の読み込みに失敗しました\n"));
  EXPECT_EQ(dir.status, 2);
}

TEST(KivocheckRun, RefusedCharsetSettingNamesTheAcceptedOnes) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string shown;
  };
  // Both programs must refuse the setting with the same sentence, differing only in the name in
  // front, and before they write any output.
  for (const Case& c :
       {Case{kKivocheck, {"D"}, "kivocheck"}, Case{kKivoconv, {"--to-kivo", "D"}, "kivoconv"}}) {
    Result r = run({.files = {{"D", "@a\r\n"}},
                    .args = c.args,
                    .env = {"KIVO_CHARSET=UTF-16"},
                    .program = c.program});
    expect_output(r, "", sjis(c.shown + ": KIVO_CHARSET=UTF-16 は使えません(sjis, utf-8, auto)\n"),
                  2);
  }
}

// A read that fails is never the end of the file: no findings of the file,
// a message, status 2.
TEST(KivocheckRun, FailedReadGivesStatusTwoAndNoFindings) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  // The value picks the read that fails: 1 is the very first, 2 comes after part of the file has
  // already been read. In the second case the findings of the part that was read must not appear
  // either.
  for (const char* when : {"1", "2"}) {
    const std::string big = repeated("@a\0\r\n", 40000);  // more than one read
    ScratchFolder dir("kivocheck-read");
    write_file(dir.at("D"), big);
    // -P limits the injected failure to D, so the reads the program loader makes are not touched.
    // The trace itself goes to /dev/null, and what strace still writes to the error output is
    // removed by without_strace_notes().
    ShellResult r = shell({.command = std::string("strace -o /dev/null -P D -e trace=pread64 "
                                                  "-e inject=pread64:error=EIO:when=") +
                                      when + " '" + kKivocheck + "' D",
                           .dir = dir.path(),
                           .env = {kTracedEnv}});
    EXPECT_EQ(r.out, "") << when;
    EXPECT_EQ(without_strace_notes(r.err),
              sjis("kivocheck: ファイル D の読み込みに失敗しました\n"));
    EXPECT_EQ(r.status, 2);
  }
}

// A data file named by a tag file whose read fails was opened: it is no
// finding about the tag file but a file that could not be read, as kivo ends
// its run there with message 2.
TEST(KivocheckRun, FailedReadOfATaggedDataFileIsNoFindingButStatusTwo) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  for (const char* when : {"1", "2"}) {
    ScratchFolder dir("kivocheck-read");
    write_file(dir.at("A.DAT"), repeated("@a\r\n", 40000));  // more than one read
    write_file(dir.at("T"), "A.DAT 1\r\n");
    ShellResult r =
        shell({.command = std::string("strace -o /dev/null -P A.DAT -e trace=pread64,read "
                                      "-e inject=pread64:error=EIO:when=") +
                          when + "+ -e inject=read:error=EIO:when=" + when + "+ '" + kKivocheck +
                          "' -T T",
               .dir = dir.path(),
               .env = {kTracedEnv}});
    EXPECT_EQ(r.out, "") << when;
    EXPECT_EQ(without_strace_notes(r.err),
              sjis("kivocheck: ファイル A.DAT の読み込みに失敗しました\n"));
    EXPECT_EQ(r.status, 2);
  }
}

TEST(KivocheckRun, UsageAndHelp) {
  // The help goes to the error output with status 0. Its text is then reused as the expected
  // output of refused options, which print the same text but end with status 2.
  Result help = check_files({}, {"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.err.find("kivocheck"), std::string::npos);
  EXPECT_EQ(help.out, "");
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"-x"}, {"-@"}, {"-as"}}) {
    Result r = check_files({}, args);
    expect_output(r, "", help.err, 2);
  }
}

TEST(KivocheckRun, OptionsReadAsKivoReadsThem) {
  // -@ and -, change what a record and a field are; -as finds the line by
  // content.
  expect_output(check("#a\r\n#b\r\n", {"-@", "#", "-a12"}),
                found("D", 1, 1, "warning", missing(2, "1, 2")) + totals(0, 1, 0), "", 1);
  // With the comma as separator, b is the second field and the address is present. Without the -,
  // option the whole "a,b" would be one field.
  expect_output(check("@a,b\r\n", {"-,", ",", "-a12"}), "");
  expect_output(check("@a\r\nk v\r\n@b\r\n", {"-as2", "k"}),
                found("D", 3, 1, "warning", missing(1, "3")) + totals(0, 1, 0), "", 1);
}

// Characters after the last one an option examines are ignored, as kivo
// ignores them; an -a whose strings run past the last word is a usage error.
TEST(KivocheckRun, OptionWordsReadAsKivoReadsThem) {
  // The literal is split after \x0c because the a and c that follow are hexadecimal digits and
  // would be read as part of the escape. -@L means ^L, the byte 0x0C, and the x after it is
  // ignored.
  expect_output(check("\x0c" "a b\r\n\x0c" "c\r\n", {"-@Lx", "-a12"}),
                found("D", 2, 1, "warning", missing(1, "2")) + totals(0, 1, 0), "", 1);
  expect_output(check_files({{"A.DAT", kTagData}, {"T", "A.DAT 9\r\n"}}, {"-Tx", "T"}),
                found("T", 1, 1, "warning", tag_past_end(9, "A.DAT", 4)) + totals(0, 1, 0), "",
                1);
  const Result help = check_files({}, {"-h"});
  // Two s ask for two strings, and only one word is left to supply them.
  expect_output(check_files({}, {"-ass", "x"}), "", help.err, 2);
}

// A word of kivo that kivocheck does not take is said once, by the option
// it names, whatever follows it.
TEST(KivocheckRun, OptionsOfKivoAloneAreRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The full word is added in parentheses only when it is longer than the option, as in -s (-sr).
  // The third case has an unknown -x behind the refused word and the last lacks the string for -e;
  // neither changes the message, as the first refused word ends the reading of the options.
  const std::vector<Case> cases = {
      {{"-sr", "D"}, "kivocheck: オプション -s (-sr) は kivocheck では使えません\n"},
      {{"-k", "x", "D"}, "kivocheck: オプション -k は kivocheck では使えません\n"},
      {{"-a12", "-kwx", "-x"}, "kivocheck: オプション -kw (-kwx) は kivocheck では使えません\n"},
      {{"-h2"}, "kivocheck: オプション -h2 は kivocheck では使えません\n"},
      {{"-e"}, "kivocheck: オプション -e は kivocheck では使えません\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    expect_output(check_files({{"D", "@a\r\n"}}, c.args), "", sjis(c.message), 2);
  }
}

// ---- UTF-8 pasted into Shift-JIS lines; files without records; the text
// of a table of contents; the order of the findings ----

// The message of a run: the word as UTF-8 (shown here in Shift-JIS, its
// form there) and the bytes as kivo reads them.
std::string pasted(const std::string& word) {
  // The second word is left outside sjis() on purpose: its raw UTF-8 bytes must stand in the
  // Shift-JIS message as they stand in the file. Converting them would show the right characters
  // twice and hide the damage.
  return sjis("UTF-8 の「" + word + "」が貼り込まれています: kivo は Shift-JIS として「") + word +
         sjis("」と読むので、キーも文字列の検索も合いません");
}
// Puts the line together without found(), which would run the already converted message through
// sjis() a second time.
std::string pasted_found(const std::string& name, int line, int column, const std::string& word) {
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) +
         ": warning: " + pasted(word) + "\n";
}

TEST(KivocheckPasted, Utf8PastedIntoAShiftJisLine) {
  const std::string data = "@\x88\x9f 3021\r\n mute / すいません\r\n";
  // The text " mute / " fills eight columns, so the word starts at 9. The bytes 0x88 0x9F in the
  // first line are Shift-JIS and not valid UTF-8, so the file as a whole cannot be taken for UTF-8
  // and the word is reported by itself.
  expect_output(check(data), pasted_found("D", 2, 9, "すいません") + totals(0, 1, 0), "", 1);
}
TEST(KivocheckPasted, Utf8PastedIntoAShiftJisLineKivoReadsOtherCharacters) {
  const std::string data = "@\x88\x9f 3021\r\n mute / すいません\r\n";
  // The search word is typed in UTF-8 and converted to Shift-JIS, while the file holds its UTF-8
  // bytes, so the search finds no record.
  expect_output(run({.files = {{"D", data}},
                     .args = {"-K", "すいません", "D"},
                     .env = {"KIVO_CHARSET=utf-8"}}),
                "");
  expect_output(run({.files = {{"D", data}},
                     .args = {"D"},
                     .out_sink = Sink::Pipe,
                     .env = {"KIVO_CHARSET=utf-8"}}),
                "@亜 3021\r\n mute / 縺吶＞縺ｾ縺帙ｓ\r\n");
}

// A file that is UTF-8 throughout is said once, not at every run.
TEST(KivocheckPasted, FileThatIsUtf8ThroughoutIsOneFinding) {
  // The lead byte 0x8D that ends こころ stands right before the CR, at column 23: 1 for the mark, 12
  // for the name, 1 blank and 9 for the word.
  expect_output(check("@夏目漱石 こころ\r\n@森鴎外 舞姫\r\n"),
                found("D", 1, 23, "error", utf8_guess(2)) + totals(1, 0, 0), "", 1);
}

// Records that hold every assigned code once, in code order (but the
// user-defined ones, which are notes), among characters drawn at random from
// those of ordinary text (kana, full-width letters, symbols, the kanji of
// the first level), with ASCII between and beside them.
std::string random_corpus(std::mt19937& rng, int records) {
  // Draws come straight from the generator with %, whose sequence the standard fixes, so the same
  // seed gives the same text with any library. Changing the number or order of the draws changes
  // the whole corpus.
  auto table = Cp932Table::build();
  std::vector<std::string> every, ordinary;
  // Starting at 0x20 keeps NUL, CR, LF and ^Z out of the text; each would cause a finding by
  // itself. A value below 0x100 is a single byte and must not be a lead byte, while a larger one
  // needs a lead byte on top.
  for (int code = 0x20; code <= 0xFFFF; ++code) {
    const bool single = code < 0x100;
    if (single ? is_lead(static_cast<uint8_t>(code)) || code == 0x7F
               : !is_lead(static_cast<uint8_t>(code >> 8))) {
      continue;
    }
    if (!table->assigned(static_cast<uint16_t>(code)) ||
        (!single && is_user_defined(static_cast<uint16_t>(code)))) {
      continue;
    }
    std::string c;
    if (!single) c.push_back(static_cast<char>(code >> 8));
    c.push_back(static_cast<char>(code & 0xFF));
    every.push_back(c);
    // A double-byte code goes into both lists up to this bound, so ordinary text can repeat it any
    // number of times, while rarer codes appear only through the ordered list.
    if (!single && code < 0x9873) ordinary.push_back(c);
  }
  size_t next = 0;
  std::string text;
  const char* between[] = {" ", "", "a", "1 ", "(", "/", "\t", "-"};
  for (int i = 0; i < records; ++i) {
    text += "@";
    const int tokens = 2 + static_cast<int>(rng() % 12);
    for (int t = 0; t < tokens; ++t) {
      const int n = 1 + static_cast<int>(rng() % 5);
      for (int k = 0; k < n; ++k) {
        // About one character in three takes the next code in order until the list is used up;
        // after that all come from the ordinary ones.
        text += rng() % 3 == 0 && next < every.size() ? every[next++]
                                                      : ordinary[rng() % ordinary.size()];
      }
      text += between[rng() % 8];
    }
    text += "\r\n";
  }
  // Guards the claim of the callers: with too few records the list would not run out and some
  // codes would go untested. 10000 records hold about 225,000 characters on average, 75,000 of
  // them chances to take the next code, which is more than the loop above can collect.
  EXPECT_EQ(next, every.size());  // every code once
  return text;
}

TEST(KivocheckPasted, RandomRecordsOfEveryCodeAreClean) {
  std::mt19937 rng(10000);
  expect_output(check(random_corpus(rng, 10000)), "");
}

TEST(KivocheckPasted, OneWordPastedIntoRandomRecordsIsFoundThere) {
  // The seed and the number of records are those of the test before, so the corpus is the one
  // known to give no findings, and any finding here comes from the inserted word.
  std::mt19937 rng(10000);
  const std::string corpus = random_corpus(rng, 10000);
  size_t start = 0;
  for (int line = 1; line < 6000; ++line) start = corpus.find("\r\n", start) + 2;
  const size_t end = corpus.find("\r\n", start);  // of line 6000
  for (const std::string word : {"夏目漱石", "すいません", "漱石"}) {
    SCOPED_TRACE(word);
    const std::string data = corpus.substr(0, end) + " " + word + corpus.substr(end);
    // The line has end - start bytes, the inserted blank takes the next column, and the word
    // begins one further on, hence + 2. For a line of 10 bytes that is column 12.
    expect_output(check(data),
                  pasted_found("D", 6000, static_cast<int>(end - start) + 2, word) +
                      totals(0, 1, 0),
                  "", 1);
  }
}

TEST(KivocheckRecords, FileWithoutARecordLineForTheMark) {
  struct Case {
    std::vector<std::string> args;
    std::string data, shown;
  };
  for (const Case& c : std::vector<Case>{{{"-a12"}, "%a 1\r\n%b 2\r\n", "\"@\""},
                                         {{"-@L"}, "%a 1\r\n", "\"^L\""}}) {
    // The lack of any record is said once, and -a12 adds no warning about missing addresses, as
    // there is no record to lack one. A mark that is a control character is shown as "^L" and not
    // as its byte.
    expect_output(check(c.data, c.args),
                  found("D", 1, 1, "warning",
                        "レコードマーク " + c.shown +
                            " で始まる行がありません: kivo はこのファイルから何も書きません") +
                      totals(0, 1, 0),
                  "", 1);
  }
  expect_output(check(""), "");  // an empty file holds nothing
}
TEST(KivocheckRecords, FileWithoutARecordLineKivoWritesNothing) {
  expect_output(run({.files = {{"P.TXT", "%a 1\r\n%b 2\r\n"}}, .args = {"-a12", "P.TXT"}}), "");
}

// The table kivo made while the last record was still "@b 2". Count, number of entries and line
// numbers all agree with the records, so the text of the last entry is the only difference.
const std::string kStaleText = "c\r\n#INDEX     2\r\nT.TXT     5: a 1\r\nT.TXT     6: b 2\r\n@a 1\r\n@bb 2\r\n";

TEST(KivocheckIndex, EntryTextThatNoLongerMatchesItsRecord) {
  const Result indexed = run({.files = {{"T.TXT", "c\r\n@a 1\r\n@b 2\r\n"}},
                              .args = {"-i", "-o", "T.TXT"}});
  // Proves that the stale fixture starts from a real table of kivo: apart from the changed record
  // it is the same text. If this fails, the position expected below means nothing, so the test
  // stops.
  ASSERT_EQ(indexed.files.at("T.TXT"),
            "c\r\n#INDEX     2\r\nT.TXT     5: a 1\r\nT.TXT     6: b 2\r\n@a 1\r\n@b 2\r\n");
  // The name takes five columns and the number ends at column 11; a colon and a blank follow, so
  // the text of the entry starts at 14.
  expect_output(check_files({{"T.TXT", kStaleText}}, {"T.TXT"}),
                found("T.TXT", 4, 14, "warning",
                      "目次の項目の文字列が 6 行目のレコードと違います: -i はこの目次を書き直します") +
                    totals(0, 1, 0),
                "", 1);
  // The entry holds the record's text as -i cuts it: 59 columns, a
  // double-byte character not split.
  const std::string text = repeated("a", 58) + "\x82\xA0";
  // 58 letters and one double-byte character make 60 columns. A cut at 59 would split the
  // character, so the entry ends after the letters, and the check must cut the record in the same
  // way to find them equal.
  const Result cut = run_on_data(concat(std::string("@"), text, "\r\n"), {"-i"});
  expect_output(check(cut.out), "");
}
TEST(KivocheckIndex, EntryTextThatNoLongerMatchesKivoIRewritesIt) {
  expect_output(run({.files = {{"T.TXT", kStaleText}}, .args = {"-i", "T.TXT"}}),
                "c\r\n#INDEX     2\r\nT.TXT     5: a 1\r\nT.TXT     6: bb 2\r\n@a 1\r\n@bb 2\r\n");
}

// The findings of a file come in line and then column order, whenever the
// check finds them.
TEST(KivocheckRun, FindingsOfAFileInLineThenColumnOrder) {
  expect_output(check(kTied + repeated("@r\r\n", 9999) + "\x82", {"-a11"}),
                found("D", 2, 1, "warning", tie(1)) +
                    found("D", 10001, 1, "error", kTooManyRecords) +
                    found("D", 10002, 1, "error", kLeadEof) + totals(2, 1, 0),
                "", 1);
}

// --format=json: one object a finding, the summary last, every file name by
// the one rule (UTF-8, else code page 932, else escaped), read back by a
// JSON parser.
TEST(KivocheckJson, FindingsAsJsonLinesReadBack) {
  ScratchFolder dir("kivocheck-json");
  write_file(dir.at("D"), "@a\r\n@b\nc\r\n");
  write_file(dir.at("名簿.txt"), "%x\r\n");
  // These bytes are not valid UTF-8, so the name is read as code page 932 and comes out as 名簿.TXT.
  write_file(dir.at("\x96\xBC\x95\xEB.TXT"), "@\x82\r\n");  // 名簿 in Shift-JIS
  // 0xFF fits neither character set, so the name is escaped: the byte becomes \xFF and the real
  // backslash is doubled, which keeps the two apart. JSON then doubles every backslash again,
  // which gives the eight in the expected source text around FF.
  write_file(dir.at("\xFF\\x.TXT"), "@\"q\"\r\n 漱石\r\n");
  // The shell's printf builds the two names from octal escapes, so the command line itself stays
  // plain text: \226\274 is 0x96 0xBC. The order of the names here is the order of the findings in
  // the output.
  const std::string command = std::string("'") + kKivocheck +
                              "' --format=json D 名簿.txt \"$(printf '\\226\\274\\225\\353.TXT')\" "
                              "\"$(printf '\\377\\\\x.TXT')\"";
  ShellResult r = shell({.command = command, .dir = dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::string lf = sjis(kLfAlone);
  // Messages are in UTF-8 here, so the constants are compared as they stand. The summary has a
  // kind but no file or line.
  EXPECT_EQ(r.out,
            "{\"file\":\"D\",\"line\":2,\"column\":3,\"level\":\"error\",\"kind\":\"lf-alone\","
            "\"message\":\"" + kLfAlone + "\"}\n"
            "{\"file\":\"名簿.txt\",\"line\":1,\"column\":1,\"level\":\"warning\",\"kind\":"
            "\"no-records\",\"message\":\"レコードマーク \\\"@\\\" で始まる行がありません: kivo "
            "はこのファイルから何も書きません\"}\n"
            "{\"file\":\"名簿.TXT\",\"line\":1,\"column\":2,\"level\":\"error\",\"kind\":"
            "\"lead-cr\",\"message\":\"" + kLeadCr + "\"}\n"
            "{\"file\":\"\\\\xFF\\\\\\\\x.TXT\",\"line\":2,\"column\":2,\"level\":\"warning\","
            "\"kind\":\"pasted-utf8\",\"message\":\"UTF-8 の「漱石」が貼り込まれています: kivo は "
            "Shift-JIS として「貍ｱ遏ｳ」と読むので、キーも文字列の検索も合いません\"}\n"
            "{\"kind\":\"summary\",\"errors\":2,\"warnings\":2,\"notes\":0}\n");
  // Every line is one JSON object, and the names come back as text.
  if (shell({.command = "command -v python3 >/dev/null"}).status != 0) {
    // The exact bytes have been compared by now, so only the reading back is left out where
    // python3 is missing.
    GTEST_SKIP() << "python3 is not installed";
  }
  ShellResult parsed = shell(
      {.command = command +
                  " | python3 -c 'import json, sys\n"
                  "for line in sys.stdin:\n"
                  "    o = json.loads(line)\n"
                  "    print(o.get(\"file\", \"-\"), o.get(\"line\", \"-\"), o[\"kind\"], "
                  "o.get(\"errors\", \"\"))'",
       .dir = dir.path()});
  EXPECT_EQ(parsed.err, "");
  // A finding has no "errors" member, so its line ends in the blank print puts before an empty
  // string. The summary lacks file and line and shows a dash for each. The last name keeps its own
  // escapes, with the layer added by JSON removed.
  EXPECT_EQ(parsed.out,
            "D 2 lf-alone \n名簿.txt 1 no-records \n名簿.TXT 1 lead-cr \n\\xFF\\\\x.TXT 2 "
            "pasted-utf8 \n- - summary 2\n");
}

}  // namespace
}  // namespace kivo::test

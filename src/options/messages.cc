/*
 * Builds the messages from fixed Shift-JIS pieces and writes them to the stream passed in. The
 * report functions choose the pieces; write_naming, write_naming_line and write_numbered put
 * "KIVO: " in front and join them, while report_other_version, which has two names to show, writes
 * its own. The usage text and the macro help are tables of lines that write_lines sends out. Each
 * message or table ends with a flush, so nothing of it waits in the stream when the function
 * returns.
 */
#include "options/messages.h"

#include <string>

#include "data/byte_stream.h"
#include "text/version.h"

namespace kivo {

namespace {

// Texts in Shift-JIS. Numbered messages end in CR LF as stored; the usage
// text and the macro help end their lines in LF, which standard error writes
// as CR LF.
// clang-format off
constexpr const char* kPrefix = "KIVO: ";
// The literal is broken before "C" because a hex escape takes in every hex digit that follows:
// "\x83C" would be one escape too large for a char. The same break is needed wherever a
// character's second byte, or the text after it, is one of 0-9, A-F or a-f.
constexpr const char* kFilePrefix = "\x83t\x83@\x83" "C\x83\x8B ";          // "file "
constexpr const char* kOpenSuffix = " \x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\r\n";          // " cannot be opened"
constexpr const char* kOverwriteSuffix = " \x82\xCC\x8F\xE3\x8F\x91\x82\xAB\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\r\n";     // " could not be overwritten"

// Shared by the report of a value that cannot be converted and the one of a guessed value under
// -o; only the text after the word differs.
constexpr const char* kArgumentPrefix = "\x88\xF8\x90\x94 ";  // "argument "
constexpr const char* kBadValueSuffix = " \x82\xF0\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\r\n";  // " cannot be converted"
// No space follows the "=", so the value joins it as in a shell assignment, for example
// "KIVO_CHARSET=latin1".
constexpr const char* kCharsetPrefix = "KIVO_CHARSET=";
constexpr const char* kBadCharsetSuffix = " \x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1(sjis, utf-8, auto)\r\n";  // " cannot be used (sjis, utf-8, auto)"
constexpr const char* kGuessSuffix = " \x82\xF0 -o \x82\xC5\x8Eg\x82\xA4\x82\xC9\x82\xCD KIVO_CHARSET=utf-8 \x82\xA9 KIVO_CHARSET=sjis \x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\r\n";  // " with -o needs KIVO_CHARSET=utf-8 or KIVO_CHARSET=sjis"
// Stands between the name and the line number. The suffixes that follow the number therefore start
// with a space and the word for "line".
constexpr const char* kLineOf = " \x82\xCC ";  // " of "
constexpr const char* kNotUtf8Suffix = " \x8Ds\x96\xDA\x82\xCD UTF-8 \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(KIVO_CHARSET=utf-8 \x82\xC5\x82\xCD\x83p\x83" "C\x83v\x82\xCD UTF-8 \x82\xC5\x82\xB7\x81" "BShift-JIS \x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x88\xF8\x90\x94\x82\xA9 < \x82\xC5\x97^\x82\xA6\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2)\r\n";  // " line is not UTF-8 (under KIVO_CHARSET=utf-8 a pipe carries UTF-8; give a Shift-JIS file as an argument or with <)"
constexpr const char* kLineEndSuffix = " \x8Ds\x96\xDA\x82\xCC\x8Ds\x96\x96\x82\xAA CR LF \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";  // " line's line end is not CR LF"
constexpr const char* kMendHint = "\x8Ds\x96\x96\x82\xCD kivoconv --mend-line-ends \x82\xC5 CR LF \x82\xC9\x92\xBC\x82\xB9\x82\xDC\x82\xB7\r\n";  // "line ends can be mended to CR LF with kivoconv --mend-line-ends"
// This message names two files, so its text is in two parts: this one goes between the names, and
// kOtherVersionSuffix after the second.
constexpr const char* kOtherVersionOf = " \x82\xCC\x95\xCA\x82\xCC\x94\xC5\x82\xAA ";  // " has another version at "
constexpr const char* kOtherVersionSuffix = " \x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7\r\n";  // " (there)"
constexpr const char* kLineSuffix = " \x8Ds\x96\xDA\x82\xF0\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\r\n";  // " line cannot be converted"

// Indexed by the number of the Error, so an entry put in or taken out in the middle shifts the
// texts of all codes after it. The null entries must not be reached by write_numbered, which makes
// a string_view of what it finds; report sends ERR_OPEN and ERR_OVERWRITE another way before that.
constexpr const char* kMessages[] = {
    nullptr,
    "\x95W\x8F\x80\x93\xFC\x97\xCD\x82\xAA\x95s\x93K\x93\x96\x82\xC5\x82\xB7\r\n",  // standard input unusable
    nullptr,
    "\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7\r\n",  // too many files
    "\x83\x8C\x83R\x81[\x83h\x82\xCC\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7\r\n",  // too many records
    "\x83\x81\x83\x82\x83\x8A\x95s\x91\xAB\x82\xC5\x82\xB7\r\n",  // out of memory
    "\x95s\x93K\x90\xD8\x82\xC8\x8Ds\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD\r\n",  // improper line
    nullptr,
};

// Each element is one line with its own LF. The comma between elements matters: without it two
// neighbouring literals join into one element, and the count drops without an error. Tabs bring
// the explanations to column 16: " -f <f>" fills seven columns and needs two tabs, " -D [<f>]"
// fills nine and needs one.
constexpr const char* kUsage[] = {
    "\x83" "e\x83L\x83X\x83g\x8C^\x83" "f\x81[\x83^\x83x\x81[\x83X\x8Ex\x89\x87\x83" "c\x81[\x83\x8B KIVO (Kivonar) Version " KIVO_VERSION "\n",
    KIVO_RIGHTS_NOTICE "\n",
    "\x8Eg\x97p\x95\xFB\x96@: KIVO [<\x83I\x83v\x83V\x83\x87\x83\x93> \x81" "c] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",
    " <\x83I\x83v\x83V\x83\x87\x83\x93>\n",
    " -D [<f>]\t\x83" "f\x81[\x83^\x83\x82\x81[\x83h(\x83" "f\x83t\x83H\x83\x8B\x83g\x83\x82\x81[\x83h <f>:\x95W\x8F\x80\x93\xFC\x97\xCD\x8Eg\x97p\x8E\x9E\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x96\xBC)\n",
    " -T \t\t\x83^\x83O\x83\x82\x81[\x83h\n",
    " -f <f>\t\t(-T)\x83" "f\x81[\x83^\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0<f>\x82\xC5\x95\xE2\x8A\xAE\n",
    " -@\x81" "c\t\t(DT)\x83\x8C\x83R\x81[\x83h\x83}\x81[\x83N\x82\xF0\x95\xCF\x8DX(-@ <s>:<s> -@L:^L)\n",
    " -,\x81" "c\t\t(DT)\x8B\xE6\x90\xD8\x82\xE8\x95\xB6\x8E\x9A\x82\xF0\x95\xCF\x8DX(-, <c>:<c> -,I:^I(TAB))\n",
    " -a<l><f> [<s1> [<s2>]]\n",
    "\t\t(DT)\x83" "A\x83h\x83\x8C\x83X\x8Ew\x92\xE8((<l>:\x8Ds <f>:\x83t\x83" "B\x81[\x83\x8B\x83h)= 1\x81`9,s \x83" "f\x83t\x83H\x83\x8B\x83g=1)\n",
    " -k <k>\t\t(DT)\x83L\x81[\x83\x8F\x81[\x83h<k>\x82\xF0\x8C\x9F\x8D\xF5\n",
    " -k\x81" "c\t\t(DT)\x83L\x81[\x83\x8F\x81[\x83h(-kn:\x90\x94\x8E\x9A\x82\xC6\x8C\xA9\x82\xC8\x82\xB7 -kw:\x83\x8F\x83" "C\x83\x8B\x83h\x83J\x81[\x83h\x97L\x8C\xF8)\n",
    " -K <s>\t\t(DT)\x95\xB6\x8E\x9A\x97\xF1<s>\x82\xF0\x8C\x9F\x8D\xF5\n",
    " -e <e>\t\t(DT)<e>:\x8F\x91\x8E\xAE(\x83}\x83N\x83\x8D\x82\xAA\x8Eg\x97p\x89\xC2 \x83" "f\x83t\x83H\x83\x8B\x83g=\"$0\")\n",
    " -\x81" "c\t\t(DT)\x8Fo\x97\xCD(-c:\x83R\x83\x81\x83\x93\x83g\x82\xE0\x8Fo\x97\xCD -s:\x95\xC0\x82\xD7\x91\xD6\x82\xA6 -r:\x8Bt\x8F\x87 -u:\x95s\x88\xEA\x92v)\n",
    " -d\x81" "c\t\t(DT)\x8F" "d\x95\xA1\x83\x8C\x83R\x81[\x83h\x8D\xED\x8F\x9C(-dl:\x8Ds\x82\xF0\x83`\x83" "F\x83" "b\x83N -df:\x83t\x83" "B\x81[\x83\x8B\x83h\x82\xF0\x83`\x83" "F\x83" "b\x83N)\n",
    " -i\t\t(D-)\x96\xDA\x8E\x9F\x91}\x93\xFC(-a,-k,-K,-e,-s,-r,-u,-d\x82\xF0\x96\xB3\x8E\x8B\x82\xB5-c\x82\xF0\x8E\xA9\x93\xAE\x93I\x82\xC9\x8Ew\x92\xE8)\n",
    " -o\t\t(D-)\x8F\xE3\x8F\x91\x82\xAB(-c\x82\xF0\x8E\xA9\x93\xAE\x93I\x82\xC9\x8Ew\x92\xE8)\n",
    " -h\x81" "c\t\t(--)\x83w\x83\x8B\x83v\x83\x81\x83" "b\x83Z\x81[\x83W(-h:\x82\xB1\x82\xCC\x83\x81\x83" "b\x83Z\x81[\x83W -h2:\x83}\x83N\x83\x8D)\n",
};

// Digits after an escape need the break as well: "\xE6" "1" is a character's last byte and then
// the digit 1, while "\xE61" would be a single escape. The examples are aligned by tabs as in
// kUsage, so " $##P####" with its nine columns has one tab where " $##C##" has two.
constexpr const char* kMacroHelp[] = {
    " <\x83}\x83N\x83\x8D>\t(#\x82\xCD\x90\x94\x8E\x9A $##+\x82\xA9\x82\xE7$##P####\x82\xDC\x82\xC5\x82\xCD\x91\x8A\x91\xCE\x8Ew\x92\xE8\x89\xC2)\n",
    "\t\t($##+\x82\xA9\x82\xE7$#P####\x82\xDC\x82\xC5\x82\xCD\x91\xBC\x83" "f\x81[\x83^\x83t\x83@\x83" "C\x83\x8B\x8Ew\x92\xE8\x89\xC2)\n",
    " $F\x81" "c\t\t\x97\xE1:$FFILE.SCR\t\x8F\x91\x8E\xAE\x83t\x83@\x83" "C\x83\x8B" "FILE.SCR\x82\xF0\x8Eg\x97p\n",
    " $0\t\t\x83\x8C\x83R\x81[\x83h\n",
    " $##+\t\t\x97\xE1:$12+\t\t\x91\xE6" "1\x8Ds\x96\xDA\x91\xE6" "2\x83t\x83" "B\x81[\x83\x8B\x83h\x81`\x83\x8C\x83R\x81[\x83h\x96\x96\n",
    " $##-\t\t\x97\xE1:$12-\t\t\x91\xE6" "1\x8Ds\x96\xDA\x91\xE6" "2\x83t\x83" "B\x81[\x83\x8B\x83h\x81`\x8Ds\x96\x96\n",
    " $##.\t\t\x97\xE1:$12.\t\t\x91\xE6" "1\x8Ds\x96\xDA\x91\xE6" "2\x83t\x83" "B\x81[\x83\x8B\x83h\n",
    " $##C##\t\t\x97\xE1:$12C34\t\x91\xE6" "1\x8Ds\x96\xDA\x91\xE6" "2\x83t\x83" "B\x81[\x83\x8B\x83h\x82\xA9\x82\xE7" "34\x8C\x85\n",
    " $##L##\t\t\x97\xE1:$12L34\t\x91\xE6" "1\x8Ds\x96\xDA\x91\xE6" "2\x83t\x83" "B\x81[\x83\x8B\x83h(\x8D\xB6\x8Bl\x82\xDF" "34\x8C\x85)\n",
    " $##R##\t\t\x97\xE1:$12R34\t\x91\xE6" "1\x8Ds\x96\xDA\x91\xE6" "2\x83t\x83" "B\x81[\x83\x8B\x83h(\x89" "E\x8Bl\x82\xDF" "34\x8C\x85)\n",
    " $##P####\t\x97\xE1:$12P3425\t\x91\xE6" "1\x8Ds\x96\xDA\x91\xE6" "2\x83t\x83" "B\x81[\x83\x8B\x83h(34\x8C\x85\x96\xDA\x82\xA9\x82\xE7" "25\x8C\x85)\n",
    " $#P####\t\x97\xE1:$1P2345\t\x91\xE6" "1\x8Ds\x96\xDA" "23\x8C\x85\x96\xDA\x82\xA9\x82\xE7" "45\x8C\x85\n",
    " $C##\t\t\x97\xE1:$C72\t\t72\x8C\x85\x96\xDA\x82\xC9\x88\xDA\x93\xAE\n",
    " $L\t\t^L\n",
    " $N\t\t\x83\x8C\x83R\x81[\x83h\x94\xD4\x8D\x86(5\x8C\x85)\n",
    " $f\t\t\x83" "f\x81[\x83^\x83t\x83@\x83" "C\x83\x8B\x96\xBC\n",
    " $m\t\t\x89\xFC\x8Ds\n",
    " $n\t\t\x8Ds\x94\xD4\x8D\x86\n",
    " $$\t\t$\x8E\xA9\x90g\n",
};
// clang-format on

// "KIVO: ", the text before, the named thing, the text after. A name keeps
// the bytes it stands in (never converted for display) unless it is text.
void write_naming(OutStream& err, const char* before, const char* name, const char* after,
                  bool name_is_text = false) {
  // All three texts must be non-null, since each string_view measures its length up to the NUL.
  // The pieces bring their own spaces and line end; nothing is added between them.
  err.write(std::string_view(kPrefix));
  err.write(std::string_view(before));
  if (name_is_text) {
    err.write(std::string_view(name));
  } else {
    err.write_verbatim(std::string_view(name));
  }
  err.write(std::string_view(after));
  err.flush();
}

// The table arrives as a plain pointer, which no longer knows its length, so the caller has to
// pass the count.
void write_lines(OutStream& err, const char* const* lines, size_t n) {
  for (size_t i = 0; i < n; ++i) err.write(std::string_view(lines[i]));
  err.flush();
}

// A message that names nothing; a number outside 1..7 writes the prefix.
void write_numbered(OutStream& err, Error error) {
  const int number = static_cast<int>(error);
  err.write(std::string_view(kPrefix));
  // This check has to stay in front of the lookup, because kMessages ends at index 7. A code that
  // fails it leaves "KIVO: " on the stream without a line end.
  if (number >= static_cast<int>(ERR_STDIN) && number <= static_cast<int>(ERR_OVERWRITE)) {
    err.write(std::string_view(kMessages[number]));
  }
  err.flush();
}

void report(OutStream& err, Error error, const char* name, bool name_is_text) {
  // Only these two codes use the name. For any other code it is not looked at, so it may be null
  // there.
  if (error == ERR_OPEN || error == ERR_OVERWRITE) {
    write_naming(err, kFilePrefix, name, error == ERR_OPEN ? kOpenSuffix : kOverwriteSuffix,
                 name_is_text);
    return;
  }
  write_numbered(err, error);
}

}  // namespace

void report_error(OutStream& err, Error error, const char* error_file_name) {
  report(err, error, error_file_name, false);
}

// Differs from report_error only in how the name is written: it goes through write like the words
// around it, so a display conversion covers it too.
void report_error_naming_text(OutStream& err, Error error, const char* name) {
  report(err, error, name, true);
}

// The word is shown in the bytes it was given in, as there is no converted form to show.
void report_bad_value(OutStream& err, const char* word) {
  write_naming(err, kArgumentPrefix, word, kBadValueSuffix);
}

// The value must not be null, so a caller that reads it from the environment has to deal with an
// unset variable first.
void report_bad_charset(OutStream& err, const char* value) {
  write_naming(err, kCharsetPrefix, value, kBadCharsetSuffix);
}

void report_guess_under_overwrite(OutStream& err, const char* word) {
  write_naming(err, kArgumentPrefix, word, kGuessSuffix);
}

// "KIVO: ファイル <name> の <line>", then `suffix`; the name is text.
void write_naming_line(OutStream& err, const char* name, uint64_t line, const char* suffix) {
  err.write(std::string_view(kPrefix));
  err.write(std::string_view(kFilePrefix));
  err.write(std::string_view(name));
  err.write(std::string_view(kLineOf));
  err.write(std::to_string(line));
  err.write(std::string_view(suffix));
  err.flush();
}

void report_unconvertible_line(OutStream& err, const char* name, uint64_t line) {
  write_naming_line(err, name, line, kLineSuffix);
}

void report_pipe_not_utf8(OutStream& err, const char* name, uint64_t line) {
  write_naming_line(err, name, line, kNotUtf8Suffix);
}

void report_unpaired_line_end(OutStream& err, const char* name, uint64_t line, bool mend_hint) {
  // The number and the texts around it are joined beforehand because write_naming takes a single
  // text after the name. That route is used instead of write_naming_line since the name here keeps
  // its bytes. The string has to outlive the call, which reads it through c_str().
  const std::string after = kLineOf + std::to_string(line) + kLineEndSuffix;
  write_naming(err, kFilePrefix, name, after.c_str());
  // The hint is a message of its own, with its own prefix, and follows the line that the first
  // message has already ended.
  if (mend_hint) {
    err.write(std::string_view(kPrefix));
    err.write(std::string_view(kMendHint));
    err.flush();
  }
}

void report_other_version(OutStream& err, const char* name, const char* kept) {
  err.write(std::string_view(kPrefix));
  err.write(std::string_view(kFilePrefix));
  // Both names are written verbatim, so that each can be used as shown to reach its file.
  err.write_verbatim(std::string_view(name));
  err.write(std::string_view(kOtherVersionOf));
  err.write_verbatim(std::string_view(kept));
  err.write(std::string_view(kOtherVersionSuffix));
  err.flush();
}

// std::size works here because kUsage is still an array, so a line added to the table is counted
// without further change.
void print_usage(OutStream& err) { write_lines(err, kUsage, std::size(kUsage)); }

void print_macro_help(OutStream& err) { write_lines(err, kMacroHelp, std::size(kMacroHelp)); }

}  // namespace kivo

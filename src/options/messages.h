// What the program tells its user: seven numbered messages, the usage text
// and the macro help, all in Shift-JIS, written to the run's error stream
// (standard error as a text stream, see OutStream). These functions only
// write; whether the run ends afterwards is the caller's decision.
#pragma once

#include <cstdint>

namespace kivo {

class OutStream;

// The numbered messages (upper case, as every flag and error number).
enum Error : int {
  ERR_STDIN = 1,             // standard input cannot be used
  ERR_OPEN = 2,              // a file cannot be opened (names the file)
  ERR_TOO_MANY_FILES = 3,    // too many other data files or tag-named files
  ERR_TOO_MANY_RECORDS = 4,  // more records than the record table holds
  ERR_NO_MEMORY = 5,
  ERR_BAD_LINE = 6,   // an improper tag line
  ERR_OVERWRITE = 7,  // overwriting a file failed (names the file)
};

// What messages 2 and 7 name standard input by when -D gave it no name:
// "標準入力" (standard input) in Shift-JIS.
constexpr const char* kStandardInputShown = "\x95W\x8F\x80\x93\xFC\x97\xCD";

// Writes "KIVO: " and the message to `err`; messages 2 and 7 show
// `error_file_name` as its bytes stand (never converted for display), the
// others ignore it. A value outside 1..7 writes the prefix alone. Never ends
// the run.
void report_error(OutStream& err, Error error, const char* error_file_name = "");
// The same, naming something that is text rather than a file name (the
// name given to standard input, or kStandardInputShown): it is converted for
// display like the rest of the message.
void report_error_naming_text(OutStream& err, Error error, const char* name);
// "KIVO: " and the message that an option value (shown as given) could not
// be converted to Shift-JIS.
void report_bad_value(OutStream& err, const char* word);
// "KIVO: " and the message that this KIVO_CHARSET value cannot be used,
// with the values that can.
void report_bad_charset(OutStream& err, const char* value);
// "KIVO: " and the message that -o does not act on a value whose reading
// was a guess (shown as given): KIVO_CHARSET must say how values are typed.
void report_guess_under_overwrite(OutStream& err, const char* word);
// "KIVO: " and the message that line `line` of a piped standard input has
// a character without a Shift-JIS form. `name` is text: the name given with
// -D (a value like the others), or kStandardInputShown.
void report_unconvertible_line(OutStream& err, const char* name, uint64_t line);
// "KIVO: " and the message that line `line` of a piped standard input is
// not UTF-8, which KIVO_CHARSET=utf-8 says a pipe carries, and that a
// Shift-JIS file is given as an argument or with "<". `name` as above.
void report_pipe_not_utf8(OutStream& err, const char* name, uint64_t line);
// "KIVO: " and the message that line `line` of the file `name` (shown as
// its bytes stand) has a line end other than CR LF; with `mend_hint` a
// second line, that kivoconv --mend-line-ends mends such line ends.
void report_unpaired_line_end(OutStream& err, const char* name, uint64_t line, bool mend_hint);
// "KIVO: " and the message that another version of the file `name`
// (a version that another program saved while the run replaced it) now
// stands under the name `kept`. Both names keep their bytes.
void report_other_version(OutStream& err, const char* name, const char* kept);
// The banner, the rights notice and the 18 usage lines.
void print_usage(OutStream& err);
// The 19 lines of macro help, without the banner.
void print_macro_help(OutStream& err);

}  // namespace kivo

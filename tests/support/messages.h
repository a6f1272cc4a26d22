// The messages kivo writes on standard error, byte for byte: "KIVO: ", the
// text, and the line end CR CR LF (the stored CR LF, written in text mode).
// `Shown::ShiftJis` gives the bytes as written into a file or pipe,
// `Shown::Utf8` what a UTF-8 display shows. A name or value inside a message
// keeps the bytes it is given.
#pragma once

#include <string>
#include <string_view>

namespace kivo::test::msg {

enum class Shown { ShiftJis, Utf8 };

std::string bad_stdin();                        // standard input is unusable
std::string cannot_open(std::string_view name,  // a file cannot be opened
                        Shown shown = Shown::ShiftJis);
std::string too_many_files();
std::string too_many_records();
std::string out_of_memory();
std::string bad_tag_line();
std::string overwrite_failed(std::string_view name);
// A version of `name` that another program saved during -o is under `kept`.
std::string other_version(std::string_view name, std::string_view kept);
std::string bad_charset(std::string_view value, Shown shown = Shown::ShiftJis);     // KIVO_CHARSET
std::string cannot_convert(std::string_view value, Shown shown = Shown::ShiftJis);  // an argument
// -o and a value whose reading was a guess.
std::string guess_under_overwrite(std::string_view value, Shown shown = Shown::ShiftJis);
// A piped UTF-8 text with a character without a Shift-JIS form on `line`;
// `name` in UTF-8 (text, as the -D name and the word for standard input are).
std::string unconvertible_line(std::string_view name, unsigned long line,
                               Shown shown = Shown::ShiftJis);
// A piped standard input under KIVO_CHARSET=utf-8 whose line `line` is the
// first that is not UTF-8; `name` as above.
std::string pipe_not_utf8(std::string_view name, unsigned long line, Shown shown = Shown::ShiftJis);

// Line `line` of the file `name` has a line end other than CR LF; an input
// (`mend`) adds the line that tells of kivoconv --mend-line-ends.
std::string unpaired_line_end(std::string_view name, unsigned long line, bool mend = true);

}  // namespace kivo::test::msg

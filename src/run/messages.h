// What the program tells its user: seven numbered messages, the usage text
// and the macro help, all in Shift-JIS on standard error. These functions only
// write; whether the run ends afterwards is the caller's decision.
#pragma once

namespace kivo {

class OutStream;

enum ErrorNumber {
  ERR_STDIN = 1,           // standard input cannot be used
  ERR_OPEN = 2,            // a file cannot be opened (names error_file_name)
  ERR_TOO_MANY_FILES = 3,  // too many other data files or tag-named files
  ERR_TOO_MANY_RECORDS = 4,
  ERR_NO_MEMORY = 5,
  ERR_BAD_LINE = 6,   // an improper tag line
  ERR_OVERWRITE = 7,  // overwriting a file failed (names error_file_name)
};

// Writes "KIVO: " and the message; numbers outside 1..7 write the prefix
// alone. Never ends the run.
void report_error(int number);
// "KIVO: " and the message that an option value (shown as given) could not
// be converted to Shift-JIS.
void report_bad_value(const char* word);
// "KIVO: " and the message that this KIVO_CHARSET value cannot be used.
void report_bad_charset(const char* value);
// The banner, the rights notice and the 18 usage lines.
void print_usage();
// The 19 lines of macro help, without the banner.
void print_macro_help();

// Standard error as a text stream: every LF written is preceded by a CR.
OutStream& standard_error();

}  // namespace kivo

// Reading the command-line words into the options, and the two rules
// applied afterwards (the -i reset and the -kw rule).
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "edge/charset.h"
#include "options/options.h"

namespace kivo {

enum class ParseOutcome {
  Run,        // options read; file arguments (if any) follow
  Exhausted,  // an option's value ran past the last word: process nothing
  Usage,      // malformed option: usage text, status 1
  Help,       // -h: usage text, status 0
  MacroHelp,  // -h2: macro help, status 0
  BadValue,   // an option value could not be converted: message, status 1
};

// Run-local values of the driver.
struct CommandLine {
  bool tag_mode = false;
  std::optional<std::string> stdin_name;  // the -D word, upper-cased
  int first_file = 0;                     // index of the first file argument
  const char* bad_value = nullptr;        // BadValue: the word as given
  std::string keyword;                    // the keyword as the -kw rule shortened it
  // The format (-e) was converted from UTF-8, so the names inside its
  // "$[...]" are the bytes typed, each up to the first "]".
  bool format_names_as_given = false;
  // The first value converted on a guess (see ValueReading), as given.
  const char* guessed_value = nullptr;
};

// Option values typed in UTF-8, converted to Shift-JIS as the parse reads
// them. The converted words are kept here, and the options point at them,
// for the whole run.
class ValueConversion {
 public:
  // Every value with a byte above 0x7F is UTF-8 (KIVO_CHARSET=utf-8).
  ValueConversion() = default;
  // Values are read as `rule` says; it is asked when a value first holds a
  // byte above 0x7F.
  explicit ValueConversion(CharsetRule& rule) : rule_(&rule) {}

  // The word itself when it is ASCII or read as typed, else its Shift-JIS
  // form; null when it must be converted and cannot be.
  char* convert(char* word);
  // The same for a format, whose file names stay as given: all of a format
  // that names a format file ("$F"), and every name inside "$[...]".
  char* convert_format(char* word);
  // The first word converted on a guess, or null.
  const char* guessed() const { return guessed_; }

 private:
  ValueReading reading();
  // REQUIRES: the word holds a byte above 0x7F. Whether it is converted.
  bool converts(const char* word);
  char* keep(std::string converted);

  CharsetRule* rule_ = nullptr;
  std::optional<ValueReading> reading_;
  const char* guessed_ = nullptr;
  std::deque<std::string> words_;  // a deque never moves what it holds
};

// Reads option words from argv[1] on into *options, which holds
// STDIN_REDIRECTED already when standard input is redirected; the words stay
// as they are. With `conversion`, every option value that is text (not a
// file name) is converted as it says; -D's value too.
ParseOutcome parse_options(int argc, char** argv, Options* options, CommandLine* line,
                           ValueConversion* conversion = nullptr);

// Data mode with INDEX: undoes every selection and ordering option.
void apply_index_reset(const CommandLine& line, Options* options);

// With KEY_WILDCARD: a final unescaped "*" of the keyword becomes KEY_PREFIX
// (the keyword then points at line->keyword).
void apply_wildcard_rule(Options* options, CommandLine* line);

}  // namespace kivo

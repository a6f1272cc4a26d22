// Reading the command-line words into the options, and the two rules
// applied afterwards (the -i reset and the -kw rule).
#pragma once

#include <optional>
#include <string>

#include "edge/value_conversion.h"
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

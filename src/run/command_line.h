// Reading the command-line words into the option state, and the two rules
// applied afterwards (the -i reset and the -kw rule).
#pragma once

namespace kivo {

enum class ParseOutcome {
  Run,        // options read; file arguments (if any) follow
  Exhausted,  // an option's value ran past the last word: process nothing
  Usage,      // malformed option: usage text, status 1
  Help,       // -h: usage text, status 0
  MacroHelp,  // -h2: macro help, status 0
};

// Run-local values of the driver.
struct CommandLine {
  bool tag_mode = false;
  const char* stdin_name = nullptr;  // the -D word, upper-cased; none when null
  int first_file = 0;                // index of the first file argument
};

// Reads option words from argv[1] on. Words may be changed in place
// (upper-casing of -D and -f values).
ParseOutcome parse_options(int argc, char** argv, CommandLine* line);

// Data mode with INDEX: undoes every selection and ordering option.
void apply_index_reset(const CommandLine& line);

// With KEY_WILDCARD: a final unescaped "*" of the keyword becomes KEY_PREFIX.
void apply_wildcard_rule();

}  // namespace kivo

// The two words that every program of the suite answers alike when one of
// them is the whole first option word: --help writes the program's usage
// text to standard output, --version the program's name, the suite's
// version and the rights notice. Any other word, and these two anywhere
// else, keep the meaning each program's command line gives them.
#pragma once

#include <string_view>

namespace kivo {

class CharsetRule;
class OutStream;

enum class StandardWord { None, Help, Version };

// What argv[1] asks for.
StandardWord standard_word(int argc, char** argv);

// Answers `word` (Help or Version) on standard output, shown as `rule` says
// for it. `usage` writes the program's usage text. Returns false when
// standard output could not be written.
bool answer_standard_word(StandardWord word, std::string_view program,
                          void (*usage)(OutStream&), CharsetRule& rule);

// "<program> (KIVO) <version>" and the rights notice, each ending in LF.
void write_version(OutStream& out, std::string_view program);

}  // namespace kivo

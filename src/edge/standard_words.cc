/*
 * Recognises --help or --version as the first argument and answers it on a stream opened just for
 * that over standard output.
 */
#include "edge/standard_words.h"

#include <string.h>
#include <unistd.h>

#include "data/byte_stream.h"
#include "edge/charset.h"
#include "text/version.h"

namespace kivo {

// The whole word must match, so "--help=x" gives None, as does an empty command line.
StandardWord standard_word(int argc, char** argv) {
  if (argc < 2) return StandardWord::None;
  if (strcmp(argv[1], "--help") == 0) return StandardWord::Help;
  if (strcmp(argv[1], "--version") == 0) return StandardWord::Version;
  return StandardWord::None;
}

void write_version(OutStream& out, std::string_view program) {
  out.write(program);
  out.write(" (KIVO) " KIVO_VERSION "\n" KIVO_RIGHTS_NOTICE "\n");
}

bool answer_standard_word(StandardWord word, std::string_view program,
                          void (*usage)(OutStream&), CharsetRule& rule) {
  OutStream out(STDOUT_FILENO, false);
  set_up_display(out, STDOUT_FILENO, rule);
  if (word == StandardWord::Help) {
    usage(out);
  } else {
    write_version(out, program);
  }
  // The stream is local, so its outcome has to be collected here.
  return out.close();
}

}  // namespace kivo

// kivoconv: brings files from today's editors in (--to-kivo) and out
// (--to-utf8) exactly. Every input is checked whole before anything is
// written; its data output is never converted for display. Findings and
// messages go to standard error through the display rule kivo's messages
// follow. Exit status 0, 1 when a conversion was refused, 2 for a usage
// error or a file that cannot be read or written.
#pragma once

namespace kivo {

// The whole program. Returns the exit status.
int run_kivoconv(int argc, char** argv);

}  // namespace kivo

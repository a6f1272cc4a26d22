// kivoconv --to-sqlite as a command: its columns (a template file, --column
// words, or the default columns), its inputs, and then the export
// (conv/to_sqlite.h).
#pragma once

#include "conv/conv_options.h"

namespace kivo {

class CharsetRule;
class OutStream;

// REQUIRES: options.direction == Direction::ToSqlite. Returns the exit
// status, or -1 for a --column word that is no column (a usage error).
int run_sqlite_command(const ConvOptions& options, int argc, char** argv, CharsetRule& charset,
                       OutStream& err);

}  // namespace kivo

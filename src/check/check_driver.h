// kivocheck: says, one finding a line, what kivo will do with a data file
// or tag file that its user may not expect. Findings go to standard output
// through the display rule kivo's messages follow; messages about the run
// itself to standard error. Exit status 0 when no finding is an error or a
// warning, 1 when one is, 2 for a usage error or a file that cannot be read.
#pragma once

namespace kivo {

// The whole program. Returns the exit status.
int run_kivocheck(int argc, char** argv);

}  // namespace kivo

// The run driver: reads the command line into the options, prepares the
// output format, chooses the inputs, runs data mode or tag mode on each, and
// under -o copies the output back over the first file argument.
#pragma once

namespace kivo {

// The whole program. Returns the exit status.
int run_kivo(int argc, char** argv);

}  // namespace kivo

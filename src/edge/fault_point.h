// Fault points of the tests. The product is built with a fault_point that
// does nothing; the binary the tests run (kivo-faults, built when the
// KIVO_FAULT_POINTS option is on) is built with one that reads
// KIVO_TEST_KILL_AT=<step>[:<signal>][,<step>[:<signal>]...] and, at each
// step named, raises SIGKILL or the signal given (SIGSTOP: the test acts
// while the run waits there, then lets it go on). kivoconv-faults is
// kivoconv built the same way. Only this declaration is shared: the two
// definitions are the one source file fault_point.cc compiled twice.
#pragma once

namespace kivo {

// `step` names the point reached (see its callers).
void fault_point(const char* step);

}  // namespace kivo

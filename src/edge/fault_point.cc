/*
 * Raises a signal at one chosen step, or does nothing, by build.
 */
#include "edge/fault_point.h"

#ifdef KIVO_FAULT_POINTS
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#endif

namespace kivo {

#ifdef KIVO_FAULT_POINTS

void fault_point(const char* step) {
  const char* kill_at = getenv("KIVO_TEST_KILL_AT");
  if (kill_at == nullptr) return;
  size_t n = strlen(step);
  // The character after the prefix decides: "renamed:15" raises 15, "renamedx" raises nothing.
  if (strncmp(kill_at, step, n) != 0) return;
  if (kill_at[n] == '\0') raise(SIGKILL);
  if (kill_at[n] == ':') raise(atoi(kill_at + n + 1));
}

#else

void fault_point(const char*) {}

#endif

}  // namespace kivo

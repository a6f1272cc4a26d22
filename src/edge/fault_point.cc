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
  // A list of steps, separated by commas: each one met acts.
  for (const char* at = kill_at;; ++at) {
    if (strncmp(at, step, n) == 0) {
      if (at[n] == '\0' || at[n] == ',') raise(SIGKILL);
      if (at[n] == ':') raise(atoi(at + n + 1));
    }
    at = strchr(at, ',');
    if (at == nullptr) return;
  }
}

#else

void fault_point(const char*) {}

#endif

}  // namespace kivo

#include "data/lookahead.h"

namespace kivo {

namespace {

// Searches for an LF that went at least this far are remembered (see
// Lookahead); shorter ones are cheap to repeat.
constexpr int64_t kRememberedSearch = 1024;

}  // namespace

void remember_lf(Lookahead& ahead, int64_t from, int64_t at, bool at_end) {
  if (at - from < kRememberedSearch) return;
  ahead.lf_from = from;
  ahead.lf_at = at;
  ahead.lf_at_end = at_end;
}

}  // namespace kivo

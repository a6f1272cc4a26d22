/*
 * Folds the success flag and record count of scan_records into one int.
 */
#include "support/run_state.h"

#include "data/record_scan.h"

namespace kivo::test {

int scan(InStream& in, RecordTable& table, const Options& options) {
  int n = 0;
  return scan_records(in, table, options.syntax, options.address, &n) ? n : -1;
}

}  // namespace kivo::test

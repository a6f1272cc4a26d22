// kivocheck on a data file: one pass that takes the lines as kivo's record
// scan takes them and looks at every byte of each (line ends, double-byte
// characters, NUL, the character set the file seems to be in), and, with
// -a, at each record's key as the scan copies it; then the keys are sorted
// for the ties of their first 30 bytes, and a table of contents among the
// comment lines is compared with what -i would write. Every line is also
// looked at for UTF-8 pasted into it (see pasted_utf8.h). Memory: what a record table
// holds (a key, a line number and a hash per record, at most 10 000).
#pragma once

#include "check/check_options.h"
#include "check/findings.h"
#include "data/byte_stream.h"
#include "text/cp932_table.h"
#include "text/cp932_trip.h"

namespace kivo {

// REQUIRES: `in` stands at the start of the data. Adds what it finds to
// *findings. Returns false when a read of the file failed (the findings
// then do not describe the whole file).
bool check_data_file(InStream& in, const CheckOptions& options, const Cp932Table& table,
                     Cp932Trips& trips, FileFindings* findings);

}  // namespace kivo

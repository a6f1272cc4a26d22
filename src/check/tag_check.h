// kivocheck on a tag file (-T): each line read as kivo's tag mode reads it,
// lines counted as an editor counts them (one per LF). Finds the lines that
// are not tag lines, tag lines whose number is followed by a bare LF (the
// next line is swallowed), named data files that cannot be opened or that
// end before the line a tag names, and a 37th data file.
#pragma once

#include <string>

#include "check/check_options.h"
#include "check/findings.h"
#include "data/byte_stream.h"

namespace kivo {

// REQUIRES: `in` stands at the start of the tag file. Returns false when a
// read of the tag file, or of a data file that it names, failed; for a named
// data file its name as the tag gives it is put in `failed_name` (else that
// is left empty).
bool check_tag_file(InStream& in, const CheckOptions& options, FileFindings* findings,
                    std::string* failed_name);

}  // namespace kivo

// References to other data files: "$[NAME]" followed by an addressed macro
// takes text from the record with the same record number in file NAME. The
// names are collected from the format once per run and checked at start-up.
#pragma once

#include <cstdint>

#include "data/byte_stream.h"

namespace kivo {

// Collects the names in `format` and checks that every file opens. Returns
// false after reporting message 2 or 3 (the run ends with status 1).
bool collect_other_files(const char* format);

// REQUIRES: p points at the byte after "[". Evaluates the reference for the
// record numbered record_number. Returns the position of the last byte of
// the reference's addressed macro, or nullptr when the reference fails or
// the format ends inside it (the record's output then ends).
const char* eval_reference(const char* p, OutStream& out, uint16_t record_number,
                           int16_t& column);

// Releases what the references kept open (end of the run).
void close_other_files();

}  // namespace kivo

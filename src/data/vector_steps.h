// The vector steps of the plain-line pass in plain_lines.cc, one function per
// vector width. Only that pass and the test that holds each width to the byte
// rules include this header; the processor picks the width the pass takes, so
// the test calls every width built here on its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kivo::vector_steps {

// Bytes looked at in one step.
constexpr size_t kStep = 256;

// The steps of kStep bytes from p[0] on, while the step and the byte after it
// are in the n bytes and the step holds no event: no CR without an LF after
// it, no LF without a CR before it (within the step, the byte before p[0] not
// looked at), no LF followed by an LF or by `first`. Returns the bytes passed
// (a multiple of kStep), adds their LFs to *lfs and sets *last_lf_step to the
// start of the last step passed that holds an LF (unchanged when none).
// REQUIRES: p[0] is not an LF.
using Steps = size_t (*)(const uint8_t* p, size_t n, uint8_t first, int* lfs, size_t* last_lf_step);

// In vectors of 16 bytes, on every processor.
size_t steps_16(const uint8_t* p, size_t n, uint8_t first, int* lfs, size_t* last_lf_step);

// In vectors of 32 bytes where they are built and the processor has them,
// else nullptr.
Steps steps_32();

// The widest of the two this processor runs.
Steps widest();

}  // namespace kivo::vector_steps

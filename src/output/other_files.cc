#include "output/other_files.h"

namespace kivo {

bool collect_other_files(const char*) { return true; }

const char* eval_reference(const char*, OutStream&, uint16_t, int16_t&) { return nullptr; }

void close_other_files() {}

}  // namespace kivo

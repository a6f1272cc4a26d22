#include "output/head_pass.h"

namespace kivo {

void head_pass(InStream&, OutStream&, RecordTable&, int, const char*) {}

}  // namespace kivo

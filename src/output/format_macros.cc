#include "output/format_macros.h"

namespace kivo {

const char* eval_addressed_macro(const char* p, MacroContext&) { return p; }

}  // namespace kivo

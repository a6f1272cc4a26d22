#include "output/format_file.h"

namespace kivo {

bool load_format_file() { return true; }

}  // namespace kivo

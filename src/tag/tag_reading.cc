#include "tag/tag_reading.h"

namespace kivo {

int read_tag_line(InStream&, TagLine*) { return TAG_END; }

}  // namespace kivo

#include "conv/conv_options.h"

#include <string.h>

namespace kivo {

ConvParse parse_conv_options(int argc, char** argv, ConvOptions* o) {
  bool direction = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    const char* w = argv[i];
    if (strcmp(w, "--") == 0) {
      ++i;
      break;
    }
    if (strcmp(w, "-h") == 0 || strcmp(w, "--help") == 0) return ConvParse::Help;
    if (strcmp(w, "--to-kivo") == 0 || strcmp(w, "--to-utf8") == 0) {
      if (direction) return ConvParse::Usage;
      direction = true;
      o->direction = w[5] == 'k' ? Direction::ToKivo : Direction::ToUtf8;
    } else if (strcmp(w, "--mend-line-ends") == 0) {
      if (direction) return ConvParse::Usage;
      direction = true;
      o->direction = Direction::MendLineEnds;
    } else if (strcmp(w, "--crlf") == 0) {
      o->crlf = true;
    } else if (strcmp(w, "--strict") == 0) {
      o->strict = true;
    } else if (strcmp(w, "--in-place") == 0) {
      o->in_place = true;
    } else if (strcmp(w, "-o") == 0 && i + 1 < argc && o->output == nullptr) {
      o->output = argv[++i];
    } else {
      return ConvParse::Usage;
    }
  }
  o->first_file = i;
  if (!direction || (o->crlf && o->direction != Direction::ToUtf8) ||
      (o->strict && o->direction == Direction::MendLineEnds) ||
      (o->in_place && (o->output != nullptr || i >= argc))) {
    return ConvParse::Usage;
  }
  return ConvParse::Run;
}

}  // namespace kivo

#include "conv/jsonl_import.h"

#include "data/byte_stream.h"

namespace kivo {

int import_jsonl(const std::vector<const char*>&, const Cp932Table&, bool, OutStream&,
                 OutStream& err) {
  // clang-format off
  err.write("kivoconv: --from-jsonl \x82\xCD\x82\xB1\x82\xCC kivoconv \x82\xC9\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (simdjson \x82\xC8\x82\xB5\x82\xC5\x8D\xEC\x82\xE7\x82\xEA\x82\xDC\x82\xB5\x82\xBD)\n");  // not in this kivoconv (built without simdjson)
  // clang-format on
  err.flush();
  return 2;
}

}  // namespace kivo

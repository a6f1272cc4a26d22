// kivoconv built without SQLite: --to-sqlite says that it is not available.
#include "conv/to_sqlite.h"
#include "data/byte_stream.h"

namespace kivo {

int export_to_sqlite(const SqliteRequest&, const rows::SelectionInputs&, std::vector<rows::Column>,
                     bool, CharsetRule&, OutStream& err) {
  // "this kivoconv was built without SQLite: --to-sqlite is not available"
  err.write(
      "kivoconv: \x82\xB1\x82\xCC kivoconv \x82\xCD SQLite \x82\xC8\x82\xB5\x82\xC5\x8D\xEC\x82\xE7"
      "\x82\xEA\x82\xBD\x82\xCC\x82\xC5\x81"
      "A--to-sqlite \x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9"
      "\x82\xF1\n");
  err.flush();
  return 2;
}

}  // namespace kivo

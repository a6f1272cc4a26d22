// Opening the files that users name. The name is tried as written; when no
// file of that name exists, the file in the same folder whose name equals it
// ignoring ASCII case is used (the first in byte order when several match).
// Only regular files open: a directory, a FIFO or an unreadable file counts
// as a file that cannot be opened.
#pragma once

#include <string>

#include "data/byte_stream.h"

namespace kivo {

// Opens `name` for reading. Returns a stream positioned at 0, or a stream
// that is not open. Sets *resolved (when given) to the path opened.
InStream open_data_file(const std::string& name, std::string* resolved = nullptr);

// The existing path that `name` resolves to by the rule above, or `name`
// itself when nothing matches.
std::string resolve_file_name(const std::string& name);

}  // namespace kivo

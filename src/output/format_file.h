// Format files: an -e text that begins with "$F" names a file whose content
// (at most 1 024 bytes, each CR LF becoming one CR) becomes the output format.
#pragma once

namespace kivo {

// Loads the format file when options.format begins with "$F". Returns false
// after reporting message 2 (the run ends with status 1).
bool load_format_file();

}  // namespace kivo

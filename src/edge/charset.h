// Which character set the user's display and typed arguments use: read once
// at start-up from KIVO_CHARSET and the locale, then used where standard
// output, standard error and the command line are set up.
#pragma once

#include <cstdint>

namespace kivo {

class OutStream;

enum class CharsetMode : uint8_t {
  Auto,     // unset: convert for a terminal whose locale is UTF-8
  Sjis,     // never convert
  Utf8,     // convert for a terminal or a pipe; option values are UTF-8
  Unknown,  // any other value: refused (displays as with Auto)
};

struct CharsetSetting {
  CharsetMode mode = CharsetMode::Auto;
  const char* value = "";    // KIVO_CHARSET as given
  bool utf8_locale = false;  // the locale's character set is UTF-8
};

// The setting for a KIVO_CHARSET value (null: unset). The locale is asked
// only when `terminal` (some standard stream is a terminal) and it matters.
CharsetSetting charset_setting(const char* value, bool terminal);

// Whether what is written to `fd` is converted for display.
bool display_converts(const CharsetSetting& setting, int fd);

// Gives `out`, writing to `fd`, a display converter when it should convert,
// and takes it away otherwise.
void set_up_display(OutStream& out, int fd, const CharsetSetting& setting);

// Reads the setting from the environment and sets up `err`, the stream on
// standard error.
CharsetSetting set_up_charset(OutStream& err);

}  // namespace kivo

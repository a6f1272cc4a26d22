#include "edge/charset.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/byte_stream.h"

namespace kivo {

namespace {

// The character set of the user's locale, asked without leaving the
// program in that locale: everything else keeps the "C" locale's rules.
bool locale_is_utf8() {
  if (setlocale(LC_CTYPE, "") == nullptr) return false;
  bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
  return utf8;
}

bool is_pipe(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

CharsetSetting charset_setting(const char* value, bool terminal) {
  CharsetSetting s;
  if (value != nullptr && *value != '\0') {
    s.value = value;
    if (strcmp(value, "sjis") == 0) {
      s.mode = CharsetMode::Sjis;
    } else if (strcmp(value, "utf-8") == 0) {
      s.mode = CharsetMode::Utf8;
    } else if (strcmp(value, "auto") != 0) {
      s.mode = CharsetMode::Unknown;
    }
  }
  bool locale_matters = s.mode == CharsetMode::Auto || s.mode == CharsetMode::Unknown;
  if (locale_matters && terminal) s.utf8_locale = locale_is_utf8();
  return s;
}

bool display_converts(const CharsetSetting& setting, int fd) {
  switch (setting.mode) {
    case CharsetMode::Sjis:
      return false;
    case CharsetMode::Utf8:
      return isatty(fd) || is_pipe(fd);
    case CharsetMode::Auto:
    case CharsetMode::Unknown:
      break;
  }
  return setting.utf8_locale && isatty(fd);
}

void set_up_display(OutStream& out, int fd, const CharsetSetting& setting) {
  out.set_display_converter(display_converts(setting, fd) ? DisplayConverter::open() : nullptr);
}

CharsetSetting set_up_charset(OutStream& err) {
  bool terminal = isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
  CharsetSetting s = charset_setting(getenv("KIVO_CHARSET"), terminal);
  set_up_display(err, STDERR_FILENO, s);
  return s;
}

}  // namespace kivo

/*
 * Turns the KIVO_CHARSET value, the kind of a descriptor and, where it matters, the locale into
 * decisions about converting between Shift-JIS and UTF-8. set_up_display classifies the
 * descriptor, asks the rule and installs or clears the stream's converter. The locale's answer is
 * kept in the rule object, so the methods that may ask for it are not const.
 */
#include "edge/charset.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/byte_stream.h"

namespace kivo {

CharsetMode charset_mode(const char* value) {
  if (value == nullptr || *value == '\0' || strcmp(value, "auto") == 0) return CharsetMode::Auto;
  if (strcmp(value, "sjis") == 0) return CharsetMode::Sjis;
  if (strcmp(value, "utf-8") == 0) return CharsetMode::Utf8;
  return CharsetMode::Unknown;
}

StreamKind stream_kind(int fd) {
  if (isatty(fd)) return StreamKind::Terminal;
  struct stat st;
  // A closed descriptor fails both tests and ends as Other, which no mode converts.
  if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    return StreamKind::Pipe;
  }
  return StreamKind::Other;
}

// Asked without leaving the program in that locale: everything else keeps
// the "C" locale's rules.
bool locale_is_utf8() {
  if (setlocale(LC_CTYPE, "") == nullptr) return false;
  // Read before the switch back to "C", which would change the codeset reported.
  bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
  return utf8;
}

bool CharsetRule::utf8_locale() {
  // A no is stored as 0, so it too is asked for only once.
  if (utf8_locale_ < 0) utf8_locale_ = ask_locale_() ? 1 : 0;
  return utf8_locale_ == 1;
}

bool CharsetRule::converts_display(StreamKind kind) {
  switch (mode_) {
    case CharsetMode::Sjis:
      return false;
    case CharsetMode::Utf8:
      return kind == StreamKind::Terminal || kind == StreamKind::Pipe;
    case CharsetMode::Auto:
    case CharsetMode::Unknown:
      break;
  }
  // The kind is tested first, so a pipe never causes the locale to be asked.
  return kind == StreamKind::Terminal && utf8_locale();
}

ValueReading CharsetRule::value_reading() {
  switch (mode_) {
    case CharsetMode::Utf8:
      return ValueReading::Utf8;
    case CharsetMode::Auto:
      return utf8_locale() ? ValueReading::Utf8WhenValid : ValueReading::Bytes;
    case CharsetMode::Sjis:
    case CharsetMode::Unknown:
      break;
  }
  return ValueReading::Bytes;
}

bool CharsetRule::converts_spool(StreamKind standard_input) const {
  return mode_ == CharsetMode::Utf8 && standard_input == StreamKind::Pipe;
}

CharsetRule charset_rule_from_environment() {
  return CharsetRule(charset_mode(getenv("KIVO_CHARSET")));
}

void set_up_display(OutStream& out, int fd, CharsetRule& rule) {
  bool converts = rule.converts_display(stream_kind(fd));
  out.set_display_converter(converts ? DisplayConverter::open() : nullptr);
}

}  // namespace kivo

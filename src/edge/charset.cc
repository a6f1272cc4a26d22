/*
 * Decides where Shift-JIS and UTF-8 meet and fits output streams accordingly. The environment
 * setting becomes a mode, which a CharsetRule combines with the kind of a descriptor.
 * set_up_display classifies the descriptor, asks the rule and then attaches or removes a
 * converter. Display and option-value answers share one cached locale result, so asking them can
 * change the rule object.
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

namespace {

// The names the setting takes, each for one mode; compared without regard
// to ASCII case.
struct CharsetName {
  const char* name;
  CharsetMode mode;
};
constexpr CharsetName kCharsetNames[] = {
    {"auto", CharsetMode::Auto},        {"sjis", CharsetMode::Sjis},
    {"shift_jis", CharsetMode::Sjis},   {"shift-jis", CharsetMode::Sjis},
    {"cp932", CharsetMode::Sjis},       {"windows-31j", CharsetMode::Sjis},
    {"utf-8", CharsetMode::Utf8},       {"utf8", CharsetMode::Utf8},
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `value` is `name` (lower case) in any case of its ASCII letters.
bool names(const char* value, const char* name) {
  // A shorter value stops here too: "utf" against "utf8" compares its terminating NUL with '8' and
  // fails, so nothing past its end is read.
  for (; *name != '\0'; ++value, ++name) {
    if (ascii_lower(*value) != *name) return false;
  }
  return *value == '\0';
}

}  // namespace

CharsetMode charset_mode(const char* value) {
  if (value == nullptr || *value == '\0') return CharsetMode::Auto;
  for (const CharsetName& n : kCharsetNames) {
    if (names(value, n.name)) return n.mode;
  }
  return CharsetMode::Unknown;
}

StreamKind stream_kind(int fd) {
  if (isatty(fd)) return StreamKind::Terminal;
  struct stat st;
  if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    return StreamKind::Pipe;
  }
  return StreamKind::Other;
}

// Asked without leaving the program in that locale: everything else keeps
// the "C" locale's rules.
bool locale_is_utf8() {
  // A null result means the locale was left unchanged, so there is nothing to restore.
  if (setlocale(LC_CTYPE, "") == nullptr) return false;
  // Compared before the locale is put back, because a later setlocale may overwrite the string
  // nl_langinfo returned.
  bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, "C");
  return utf8;
}

bool CharsetRule::utf8_locale() {
  // -1 becomes 0 or 1 here, so a "no" is cached just like a "yes".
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
  // The kind is tested first: for a pipe or a file the locale is not asked.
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

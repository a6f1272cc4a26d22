// The character set at the edge of the system, decided in one place.
//
// Files are Shift-JIS bytes, always: data files, format files, tag files,
// KIVO.$$$ and every regular file a program reads or writes (also standard
// input or output redirected to one). UTF-8 is spoken only where a person is
// at the other end, a terminal whose locale is UTF-8, or where KIVO_CHARSET
// asks for it (utf-8: terminals and pipes), and then in both directions:
// what is written there is shown in UTF-8, what comes from there (typed
// option values, a piped standard input) is read as UTF-8.
//
// CharsetRule holds the setting and answers every question of that rule; a
// program makes one from its environment at start-up and asks it where it
// sets up a stream or reads a value. The locale is asked at most once, and
// only when an answer depends on it (a terminal, or a value with a byte
// above 0x7F), so that a run with ASCII values and no terminal never asks.
#pragma once

#include <cstdint>

namespace kivo {

class OutStream;

enum class CharsetMode : uint8_t {
  Auto,     // unset, empty or "auto": UTF-8 where the locale says a person reads it
  Sjis,     // never convert
  Utf8,     // UTF-8 on terminals and pipes, and in option values
  Unknown,  // any other value: refused (shown as with Auto)
};

// KIVO_CHARSET's value (null: unset) as a mode. The value is read without
// regard to ASCII case, and each set has its common names: auto; utf-8 and
// utf8; sjis, shift_jis, shift-jis, cp932 and windows-31j.
CharsetMode charset_mode(const char* value);

// What a descriptor is, as far as the rule cares.
enum class StreamKind : uint8_t {
  Terminal,
  Pipe,   // a pipe or a socket
  Other,  // a regular file, a device, or a descriptor that cannot be asked
};

StreamKind stream_kind(int fd);

// How an option value that holds a byte above 0x7F is read.
enum class ValueReading : uint8_t {
  Bytes,          // as typed
  Utf8,           // as UTF-8, converted to Shift-JIS; refused when it cannot be
  Utf8WhenValid,  // converted when it is valid UTF-8 (refused when a character
                  // has no Shift-JIS form), else as typed: a guess, which -o
                  // never acts on
};

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) has the character set
// UTF-8, asked of the C library; the program is left in the "C" locale.
bool locale_is_utf8();

class CharsetRule {
 public:
  // `utf8_locale` answers whether the locale is UTF-8; it is called at most
  // once, when an answer first needs it.
  explicit CharsetRule(CharsetMode mode, bool (*utf8_locale)() = locale_is_utf8)
      : mode_(mode), ask_locale_(utf8_locale) {}

  CharsetMode mode() const { return mode_; }

  // Whether what is written to a stream of this kind is converted from
  // Shift-JIS to UTF-8 as it is written.
  bool converts_display(StreamKind kind);
  // How a value with a byte above 0x7F is read (ASCII is the same in all).
  ValueReading value_reading();
  // Whether a standard input of this kind, copied whole into a spool, is
  // read as UTF-8 (a spool of data that is not valid UTF-8 is refused).
  bool converts_spool(StreamKind standard_input) const;

  // Whether the locale has been asked (for tests of when it is).
  bool locale_asked() const { return utf8_locale_ >= 0; }

 private:
  bool utf8_locale();

  CharsetMode mode_;
  bool (*ask_locale_)();
  int8_t utf8_locale_ = -1;  // -1 until asked
};

// The rule of this process: KIVO_CHARSET from the environment.
CharsetRule charset_rule_from_environment();

// Gives `out`, writing to `fd`, a display converter when the rule converts
// for it, and takes it away otherwise.
void set_up_display(OutStream& out, int fd, CharsetRule& rule);

}  // namespace kivo

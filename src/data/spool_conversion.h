// A piped standard input that another program wrote in UTF-8, made Shift-JIS
// like every file KIVO reads. The spool (the whole pipe copied into a
// temporary file, see seekable_standard_input) is checked once it is
// complete. When it is valid UTF-8 throughout it is streamed, a piece at a
// time, into a second unnamed temporary file: a leading byte order mark is
// dropped, LF and CR LF both become CR LF (a CR before any other byte stays
// as it is) and, unless only the line ends are asked for, every character
// becomes its Shift-JIS form. A spool of data that is not valid UTF-8 is
// refused, naming its first line that is not: the setting said the pipe
// carries UTF-8, and what it holds is never guessed. (A tag file that is not
// valid UTF-8 is used as the bytes it holds.) A character without a
// Shift-JIS form (U+FFFD among them: the writer met a byte it could not
// show) is never replaced: the conversion stops there and names its line.
#pragma once

#include <cstdint>

namespace kivo {

enum class SpoolText : uint8_t {
  Characters,  // data: line ends and characters
  LineEnds,    // a tag file: its line ends only, so its names open as given
};

enum class SpoolOutcome : uint8_t {
  AsItIs,       // the conversion would change nothing (or a tag file is not UTF-8)
  Converted,    // the converted spool is `fd`
  NotUtf8,      // data whose `line` is the first that is not valid UTF-8
  NoForm,       // a character on `line` has no Shift-JIS form
  ReadFailed,   // a read of the spool failed
  WriteFailed,  // no second temporary file, or a write to it failed
};

struct SpoolConversion {
  SpoolOutcome outcome = SpoolOutcome::AsItIs;
  int fd = -1;        // Converted: the new spool, for the caller to read from 0 and close
  uint64_t line = 0;  // NotUtf8, NoForm: 1 + the LFs before the byte or character
};

// REQUIRES: `spool` is a complete spool. Reads it by position from 0 on
// (its own offset is left alone) and converts it as `text` asks.
SpoolConversion convert_spool(int spool, SpoolText text);

}  // namespace kivo

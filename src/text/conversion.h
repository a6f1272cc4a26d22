// Character set conversion through the C library's iconv, for what KIVO
// shows on a UTF-8 display and for arguments typed there. The data itself is
// never converted: files are read and written as the bytes they hold.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace kivo {

// Converts a stream of Shift-JIS (code page 932) bytes to UTF-8, write by
// write. A lead byte that ends one write is held and joined with the first
// byte of the next; every byte sequence that is not Shift-JIS, and a lead
// byte still held at finish(), comes out as U+FFFD, and conversion goes on.
class DisplayConverter {
 public:
  // Null when the C library cannot convert code page 932.
  static std::unique_ptr<DisplayConverter> open();
  ~DisplayConverter();
  DisplayConverter(const DisplayConverter&) = delete;
  DisplayConverter& operator=(const DisplayConverter&) = delete;

  // Appends the UTF-8 form of `n` bytes to *out.
  void convert(const uint8_t* p, size_t n, std::string* out);
  // Appends U+FFFD for a held lead byte, if any, and drops it.
  void finish(std::string* out);
  bool holds_lead() const { return held_ >= 0; }

 private:
  explicit DisplayConverter(iconv_t cd) : cd_(cd) {}
  void convert_run(const uint8_t* p, size_t n, std::string* out);

  iconv_t cd_;
  int held_ = -1;  // the held lead byte, or -1
};

// A conversion between two character sets by the C library's iconv, of
// whole texts. Stateless sets only (code page 932, UTF-8).
class TextConverter {
 public:
  // Null when the C library cannot convert `from` to `to`.
  static std::unique_ptr<TextConverter> open(const char* to, const char* from);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // Appends the conversion of the n bytes at p to *out. Returns the bytes
  // converted: n, or the offset of the first byte iconv would not take (a
  // character that `to` has no form for, bytes that are not `from`, or a
  // character cut short by the end of the text).
  size_t convert(const uint8_t* p, size_t n, std::string* out);

 private:
  explicit TextConverter(iconv_t cd) : cd_(cd) {}
  iconv_t cd_;
};

// Converts UTF-8 text to Shift-JIS (code page 932) into *out. Returns false,
// with *out empty, when the text is not valid UTF-8 or a character has no
// Shift-JIS form.
bool utf8_to_sjis(std::string_view utf8, std::string* out);

// Converts UTF-8 text to Shift-JIS piece by piece.
class SjisFromUtf8 {
 public:
  // Null when the C library cannot convert to code page 932.
  static std::unique_ptr<SjisFromUtf8> open();
  ~SjisFromUtf8();
  SjisFromUtf8(const SjisFromUtf8&) = delete;
  SjisFromUtf8& operator=(const SjisFromUtf8&) = delete;

  enum class Stop : uint8_t {
    End,     // every byte was converted
    Cut,     // a character is cut off by the end of the piece
    NoForm,  // a character has no Shift-JIS form (or is not UTF-8)
  };
  // Appends the Shift-JIS form of [p, p + n) to *out as far as it goes, and
  // sets *taken to the bytes converted: all of them, or those before the
  // character named by the result.
  Stop convert(const uint8_t* p, size_t n, std::string* out, size_t* taken);

 private:
  explicit SjisFromUtf8(iconv_t cd) : cd_(cd) {}
  iconv_t cd_;
};

}  // namespace kivo

// Literal helpers for tests: Shift-JIS from UTF-8 source text, and CR LF.
#pragma once

#include <string>
#include <string_view>

namespace kivo::test {

// Converts UTF-8 text to Shift-JIS (code page 932). ASCII is unchanged.
std::string sjis(std::string_view utf8);

// Converts Shift-JIS (code page 932) to UTF-8; aborts on bytes that are not
// Shift-JIS.
std::string utf8(std::string_view sjis_text);

// Every LF becomes CR LF.
std::string crlf(std::string_view lf_text);

// sjis(crlf(...)).
std::string sj(std::string_view utf8_lf_text);

// `s` written `n` times.
std::string repeated(std::string_view s, int n);

// The parts appended one after another. (A chain of + that begins with a
// literal makes g++ 12 report a false -Wrestrict at -O3.)
template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string s;
  (s.append(parts), ...);
  return s;
}

}  // namespace kivo::test

/*
 * Converts test text between UTF-8 and Shift-JIS and builds line ends and repeats. sjis and utf8
 * share one iconv wrapper, which aborts when a text cannot be converted, so a bad literal stops
 * the test program.
 */
#include "support/text.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>

namespace kivo::test {

namespace {

std::string convert(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    fprintf(stderr, "iconv: no CP932 converter\n");
    abort();
  }
  std::string in(text);
  // Three bytes per input byte cover the worst growth: a one-byte half-width katakana takes three
  // in UTF-8.
  std::string out(in.size() * 3 + 4, '\0');
  char* ip = in.data();
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
    fprintf(stderr, "iconv: cannot convert test text\n");
    abort();
  }
  iconv_close(cd);
  // iconv lowers ol by what it writes, so the difference is the length of the result.
  out.resize(out.size() - ol);
  return out;
}

}  // namespace

std::string sjis(std::string_view utf8) { return convert("CP932", "UTF-8", utf8); }

std::string utf8(std::string_view sjis_text) { return convert("UTF-8", "CP932", sjis_text); }

std::string crlf(std::string_view lf_text) {
  std::string out;
  for (char c : lf_text) {
    // A CR already present is kept, so CR LF input becomes CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string repeated(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

std::string sj(std::string_view utf8_lf_text) { return sjis(crlf(utf8_lf_text)); }

}  // namespace kivo::test

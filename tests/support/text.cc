#include "support/text.h"

#include <iconv.h>

#include <cstdlib>
#include <cstdio>

namespace kivo::test {

std::string sjis(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    fprintf(stderr, "iconv: no CP932 converter\n");
    abort();
  }
  std::string in(utf8);
  std::string out(in.size() * 2 + 4, '\0');
  char* ip = in.data();
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
    fprintf(stderr, "iconv: cannot convert test text\n");
    abort();
  }
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

std::string crlf(std::string_view lf_text) {
  std::string out;
  for (char c : lf_text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string sj(std::string_view utf8_lf_text) { return sjis(crlf(utf8_lf_text)); }

}  // namespace kivo::test

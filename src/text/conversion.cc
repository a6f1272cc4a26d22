#include "text/conversion.h"

#include <errno.h>

#include "text/sjis.h"

namespace kivo {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// Runs iconv over [*in, *in + *left), appending what it makes to *out, until
// the input is used up or iconv stops at a byte it cannot take. Returns the
// errno of that stop, 0 when everything was converted.
int iconv_append(iconv_t cd, const uint8_t** in, size_t* left, std::string* out) {
  char chunk[4096];
  while (*left > 0) {
    char* src = const_cast<char*>(reinterpret_cast<const char*>(*in));
    char* dst = chunk;
    size_t room = sizeof chunk;
    size_t r = iconv(cd, &src, left, &dst, &room);
    int err = r == static_cast<size_t>(-1) ? errno : 0;
    out->append(chunk, static_cast<size_t>(dst - chunk));
    *in = reinterpret_cast<const uint8_t*>(src);
    if (err != 0 && err != E2BIG) return err;
  }
  return 0;
}

}  // namespace

std::unique_ptr<DisplayConverter> DisplayConverter::open() {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == kNoConversion) return nullptr;
  return std::unique_ptr<DisplayConverter>(new DisplayConverter(cd));
}

DisplayConverter::~DisplayConverter() { iconv_close(cd_); }

void DisplayConverter::convert(const uint8_t* p, size_t n, std::string* out) {
  if (n == 0) return;
  if (held_ >= 0) {
    const uint8_t pair[2] = {static_cast<uint8_t>(held_), p[0]};
    held_ = -1;
    convert_run(pair, 2, out);
    ++p;
    --n;
  }
  convert_run(p, n, out);
}

// A lead byte cut off by the end of the run is held; a byte iconv refuses is
// shown as U+FFFD, together with the byte after it when that is a trail byte
// (one character of an unassigned code).
void DisplayConverter::convert_run(const uint8_t* p, size_t n, std::string* out) {
  while (n > 0) {
    int err = iconv_append(cd_, &p, &n, out);
    if (err == 0) return;
    if (err == EINVAL && n == 1 && is_lead(p[0])) {
      held_ = p[0];
      return;
    }
    size_t skip = n >= 2 && is_lead(p[0]) && is_trail(p[1]) ? 2 : 1;
    out->append(kReplacement);
    p += skip;
    n -= skip;
  }
}

void DisplayConverter::finish(std::string* out) {
  if (held_ < 0) return;
  held_ = -1;
  out->append(kReplacement);
}

std::unique_ptr<TextConverter> TextConverter::open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == kNoConversion) return nullptr;
  return std::unique_ptr<TextConverter>(new TextConverter(cd));
}

TextConverter::~TextConverter() { iconv_close(cd_); }

// Converts straight into *out, with room for every input byte to become
// three (the most that code page 932 or UTF-8 text grows by either way), so
// that iconv runs once over the whole text.
size_t TextConverter::convert(const uint8_t* p, size_t n, std::string* out) {
  const size_t had = out->size();
  out->resize(had + 3 * n + 16);
  char* src = const_cast<char*>(reinterpret_cast<const char*>(p));
  size_t left = n;
  char* dst = out->data() + had;
  size_t room = out->size() - had;
  iconv(cd_, &src, &left, &dst, &room);
  out->resize(static_cast<size_t>(dst - out->data()));
  return n - left;
}

bool utf8_to_sjis(std::string_view utf8, std::string* out) {
  out->clear();
  std::unique_ptr<SjisFromUtf8> to_sjis = SjisFromUtf8::open();
  if (!to_sjis) return false;
  size_t taken = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
  if (to_sjis->convert(p, utf8.size(), out, &taken) == SjisFromUtf8::Stop::End) return true;
  out->clear();
  return false;
}

std::unique_ptr<SjisFromUtf8> SjisFromUtf8::open() {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == kNoConversion) return nullptr;
  return std::unique_ptr<SjisFromUtf8>(new SjisFromUtf8(cd));
}

SjisFromUtf8::~SjisFromUtf8() { iconv_close(cd_); }

// Each character outside the Basic Multilingual Plane (a four-byte
// sequence) is converted on its own, so that one iconv takes and writes
// nothing for (the tag characters) is refused like one it has no form for;
// every character of the plane has a form or none (see the test of
// Cp932Trips).
SjisFromUtf8::Stop SjisFromUtf8::convert(const uint8_t* p, size_t n, std::string* out,
                                         size_t* taken) {
  size_t done = 0;
  for (;;) {
    size_t four = done;
    while (four < n && p[four] < 0xF0) ++four;
    const uint8_t* at = p + done;
    size_t left = four - done;
    int err = iconv_append(cd_, &at, &left, out);
    if (err == 0 && four < n) {
      const size_t had = out->size();
      left = n - four < 4 ? n - four : 4;
      err = iconv_append(cd_, &at, &left, out);
      if (err == 0 && out->size() == had) err = EILSEQ;
      if (err != 0) at = p + four;
    }
    *taken = static_cast<size_t>(at - p);
    if (err != 0) return err == EINVAL ? Stop::Cut : Stop::NoForm;
    if (four >= n) return Stop::End;
    done = *taken;
  }
}

}  // namespace kivo

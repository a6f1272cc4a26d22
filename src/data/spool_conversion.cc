#include "data/spool_conversion.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "data/byte_stream.h"
#include "text/conversion.h"
#include "text/utf8.h"

namespace kivo {

namespace {

constexpr size_t kPiece = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What the first pass over the spool found.
struct SpoolFacts {
  bool read_failed = false;
  bool valid = false;       // valid UTF-8 throughout
  bool high_bytes = false;  // some byte above 0x7F
  bool bare_lf = false;     // some LF without a CR before it
  bool mark = false;        // it begins with a byte order mark
};

SpoolFacts examine(int spool, uint8_t* buf) {
  SpoolFacts facts;
  Utf8Check check;
  uint8_t last = 0;  // the byte before the piece
  for (int64_t at = 0;;) {
    ssize_t n = read_retrying(spool, buf, kPiece, at);
    if (n < 0) {
      facts.read_failed = true;
      return facts;
    }
    if (n == 0) break;
    const size_t len = static_cast<size_t>(n);
    if (at == 0)
      facts.mark = std::string_view(reinterpret_cast<char*>(buf), len).starts_with(kByteOrderMark);
    check.feed(buf, len);
    if (!check.good_so_far()) return facts;
    facts.high_bytes =
        facts.high_bytes || std::any_of(buf, buf + len, [](uint8_t b) { return b > 0x7F; });
    for (const uint8_t* lf = buf;
         !facts.bare_lf &&
         (lf = static_cast<const uint8_t*>(memchr(lf, '\n', buf + len - lf))) != nullptr;
         ++lf) {
      facts.bare_lf = (lf == buf ? last : lf[-1]) != '\r';
    }
    last = buf[len - 1];
    at += n;
  }
  facts.valid = check.valid();
  return facts;
}

// The spool that is not valid UTF-8: its first line that is not (1 + the
// LFs before the first byte that is no part of a UTF-8 character; a
// character cut off by the end counts from its first byte).
SpoolConversion first_line_not_utf8(int spool, uint8_t* buf) {
  uint64_t lfs = 0;
  std::string bytes;  // a character cut off by the last piece, then this piece
  for (int64_t at = 0;;) {
    ssize_t n = read_retrying(spool, buf, kPiece, at);
    if (n < 0) return {SpoolOutcome::ReadFailed};
    if (n == 0) break;
    at += n;
    bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t i = 0;
    while (i < bytes.size()) {
      uint32_t cp = 0;
      const int length = decode_utf8(p + i, bytes.size() - i, &cp);
      if (length == 0) return {SpoolOutcome::NotUtf8, -1, 1 + lfs};
      if (length < 0) break;
      lfs += p[i] == '\n';
      i += static_cast<size_t>(length);
    }
    bytes.erase(0, i);
  }
  return {SpoolOutcome::NotUtf8, -1, 1 + lfs};
}

// Appends the piece to *out with every LF that has no CR before it (the
// byte before the piece is *after_cr) made CR LF.
void append_line_ends(const uint8_t* p, size_t n, bool* after_cr, std::string* out) {
  const uint8_t* end = p + n;
  while (p < end) {
    const uint8_t* lf = static_cast<const uint8_t*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const uint8_t* stop = lf != nullptr ? lf : end;
    if (stop > p) {
      out->append(reinterpret_cast<const char*>(p), static_cast<size_t>(stop - p));
      *after_cr = stop[-1] == '\r';
    }
    if (lf == nullptr) return;
    if (!*after_cr) out->push_back('\r');
    out->push_back('\n');
    *after_cr = false;
    p = lf + 1;
  }
}

uint64_t count_lfs(std::string_view s, size_t n) {
  return static_cast<uint64_t>(std::count(s.begin(), s.begin() + static_cast<ptrdiff_t>(n), '\n'));
}

// The second pass: the converted spool into `to`.
SpoolConversion rewrite(int spool, int to, SpoolText text, bool mark, uint8_t* buf) {
  std::unique_ptr<SjisFromUtf8> to_sjis;
  if (text == SpoolText::Characters && !(to_sjis = SjisFromUtf8::open())) {
    return {SpoolOutcome::WriteFailed};
  }
  std::string lined;  // a character cut off by the last piece, then this piece
  std::string sjis;
  bool after_cr = false;
  uint64_t lfs = 0;  // LFs of the text converted so far
  for (int64_t at = 0;;) {
    ssize_t n = read_retrying(spool, buf, kPiece, at);
    if (n < 0) return {SpoolOutcome::ReadFailed};
    if (n == 0) break;
    size_t skip = at == 0 && mark ? kByteOrderMark.size() : 0;
    append_line_ends(buf + skip, static_cast<size_t>(n) - skip, &after_cr, &lined);
    at += n;
    std::string_view out = lined;
    size_t taken = lined.size();
    if (to_sjis) {
      sjis.clear();
      SjisFromUtf8::Stop stop = to_sjis->convert(reinterpret_cast<const uint8_t*>(lined.data()),
                                                 lined.size(), &sjis, &taken);
      if (stop == SjisFromUtf8::Stop::NoForm) {
        return {SpoolOutcome::NoForm, -1, 1 + lfs + count_lfs(lined, taken)};
      }
      lfs += count_lfs(lined, taken);
      out = sjis;
    }
    if (!write_all(to, out.data(), out.size())) return {SpoolOutcome::WriteFailed};
    lined.erase(0, taken);
  }
  return {SpoolOutcome::Converted, to};
}

}  // namespace

SpoolConversion convert_spool(int spool, SpoolText text) {
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kPiece]);
  SpoolFacts facts = examine(spool, buf.get());
  if (facts.read_failed) return {SpoolOutcome::ReadFailed};
  if (!facts.valid) {
    if (text == SpoolText::LineEnds) return {SpoolOutcome::AsItIs};
    return first_line_not_utf8(spool, buf.get());
  }
  bool changes = facts.mark || facts.bare_lf || (text == SpoolText::Characters && facts.high_bytes);
  if (!changes) return {SpoolOutcome::AsItIs};
  int to = make_unnamed_temp();
  if (to < 0) return {SpoolOutcome::WriteFailed};
  SpoolConversion done = rewrite(spool, to, text, facts.mark, buf.get());
  if (done.outcome != SpoolOutcome::Converted) ::close(to);
  return done;
}

}  // namespace kivo

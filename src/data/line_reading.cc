#include "data/line_reading.h"

#include <string.h>

#include "text/sjis.h"

namespace kivo {

LineKind classify_line(InStream& in, std::string_view mark, int64_t* after_mark) {
  if (mark.empty()) {
    *after_mark = in.tell();
    if (in.window().empty()) return LineKind::End;
    skip_line(in);
    return LineKind::Record;
  }
  for (char m : mark) {
    int b = in.get();
    if (b == kEof) return LineKind::End;
    if (b == '\r') {
      in.get();
      return LineKind::Plain;
    }
    if (b != static_cast<uint8_t>(m)) {
      skip_line(in);
      return LineKind::Plain;
    }
  }
  *after_mark = in.tell();
  skip_line(in);
  return LineKind::Record;
}

int skip_line(InStream& in) {
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) return kEof;
    const void* lf = memchr(w.data(), '\n', w.size());
    if (lf != nullptr) {
      in.advance(static_cast<const uint8_t*>(lf) - w.data() + 1);
      return '\n';
    }
    in.advance(w.size());
  }
}

int read_char(InStream& in) {
  int b1 = in.get();
  if (b1 == kEof) return kEof;
  int b2 = in.get();
  if (b2 == kEof) return b1;
  if (is_lead(static_cast<uint8_t>(b1))) return b1 << 8 | b2;
  in.unget();
  return b1;
}

void copy_line(InStream& in, OutStream& out) {
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) break;
    const void* cr = memchr(w.data(), '\r', w.size());
    if (cr != nullptr) {
      size_t n = static_cast<const uint8_t*>(cr) - w.data();
      out.write(w.data(), n);
      in.advance(n + 1);
      in.get();  // the LF, unexamined
      break;
    }
    out.write(w.data(), w.size());
    in.advance(w.size());
  }
  out.crlf();
}

void copy_columns(InStream& in, OutStream& out, int n) {
  int count = 0;
  int held = kEof;  // a lead byte waiting for its trail byte
  while (count < n) {
    int b = in.get();
    if (b == kEof) {
      out.crlf();
      return;
    }
    if (held != kEof) {
      out.put(static_cast<uint8_t>(held));
      out.put(static_cast<uint8_t>(b));
      held = kEof;
      ++count;
    } else if (is_lead(static_cast<uint8_t>(b))) {
      held = b;
      ++count;
    } else if (b == '\r') {
      in.get();
      out.crlf();
      return;
    } else {
      out.put(static_cast<uint8_t>(b));
      ++count;
    }
  }
  skip_line(in);
  out.crlf();
}

}  // namespace kivo

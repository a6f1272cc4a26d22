#include "support/byte_rules.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "text/sjis.h"

namespace kivo::test {

int ref_skip_line(Ref& r) {
  for (;;) {
    int b = r.get();
    if (b == kEof || b == '\n') return b;
  }
}

LineKind ref_classify(Ref& r, const std::string& mark, size_t* after) {
  if (mark.empty()) {
    *after = r.p;
    if (r.p >= r.s.size()) return LineKind::End;
    ref_skip_line(r);
    return LineKind::Record;
  }
  for (char m : mark) {
    int b = r.get();
    if (b == kEof) return LineKind::End;
    if (b == '\r') {
      r.get();
      return LineKind::Plain;
    }
    if (b != static_cast<unsigned char>(m)) {
      ref_skip_line(r);
      return LineKind::Plain;
    }
  }
  *after = r.p;
  ref_skip_line(r);
  return LineKind::Record;
}

int ref_read_char(Ref& r) {
  int b1 = r.get();
  if (b1 == kEof) return kEof;
  int b2 = r.get();
  if (b2 == kEof) return b1;
  if (is_lead(static_cast<unsigned char>(b1))) return b1 << 8 | b2;
  r.unget();
  return b1;
}

InStream file_stream(const std::string& bytes, size_t read_size) {
  int fd = memfd_create("kivo-test-stream", MFD_CLOEXEC);
  if (fd < 0) abort();
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
  return InStream(fd, 0, true, read_size);
}

}  // namespace kivo::test

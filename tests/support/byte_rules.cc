/*
 * Reads a byte string through a Ref, one byte at a time, to tell what kind a line is and whether a
 * record holds a string. Classifying a line moves the Ref past it, so the record search notes
 * positions and steps back before reading the same line's characters. It then compares line and
 * string in one encoding with memmem.
 */
#include "support/byte_rules.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string.h>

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
    // Tested before the mark's own byte, so a CR in the mark never matches. With mark "@@",
    // "@\r\n" is Plain and leaves the position after the LF.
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

namespace {

// Each character as three bytes, the first one of them alone at 0x80 or
// above, so that a byte match of an encoded string is a character match.
void encode_char(std::string& out, int c) {
  // The 16 bits split 2, 7 and 7: 0x82A0 becomes 82 05 20.
  out += static_cast<char>(0x80 | c >> 14);
  out += static_cast<char>(c >> 7 & 0x7F);
  out += static_cast<char>(c & 0x7F);
}

}  // namespace

bool ref_record_contains(const std::string& data, const std::string& mark, size_t record,
                   const std::string& s) {
  std::string want;
  for (size_t i = 0; i < s.size();) {
    uint16_t c = char_code_at(s.c_str() + i);
    encode_char(want, c);
    i += char_width(c);
  }
  Ref r{data, record};
  size_t after = 0;
  if (ref_classify(r, mark, &after) != LineKind::Record) return false;
  r.p = after;
  std::string line;
  for (;;) {
    int c = ref_read_char(r);
    if (c == kEof || c == '\r') {
      // A last line that has no CR is searched too, before the end gives false.
      if (memmem(line.data(), line.size(), want.data(), want.size()) != nullptr) return true;
      if (c == kEof) return false;
      line.clear();
      ref_read_char(r);
      const size_t start = r.p;
      if (ref_classify(r, mark, &after) != LineKind::Plain) return false;
      // Classifying has read past this line; go back to search its characters.
      r.p = start;
      continue;
    }
    encode_char(line, c);
  }
}

InStream file_stream(const std::string& bytes, size_t read_size) {
  int fd = memfd_create("kivo-test-stream", MFD_CLOEXEC);
  if (fd < 0) abort();
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
  return InStream(fd, 0, true, read_size);
}

}  // namespace kivo::test

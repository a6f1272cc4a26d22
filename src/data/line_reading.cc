#include "data/line_reading.h"

#include <string.h>

#include "data/lookahead.h"
#include "data/plain_lines.h"

namespace kivo {

namespace {

// The bytes of the whole characters at the start of w that column copy
// writes one by one: at most `columns` of them, none a CR. A lead byte that
// is the window's last byte ends the run, since its trail byte is not in the
// window.
size_t column_run(std::span<const uint8_t> w, size_t columns) {
  const size_t end = w.size() < columns ? w.size() : columns;
  size_t i = 0;
  while (i < end) {
    uint8_t b = w[i];
    if (is_lead(b)) {
      if (i + 2 > end) break;
      i += 2;
    } else {
      if (b == '\r') break;
      ++i;
    }
  }
  return i;
}

// Hands the rest of the line, without its line end, to `take` in pieces
// (line copy's reading: the line ends at a CR, whose next byte is taken as
// its LF unexamined, or at the end). Stream afterwards: at the start of the
// next line, or at the end.
template <typename Take>
void take_line_text(InStream& in, Take take) {
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) return;
    const void* cr = memchr(w.data(), '\r', w.size());
    if (cr != nullptr) {
      size_t n = static_cast<const uint8_t*>(cr) - w.data();
      take(w.data(), n);
      in.advance(n + 1);
      in.get();  // the LF, unexamined
      return;
    }
    take(w.data(), w.size());
    in.advance(w.size());
  }
}

}  // namespace

LineKind classify_line(InStream& in, std::string_view mark, int64_t* after_mark) {
  if (mark.empty()) {
    *after_mark = in.tell();
    if (in.window().empty()) return LineKind::End;
    skip_line(in);
    return LineKind::Record;
  }
  std::span<const uint8_t> w = in.window();
  if (!w.empty() && w[0] != '\r' && w[0] != static_cast<uint8_t>(mark[0])) {
    // The first byte already tells a plain line.
    in.advance(1);
    skip_line(in);
    return LineKind::Plain;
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
  // A line with no LF for a long way (a file of CR line ends, one long line)
  // is searched to its LF once; a later skip from inside it goes straight
  // there.
  const int64_t from = in.tell();
  Lookahead& ahead = lookahead(in);
  if (ahead.lf_from >= 0 && ahead.lf_from <= from && from <= ahead.lf_at) {
    if (ahead.lf_at_end) {
      in.seek_to_end(ahead.lf_at);
      return kEof;
    }
    in.seek(ahead.lf_at + 1);
    return '\n';
  }
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) {
      remember_lf(ahead, from, in.tell(), true);
      return kEof;
    }
    const void* lf = memchr(w.data(), '\n', w.size());
    if (lf != nullptr) {
      in.advance(static_cast<const uint8_t*>(lf) - w.data());
      remember_lf(ahead, from, in.tell(), false);
      in.advance(1);
      return '\n';
    }
    in.advance(w.size());
  }
}

int read_char_by_bytes(InStream& in) {
  int b1 = in.get();
  if (b1 == kEof) return kEof;
  int b2 = in.get();
  if (b2 == kEof) return b1;
  if (is_lead(static_cast<uint8_t>(b1))) return b1 << 8 | b2;
  in.unget();
  return b1;
}

void copy_line(InStream& in, OutStream& out) {
  take_line_text(in, [&](const uint8_t* p, size_t n) { out.write(p, n); });
  out.crlf();
}

void read_line_text(InStream& in, std::string* text) {
  take_line_text(in,
                 [&](const uint8_t* p, size_t n) { text->append(reinterpret_cast<const char*>(p), n); });
}

void copy_columns(InStream& in, OutStream& out, int n) {
  std::span<const uint8_t> w = in.window();
  size_t run = column_run(w, static_cast<size_t>(n));
  if (run > 0) {
    out.write(w.data(), run);
    in.advance(run);
  }
  int count = static_cast<int>(run);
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

void copy_bytes(InStream& in, OutStream& out, uint64_t n) {
  while (n > 0) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) return;
    size_t k = w.size() < n ? w.size() : static_cast<size_t>(n);
    out.write(w.data(), k);
    in.advance(k);
    n -= k;
  }
}

void copy_known_bytes(InStream& in, OutStream& out, int64_t offset, uint64_t n) {
  const int64_t end = offset + static_cast<int64_t>(n);
  if (in.fd() >= 0 && out.kernel_copies_allowed()) {
    // In the kernel: a long text, or one that makes a run of texts long.
    // Shorter ones go through the stream's buffer (most often they are
    // still in it), with no system call of their own.
    const bool follows = out.follows_range(in, offset);
    if (n >= OutStream::kKernelCopyMin ||
        (follows && (out.range_waits_at(in, offset) || out.range_run() + n >= OutStream::kKernelCopyMin))) {
      out.write_range(in, offset, n);
      in.seek(end);
      return;
    }
    in.seek(offset);
    copy_bytes(in, out, n);
    if (in.tell() < end) in.note_cut_short();
    out.note_range(in, offset, end);
    return;
  }
  in.seek(offset);
  copy_bytes(in, out, n);
  if (in.tell() < end) in.note_cut_short();
}

int64_t count_lines(InStream& in, std::string_view mark) {
  int64_t lines = 0;
  for (;;) {
    if (!mark.empty()) lines += skip_plain_lines(in, mark);
    int64_t after = 0;
    if (classify_line(in, mark, &after) == LineKind::End) return lines;
    ++lines;
  }
}

}  // namespace kivo

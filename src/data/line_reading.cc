#include "data/line_reading.h"

#include <string.h>

namespace kivo {

namespace {

// ---- Clean lines, decided from the window ----------------------------------
//
// In a run of bytes where every CR is followed by LF and every LF follows a
// CR, each line ends at its CR LF whichever way it is read: line skip stops
// at the LF, line copy at the CR (taking the LF after it), and line
// classification, meeting a CR, takes the LF after it too. A line that does
// not begin with the mark's first byte is plain there, so such lines pass in
// bulk.

// Bytes looked at in one step; short enough for a line or two, long enough
// for the compiler to turn the loop into vector operations.
constexpr size_t kStep = 128;

// Searches for an LF that went at least this far are remembered (see
// Lookahead); shorter ones are cheap to repeat.
constexpr int64_t kRememberedSearch = 1024;

void remember_lf(Lookahead& ahead, int64_t from, int64_t at, bool at_end) {
  if (at - from < kRememberedSearch) return;
  ahead.lf_from = from;
  ahead.lf_at = at;
  ahead.lf_at_end = at_end;
}

// One step over p[0..kStep), taken when p[0..kStep] (one byte more) shows
// every CR followed by LF, every LF from p[1] on after a CR, no LF followed
// by `first`, and at least one LF (long lines are cheaper one by one). Adds
// the LFs to *lines when taken. Returns whether it was.
bool plain_step(const uint8_t* p, uint8_t first, int* lines) {
  uint8_t lfs = 0;
  uint8_t stop = 0;
  for (size_t j = 0; j < kStep; ++j) {
    uint8_t lf = p[j] == '\n';
    stop |= (p[j] == '\r') ^ (p[j + 1] == '\n');
    stop |= lf & (p[j + 1] == first);
    lfs += lf;
  }
  if (stop != 0 || lfs == 0) return false;
  *lines += lfs;
  return true;
}

// Does some byte of p[0..n) break the pairing of CR and LF: a CR not followed
// by LF, or an LF (from p[1] on) not after a CR? Reads p[n] too.
bool breaks_pairing(const uint8_t* p, size_t n) {
  constexpr size_t kChunk = 16;
  if (n < kChunk) {
    for (size_t j = 0; j < n; ++j) {
      if ((p[j] == '\r') != (p[j + 1] == '\n')) return true;
    }
    return false;
  }
  for (size_t j = 0;; j += kChunk) {
    if (j + kChunk > n) j = n - kChunk;  // the last chunk overlaps the one before
    const uint8_t* c = p + j;
    uint8_t bad = 0;
    for (size_t k = 0; k < kChunk; ++k) bad += (c[k] == '\r') ^ (c[k + 1] == '\n');
    if (bad != 0) return true;
    if (j + kChunk == n) return false;
  }
}

// The start of the line after the one at w[start] when that line ends in the
// window and is clean, else 0.
size_t after_clean_line(std::span<const uint8_t> w, size_t start) {
  const void* found = memchr(w.data() + start, '\n', w.size() - start);
  if (found == nullptr) return 0;
  size_t lf = static_cast<const uint8_t*>(found) - w.data();
  if (breaks_pairing(w.data() + start, lf - start)) return 0;
  return lf + 1;
}

// The length of the whole clean lines at the start of w (a line start) that
// classification calls plain; sets *lines to their number. Lines go one at a
// time at first (the few plain lines of a short record then cost no step
// that fails), then in steps: every line start up to the end of the last
// step taken is checked, so the run goes on from the last LF inside the
// steps. Where a step fails, lines go one at a time to the end of that step.
size_t plain_run(std::span<const uint8_t> w, uint8_t first, int* lines) {
  const uint8_t* p = w.data();
  size_t start = 0;           // a line start; the lines before it are passed
  size_t one_by_one = kStep;  // lines go one at a time before this position
  *lines = 0;
  while (start < w.size() && p[start] != first && p[start] != '\n') {
    if (start >= one_by_one) {
      size_t end = start;  // of the steps taken
      while (w.size() - end > kStep && plain_step(p + end, first, lines)) end += kStep;
      one_by_one = end + kStep;
      if (end > start) {
        const void* lf = memrchr(p + end - kStep, '\n', kStep);  // each step holds one
        start = static_cast<const uint8_t*>(lf) - p + 1;
        continue;
      }
    }
    size_t next = after_clean_line(w, start);
    if (next == 0) break;
    start = next;
    ++*lines;
  }
  return start;
}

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

// Does a remembered LF search show that the line at the current position
// runs past the window w? Then plain_run would search the whole window for
// nothing.
bool line_runs_past(InStream& in, std::span<const uint8_t> w) {
  const Lookahead& ahead = in.lookahead();
  const int64_t here = in.tell();
  return ahead.lf_from >= 0 && ahead.lf_from <= here && here <= ahead.lf_at &&
         ahead.lf_at - here >= static_cast<int64_t>(w.size());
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
  Lookahead& ahead = in.lookahead();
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

int skip_plain_lines(InStream& in, std::string_view mark) {
  const uint8_t first = static_cast<uint8_t>(mark[0]);
  int total = 0;
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty() || w[0] == first) return total;  // at a record line, most likely
    if (line_runs_past(in, w)) return total;
    int lines = 0;
    size_t n = plain_run(w, first, &lines);
    if (n == 0) return total;
    in.advance(n);
    total += lines;
  }
}

void copy_plain_lines(InStream& in, OutStream& out, std::string_view mark) {
  const uint8_t first = static_cast<uint8_t>(mark[0]);
  for (;;) {
    std::span<const uint8_t> w = in.window();
    if (w.empty() || w[0] == first) return;  // at a record line, most likely
    if (line_runs_past(in, w)) return;
    int lines = 0;
    size_t n = plain_run(w, first, &lines);
    if (n == 0) return;
    out.write(w.data(), n);
    in.advance(n);
  }
}

bool passed_clean_lines(InStream& in, int64_t from) {
  std::span<const uint8_t> b = in.behind(from);
  size_t n = b.size();
  if (n < 2 || b[0] == '\n' || b[n - 2] != '\r' || b[n - 1] != '\n') return false;
  return !breaks_pairing(b.data(), n - 1);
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
    if (out.follows_range(in, offset)) {
      out.write_range(in, offset, n);
      in.seek(end);
      return;
    }
    in.seek(offset);
    copy_bytes(in, out, n);
    out.note_range(in, end);
    return;
  }
  in.seek(offset);
  copy_bytes(in, out, n);
}

}  // namespace kivo

#include "output/format_macros.h"

#include <string.h>

#include <algorithm>
#include <span>

#include "data/field_at_once.h"
#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "output/record_output.h"
#include "text/names.h"
#include "text/sjis.h"

namespace kivo {

namespace {

constexpr size_t kFieldLimit = 99;   // bytes of a field for "L", "R" and "P"
constexpr size_t kStringLimit = 99;  // bytes of a string of relative addressing

// A string of relative addressing as written between "/" in the format, with
// its "\" escapes resolved.
struct SearchString {
  char text[kStringLimit + 1];
  size_t len;
  bool too_long;  // more than kStringLimit bytes; the rest is not stored
};

// An addressed macro of the general form, read from the format before
// anything is written.
struct GeneralMacro {
  uint8_t line_char;
  uint8_t field_char;
  bool usable_strings;  // every string called for is present and well-formed
  SearchString s1;      // line by the content of its field 1 (line_char "s")
  SearchString s2;      // field by its content (field_char "s")
  uint8_t command;
  int n;  // first count of "C", "L", "R" and "P"
  int m;  // second count of "P"
};

// ---------------------------------------------------------------------------
// Reading the macro from the format. Each reader returns the position after
// what it read, or nullptr when the format ends first.

uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }

void store_string_byte(SearchString& s, char b) {
  if (s.len < kStringLimit) {
    s.text[s.len++] = b;
  } else {
    s.too_long = true;
  }
}

// REQUIRES: p points after the "/" that opens the string. Reads through the
// closing "/". A lead byte takes the byte after it along, so a trail byte
// never acts as "/" or "\"; "\" takes the next character literally.
const char* read_string(const char* p, SearchString& s) {
  s.len = 0;
  s.too_long = false;
  for (;;) {
    uint8_t b = byte_at(p);
    if (b == '\0') return nullptr;
    if (b == '/') break;
    if (b == '\\') {
      ++p;
      b = byte_at(p);
      if (b == '\0') return nullptr;
    }
    store_string_byte(s, static_cast<char>(b));
    ++p;
    if (is_lead(b)) {
      if (*p == '\0') return nullptr;
      store_string_byte(s, *p);
      ++p;
    }
  }
  s.text[s.len] = '\0';
  return p + 1;
}

bool usable(const SearchString& s) { return s.len > 0 && !s.too_long; }

// Reads the strings that the address characters call for. A missing opening
// "/" leaves p where it is: that byte becomes the command byte.
const char* read_strings(const char* p, GeneralMacro& g) {
  bool line_s = g.line_char == 's';
  bool field_s = g.field_char == 's';
  g.usable_strings = true;
  if (!line_s && !field_s) return p;
  if (*p != '/') {
    g.usable_strings = false;
    return p;
  }
  ++p;
  if (line_s) {
    p = read_string(p, g.s1);
    if (p == nullptr) return nullptr;
    g.usable_strings = usable(g.s1);
  }
  // After s1, p stands right after its closing "/", which also opens s2.
  if (field_s) {
    p = read_string(p, g.s2);
    if (p == nullptr) return nullptr;
    g.usable_strings = g.usable_strings && usable(g.s2);
  }
  return p;
}

// REQUIRES: p points at the line character. Returns the position of the
// macro's last byte (its command byte or last count), or nullptr.
const char* read_general(const char* p, GeneralMacro& g) {
  g.line_char = byte_at(p);
  g.field_char = byte_at(p + 1);
  if (g.field_char == '\0') return nullptr;
  p = read_strings(p + 2, g);
  if (p == nullptr) return nullptr;
  g.command = byte_at(p);
  g.n = 0;
  g.m = 0;
  switch (g.command) {
    case '\0':
      return nullptr;
    case 'C':
    case 'L':
    case 'R':
      p = read_two_digits(p + 1, &g.n);
      return p == nullptr ? nullptr : p - 1;
    case 'P':
      p = read_two_digits(p + 1, &g.n);
      if (p == nullptr) return nullptr;
      p = read_two_digits(p, &g.m);
      return p == nullptr ? nullptr : p - 1;
    default:
      return p;
  }
}

// ---------------------------------------------------------------------------
// Address resolution. Each step leaves the stream at the start of what it
// found; after not found the stream position means nothing.

void add_columns(MacroContext& ctx, int n) { ctx.column = static_cast<int16_t>(ctx.column + n); }

// Seeks to the start of field 1 of line 1: the byte after the record mark.
bool enter_record(MacroContext& ctx) {
  ctx.in.seek(ctx.record_offset);
  int64_t after_mark = 0;
  if (classify_line(ctx.in, ctx.syntax.record_mark, &after_mark) != LineKind::Record) return false;
  ctx.in.seek(after_mark);
  return true;
}

// Stream afterwards: found, at the first byte of the addressed field.
bool resolve_address(const GeneralMacro& g, MacroContext& ctx) {
  if (!g.usable_strings) return false;
  if (!enter_record(ctx)) return false;
  const uint16_t separator = ctx.syntax.separator;
  if (g.line_char == 's') {
    // No later line is tried when the line found lacks the field.
    if (!position_line_by_content(ctx.in, ctx.syntax, g.s1.text, NextLine::AfterField)) {
      return false;
    }
  } else {
    int n = digit_value(g.line_char);
    if (n < 1 || !position_line(ctx.in, ctx.syntax.record_mark, n)) return false;
  }
  if (g.field_char == 's') return position_field_by_content(ctx.in, separator, g.s2.text);
  int n = digit_value(g.field_char);
  return n >= 1 && position_field(ctx.in, separator, n);
}

// ---------------------------------------------------------------------------
// Commands.

// Reads up to n bytes of the line and writes them, stopping at a CR or the
// end of the file; a double-byte character is written whole or not at all.
// Returns the bytes written.
int copy_line_bytes(InStream& in, OutStream& out, int n) {
  int written = 0;
  int held = kEof;  // a lead byte waiting for its trail byte
  for (int count = 0; count < n; ++count) {
    int b = in.get();
    if (b == kEof || b == '\r') break;
    if (held != kEof) {
      out.put(static_cast<uint8_t>(held));
      out.put(static_cast<uint8_t>(b));
      held = kEof;
      written += 2;
    } else if (is_lead(static_cast<uint8_t>(b))) {
      held = b;
    } else {
      out.put(static_cast<uint8_t>(b));
      ++written;
    }
  }
  return written;
}

void write_blanks(OutStream& out, int n) {
  for (; n > 0; --n) out.put(' ');
}

// How many leading bytes of the field fit in n columns without cutting a
// double-byte character.
size_t bytes_that_fit(const char* field, size_t len, int n) {
  size_t limit = std::min(len, static_cast<size_t>(n));
  size_t k = 0;
  while (k < limit) {
    if (is_lead(byte_at(field + k))) {
      if (k + 2 > limit) break;
      k += 2;
    } else {
      ++k;
    }
  }
  return k;
}

// The field buffer of "L", "R" and "P" is a C string: a NUL byte copied
// from the data ends the field there. Returns its length.
size_t field_as_string(InStream& in, uint16_t separator, char* field) {
  size_t len = copy_field(in, separator, field, kFieldLimit);
  return strnlen(field, len);
}

// "L" and "R": the field in exactly n columns. REQUIRES: n >= 0.
void write_aligned(MacroContext& ctx, bool right, int n) {
  char field[kFieldLimit + 1];
  size_t len = field_as_string(ctx.in, ctx.syntax.separator, field);
  size_t kept = bytes_that_fit(field, len, n);
  int pad = n - static_cast<int>(kept);
  if (right) write_blanks(ctx.out, pad);
  ctx.out.write(field, kept);
  if (!right) write_blanks(ctx.out, pad);
  add_columns(ctx, n);
}

// "P": up to m bytes of the field from its byte n (from 1). A start on a
// trail byte moves on to the next character; a lead byte whose trail lies
// beyond the range is left out. REQUIRES: n >= 1, m >= 1.
void write_range(MacroContext& ctx, int n, int m) {
  char field[kFieldLimit + 1];
  size_t len = field_as_string(ctx.in, ctx.syntax.separator, field);
  if (len < static_cast<size_t>(n)) return;
  size_t start = static_cast<size_t>(n) - 1;
  size_t limit = std::min(len, start + static_cast<size_t>(m));
  size_t end = limit;
  bool start_on_trail = false;
  for (size_t i = 0; i < limit;) {
    if (!is_lead(byte_at(field + i))) {
      ++i;
      continue;
    }
    if (i + 1 == limit) {
      end = i;
      break;
    }
    if (i + 1 == start) start_on_trail = true;
    i += 2;
  }
  if (start_on_trail) ++start;
  if (start >= end) return;
  ctx.out.write(field + start, end - start);
  add_columns(ctx, static_cast<int>(end - start));
}

void run_command(const GeneralMacro& g, bool found, MacroContext& ctx) {
  switch (g.command) {
    case '+':
      if (found) {
        copy_to_record_end(ctx.in, ctx.out, ctx.syntax.record_mark);
      } else {
        ctx.out.crlf();
      }
      ctx.column = 0;
      break;
    case '-':
      if (found) {
        copy_line(ctx.in, ctx.out);
      } else {
        ctx.out.crlf();
      }
      ctx.column = 0;
      break;
    case '.':
      if (found) add_columns(ctx, write_field(ctx.in, ctx.syntax.separator, ctx.out));
      break;
    case 'C':
      if (found && g.n >= 0) add_columns(ctx, copy_line_bytes(ctx.in, ctx.out, g.n));
      break;
    case 'L':
    case 'R':
      if (found && g.n >= 0) write_aligned(ctx, g.command == 'R', g.n);
      break;
    case 'P':
      if (found && g.n >= 1 && g.m >= 1) write_range(ctx, g.n, g.m);
      break;
    default:
      break;
  }
}

// "$1#.", a field of the record line, taken from the buffered window where
// it holds the field whole. Returns false when it does not (nothing is
// written then).
bool write_record_line_field(const GeneralMacro& g, MacroContext& ctx) {
  if (g.command != '.' || g.line_char != '1' || g.field_char == 's') return false;
  int n = digit_value(g.field_char);
  if (n < 1) return false;
  ctx.in.seek(ctx.record_offset);
  std::span<const uint8_t> w = ctx.in.window();
  FieldAtOnce field;
  if (!field_at_once(w, ctx.syntax.record_mark, ctx.syntax.separator, n, &field)) return false;
  if (field.found) {
    ctx.out.write(w.data() + field.start, field.len);
    add_columns(ctx, static_cast<int>(field.len));
  }
  return true;
}

const char* eval_general(const char* p, MacroContext& ctx) {
  GeneralMacro g;
  const char* last = read_general(p, g);
  if (last == nullptr) return nullptr;
  if (write_record_line_field(g, ctx)) return last;
  bool found = resolve_address(g, ctx);
  run_command(g, found, ctx);
  return last;
}

// ---------------------------------------------------------------------------
// The line-position form "$#P####": m bytes of line L from its column n.

// Skips n bytes of the line as they come. Returns false when a CR or the end
// of the file stands among them.
bool skip_bytes(InStream& in, int n) {
  for (int i = 0; i < n; ++i) {
    int b = in.get();
    if (b == kEof || b == '\r') return false;
  }
  return true;
}

// REQUIRES: p points at the line character, p[1] is "P".
const char* eval_line_position(const char* p, MacroContext& ctx) {
  int n = 0;
  int m = 0;
  const char* q = read_two_digits(p + 2, &n);
  if (q == nullptr) return nullptr;
  q = read_two_digits(q, &m);
  if (q == nullptr) return nullptr;
  int line = digit_value(byte_at(p));
  if (line < 1 || n < 1 || m < 1) return q - 1;
  if (!enter_record(ctx) || !position_line(ctx.in, ctx.syntax.record_mark, line)) return q - 1;
  if (skip_bytes(ctx.in, n - 1)) add_columns(ctx, copy_line_bytes(ctx.in, ctx.out, m));
  return q - 1;
}

}  // namespace

const char* eval_addressed_macro(const char* p, MacroContext& ctx) {
  if (p[0] == '\0') return nullptr;
  if (p[1] == 'P') return eval_line_position(p, ctx);
  return eval_general(p, ctx);
}

}  // namespace kivo

#include "conv/recode.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "data/line_ends.h"
#include "edge/tool_messages.h"
#include "text/sjis.h"
#include "text/cp932_trip.h"
#include "text/utf8.h"

namespace kivo {

namespace {

// clang-format off
constexpr const char* kNoForm = "\x02 \x82\xC9\x82\xCD Shift-JIS \x82\xCC\x8C`\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1: \x89\xBD\x82\xE0\x8F\x91\x82\xA9\x82\xB8\x82\xC9\x95\xCF\x8A\xB7\x82\xF0\x82\xE2\x82\xDF\x82\xDC\x82\xB7";  // U+XXXX has no Shift-JIS form: stopped, nothing written
constexpr const char* kNotUtf8 = "0x%02llX \x82\xCD UTF-8 \x82\xCC\x95\xB6\x8E\x9A\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1: \x89\xBD\x82\xE0\x8F\x91\x82\xA9\x82\xB8\x82\xC9\x95\xCF\x8A\xB7\x82\xF0\x82\xE2\x82\xDF\x82\xDC\x82\xB7";  // not a UTF-8 character
constexpr const char* kNotSjis = "\x02 \x82\xCD Shift-JIS \x82\xCC\x95\xB6\x8E\x9A\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1: \x89\xBD\x82\xE0\x8F\x91\x82\xA9\x82\xB8\x82\xC9\x95\xCF\x8A\xB7\x82\xF0\x82\xE2\x82\xDF\x82\xDC\x82\xB7";  // not a Shift-JIS character
constexpr const char* kTwoForms = "0x%04llX (\x02) \x82\xC9\x82\xCD Shift-JIS \x82\xCC\x8C`\x82\xAA 2 \x82\xC2\x82\xA0\x82\xE8\x81" "AUTF-8 \x82\xA9\x82\xE7\x96\xDF\x82\xB7\x82\xC6 0x%04llX \x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7";  // two forms: comes back as another code
constexpr const char* kUserDefined = "\x8AO\x8E\x9A 0x%04llX \x82\xCD\x8E\x84\x97p\x97\xCC\x88\xE6\x82\xCC \x02 \x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7: \x82\xB1\x82\xCC\x95\xB6\x8E\x9A\x82\xCC\x8E\x9A\x8C`\x82\xCD\x95W\x8F\x80\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // user-defined: Private Use Area
constexpr const char* kChanges = "\x02 \x03 \x82\xCD Shift-JIS \x82\xC5\x82\xCD 0x%04llX \x82\xC9\x82\xC8\x82\xE8\x81" "A\x96\xDF\x82\xB7\x82\xC6 U+%04llX \x04 \x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7";  // U+XXXX c becomes 0xXXXX in Shift-JIS, and U+XXXX c when converted back
constexpr const char* kChangesByte = "\x02 \x03 \x82\xCD Shift-JIS \x82\xC5\x82\xCD 0x%02llX \x82\xC9\x82\xC8\x82\xE8\x81" "A\x96\xDF\x82\xB7\x82\xC6 U+%04llX \x04 \x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7";  // the same, a one-byte code
// clang-format on

constexpr size_t kLongestPiece = 1 << 20;  // a longer line is cut
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The file in pieces that end after an LF, or at the end of the file, or,
// for a line longer than kLongestPiece, between two characters that are not
// a CR and what follows it.
class PieceReader {
 public:
  PieceReader(InStream& in, Direction direction) : in_(in), direction_(direction) {}

  // The next piece; empty at the end. Valid until the next call.
  std::string_view next();
  // File offset of the piece last given.
  int64_t offset() const { return offset_; }

 private:
  size_t cut(std::string_view s) const;

  InStream& in_;
  Direction direction_;
  std::string buf_;
  size_t given_ = 0;
  int64_t offset_ = 0;
  int64_t next_offset_ = 0;
  bool at_end_ = false;
};

std::string_view PieceReader::next() {
  buf_.erase(0, given_);
  given_ = 0;
  offset_ = next_offset_;
  for (;;) {
    size_t lf = buf_.rfind('\n');
    size_t n = lf != std::string::npos        ? lf + 1
               : at_end_                      ? buf_.size()
               : buf_.size() >= kLongestPiece ? cut(buf_)
                                              : 0;
    if (n > 0 || at_end_) {
      given_ = n;
      next_offset_ = offset_ + static_cast<int64_t>(n);
      return std::string_view(buf_).substr(0, n);
    }
    std::span<const uint8_t> w = in_.window();
    if (w.empty() && in_.failed()) {
      // A failed read ends the pieces here: what is held is no last line.
      buf_.clear();
      at_end_ = true;
      return {};
    }
    if (w.empty()) {
      at_end_ = true;
      continue;
    }
    buf_.append(reinterpret_cast<const char*>(w.data()), w.size());
    in_.advance(w.size());
  }
}

// The length of the longest prefix of s that ends between two characters and
// not after a CR.
size_t PieceReader::cut(std::string_view s) const {
  size_t end = 0;
  if (direction_ == Direction::ToUtf8) {
    for (size_t i = 0; i < s.size();) {
      i += is_lead(static_cast<uint8_t>(s[i])) ? 2 : 1;
      if (i <= s.size()) end = i;
    }
  } else {
    end = s.size() - 1;
    while (end > 0 && (static_cast<uint8_t>(s[end]) & 0xC0) == 0x80) --end;
  }
  if (end > 0 && s[end - 1] == '\r') --end;
  return end > 0 ? end : s.size();
}

// Line and column of places in the pieces, found going forward.
class Cursor {
 public:
  // The place of the byte at file offset `at`, which follows every place
  // asked before, in the piece at `piece_offset`.
  Place place(std::string_view piece, int64_t piece_offset, int64_t at);
  // Counts the lines of the rest of a piece checked without a finding in it.
  void pass(std::string_view piece, int64_t piece_offset) {
    place(piece, piece_offset, piece_offset + static_cast<int64_t>(piece.size()));
  }

 private:
  int64_t line_ = 1;
  int64_t line_start_ = 0;
  int64_t scanned_ = 0;  // LFs before this offset are counted
};

Place Cursor::place(std::string_view piece, int64_t piece_offset, int64_t at) {
  if (scanned_ < piece_offset) scanned_ = piece_offset;
  while (scanned_ < at) {
    const char* p = piece.data() + (scanned_ - piece_offset);
    const void* lf = memchr(p, '\n', static_cast<size_t>(at - scanned_));
    if (lf == nullptr) {
      scanned_ = at;
      break;
    }
    scanned_ = piece_offset + (static_cast<const char*>(lf) - piece.data()) + 1;
    ++line_;
    line_start_ = scanned_;
  }
  return {line_, at - line_start_ + 1};
}

std::string byte_names(const uint8_t* p, size_t n) {
  std::string s;
  char buf[8];
  for (size_t i = 0; i < n; ++i) {
    snprintf(buf, sizeof buf, i == 0 ? "0x%02X" : " 0x%02X", p[i]);
    s += buf;
  }
  return s;
}

// --to-utf8, the check of one piece.
void check_sjis_piece(const Recoding& r, std::string_view piece, int64_t offset, Cursor& cursor,
                      Report& report) {
  check_sjis_text(r.table, r.options.strict, piece, [&](const CharacterFinding& f) {
    const Place at = cursor.place(piece, offset, offset + static_cast<int64_t>(f.offset));
    report.add(at, f.level, f.message, f.a, f.b, f.text);
  });
}

// The length of the run of ASCII bytes at p, eight bytes at a time.
size_t ascii_prefix(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    if ((w & 0x8080808080808080ULL) != 0) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// --to-kivo, the check of one piece: every character by the UTF-8 decoder,
// each one met asked of code page 932.
void check_utf8_piece(const Recoding& r, std::string_view piece, int64_t offset, Cursor& cursor,
                      Report& report) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(piece.data());
  const size_t n = piece.size();
  size_t i = offset == 0 && piece.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  while (i < n) {
    i += ascii_prefix(p + i, n - i);
    if (i >= n) break;
    uint32_t cp = 0;
    const int len = decode_utf8(p + i, n - i, &cp);
    if (len > 0 && r.trips.known_exact(cp)) {
      i += static_cast<size_t>(len);
      continue;
    }
    const Place at = cursor.place(piece, offset, offset + static_cast<int64_t>(i));
    if (len <= 0) {
      // The continuation bytes after it belong to the same broken character.
      report.add(at, Level::Error, kNotUtf8, p[i], 0, "");
      for (++i; i < n && (p[i] & 0xC0) == 0x80;) ++i;
      continue;
    }
    i += static_cast<size_t>(len);
    report_trip(report, at, cp, r.trips.of(cp), r.options.strict);
  }
}

// --to-utf8, the conversion of one piece: iconv over all of it, then the CR
// of every CR LF dropped.
void convert_sjis_piece(const Recoding& r, std::string_view piece, std::string& utf8,
                        OutStream& out) {
  utf8.clear();
  r.converter.convert(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), &utf8);
  if (r.options.crlf) {
    out.write(utf8);
    return;
  }
  size_t from = 0;
  for (size_t cr = utf8.find("\r\n"); cr != std::string::npos; cr = utf8.find("\r\n", cr + 2)) {
    out.write(std::string_view(utf8).substr(from, cr - from));
    from = cr + 1;
  }
  out.write(std::string_view(utf8).substr(from));
}

// --to-kivo, the conversion of one piece: iconv over all of it (CR and LF
// are the same bytes on both sides, and no Shift-JIS character holds them),
// then every LF that no CR precedes written as CR LF.
void convert_utf8_piece(const Recoding& r, std::string_view piece, int64_t offset,
                        std::string& sjis, OutStream& out) {
  if (offset == 0 && piece.substr(0, kBom.size()) == kBom) piece.remove_prefix(kBom.size());
  sjis.clear();
  r.converter.convert(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), &sjis);
  size_t from = 0;
  for (size_t lf = sjis.find('\n'); lf != std::string::npos; lf = sjis.find('\n', lf + 1)) {
    if (lf > 0 && sjis[lf - 1] == '\r') continue;
    out.write(std::string_view(sjis).substr(from, lf - from));
    out.crlf();
    from = lf + 1;
  }
  out.write(std::string_view(sjis).substr(from));
}

}  // namespace

ChangingCharacter changing_character(uint32_t cp, const CharacterTrip& t) {
  ChangingCharacter c;
  c.message = t.code > 0xFF ? kChanges : kChangesByte;
  c.name = unicode_name(cp);
  c.from = utf8_of(cp);
  c.back = utf8_of(t.back);
  if (t.code > 0xFF) c.code += static_cast<char>(t.code >> 8);
  c.code += static_cast<char>(t.code & 0xFF);
  return c;
}

void report_trip(Report& report, Place at, uint32_t cp, const CharacterTrip& t, bool strict) {
  if (t.trip == Trip::NoForm || t.trip == Trip::Nothing) {
    report.add(at, Level::Error, kNoForm, 0, 0, unicode_name(cp));
  } else if (t.trip == Trip::Changes) {
    const ChangingCharacter c = changing_character(cp, t);
    report.add(at, strict ? Level::Error : Level::Warning, c.message, t.code, t.back, c.name,
               {c.from, c.code}, {c.back, c.code});
  }
}

bool check_sjis_text(const Cp932Table& table, bool strict, std::string_view text,
                     const std::function<void(const CharacterFinding&)>& found) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  bool ok = true;
  for (size_t i = 0; i < n;) {
    i += table.plain_prefix(p + i, n - i);
    if (i >= n) break;
    const uint8_t b = p[i];
    if (!is_lead(b)) {
      if (!table.assigned(b)) {
        found({i, Level::Error, kNotSjis, 0, 0, byte_names(p + i, 1)});
        ok = false;
      }
      ++i;
      continue;
    }
    const uint16_t code = i + 1 < n ? static_cast<uint16_t>(b << 8 | p[i + 1]) : 0;
    if (i + 1 >= n || !is_trail(p[i + 1])) {
      // The byte after it is no trail byte: it is read again on its own.
      found({i, Level::Error, kNotSjis, 0, 0, byte_names(p + i, i + 1 < n ? 2 : 1)});
      ok = false;
      ++i;
      continue;
    }
    if (!table.assigned(code)) {
      found({i, Level::Error, kNotSjis, 0, 0, byte_names(p + i, 2)});
      ok = false;
      i += 2;
      continue;
    }
    const uint32_t cp = table.unicode_of(code);
    const uint16_t back = table.comes_back_as(code);
    if (is_user_defined(code)) {
      found({i, Level::Note, kUserDefined, code, 0, unicode_name(cp)});
    } else if (back != code) {
      found({i, strict ? Level::Error : Level::Warning, kTwoForms, code, back, unicode_name(cp)});
    }
    i += 2;
  }
  return ok;
}

bool check_conversion(const Recoding& r, InStream& in, std::string_view name, OutStream& err,
                      bool* read_failed) {
  *read_failed = false;
  if (r.options.direction == Direction::MendLineEnds) return true;  // refuses nothing
  PieceReader pieces(in, r.options.direction);
  Cursor cursor;
  Report report(err, name);
  for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
    if (r.options.direction == Direction::ToUtf8) {
      check_sjis_piece(r, piece, pieces.offset(), cursor, report);
    } else {
      check_utf8_piece(r, piece, pieces.offset(), cursor, report);
    }
    cursor.pass(piece, pieces.offset());
  }
  *read_failed = in.failed();
  if (!in.failed()) report.finish();
  err.flush();
  return !report.refused() && !in.failed();
}

bool convert_file(const Recoding& r, InStream& in, OutStream& out) {
  if (r.options.direction == Direction::MendLineEnds) return mend_line_ends(in, out);
  PieceReader pieces(in, r.options.direction);
  std::string scratch;
  for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
    if (r.options.direction == Direction::ToUtf8) {
      convert_sjis_piece(r, piece, scratch, out);
    } else {
      convert_utf8_piece(r, piece, pieces.offset(), scratch, out);
    }
  }
  return !in.failed();
}

}  // namespace kivo

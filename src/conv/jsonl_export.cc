#include "conv/jsonl_export.h"

#include <stdio.h>

#include "conv/recode.h"
#include "data/line_fields.h"
#include "edge/json_text.h"
#include "edge/tool_messages.h"
#include "text/conversion.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

constexpr uint32_t kNone = 0;  // no UTF-8 form: no character

// clang-format off
// clang-format on

// The UTF-8 form of a scalar value below U+10000: its bytes in the low
// three bytes, its length in the top one (0: no character).
uint32_t utf8_form(uint32_t cp) {
  if (cp < 0x80) return 1u << 24 | cp;
  if (cp < 0x800) return 2u << 24 | (0xC0 | cp >> 6) | (0x80 | (cp & 0x3F)) << 8;
  return 3u << 24 | (0xE0 | cp >> 12) | (0x80 | (cp >> 6 & 0x3F)) << 8 | (0x80 | (cp & 0x3F)) << 16;
}

// clang-format off
constexpr const char* kMark = "\x8BL\x98^\x82\xCC\x88\xF3 ";  // "the record mark "
constexpr const char* kNotText = " \x82\xA9\x8B\xE6\x90\xD8\x82\xE8\x82\xCC\x95\xB6\x8E\x9A\x82\xAA Shift-JIS \x82\xCC\x95\xB6\x8E\x9A\x82\xC5\x82\xCD\x82\xC8\x82\xA2\x82\xCC\x82\xC5\x81" "AJSON \x82\xC9\x8F\x91\x82\xAF\x82\xDC\x82\xB9\x82\xF1\n";  // or the separator is no Shift-JIS text: cannot be written as JSON
// clang-format on

// The separator's bytes: one, or a double-byte code's two.
std::string separator_bytes(uint16_t separator) {
  std::string s;
  if (separator > 0xFF) s.push_back(static_cast<char>(separator >> 8));
  s.push_back(static_cast<char>(separator & 0xFF));
  return s;
}

}  // namespace

JsonlWriter::~JsonlWriter() = default;

bool JsonlWriter::syntax_is_text(const Cp932Table& table, const RecordSyntax& syntax,
                                 OutStream& err) {
  auto none = [](const CharacterFinding&) {};
  if (check_sjis_text(table, false, syntax.record_mark, none) &&
      (syntax.separator == 0 || check_sjis_text(table, false, separator_bytes(syntax.separator), none))) {
    return true;
  }
  err.write("kivoconv: ");
  err.write(kMark);
  err.write(syntax.record_mark);
  err.write(kNotText);
  err.flush();
  return false;
}

std::unique_ptr<JsonlWriter> JsonlWriter::open(const Cp932Table& table, bool strict,
                                               OutStream& out, OutStream& err) {
  std::unique_ptr<TextConverter> single = TextConverter::open("UTF-8", "CP932");
  if (!single) return nullptr;
  std::unique_ptr<JsonlWriter> w(new JsonlWriter(table, strict, out, err));
  w->codes_.reset(new uint32_t[65536]);
  for (uint32_t code = 0; code < 65536; ++code) w->codes_[code] = kNone;
  for (uint32_t b = 0; b < 256; ++b) {
    if (is_lead(static_cast<uint8_t>(b)) || !table.assigned(static_cast<uint16_t>(b))) continue;
    const uint8_t byte = static_cast<uint8_t>(b);
    std::string utf8;
    uint32_t cp = 0;
    if (single->convert(&byte, 1, &utf8) == 1 && !utf8.empty() &&
        decode_utf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), &cp) > 0 &&
        cp < 0x10000) {
      w->codes_[b] = utf8_form(cp);
    }
  }
  for (uint32_t code = 0x8100; code < 65536; ++code) {
    const uint16_t c = static_cast<uint16_t>(code);
    if (is_lead(static_cast<uint8_t>(code >> 8)) && is_trail(static_cast<uint8_t>(code)) &&
        table.assigned(c)) {
      const uint32_t cp = table.unicode_of(c);
      if (cp >= 0x10000) return nullptr;  // code page 932 has none
      w->codes_[code] = utf8_form(cp);
    }
  }
  return w;
}

// Says what the check of --to-utf8 finds in the text that stands on `line`
// from `column` on.
void JsonlWriter::check(std::string_view sjis, uint64_t line, int64_t column) {
  check_sjis_text(table_, strict_, sjis, [&](const CharacterFinding& f) {
    report_->add({static_cast<int64_t>(line), column + static_cast<int64_t>(f.offset)}, f.level,
                 f.message, f.a, f.b, f.text);
  });
}

// Appends the Shift-JIS text as the body of a JSON string. Bytes that are
// no character (which the check refuses) are left out. With `starts`, the
// offset in json_ where each character's JSON begins is stored at the
// character's offset in the text, and the end at the text's size.
void JsonlWriter::append_text(std::string_view sjis, uint32_t* starts) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(sjis.data());
  const size_t n = sjis.size();
  // A byte becomes at most six bytes of JSON (\u00XX); written in place.
  const size_t base = json_.size();
  json_.resize(base + 6 * n);
  char* const out = json_.data() + base;
  char* o = out;
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    if (starts != nullptr) starts[i] = static_cast<uint32_t>(base + static_cast<size_t>(o - out));
    if (b < 0x80 && !json_needs_escape(b)) {
      *o++ = static_cast<char>(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      json_escape(b, &o);
      ++i;
      continue;
    }
    const bool pair = is_lead(b) && i + 1 < n;
    const uint32_t form = is_lead(b) && !pair ? kNone : codes_[pair ? (b << 8 | p[i + 1]) : b];
    o[0] = static_cast<char>(form);
    o[1] = static_cast<char>(form >> 8);
    o[2] = static_cast<char>(form >> 16);
    o += form >> 24;
    i += pair ? 2 : 1;
  }
  if (starts != nullptr) starts[n] = static_cast<uint32_t>(base + static_cast<size_t>(o - out));
  json_.resize(base + static_cast<size_t>(o - out));
}

// A checked text as a JSON string.
void JsonlWriter::append_string(std::string_view sjis, uint64_t line, int64_t column,
                                uint32_t* starts) {
  check(sjis, line, column);
  json_.push_back('"');
  append_text(sjis, starts);
  json_.push_back('"');
}

void JsonlWriter::end_input() {
  if (report_) {
    report_->finish();
    refused_ = refused_ || report_->refused();
  }
  err_.flush();
}

void JsonlWriter::finish() { end_input(); }

bool JsonlWriter::input(const rows::InputHeader& h) {
  end_input();
  name_ = h.file;
  report_ = std::make_unique<Report>(err_, name_);
  mark_width_ = static_cast<int64_t>(h.mark.size());
  separator_ = h.separator;
  file_json_.clear();
  append_json_string(&file_json_, name_text(h.file));
  json_.assign("{\"file\":");
  json_.append(file_json_);
  json_.append(",\"mark\":\"");
  append_text(h.mark, nullptr);
  json_.append("\",\"separator\":");
  if (h.separator == 0) {
    json_.append("null");
  } else {
    json_.push_back('"');
    append_text(separator_bytes(h.separator), nullptr);
    json_.push_back('"');
  }
  json_.append(",\"comments\":[");
  for (size_t k = 0; k < h.comments.size(); ++k) {
    if (k > 0) json_.push_back(',');
    append_string(h.comments[k], k + 1, 1, nullptr);
  }
  json_.append("]}\n");
  out_.write(json_);
  return true;
}

bool JsonlWriter::record(const rows::RecordRow& row) {
  json_.assign("{\"file\":");
  json_.append(file_json_);
  char numbers[64];
  snprintf(numbers, sizeof numbers, ",\"record\":%u,\"line\":%llu,\"lines\":[",
           static_cast<unsigned>(row.record), static_cast<unsigned long long>(row.line));
  json_.append(numbers);
  // Where each line's characters begin in json_: the fields are cut from
  // the lines' JSON there, each field being whole characters of its line.
  size_t text = 0;
  for (const std::string& l : row.lines) text += l.size() + 1;
  if (starts_.size() < text) starts_.resize(text);
  size_t at = 0;
  for (size_t k = 0; k < row.lines.size(); ++k) {
    if (k > 0) json_.push_back(',');
    append_string(row.lines[k], row.line + k, 1 + (k == 0 ? mark_width_ : 0), &starts_[at]);
    at += row.lines[k].size() + 1;
  }
  json_.append("],\"fields\":[");
  // The fields take no more room than their lines: no copy below moves
  // the bytes it copies.
  json_.reserve(2 * json_.size() + 4 * text + 16);
  at = 0;
  for (size_t k = 0; k < row.lines.size(); ++k) {
    if (k > 0) json_.push_back(',');
    json_.push_back('[');
    const std::string& line = row.lines[k];
    line_fields(line, separator_, &fields_);
    for (size_t f = 0; f < fields_.size(); ++f) {
      if (f > 0) json_.push_back(',');
      const size_t from = static_cast<size_t>(fields_[f].data() - line.data());
      const uint32_t begin = starts_[at + from];
      const uint32_t end = starts_[at + from + fields_[f].size()];
      json_.push_back('"');
      json_.append(json_, begin, end - begin);
      json_.push_back('"');
    }
    json_.push_back(']');
    at += line.size() + 1;
  }
  json_.append("]}\n");
  out_.write(json_);
  return true;
}

}  // namespace kivo

#include "conv/jsonl_export.h"

#include <stdio.h>

#include "conv/recode.h"
#include "data/line_fields.h"
#include "edge/tool_messages.h"
#include "rows/row_messages.h"
#include "text/conversion.h"
#include "text/json.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

// clang-format off
// clang-format on

void append_utf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    const char b[] = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    out->append(b, 2);
  } else if (cp < 0x10000) {
    const char b[] = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                      static_cast<char>(0x80 | (cp & 0x3F))};
    out->append(b, 3);
  } else {
    const char b[] = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                      static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out->append(b, 4);
  }
}

}  // namespace

JsonlWriter::~JsonlWriter() = default;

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
        decode_utf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), &cp) > 0) {
      w->codes_[b] = cp;
    }
  }
  for (uint32_t code = 0x8100; code < 65536; ++code) {
    const uint16_t c = static_cast<uint16_t>(code);
    if (is_lead(static_cast<uint8_t>(code >> 8)) && is_trail(static_cast<uint8_t>(code)) &&
        table.assigned(c)) {
      w->codes_[code] = table.unicode_of(c);
    }
  }
  return w;
}

// Says what the check of --to-utf8 finds in the text that stands on `line`
// from `column` on.
void JsonlWriter::check(std::string_view sjis, uint64_t line, int64_t column) {
  check_sjis_text(table_, strict_, sjis, [&](const CharacterFinding& f) {
    if (f.level == Level::Error) refused_ = true;
    if (++findings_ > kListed) return;
    write_finding_line(err_, {.name = name_,
                              .line = static_cast<int64_t>(line),
                              .column = column + static_cast<int64_t>(f.offset),
                              .level = f.level,
                              .message = f.message,
                              .a = f.a,
                              .b = f.b,
                              .text = f.text});
  });
}

// Appends the Shift-JIS text as the body of a JSON string. Bytes that are
// no character (which the check refuses) are left out.
void JsonlWriter::append_text(std::string_view sjis) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(sjis.data());
  const size_t n = sjis.size();
  size_t plain_from = 0;
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
      ++i;
      continue;
    }
    json_.append(sjis.data() + plain_from, i - plain_from);
    if (b < 0x80) {
      append_json_escaped(sjis.substr(i, 1), &json_);
      plain_from = ++i;
      continue;
    }
    const bool pair = is_lead(b) && i + 1 < n;
    const uint32_t cp = is_lead(b) && !pair ? kNone : codes_[pair ? (b << 8 | p[i + 1]) : b];
    if (cp != kNone) append_utf8(cp, &json_);
    i += pair ? 2 : 1;
    plain_from = i;
  }
  json_.append(sjis.data() + plain_from, n - plain_from);
}

// A checked text as a JSON string.
void JsonlWriter::append_string(std::string_view sjis, uint64_t line, int64_t column) {
  check(sjis, line, column);
  json_.push_back('"');
  append_text(sjis);
  json_.push_back('"');
}

void JsonlWriter::end_input() {
  if (findings_ > kListed) rows::report_more_places(err_, "kivoconv", name_, findings_ - kListed);
  err_.flush();
  findings_ = 0;
}

void JsonlWriter::finish() { end_input(); }

bool JsonlWriter::input(const rows::InputHeader& h) {
  end_input();
  name_ = h.file;
  mark_width_ = static_cast<int64_t>(h.mark.size());
  separator_ = h.separator;
  file_json_.clear();
  append_json_name(h.file, &file_json_);
  json_.assign("{\"file\":");
  json_.append(file_json_);
  json_.append(",\"mark\":\"");
  append_text(h.mark);
  json_.append("\",\"separator\":");
  if (h.separator == 0) {
    json_.append("null");
  } else {
    const char sep[2] = {static_cast<char>(h.separator >> 8), static_cast<char>(h.separator & 0xFF)};
    json_.push_back('"');
    append_text(h.separator > 0xFF ? std::string_view(sep, 2) : std::string_view(sep + 1, 1));
    json_.push_back('"');
  }
  json_.append(",\"comments\":[");
  for (size_t k = 0; k < h.comments.size(); ++k) {
    if (k > 0) json_.push_back(',');
    append_string(h.comments[k], k + 1, 1);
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
  for (size_t k = 0; k < row.lines.size(); ++k) {
    if (k > 0) json_.push_back(',');
    append_string(row.lines[k], row.line + k, 1 + (k == 0 ? mark_width_ : 0));
  }
  json_.append("],\"fields\":[");
  for (size_t k = 0; k < row.lines.size(); ++k) {
    if (k > 0) json_.push_back(',');
    json_.push_back('[');
    line_fields(row.lines[k], separator_, &fields_);
    for (size_t f = 0; f < fields_.size(); ++f) {
      if (f > 0) json_.push_back(',');
      json_.push_back('"');
      append_text(fields_[f]);
      json_.push_back('"');
    }
    json_.push_back(']');
  }
  json_.append("]}\n");
  out_.write(json_);
  return true;
}

}  // namespace kivo

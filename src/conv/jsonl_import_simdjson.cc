// simdjson is the parser: it reports every failure as an error code (the
// build has no exceptions), checks UTF-8 as it parses, and reads a line of
// JSON in one call. Each line is parsed on its own in a buffer of one line
// (with the padding simdjson reads past the end), so memory stays small.
#include <simdjson.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "conv/finding_report.h"
#include "conv/jsonl_import.h"
#include "conv/recode.h"
#include "data/byte_stream.h"
#include "data/file_open.h"
#include "edge/tool_messages.h"
#include "text/conversion.h"
#include "text/cp932_table.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

constexpr std::string_view kProgram = "kivoconv";
constexpr int kMaxRecords = 10000;

// clang-format off
constexpr const char* kNotJson = "JSON \x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (\x02)";  // cannot be read as JSON
constexpr const char* kNotOurs = "\x8Ds\x82\xCC\x83I\x83u\x83W\x83" "F\x83N\x83g\x82\xC5\x82\xE0\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83I\x83u\x83W\x83" "F\x83N\x83g\x82\xC5\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // neither a record object nor a file object
constexpr const char* kNoStrings = "\x02 \x82\xC9\x82\xCD\x95\xB6\x8E\x9A\x97\xF1\x82\xCC\x94z\x97\xF1\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // holds no array of strings
constexpr const char* kNoString = "\x02 \x82\xCD\x95\xB6\x8E\x9A\x97\xF1\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // is no string
constexpr const char* kEmpty = "\x02 \x82\xCD\x8B\xF3\x82\xC5\x82\xB7";  // is empty
constexpr const char* kLineEnd = "\x02 \x82\xCC\x92\x86\x82\xC9 CR \x82\xA9 LF \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";  // holds a CR or an LF
constexpr const char* kNoForm = "\x02 \x82\xCC\x92\x86\x82\xCC U+%04llX \x82\xC9 Shift-JIS \x82\xCC\x8C`\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // U+XXXX in it has no Shift-JIS form
constexpr const char* kBeginsWithMark = "\x02 \x82\xCD\x8BL\x98^\x82\xCC\x88\xF3\x82\xC5\x8En\x82\xDC\x82\xE8\x82\xDC\x82\xB7";  // begins with the record mark
constexpr const char* kEmptyMark = "\x02: \x8BL\x98^\x82\xCC\x88\xF3\x82\xAA\x8B\xF3\x82\xC8\x82\xCC\x82\xC5\x81" "A\x83R\x83\x81\x83\x93\x83g\x82\xE0 2 \x8Ds\x96\xDA\x88\xC8\x8D~\x82\xE0\x8F\x91\x82\xAF\x82\xDC\x82\xB9\x82\xF1";  // the mark is empty: no comment, no second line
constexpr const char* kLateComments = "2 \x82\xC2\x96\xDA\x82\xA9\x82\xE7\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83I\x83u\x83W\x83" "F\x83N\x83g\x82\xC9\x83R\x83\x81\x83\x93\x83g\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (\x91O\x82\xCC\x8BL\x98^\x82\xCC\x92\x86\x82\xC9\x93\xFC\x82\xC1\x82\xC4\x82\xB5\x82\xDC\x82\xA2\x82\xDC\x82\xB7)";  // a file object after the first has comments
constexpr const char* kOtherMark = "\x8BL\x98^\x82\xCC\x88\xF3\x82\xAA\x82\xD9\x82\xA9\x82\xCC\x83I\x83u\x83W\x83" "F\x83N\x83g\x82\xC6\x88\xE1\x82\xA2\x82\xDC\x82\xB7";  // the mark differs from the other objects'
constexpr const char* kTooMany = "\x83\x8C\x83R\x81[\x83h\x82\xAA 10000 \x8C\x8F\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB7";  // more than 10000 records
// clang-format on

// The objects of every input, checked, and the KIVO file they make.
class Import {
 public:
  Import(const Cp932Table& table, Cp932Trips& trips, bool strict, OutStream& out, OutStream& err)
      : out_(out), err_(err), trips_(trips), strict_(strict), codes_(new uint16_t[0x10000]()) {
    // The code each character above U+007F converts to: a double-byte
    // code's character comes back as comes_back_as() says, and half-width
    // katakana are their single bytes; the others are asked of trips_.
    for (uint32_t code = 0x8140; code < 0x10000; ++code) {
      const uint16_t c = static_cast<uint16_t>(code);
      if (!is_lead(static_cast<uint8_t>(code >> 8)) || !is_trail(static_cast<uint8_t>(code)) ||
          !table.assigned(c)) {
        continue;
      }
      const uint32_t cp = table.unicode_of(c);
      if (cp >= 0x80 && cp < 0x10000) codes_[cp] = table.comes_back_as(c);
    }
    for (uint32_t b = 0xA1; b <= 0xDF; ++b) codes_[0xFF61 + (b - 0xA1)] = static_cast<uint16_t>(b);
  }

  // One input, shown as `name`. Returns false when a read failed.
  bool input(InStream& in, const std::string& name);
  bool refused() const { return refused_; }

 private:
  void object(std::string_view json);
  void file_object(simdjson::dom::object o);
  void record_object(simdjson::dom::element lines);
  bool strings(simdjson::dom::element e, const char* place, std::vector<std::string>* out);
  bool text(std::string_view utf8, const std::string& place, std::string* sjis);
  void no_record_lines(const char* place, size_t first);
  void refuse(const char* message, const std::string& text, int64_t a = 0);
  void end_input();

  OutStream& out_;
  OutStream& err_;
  Cp932Trips& trips_;
  bool strict_;
  std::unique_ptr<uint16_t[]> codes_;  // by scalar value below U+10000; 0: ask trips_
  std::unique_ptr<Report> report_;     // the findings of the input
  simdjson::dom::parser parser_;
  std::string line_;  // the object's line, with simdjson's padding after it
  std::string name_;
  int64_t object_ = 0;  // its number in its input, from 1
  bool refused_ = false;
  std::string mark_ = "@";
  bool mark_set_ = false;       // a file object or a record fixed the mark
  bool file_object_ = false;    // a file object has been read
  int records_ = 0;
  std::vector<std::string> texts_;
};

void Import::refuse(const char* message, const std::string& text, int64_t a) {
  report_->add({object_, 1}, Level::Error, message, a, 0, text);
}

void Import::end_input() {
  if (report_) {
    report_->finish();
    refused_ = refused_ || report_->refused();
  }
  err_.flush();
}

// The Shift-JIS form of a string's text, checked for line ends. Each
// character takes the code that the C library's conversion gives it: from
// the table of codes (see Import), else asked of the conversion itself.
bool Import::text(std::string_view utf8, const std::string& place, std::string* sjis) {
  if (memchr(utf8.data(), '\r', utf8.size()) != nullptr ||
      memchr(utf8.data(), '\n', utf8.size()) != nullptr) {
    refuse(kLineEnd, place);
    return false;
  }
  sjis->clear();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      sjis->push_back(static_cast<char>(p[i++]));
      continue;
    }
    uint32_t cp = 0;
    const int length = decode_utf8(p + i, n - i, &cp);  // simdjson checked the UTF-8
    const uint16_t code = length > 0 && cp < 0x10000 ? codes_[cp] : 0;
    if (code > 0xFF) {
      sjis->push_back(static_cast<char>(code >> 8));
      sjis->push_back(static_cast<char>(code & 0xFF));
    } else if (code != 0) {
      sjis->push_back(static_cast<char>(code));
    } else {
      // Not a character that comes back as itself: asked of the conversion,
      // and said as --to-kivo says it.
      const CharacterTrip t = trips_.of(cp);
      if (t.trip == Trip::NoForm || t.trip == Trip::Nothing) {
        refuse(kNoForm, place, cp);
        return false;
      }
      if (t.trip == Trip::Changes) report_trip(*report_, {object_, 1}, cp, t, strict_);
      if (t.code > 0xFF) sjis->push_back(static_cast<char>(t.code >> 8));
      sjis->push_back(static_cast<char>(t.code & 0xFF));
    }
    i += length > 0 ? static_cast<size_t>(length) : n - i;
  }
  return true;
}

// An array of strings, each in its Shift-JIS form. Returns false after a
// refusal.
bool Import::strings(simdjson::dom::element e, const char* place, std::vector<std::string>* out) {
  simdjson::dom::array a;
  if (e.get_array().get(a) != simdjson::SUCCESS) {
    refuse(kNoStrings, place);
    return false;
  }
  out->clear();
  bool all = true;
  size_t k = 0;
  for (simdjson::dom::element item : a) {
    const std::string at = std::string(place) + "[" + std::to_string(k++) + "]";
    std::string_view s;
    out->emplace_back();
    if (item.get_string().get(s) != simdjson::SUCCESS) {
      refuse(kNoString, at);
      all = false;
    } else if (!text(s, at, &out->back())) {
      all = false;
    }
  }
  return all;
}

// Refuses each of texts_ from `first` on that would be a record line: one
// that begins with the mark, and with the empty mark every one.
void Import::no_record_lines(const char* place, size_t first) {
  for (size_t k = first; k < texts_.size(); ++k) {
    const std::string at = std::string(place) + "[" + std::to_string(k) + "]";
    if (mark_.empty()) {
      refuse(kEmptyMark, at);
    } else if (texts_[k].compare(0, mark_.size(), mark_) == 0) {
      refuse(kBeginsWithMark, at);
    }
  }
}

void Import::file_object(simdjson::dom::object o) {
  std::string mark = mark_;
  simdjson::dom::element e;
  if (o["mark"].get(e) == simdjson::SUCCESS) {
    std::string_view s;
    if (e.get_string().get(s) != simdjson::SUCCESS) {
      refuse(kNoString, "mark");
      return;
    }
    if (!text(s, "mark", &mark)) return;
    if (mark_set_ && mark != mark_) {
      refuse(kOtherMark, "");
      return;
    }
  }
  const bool first = !file_object_ && records_ == 0;
  file_object_ = true;
  if (!mark_set_) {
    mark_ = mark;
    mark_set_ = true;
  }
  if (o["comments"].get(e) != simdjson::SUCCESS) return;
  if (!strings(e, "comments", &texts_)) return;
  if (texts_.empty()) return;
  if (!first) {
    refuse(kLateComments, "");
    return;
  }
  no_record_lines("comments", 0);
  if (refused_) return;
  for (const std::string& c : texts_) {
    out_.write(c);
    out_.crlf();
  }
}

void Import::record_object(simdjson::dom::element lines) {
  mark_set_ = true;
  if (++records_ == kMaxRecords + 1) refuse(kTooMany, "");
  if (!strings(lines, "lines", &texts_)) return;
  if (texts_.empty()) {
    refuse(kEmpty, "lines");
    return;
  }
  no_record_lines("lines", 1);
  if (refused_) return;
  out_.write(mark_);
  for (const std::string& l : texts_) {
    out_.write(l);
    out_.crlf();
  }
}

void Import::object(std::string_view json) {
  simdjson::dom::element doc;
  const simdjson::error_code e = parser_.parse(json.data(), json.size(), false).get(doc);
  if (e != simdjson::SUCCESS) {
    refuse(kNotJson, simdjson::error_message(e));
    return;
  }
  simdjson::dom::object o;
  if (doc.get_object().get(o) != simdjson::SUCCESS) {
    refuse(kNotOurs, "");
    return;
  }
  simdjson::dom::element lines;
  if (o["lines"].get(lines) == simdjson::SUCCESS) {
    record_object(lines);
    return;
  }
  simdjson::dom::element any;
  if (o["mark"].get(any) == simdjson::SUCCESS || o["comments"].get(any) == simdjson::SUCCESS) {
    file_object(o);
    return;
  }
  refuse(kNotOurs, "");
}

bool Import::input(InStream& in, const std::string& name) {
  name_ = name;
  report_ = std::make_unique<Report>(err_, name_);
  object_ = 0;
  bool at_end = false;
  while (!at_end) {
    line_.clear();
    for (;;) {
      std::span<const uint8_t> w = in.window();
      if (w.empty()) {
        at_end = true;
        break;
      }
      const void* lf = memchr(w.data(), '\n', w.size());
      const size_t n = lf != nullptr ? static_cast<const uint8_t*>(lf) - w.data() : w.size();
      line_.append(reinterpret_cast<const char*>(w.data()), n);
      in.advance(lf != nullptr ? n + 1 : n);
      if (lf != nullptr) break;
    }
    if (in.failed()) return false;
    if (at_end && line_.empty()) break;
    ++object_;
    // A line of white space alone holds no object.
    if (line_.find_first_not_of(" \t\r") == std::string::npos) continue;
    const size_t n = line_.size();
    line_.resize(n + simdjson::SIMDJSON_PADDING);
    object(std::string_view(line_.data(), n));
  }
  end_input();
  return true;
}

}  // namespace

int import_jsonl(const std::vector<const char*>& files, const Cp932Table& table, bool strict,
                 OutStream& out, OutStream& err) {
  std::unique_ptr<Cp932Trips> trips = Cp932Trips::open();
  if (!trips) {
    report_tool_error(err, kProgram, ToolError::NoCp932);
    return 2;
  }
  Import import(table, *trips, strict, out, err);
  if (files.empty()) {
    struct stat st;
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISCHR(st.st_mode)) {
      report_tool_error(err, kProgram, ToolError::BadStdin);
      return 2;
    }
    int64_t start = 0;
    bool owned = false;
    const int fd = seekable_standard_input(&start, &owned);
    if (fd < 0) {
      report_tool_error(err, kProgram, ToolError::ReadFailed, kStdinName);
      return 2;
    }
    InStream in(fd, start, owned);
    if (!import.input(in, std::string(kStdinName))) {
      report_tool_error(err, kProgram, ToolError::ReadFailed, kStdinName);
      return 2;
    }
    return import.refused() ? 1 : 0;
  }
  for (const char* file : files) {
    InStream in = open_data_file(file);
    if (!in.is_open()) {
      report_tool_error(err, kProgram, ToolError::CannotOpen, file);
      return 2;
    }
    if (!import.input(in, file)) {
      report_tool_error(err, kProgram, ToolError::ReadFailed, file);
      return 2;
    }
  }
  return import.refused() ? 1 : 0;
}

}  // namespace kivo

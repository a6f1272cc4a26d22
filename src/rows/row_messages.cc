#include "rows/row_messages.h"

#include <string>

#include "data/byte_stream.h"
#include "edge/tool_messages.h"

namespace kivo::rows {

namespace {

// clang-format off
constexpr const char* kStop = ": \x89\xBD\x82\xE0\x8F\x91\x82\xA9\x82\xB8\x82\xC9\x95\xCF\x8A\xB7\x82\xF0\x82\xE2\x82\xDF\x82\xDC\x82\xB7";  // ": nothing written, stopped"
constexpr const char* kBareLf = "\x8Ds\x96\x96\x82\xCC LF \x82\xCC\x91O\x82\xC9 CR \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // no CR before the LF of a line end
constexpr const char* kLoneCr = "CR \x82\xCC\x8C\xE3\x82\xC9 LF \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // no LF after the CR
constexpr const char* kNoForm = "Shift-JIS \x82\xCC\x8C`\x82\xAA\x82\xC8\x82\xA2\x95\xB6\x8E\x9A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";  // a character without a Shift-JIS form
constexpr const char* kPipeNotUtf8 = "UTF-8 \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (KIVO_CHARSET=utf-8 \x82\xC5\x82\xCD\x83p\x83" "C\x83v\x82\xCD UTF-8 \x82\xC5\x82\xB7\x81" "BShift-JIS \x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x88\xF8\x90\x94\x82\xA9 < \x82\xC5\x97^\x82\xA6\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2)";  // not UTF-8 (a pipe carries UTF-8 under KIVO_CHARSET=utf-8; give a Shift-JIS file as an argument or with <)
constexpr const char* kMark = "\x8BL\x98^\x82\xCC\x88\xF3 ";  // "the record mark "
constexpr const char* kBadMark = " \x82\xAA 2 \x83o\x83" "C\x83g\x95\xB6\x8E\x9A\x82\xCC\x93r\x92\x86\x82\xC5\x8FI\x82\xED\x82\xE9\x82\xA9 CR \x82\xA9 LF \x82\xF0\x8A\xDC\x82\xDE\x82\xCC\x82\xC5\x81" "A\x8BL\x98^\x82\xF0\x8Ds\x82\xC9\x95\xAA\x82\xAF\x82\xE7\x82\xEA\x82\xDC\x82\xB9\x82\xF1\n";  // ends inside a double-byte character or holds CR or LF: records cannot be split into lines
constexpr const char* kFile = "\x83t\x83@\x83" "C\x83\x8B ";  // "file "
constexpr const char* kTooMany = " \x82\xCC\x83\x8C\x83R\x81[\x83h\x82\xAA 10000 \x8C\x8F\x82\xF0\x92\xB4\x82\xA6\x82\xDC\x82\xB7\n";  // has more than 10000 records
constexpr const char* kNoMemory = "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";  // not enough memory
// clang-format on

}  // namespace

void report_row_error(OutStream& err, std::string_view program, RowError error,
                      std::string_view name) {
  err.write(program);
  err.write(": ");
  switch (error) {
    case RowError::BadMark:
      err.write(kMark);
      err.write(name);
      err.write(kBadMark);
      break;
    case RowError::TooManyRecords:
      err.write(kFile);
      if (name == kStdinName) {
        err.write(name);
      } else {
        err.write_verbatim(name);
      }
      err.write(kTooMany);
      break;
    case RowError::NoMemory:
      err.write(kNoMemory);
      break;
  }
  err.flush();
}

void report_stray_line_end(OutStream& err, std::string_view name, uint64_t line, int64_t column,
                           bool bare_lf) {
  const std::string text = std::string(bare_lf ? kBareLf : kLoneCr) + kStop;
  write_finding_line(err, {.name = name,
                           .line = static_cast<int64_t>(line),
                           .column = column,
                           .level = Level::Error,
                           .message = text.c_str()});
  err.flush();
}

void report_spool_refused(OutStream& err, std::string_view name, uint64_t line, bool not_utf8) {
  const std::string text = not_utf8 ? std::string(kPipeNotUtf8) : std::string(kNoForm) + kStop;
  write_finding_line(err, {.name = name,
                           .line = static_cast<int64_t>(line),
                           .column = 1,
                           .level = Level::Error,
                           .message = text.c_str()});
  err.flush();
}

}  // namespace kivo::rows

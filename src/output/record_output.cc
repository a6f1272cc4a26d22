/*
 * Expands an output format byte by byte for a record, keeping the current output column in step so
 * that column moves can pad correctly. Plain bytes go straight out, while a "$" makes the next
 * byte choose a macro. Helpers here handle names, numbers, padding and whole-record text;
 * addressed macros and references to other files are evaluated elsewhere, but share the same
 * column by reference.
 */
#include "output/record_output.h"

#include <string.h>

#include <string_view>

#include "data/line_reading.h"
#include "data/plain_lines.h"
#include "output/format_macros.h"
#include "output/other_files.h"
#include "text/names.h"
#include "text/sjis.h"

namespace kivo {

namespace {

// "$C##": blanks up to column T, counting columns from 1. Returns false when
// the format ends before the two digits.
bool move_to_column(const char* digits, OutStream& out, int16_t& column) {
  int target = 0;
  if (read_two_digits(digits, &target) == nullptr) return false;
  // With column 3 and target 10, six blanks go out and column becomes 9, so the next byte lands in
  // column 10. A target already reached or passed writes nothing.
  if (target > column) {
    for (int i = target - 1 - column; i > 0; --i) out.put(' ');
    column = static_cast<int16_t>(target - 1);
  }
  return true;
}

}  // namespace

void write_shown_name(OutStream& out, const ShownName& name) {
  if (name.file_name) {
    out.write_verbatim(name.bytes);
  } else {
    out.write(std::string_view(name.bytes));
  }
}

void write_number5(OutStream& out, uint16_t value, char fill) {
  // Five places cover the whole uint16_t range. The units place is left out so that 0 still prints
  // one digit; once a digit is out, later zeros are real: 105 with a blank fill gives "  105".
  static constexpr uint16_t kPlaces[] = {10000, 1000, 100, 10};
  bool digits = false;
  for (uint16_t place : kPlaces) {
    int d = value / place % 10;
    if (d != 0 || digits) {
      out.put(static_cast<uint8_t>('0' + d));
      digits = true;
    } else if (fill != '\0') {
      out.put(static_cast<uint8_t>(fill));
    }
  }
  out.put(static_cast<uint8_t>('0' + value % 10));
}

void copy_to_record_end(InStream& in, OutStream& out, std::string_view mark) {
  copy_line(in, out);
  int64_t after = 0;
  for (;;) {
    if (!mark.empty()) copy_plain_lines(in, out, mark);
    int64_t line = in.tell();
    if (classify_line(in, mark, &after) != LineKind::Plain) return;
    // Classifying has read from the line, so go back to its start before copying it.
    in.seek(line);
    copy_line(in, out);
  }
}

void write_record(InStream& in, OutStream& out, const RecordSlot& slot, const RecordOutput& how) {
  int16_t column = 0;
  // A "$" that ends the format only sets this and writes nothing.
  bool dollar = false;
  bool trail = false;
  for (const char* p = how.format; *p != '\0'; ++p) {
    uint8_t b = static_cast<uint8_t>(*p);
    // The byte after a lead byte is written unexamined, so it can't start a macro or a line break.
    if (trail) {
      out.put(b);
      ++column;
      trail = false;
      continue;
    }
    if (!dollar) {
      if (b == '$') {
        dollar = true;
      } else if (b == '\r') {
        out.crlf();
        column = 0;
      } else {
        out.put(b);
        ++column;
        trail = is_lead(b);
      }
      continue;
    }
    dollar = false;
    switch (b) {
      case '[':
        p = how.other_files.eval_reference(p + 1, out, slot.record_number, column);
        // Must return before the loop's ++p, which otherwise steps from the macro's last byte to
        // the next format byte.
        if (p == nullptr) return;
        break;
      case 'n':
        write_number5(out, slot.line_number, ' ');
        column += 5;
        break;
      case 'm':
        out.crlf();
        column = 0;
        break;
      case 'f':
        write_shown_name(out, how.name);
        column = static_cast<int16_t>(column + strlen(how.name.bytes));
        break;
      case 'N':
        write_number5(out, how.output_number, '0');
        column += 5;
        break;
      case 'L':
        out.put(0x0C);
        ++column;
        break;
      case 'C':
        if (!move_to_column(p + 1, out, column)) return;
        p += 2;
        break;
      case '0':
        // Clean text is what the line by line copy would write.
        if (slot.clean_length > 0) {
          copy_known_bytes(in, out, slot.offset, slot.clean_length);
        } else {
          in.seek(slot.offset);
          copy_to_record_end(in, out, how.syntax.record_mark);
        }
        column = 0;
        break;
      case '$':
        out.put('$');
        ++column;
        break;
      default: {
        MacroContext ctx{in, how.syntax, slot.offset, out, column};
        p = eval_addressed_macro(p, ctx);
        if (p == nullptr) return;
        break;
      }
    }
  }
}

}  // namespace kivo

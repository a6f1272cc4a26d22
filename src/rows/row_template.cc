/*
 * Parses the text of a record template into lines of labels and placeholder names, stopping at the
 * first fault. parse_template cuts the text into lines; for each, line_chars turns the UTF-8 into
 * Shift-JIS character codes, and read_line has read_label and read_placeholders go over those
 * codes before it compares the result with the lines already taken. A character's index plus one
 * is its column in an error. Faults are recorded by fail, whose false the callers pass straight
 * up.
 */
#include "rows/row_template.h"

#include <memory>

#include "text/conversion.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo::rows {

namespace {

// One character of a template line, in Shift-JIS.
struct TChar {
  uint16_t code;  // lead * 256 + trail, or the byte
};

// Returns false so that a caller can report and leave in one statement. It does not touch e->code,
// which line_chars sets itself for a character without a Shift-JIS form.
bool fail(TemplateError* e, TemplateFault fault, int line, int column, std::string name = {}) {
  e->fault = fault;
  e->line = line;
  e->column = column;
  e->name = std::move(name);
  return false;
}

void append_char(std::string* s, uint16_t code) {
  if (code > 0xFF) s->push_back(static_cast<char>(code >> 8));
  s->push_back(static_cast<char>(code & 0xFF));
}

// The characters of one template line (its UTF-8 bytes, without the line
// end), each in its Shift-JIS form.
bool line_chars(std::string_view utf8, int line, SjisFromUtf8& to_sjis, std::vector<TChar>* chars,
                TemplateError* e) {
  chars->clear();
  std::string sjis;
  size_t i = 0;
  while (i < utf8.size()) {
    // *chars gets one entry for each character, so this counts characters and not bytes.
    const int column = static_cast<int>(chars->size()) + 1;
    uint32_t cp = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data()) + i;
    const int n = decode_utf8(p, utf8.size() - i, &cp);
    if (n <= 0) return fail(e, TemplateFault::NotUtf8, line, column);
    // A CR in the middle of a line is refused here too; parse_template takes off only one at the
    // line's end.
    if (cp < 0x20 && cp != '\t') return fail(e, TemplateFault::ControlCharacter, line, column);
    sjis.clear();
    size_t taken = 0;
    // One character is converted at a time, and its result must be one or two bytes to fit the
    // 16-bit code.
    if (to_sjis.convert(p, static_cast<size_t>(n), &sjis, &taken) != SjisFromUtf8::Stop::End ||
        sjis.empty() || sjis.size() > 2) {
      e->code = cp;
      return fail(e, TemplateFault::NoShiftJis, line, column);
    }
    const uint8_t b0 = static_cast<uint8_t>(sjis[0]);
    const uint16_t code =
        sjis.size() == 2 ? static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(sjis[1])) : b0;
    chars->push_back({code});
    i += static_cast<size_t>(n);
  }
  return true;
}

// What a line's parse has to know.
struct LineParse {
  // Refers to the vector that parse_template refills for each line, so a LineParse is good for one
  // turn of that loop only.
  const std::vector<TChar>& c;
  int line;
  uint16_t separator;  // as written in the template: a blank for 0
  TemplateError* e;
};

// With the default separator only a blank counts here. A TAB, which read_label treats as a
// separator of the data, does not part placeholders in the template.
bool is_separator(const LineParse& lp, size_t i) { return lp.c[i].code == lp.separator; }

// Reads the placeholders from i (at a "{") to the end of the line into *t.
// *star_column is set to the column of a {NAME*}, 0 when there is none.
bool read_placeholders(const LineParse& lp, size_t i, TemplateLine* t, std::vector<int>* columns,
                       int* star_column) {
  const std::vector<TChar>& c = lp.c;
  *star_column = 0;
  // Each turn begins where a "{" must stand and takes one placeholder and the separator after it.
  for (;;) {
    // Reached only by an empty record line: read_label stops at a "{", and a separator at the end
    // of the line is refused at the foot of this loop.
    if (i == c.size())
      return fail(lp.e, TemplateFault::NoPlaceholder, lp.line, static_cast<int>(i) + 1);
    // This also refuses a doubled separator: in "{A}  {B}" the second blank stands where a "{"
    // must, and the fault is at column 5.
    if (c[i].code != '{')
      return fail(lp.e, TemplateFault::StrayText, lp.line, static_cast<int>(i) + 1);
    const size_t open = i++;
    std::string name;
    // Whole codes are compared, so a two-byte character with the trail byte 0x7D does not close
    // the name.
    while (i < c.size() && c[i].code != '}') {
      if (c[i].code == '{')
        return fail(lp.e, TemplateFault::StrayBrace, lp.line, static_cast<int>(i) + 1);
      append_char(&name, c[i].code);
      ++i;
    }
    if (i == c.size())
      return fail(lp.e, TemplateFault::Unclosed, lp.line, static_cast<int>(open) + 1);
    ++i;                                        // the "}"
    if (!name.empty() && name.back() == '*') {  // 0x2A is never a trail byte
      name.pop_back();
      // Keeps the first starred placeholder; read_line decides whether a star is allowed on this
      // line.
      if (*star_column == 0) *star_column = static_cast<int>(open) + 1;
    }
    if (name.empty())
      return fail(lp.e, TemplateFault::EmptyName, lp.line, static_cast<int>(open) + 1);
    t->names.push_back(std::move(name));
    // Runs parallel to t->names, so that read_line can point at the placeholder whose name is a
    // repeat.
    columns->push_back(static_cast<int>(open) + 1);
    if (i == c.size()) return true;
    if (c[i].code == '{')
      return fail(lp.e, TemplateFault::SideBySide, lp.line, static_cast<int>(i) + 1);
    if (!is_separator(lp, i))
      return fail(lp.e, TemplateFault::StrayText, lp.line, static_cast<int>(i) + 1);
    // The index has already moved past the separator, so as a column from 1 it names the separator
    // itself: "{A} " fails at column 4.
    if (++i == c.size()) return fail(lp.e, TemplateFault::StrayText, lp.line, static_cast<int>(i));
  }
}

// Reads the label of a later line into t->label; *end is set to the "{" of
// the first placeholder.
bool read_label(const LineParse& lp, std::string_view mark, uint16_t data_separator,
                TemplateLine* t, size_t* end) {
  struct Token {
    uint16_t code;
    int column;
    bool doubled;  // "{{" or "}}"
  };
  const std::vector<TChar>& c = lp.c;
  if (c.empty()) return fail(lp.e, TemplateFault::NoLabel, lp.line, 1);
  std::vector<Token> label;
  size_t i = 0;
  for (;;) {
    const int column = static_cast<int>(i) + 1;
    if (i == c.size()) return fail(lp.e, TemplateFault::NoPlaceholder, lp.line, column);
    const uint16_t code = c[i].code;
    const bool brace = code == '{' || code == '}';
    // Pairs are taken from left to right: in "x {{A}" the "{{" is a literal brace, and the single
    // "}" after the A is then a stray one.
    const bool doubled = brace && i + 1 < c.size() && c[i + 1].code == code;
    if (code == '{' && !doubled) break;
    if (code == '}' && !doubled) return fail(lp.e, TemplateFault::StrayBrace, lp.line, column);
    label.push_back({code, column, doubled});
    i += doubled ? 2 : 1;
  }
  // The line begins with its placeholder or with the separator, so there is no label. This also
  // ensures that the label still has a character once its last token is popped below.
  if (label.empty() || (!label[0].doubled && is_separator(lp, 0))) {
    return fail(lp.e, TemplateFault::NoLabel, lp.line, 1);
  }
  // The separator before the "{" is not the label's.
  if (label.back().doubled || !is_separator(lp, i - 1)) {
    return fail(lp.e, TemplateFault::NoSeparator, lp.line, static_cast<int>(i) + 1);
  }
  label.pop_back();
  // Checks against the data's separator, where 0 means a blank or a TAB. Only one separator was
  // popped, so "ab  {A}" fails at column 3 for the blank that is left.
  for (const Token& k : label) {
    const bool separates = !k.doubled && (data_separator == 0 ? k.code == ' ' || k.code == '\t'
                                                              : k.code == data_separator);
    if (separates) return fail(lp.e, TemplateFault::LabelHoldsSeparator, lp.line, k.column);
    append_char(&t->label, k.code);
  }
  // An empty mark compares equal with every label, so a template can then have only its record
  // line. A label shorter than the mark does not match.
  if (t->label.compare(0, mark.size(), mark) == 0) {
    return fail(lp.e, TemplateFault::LabelBeginsWithMark, lp.line, 1);
  }
  *end = i;
  return true;
}

// Reads one line of the template (number `line`, from 1) and checks it
// against the lines before it.
bool read_line(const LineParse& lp, std::string_view mark, uint16_t data_separator, Template* t) {
  // Collected apart from *t and appended only after all checks. When a later line fails, *t still
  // holds the lines before it, so its content is of use only after a true result.
  TemplateLine tl;
  size_t start = 0;
  if (lp.line > 1 && !read_label(lp, mark, data_separator, &tl, &start)) return false;
  std::vector<int> columns;
  int star = 0;
  if (!read_placeholders(lp, start, &tl, &columns, &star)) return false;
  // Judged after the whole line is read, so a fault in the line's form is reported before a
  // misplaced star.
  if (star != 0) {
    if (lp.line == 1) return fail(lp.e, TemplateFault::RepeatOnRecordLine, lp.line, star);
    if (tl.names.size() > 1) return fail(lp.e, TemplateFault::RepeatNotAlone, lp.line, star);
    // From here on a repeatable line has exactly one name, and build_record takes its only cell on
    // the strength of that.
    tl.repeatable = true;
  }
  // Starts at 1 because lines[0] is the record line, whose label is empty.
  for (size_t k = 1; k < t->lines.size(); ++k) {
    if (t->lines[k].label == tl.label)
      return fail(lp.e, TemplateFault::SameLabel, lp.line, 1, tl.label);
  }
  // Names must be unique across the whole template, so each is compared with those of the earlier
  // lines and with those before it on its own line.
  for (size_t k = 0; k < tl.names.size(); ++k) {
    bool seen = false;
    for (const TemplateLine& before : t->lines) {
      for (const std::string& name : before.names) seen = seen || name == tl.names[k];
    }
    for (size_t j = 0; j < k; ++j) seen = seen || tl.names[j] == tl.names[k];
    if (seen) return fail(lp.e, TemplateFault::SameName, lp.line, columns[k], tl.names[k]);
  }
  t->lines.push_back(std::move(tl));
  return true;
}

}  // namespace

std::string separator_bytes(uint16_t separator) {
  std::string s;
  // A code above 0xFF becomes two bytes, lead first: 0x8141 gives 81 41.
  append_char(&s, separator == 0 ? ' ' : separator);
  return s;
}

bool parse_template(std::string_view text, std::string_view mark, uint16_t separator, Template* t,
                    TemplateError* error) {
  t->lines.clear();
  std::unique_ptr<SjisFromUtf8> to_sjis = SjisFromUtf8::open();
  if (!to_sjis) return fail(error, TemplateFault::NoShiftJis, 1, 1);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  // Both forms are needed: this one is what must stand between placeholders, while read_label
  // needs the original 0 to refuse TABs in a label as well.
  const uint16_t written = separator == 0 ? ' ' : separator;
  std::vector<TChar> chars;
  int line = 0;
  for (;;) {
    ++line;
    const size_t lf = text.find('\n');
    std::string_view bytes = text.substr(0, lf);
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    if (!line_chars(bytes, line, *to_sjis, &chars, error)) return false;
    const LineParse lp{chars, line, written, error};
    if (!read_line(lp, mark, separator, t)) return false;
    // The line without an LF is the last one; for it, the substr above took all the remaining
    // text.
    if (lf == std::string_view::npos) return true;
    text.remove_prefix(lf + 1);
  }
}

std::string template_fault_text(const TemplateError& error) {
  // The character is given as a code point because it has no Shift-JIS bytes to show. For the
  // other faults name is the label or NAME, or empty when fail was given none.
  if (error.fault == TemplateFault::NoShiftJis) return unicode_name(error.code);
  return error.name;
}

const char* template_fault_message(TemplateFault fault) {
  // The messages with \x02 are those of NoShiftJis, SameLabel and SameName, the faults for which
  // template_fault_text has something to put there. A new message with \x02 needs its text
  // supplied there too.
  switch (fault) {
    // clang-format off
    case TemplateFault::NotUtf8:  // not UTF-8
      return "UTF-8 \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::NoShiftJis:  // no Shift-JIS form
      return "\x02 \x82\xC9\x82\xCD Shift-JIS \x82\xCC\x8C`\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::ControlCharacter:  // a control character
      return "\x90\xA7\x8C\xE4\x95\xB6\x8E\x9A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
    case TemplateFault::NoPlaceholder:  // no placeholder
      return "{\x96\xBC\x91O} \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::Unclosed:  // not closed
      return "{ \x82\xAA } \x82\xC5\x95\xC2\x82\xB6\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::StrayBrace:  // a brace out of place
      return "\x82\xB1\x82\xB1\x82\xC9 { \x82\xE2 } \x82\xCD\x8F\x91\x82\xAF\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::EmptyName:  // empty name
      return "\x96\xBC\x91O\x82\xAA\x8B\xF3\x82\xC5\x82\xB7";
    case TemplateFault::SideBySide:  // no separator between
      return "{\x96\xBC\x91O} \x82\xCC\x8A\xD4\x82\xC9\x8B\xE6\x90\xD8\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::StrayText:  // a separator or a placeholder needed
      return "\x82\xB1\x82\xB1\x82\xC9\x82\xCD\x8B\xE6\x90\xD8\x82\xE8\x82\xA9 {\x96\xBC\x91O} \x82\xAA\x95K\x97v\x82\xC5\x82\xB7";
    case TemplateFault::NoSeparator:  // no separator after the label
      return "\x83\x89\x83x\x83\x8B\x82\xC6 {\x96\xBC\x91O} \x82\xCC\x8A\xD4\x82\xC9\x8B\xE6\x90\xD8\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::NoLabel:  // no label
      return "\x83\x89\x83x\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::LabelBeginsWithMark:  // label begins with the mark
      return "\x83\x89\x83x\x83\x8B\x82\xAA\x83\x8C\x83R\x81[\x83h\x83}\x81[\x83N\x82\xC5\x8En\x82\xDC\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
    case TemplateFault::LabelHoldsSeparator:  // label holds the separator
      return "\x83\x89\x83x\x83\x8B\x82\xC9\x8B\xE6\x90\xD8\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
    case TemplateFault::SameLabel:  // label used before
      return "\x83\x89\x83x\x83\x8B \x02 \x82\xCD\x91O\x82\xCC\x8Ds\x82\xC9\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
    case TemplateFault::SameName:  // name used before
      return "\x96\xBC\x91O \x02 \x82\xCD\x91O\x82\xC9\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
    case TemplateFault::RepeatNotAlone:  // repeatable beside others
      return "{\x96\xBC\x91O*} \x82\xCD\x82\xBB\x82\xCC\x8Ds\x82\xCC\x82\xBD\x82\xBE\x88\xEA\x82\xC2\x82\xCC {\x96\xBC\x91O} \x82\xC5\x82\xC8\x82\xAF\x82\xEA\x82\xCE\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case TemplateFault::RepeatOnRecordLine:  // repeatable on the record line
      return "\x83\x8C\x83R\x81[\x83h\x8Ds\x82\xC9 {\x96\xBC\x91O*} \x82\xCD\x8F\x91\x82\xAF\x82\xDC\x82\xB9\x82\xF1";
      // clang-format on
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

}  // namespace kivo::rows

// A template: the layout of a data file's records written once, for rows
// out of records and records out of rows. It is a small UTF-8 text with one
// line for each line of a record:
//
//   {書名} {著者} {分類} {年}        the record line, without the mark
//   ﾖﾐ {読み}                        a later line: its label, then its cells
//   注記 {備考*}                     a repeatable line
//
// The first line is the record line: placeholders {NAME} separated by the
// separator (one blank with the default separator, else the separator's
// character). Each later line begins with a literal label, which is the
// line's field 1 in the data ("{{" and "}}" stand for braces in it), then
// the separator and placeholders separated by it. {NAME*} as a line's only
// placeholder makes the line repeatable: every line of the record with that
// label, in order. The last placeholder of a line takes the rest of the line
// (blanks included); every other one takes one field. Between placeholders
// stands exactly one separator and nothing else.
//
// Labels and names are held as Shift-JIS bytes, the form the data and the
// cells have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::rows {

struct TemplateLine {
  std::string label;               // Shift-JIS; empty on the record line
  std::vector<std::string> names;  // the placeholders' NAMEs, Shift-JIS, in order
  bool repeatable = false;         // {NAME*}: every line with the label
};

struct Template {
  std::vector<TemplateLine> lines;  // lines[0] is the record line
};

// What makes a template unusable.
enum class TemplateFault : uint8_t {
  NotUtf8,              // bytes that are not UTF-8
  NoShiftJis,           // a character without a Shift-JIS form (TemplateError::code)
  ControlCharacter,     // a control character other than the separator TAB
  NoPlaceholder,        // a line without {NAME}
  Unclosed,             // "{" without its "}"
  StrayBrace,           // a "{" inside a name, or a lone "}" in a label
  EmptyName,            // "{}" or "{*}"
  SideBySide,           // "}{": placeholders without a separator between them
  StrayText,            // other text where a separator or a placeholder must stand
  NoSeparator,          // a label followed by "{" without the separator
  NoLabel,              // a later line that does not begin with a label
  LabelBeginsWithMark,  // a label that begins with the record mark (any, when it is empty)
  LabelHoldsSeparator,  // a label that holds the separator (a blank, by default)
  SameLabel,            // a label of an earlier line
  SameName,             // a NAME of an earlier placeholder
  RepeatNotAlone,       // {NAME*} beside other placeholders
  RepeatOnRecordLine,   // {NAME*} on the record line
};

struct TemplateError {
  TemplateFault fault = TemplateFault::NotUtf8;
  int line = 0;       // from 1
  int column = 0;     // from 1, in characters of the template line
  uint32_t code = 0;  // NoShiftJis: the character's Unicode scalar value
  std::string name;   // SameLabel, SameName: the label or NAME (Shift-JIS)
};

// Reads a template from its text (UTF-8; a BOM at the start dropped, lines
// ending in LF or CR LF). `mark` and `separator` are the run's record mark
// and separator (0 for blanks). Returns true iff the template is usable,
// with *t filled; else false, with *error at the first fault.
bool parse_template(std::string_view text, std::string_view mark, uint16_t separator, Template* t,
                    TemplateError* error);

// The message for a fault, a Shift-JIS text in the form of FindingLine's
// message (edge/tool_messages.h): \x02 stands for the text that
// template_fault_text gives.
const char* template_fault_message(TemplateFault fault);
// The text a message names: the label or NAME, or "U+XXXX".
std::string template_fault_text(const TemplateError& error);

// The separator as the template and the import write it: the code's bytes,
// a blank for 0.
std::string separator_bytes(uint16_t separator);

}  // namespace kivo::rows

#include "run/command_line.h"

#include <string.h>

#include <string>
#include <string_view>

#include "options/option_words.h"
#include "text/conversion.h"
#include "text/names.h"

namespace kivo {

namespace {

// Walks the option words; `next` hands out the value words.
class WordReader {
 public:
  WordReader(int argc, char** argv, ValueConversion* conversion)
      : argc_(argc), argv_(argv), conversion_(conversion) {}

  bool more_options() const { return i_ < argc_ && argv_[i_][0] == '-'; }
  char* word() const { return argv_[i_]; }
  void step() { ++i_; }
  // The next word as an option's value. When there is none the words are
  // exhausted and the value is the empty string (a literal, so that the
  // options never point at this reader, which ends with the parse).
  char* next() {
    if (i_ + 1 < argc_) return argv_[++i_];
    exhausted_ = true;
    i_ = argc_;
    return nullptr;
  }
  // A text value word, converted when values are typed in UTF-8.
  const char* value() {
    char* w = next();
    return w != nullptr ? converted(w) : "";
  }
  // A format, converted but for the file names in it.
  const char* format_value() {
    char* w = next();
    format_converted_ = false;
    if (w == nullptr || conversion_ == nullptr) return w != nullptr ? w : "";
    char* c = conversion_->convert_format(w);
    format_converted_ = c != nullptr && c != w;
    return checked(w, c);
  }
  // The last format read was converted.
  bool format_converted() const { return format_converted_; }
  // A file name: the word as given, never converted.
  const char* name_value() {
    char* w = next();
    return w != nullptr ? w : "";
  }
  // The name shown for standard input: converted like text, then
  // upper-cased like a file name.
  std::string shown_name_value() {
    char* w = next();
    return w != nullptr ? upper_cased_name(converted(w)) : std::string();
  }
  bool exhausted() const { return exhausted_; }
  // The value word that could not be converted, or null.
  const char* bad_value() const { return bad_value_; }
  int index() const { return i_; }

 private:
  // A word that cannot be converted stops the parse; it is handed on as
  // given, and nothing is run with it.
  char* converted(char* w) {
    return conversion_ != nullptr ? checked(w, conversion_->convert(w)) : w;
  }
  char* checked(char* w, char* c) {
    if (c != nullptr) return c;
    if (bad_value_ == nullptr) bad_value_ = w;
    return w;
  }

  int argc_;
  char** argv_;
  ValueConversion* conversion_;
  int i_ = 1;
  bool exhausted_ = false;
  bool format_converted_ = false;
  const char* bad_value_ = nullptr;
};

// -a: the numbers from the word, the strings from the words after it (when
// the line is found by content, a field string only when a word is left).
void parse_address(Options* o, const char* w, WordReader& words) {
  const AddressWord a = read_address_word(w);
  if (a.line_by_content) {
    if (!a.field_by_content) o->address.address_field = a.field;
    o->address.line_string = words.value();
    if (a.field_by_content && !words.exhausted()) o->address.field_string = words.value();
    return;
  }
  o->address.address_line = a.line;
  if (a.field_by_content) {
    o->address.field_string = words.value();
  } else {
    o->address.address_field = a.field;
  }
}

// One option word. Returns false with *outcome set when reading must stop.
bool parse_word(WordReader& words, Options* o, CommandLine* line, ParseOutcome* outcome) {
  const char* w = words.word();
  char letter = w[1];
  char sub = letter != '\0' ? w[2] : '\0';
  switch (letter) {
    case 'D':
      if (o->has(STDIN_REDIRECTED)) line->stdin_name = words.shown_name_value();
      return true;
    case 'T':
      line->tag_mode = true;
      return true;
    case 'f':
      o->completion_name = words.name_value();  // opened as written, shown upper-cased
      return true;
    case '@':
      if (sub == '\0') {
        o->syntax.record_mark = words.value();
      } else if (sub == 'L') {
        o->syntax.record_mark = "\x0c";
      } else {
        break;
      }
      return true;
    case ',':
      if (sub == '\0') {
        o->syntax.separator = separator_value(words.value(), o->syntax.separator);
      } else if (sub == 'I') {
        o->syntax.separator = '\t';
      } else {
        break;
      }
      return true;
    case 'a':
      parse_address(o, w, words);
      return true;
    case 'k':
      if (sub == '\0' || sub == 'k') {
        o->keyword = words.value();
      } else if (sub == 'w') {
        o->flags |= KEY_WILDCARD;
      } else if (sub == 'n') {
        o->flags |= KEY_NUMERIC;
      } else {
        break;
      }
      return true;
    case 'K':
      o->search_string = words.value();
      return true;
    case 'e':
      o->format = words.format_value();
      return true;
    case 'c':
      o->flags |= COMMENTS;
      return true;
    case 's':
      o->flags |= SORT;
      return true;
    case 'r':
      o->flags |= REVERSE;
      return true;
    case 'u':
      o->flags |= INVERT;
      return true;
    case 'd':
      if (sub == 'l') {
        o->flags |= DEDUPE | DEDUPE_BY_LINE;
      } else if (sub == 'f') {
        o->flags = (o->flags | DEDUPE) & ~DEDUPE_BY_LINE;
      } else {
        break;
      }
      return true;
    case 'i':
      o->flags |= INDEX;
      return true;
    case 'o':
      o->flags |= OVERWRITE | COMMENTS;
      return true;
    case 'h':
      *outcome = sub == '2' ? ParseOutcome::MacroHelp : ParseOutcome::Help;
      return false;
    default:
      break;
  }
  *outcome = ParseOutcome::Usage;
  return false;
}

}  // namespace

ParseOutcome parse_options(int argc, char** argv, Options* options, CommandLine* line,
                           ValueConversion* conversion) {
  WordReader words(argc, argv, conversion);
  ParseOutcome outcome = ParseOutcome::Run;
  bool go_on = true;
  while (go_on && words.more_options()) {
    go_on = parse_word(words, options, line, &outcome);
    line->format_names_as_given = words.format_converted();
    if (conversion != nullptr) line->guessed_value = conversion->guessed();
    if (words.bad_value() != nullptr) {
      line->bad_value = words.bad_value();
      return ParseOutcome::BadValue;
    }
    if (go_on && words.exhausted()) return ParseOutcome::Exhausted;
    if (go_on) words.step();
  }
  if (!go_on) return outcome;
  line->first_file = words.index();
  return ParseOutcome::Run;
}

void apply_index_reset(const CommandLine& line, Options* o) {
  if (line.tag_mode || !o->has(INDEX)) return;
  o->flags &= ~(KEY_WILDCARD | KEY_NUMERIC | SORT | REVERSE | INVERT | DEDUPE | DEDUPE_BY_LINE);
  o->flags |= COMMENTS;
  o->address.address_line = 1;
  o->address.address_field = 1;
  o->address.line_string = "";
  o->address.field_string = "";
  o->keyword = "";
  o->search_string = "";
  o->format = "$0";
}

void apply_wildcard_rule(Options* o, CommandLine* line) {
  std::string_view k = o->keyword;
  if (k.empty() || !o->has(KEY_WILDCARD)) return;
  if (k == "*" || (k.size() >= 2 && k.back() == '*' && k[k.size() - 2] != '\\')) {
    o->flags |= KEY_PREFIX;
    line->keyword.assign(k.substr(0, k.size() - 1));
    o->keyword = line->keyword.c_str();
  }
}

}  // namespace kivo

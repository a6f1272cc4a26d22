/*
 * Turns the leading option words into a CheckOptions and stops at the first word that is not an
 * option. Words is a cursor shared by the parsing functions: value() moves it onto an option's
 * argument, and the main loop then steps past the last word used. A usage error comes back as
 * false, while a failed conversion is left in bad_value for the loop to find.
 */
#include "check/check_options.h"

#include "options/option_words.h"

namespace kivo {

namespace {

class Words {
 public:
  Words(int argc, char** argv, ValueConversion& values, CheckOptions* o)
      : argc_(argc), argv_(argv), values_(values), o_(o) {}

  // An empty word ends the options too. A lone "-" counts as an option, and parse_word then
  // rejects it.
  bool more_options() const { return i_ < argc_ && argv_[i_][0] == '-'; }
  const char* word() const { return argv_[i_]; }
  void step() { ++i_; }
  int index() const { return i_; }
  // The next word as a value, read as kivo reads its values; null when
  // there is none.
  const char* value() {
    if (i_ + 1 >= argc_) return nullptr;
    char* w = argv_[++i_];
    const char* read = values_.convert(w);
    if (read != nullptr) return read;
    // Keeps the first failure and returns the unconverted word, since null would tell the caller
    // that the argument is missing.
    if (o_->bad_value == nullptr) o_->bad_value = w;
    return w;
  }

 private:
  int argc_;
  char** argv_;
  ValueConversion& values_;
  CheckOptions* o_;
  int i_ = 1;
};

bool parse_address(Words& words, CheckOptions* o) {
  const AddressWord a = read_address_word(words.word());
  o->key_checks = true;
  // A repeated -a starts from a clean address, so no string or number of the earlier one remains.
  o->address = Address{};
  if (a.line_by_content) {
    if (!a.field_by_content) o->address.address_field = a.field;
    // The line's string is taken before the field's, so their order on the command line matters.
    if ((o->address.line_string = words.value()) == nullptr) return false;
    if (a.field_by_content && (o->address.field_string = words.value()) == nullptr) return false;
    return true;
  }
  o->address.address_line = a.line;
  if (!a.field_by_content) {
    o->address.address_field = a.field;
    return true;
  }
  return (o->address.field_string = words.value()) != nullptr;
}

// One option word; false when it is not one kivocheck takes.
bool parse_word(Words& words, CheckOptions* o, CheckParse* outcome) {
  const char* w = words.word();
  // w[2] is read only when w[1] is not the terminator, which keeps the access inside a word such
  // as "-".
  const char sub = w[1] != '\0' ? w[2] : '\0';
  const char* v = nullptr;
  switch (w[1]) {
    case '@':
      if (sub == 'L' && w[3] == '\0') {
        o->syntax.record_mark = "\x0c";
        return true;
      }
      // "-@Lx" also arrives here and is refused, because the mark must be a separate word.
      if (sub != '\0' || (v = words.value()) == nullptr) return false;
      o->syntax.record_mark = v;
      return true;
    case ',':
      if (sub == 'I' && w[3] == '\0') {
        o->syntax.separator = '\t';
        return true;
      }
      if (sub != '\0' || (v = words.value()) == nullptr) return false;
      o->syntax.separator = separator_value(v, o->syntax.separator);
      return true;
    case 'a':
      return parse_address(words, o);
    case 'T':
      // The assignment yields true, so "-T" sets the flag and succeeds, while "-Tx" leaves it
      // alone and fails.
      return sub == '\0' && (o->tag_files = true);
    case 'h':
      if (sub != '\0') return false;
      *outcome = CheckParse::Help;
      return true;
    default:
      return false;
  }
}

}  // namespace

CheckParse parse_check_options(int argc, char** argv, ValueConversion& values, CheckOptions* o) {
  Words words(argc, argv, values, o);
  CheckParse outcome = CheckParse::Run;
  while (words.more_options()) {
    if (!parse_word(words, o, &outcome)) return CheckParse::Usage;
    if (o->bad_value != nullptr) return CheckParse::BadValue;
    // Help ends parsing at once, so words after -h are not examined, but an error before it wins.
    if (outcome == CheckParse::Help) return outcome;
    words.step();
  }
  o->first_file = words.index();
  return CheckParse::Run;
}

}  // namespace kivo

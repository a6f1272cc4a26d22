/*
 * Turns command-line words into settings, one option at a time. read names the word at the cursor
 * i_, checks the table for the calling program, and only then lets apply store flags and fetch
 * values. Value words come through next, which moves i_ onto each one, and the last step of read
 * moves past the final one. A missing value and a failed conversion are remembered in exhausted_
 * and bad_value_, which read turns into results after apply returns; neither is reset.
 */
#include "options/option_reader.h"

#include <string.h>

#include "options/option_words.h"
#include "text/names.h"

namespace kivo {

namespace {

constexpr uint8_t kKivo = static_cast<uint8_t>(Program::Kivo);
constexpr uint8_t kCheck = static_cast<uint8_t>(Program::Kivocheck);
constexpr uint8_t kConv = static_cast<uint8_t>(Program::Kivoconv);

// In the order of OptionKind.
constexpr OptionEntry kTable[] = {
    {OptionKind::StdinName, "-D", kKivo | kConv},
    {OptionKind::TagMode, "-T", kKivo | kCheck},
    {OptionKind::Completion, "-f", kKivo},
    {OptionKind::Mark, "-@", kKivo | kCheck | kConv},
    {OptionKind::MarkFormFeed, "-@L", kKivo | kCheck | kConv},
    {OptionKind::Separator, "-,", kKivo | kCheck | kConv},
    {OptionKind::SeparatorTab, "-,I", kKivo | kCheck | kConv},
    {OptionKind::Address, "-a", kKivo | kCheck | kConv},
    {OptionKind::Keyword, "-k", kKivo | kConv},
    {OptionKind::KeyWildcard, "-kw", kKivo | kConv},
    {OptionKind::KeyNumeric, "-kn", kKivo | kConv},
    {OptionKind::Search, "-K", kKivo | kConv},
    {OptionKind::Format, "-e", kKivo},
    {OptionKind::Comments, "-c", kKivo | kConv},
    {OptionKind::Sort, "-s", kKivo | kConv},
    {OptionKind::Reverse, "-r", kKivo | kConv},
    {OptionKind::Invert, "-u", kKivo | kConv},
    {OptionKind::DedupeByLine, "-dl", kKivo | kConv},
    {OptionKind::DedupeByField, "-df", kKivo | kConv},
    {OptionKind::Index, "-i", kKivo},
    {OptionKind::Overwrite, "-o", kKivo},
    {OptionKind::Help, "-h", kKivo | kCheck},
    {OptionKind::MacroHelp, "-h2", kKivo},
    {OptionKind::FindingsJson, "--format=json", kCheck},
};

constexpr bool in_kind_order() {
  for (size_t i = 0; i < sizeof kTable / sizeof kTable[0]; ++i) {
    if (static_cast<size_t>(kTable[i].kind) != i) return false;
  }
  return true;
}
// option_entry indexes the table by kind, so row i must hold kind i. The count is compared too,
// since the order check alone would pass a table whose last rows are missing. FindingsJson has to
// stay the last kind for this to hold.
static_assert(in_kind_order() && sizeof kTable / sizeof kTable[0] ==
                                     static_cast<size_t>(OptionKind::FindingsJson) + 1);

// The option of a word whose letter is followed by `sub`, when the letter
// alone does not name it.
std::optional<OptionKind> by_second(char sub, char none, OptionKind alone, char other,
                                    OptionKind with_other) {
  if (sub == none) return alone;
  if (sub == other) return with_other;
  return std::nullopt;
}

}  // namespace

const OptionEntry& option_entry(OptionKind kind) { return kTable[static_cast<int>(kind)]; }

std::optional<OptionKind> option_kind(const char* word) {
  if (word[0] != '-') return std::nullopt;
  // Compared whole and before the switch, where a second "-" falls to default.
  if (strcmp(word, "--format=json") == 0) return OptionKind::FindingsJson;
  const char letter = word[1];
  // For the word "-" the terminator is at word[1], so word[2] must not be read.
  const char sub = letter != '\0' ? word[2] : '\0';
  switch (letter) {
    case 'D': return OptionKind::StdinName;
    case 'T': return OptionKind::TagMode;
    case 'f': return OptionKind::Completion;
    case '@': return by_second(sub, '\0', OptionKind::Mark, 'L', OptionKind::MarkFormFeed);
    case ',': return by_second(sub, '\0', OptionKind::Separator, 'I', OptionKind::SeparatorTab);
    case 'a': return OptionKind::Address;
    case 'k':
      if (sub == '\0' || sub == 'k') return OptionKind::Keyword;
      return by_second(sub, 'w', OptionKind::KeyWildcard, 'n', OptionKind::KeyNumeric);
    case 'K': return OptionKind::Search;
    case 'e': return OptionKind::Format;
    case 'c': return OptionKind::Comments;
    case 's': return OptionKind::Sort;
    case 'r': return OptionKind::Reverse;
    case 'u': return OptionKind::Invert;
    // Both forms need their letter: a bare "-d" passes a NUL here, matches neither, and names no
    // option.
    case 'd': return by_second(sub, 'l', OptionKind::DedupeByLine, 'f', OptionKind::DedupeByField);
    case 'i': return OptionKind::Index;
    case 'o': return OptionKind::Overwrite;
    case 'h': return sub == '2' ? OptionKind::MacroHelp : OptionKind::Help;
    default: return std::nullopt;
  }
}

OptionReader::OptionReader(Program program, int argc, char** argv, ValueWords* values)
    : program_(program), argc_(argc), argv_(argv), values_(values) {}

// The next word as an option's value. When there is none the words are
// exhausted and the value is null (the callers give the options the empty
// literal then, so that the options never point at this reader).
char* OptionReader::next() {
  // i_ is left on the word handed out, not after it, so a second call yields the following word
  // and read adds the last step.
  if (i_ + 1 < argc_) return argv_[++i_];
  exhausted_ = true;
  i_ = argc_;
  return nullptr;
}

// A word that cannot be converted stops the reading; it is handed on as
// given, and nothing is run with it.
char* OptionReader::checked(char* w, char* c) {
  if (c != nullptr) return c;
  // Only the first failure is kept. Returning w rather than null keeps the option string non-null.
  if (bad_value_ == nullptr) bad_value_ = w;
  return w;
}

const char* OptionReader::value() {
  char* w = next();
  if (w == nullptr) return "";
  return values_ != nullptr ? checked(w, values_->text(w)) : w;
}

// Bypasses values_, so the completion name keeps its bytes and cannot cause BadValue.
const char* OptionReader::name_value() {
  char* w = next();
  return w != nullptr ? w : "";
}

// -a: the numbers from the word, the strings from the words after it (when
// the line is found by content, a field string only when a word is left).
void OptionReader::read_address(Options* o) {
  // Must come before value(), which moves i_ off the -a word.
  const AddressWord a = read_address_word(argv_[i_]);
  if (a.line_by_content) {
    if (!a.field_by_content) o->address.address_field = a.field;
    o->address.line_string = value();
    // For "-ass x y" the line string is x and the field string y. If the line string was already
    // missing, field_string is left untouched.
    if (a.field_by_content && !exhausted_) o->address.field_string = value();
    return;
  }
  o->address.address_line = a.line;
  if (a.field_by_content) {
    o->address.field_string = value();
  } else {
    o->address.address_field = a.field;
  }
}

void OptionReader::apply(Options* o, CommandWords* c) {
  switch (kind_) {
    case OptionKind::StdinName:
      // Without redirection the next word is not consumed; it is left to be read in its own right.
      if (o->has(STDIN_REDIRECTED)) c->stdin_name = upper_cased_name(value());
      return;
    case OptionKind::TagMode: c->tag_mode = true; return;
    case OptionKind::Completion: o->completion_name = name_value(); return;
    case OptionKind::Mark: o->syntax.record_mark = value(); return;
    case OptionKind::MarkFormFeed: o->syntax.record_mark = "\x0c"; return;
    case OptionKind::Separator:
      o->syntax.separator = separator_value(value(), o->syntax.separator);
      return;
    case OptionKind::SeparatorTab: o->syntax.separator = '\t'; return;
    case OptionKind::Address:
      c->address_read = true;
      read_address(o);
      return;
    case OptionKind::Keyword: o->keyword = value(); return;
    case OptionKind::KeyWildcard: o->flags |= KEY_WILDCARD; return;
    case OptionKind::KeyNumeric: o->flags |= KEY_NUMERIC; return;
    case OptionKind::Search: o->search_string = value(); return;
    case OptionKind::Format: {
      char* w = next();
      // A later -e replaces an earlier one, so the mark of the earlier is cleared before any
      // return.
      c->format_names_as_given = false;
      if (w == nullptr || values_ == nullptr) {
        o->format = w != nullptr ? w : "";
        return;
      }
      char* converted = values_->format(w);
      // A pointer other than w is taken as the sign of conversion; null is a failure, which
      // checked records.
      c->format_names_as_given = converted != nullptr && converted != w;
      o->format = checked(w, converted);
      return;
    }
    case OptionKind::Comments: o->flags |= COMMENTS; return;
    case OptionKind::Sort: o->flags |= SORT; return;
    case OptionKind::Reverse: o->flags |= REVERSE; return;
    case OptionKind::Invert: o->flags |= INVERT; return;
    case OptionKind::DedupeByLine: o->flags |= DEDUPE | DEDUPE_BY_LINE; return;
    // "-dl" sets 0x0040 | 0x0080 = 0x00C0; a later "-df" clears the second bit and leaves 0x0040,
    // so the last of the two wins.
    case OptionKind::DedupeByField: o->flags = (o->flags | DEDUPE) & ~DEDUPE_BY_LINE; return;
    case OptionKind::Index: o->flags |= INDEX; return;
    case OptionKind::Overwrite: o->flags |= OVERWRITE | COMMENTS; return;
    case OptionKind::FindingsJson: c->findings_json = true; return;
    case OptionKind::Help:
    case OptionKind::MacroHelp: return;
  }
}

WordResult OptionReader::read(Options* o, CommandWords* c) {
  const std::optional<OptionKind> kind = option_kind(argv_[i_]);
  if (!kind) return WordResult::NotMine;
  // Stored before the table check so that kind() names a refused option too.
  kind_ = *kind;
  if (!option_entry(kind_).takes(program_)) return WordResult::NotTaken;
  apply(o, c);
  if (values_ != nullptr) c->guessed_value = values_->guessed();
  // Tested before exhausted_: "-ass" with one inconvertible last word sets both, and BadValue is
  // the result.
  if (bad_value_ != nullptr) {
    c->bad_value = bad_value_;
    return WordResult::BadValue;
  }
  if (kind_ == OptionKind::Help) return WordResult::Help;
  if (kind_ == OptionKind::MacroHelp) return WordResult::MacroHelp;
  // i_ already equals argc_ here, so the step below must be skipped.
  if (exhausted_) return WordResult::Exhausted;
  ++i_;
  return WordResult::Read;
}

}  // namespace kivo

/*
 * Loops over the option words, turning each read result into one ParseOutcome, and copies what the
 * reader gathered into the CommandLine. The two rules run afterwards on the filled Options. The
 * index reset goes first, so the wildcard rule then meets an empty keyword with KEY_WILDCARD off.
 */
#include "run/command_line.h"

#include <string.h>

#include <string>
#include <string_view>

#include "options/option_reader.h"
#include "options/option_words.h"

namespace kivo {

ParseOutcome parse_options(int argc, char** argv, Options* options, CommandLine* line,
                           ValueConversion* conversion) {
  std::optional<ValueWordsOf<ValueConversion>> values;
  if (conversion != nullptr) values.emplace(*conversion);
  OptionReader words(Program::Kivo, argc, argv, values ? &*values : nullptr);
  CommandWords read;
  ParseOutcome outcome = ParseOutcome::Run;
  while (outcome == ParseOutcome::Run && words.more_options()) {
    switch (words.read(options, &read)) {
      case WordResult::Read: break;
      case WordResult::NotMine:
      case WordResult::NotTaken: outcome = ParseOutcome::Usage; break;
      case WordResult::Exhausted: outcome = ParseOutcome::Exhausted; break;
      case WordResult::BadValue: outcome = ParseOutcome::BadValue; break;
      case WordResult::Help: outcome = ParseOutcome::Help; break;
      case WordResult::MacroHelp: outcome = ParseOutcome::MacroHelp; break;
    }
  }
  // Copied whatever the outcome, since the caller's BadValue message needs bad_value.
  line->tag_mode = read.tag_mode;
  line->stdin_name = read.stdin_name;
  line->format_names_as_given = read.format_names_as_given;
  line->guessed_value = read.guessed_value;
  line->bad_value = read.bad_value;
  // Any other outcome leaves the index as it was, 0 by default, so check the outcome before using
  // it.
  if (outcome == ParseOutcome::Run) line->first_file = words.index();
  return outcome;
}

void apply_index_reset(const CommandLine& line, Options* o) {
  if (line.tag_mode || !o->has(INDEX)) return;
  // OVERWRITE is not in this mask, so it survives the reset.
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

// The keyword may point into line afterwards, so line must outlive its use.
void apply_wildcard_rule(Options* o, CommandLine* line) { apply_key_wildcard(o, &line->keyword); }

}  // namespace kivo

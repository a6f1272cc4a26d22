/*
 * Runs kivo's option reader over the words up to the first one that does not read cleanly, then
 * copies the parts kivocheck uses into its own options.
 */
#include "check/check_options.h"

#include "options/options.h"

namespace kivo {

namespace {

CheckParse read_words(OptionReader& words, Options* read, CommandWords* said, CheckOptions* o) {
  while (words.more_options()) {
    // Fetched before read() is called, so that a refusal names the word that call began with.
    const char* word = words.word();
    switch (words.read(read, said)) {
      case WordResult::Read: break;
      case WordResult::Help: return CheckParse::Help;
      case WordResult::NotMine:
      case WordResult::MacroHelp:
      case WordResult::Exhausted: return CheckParse::Usage;
      case WordResult::BadValue:
        o->bad_value = said->bad_value;
        return CheckParse::BadValue;
      case WordResult::NotTaken:
        o->refused_word = word;
        o->refused = words.kind();
        return CheckParse::NotTaken;
    }
  }
  o->first_file = words.index();
  return CheckParse::Run;
}

}  // namespace

CheckParse parse_check_options(int argc, char** argv, ValueConversion& values, CheckOptions* o) {
  ValueWordsOf<ValueConversion> value_words(values);
  OptionReader words(Program::Kivocheck, argc, argv, &value_words);
  Options read;
  CommandWords said;
  const CheckParse outcome = read_words(words, &read, &said, o);
  // Copied whatever the outcome, so after an early stop these hold only what was read until then;
  // first_file is set for Run alone.
  o->syntax = read.syntax;
  o->address = read.address;
  o->key_checks = said.address_read;
  o->tag_files = said.tag_mode;
  o->json = said.findings_json;
  return outcome;
}

}  // namespace kivo

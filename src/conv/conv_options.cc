#include "conv/conv_options.h"

#include <string.h>

#include "edge/value_conversion.h"
#include "options/option_reader.h"
#include "options/option_words.h"

namespace kivo {

namespace {

struct Mode {
  const char* word;
  Direction direction;
};
constexpr Mode kModes[] = {
    {"--to-kivo", Direction::ToKivo},
    {"--to-utf8", Direction::ToUtf8},
    {"--mend-line-ends", Direction::MendLineEnds},
    {"--to-jsonl", Direction::ToJsonl},
    {"--from-jsonl", Direction::FromJsonl},
};

// --- the words of --to-sqlite ---------------------------------------------
// Reads the word at argv[*i] (and its value) when it is one of them. False
// when it is none, or when its value is missing or given twice: a usage
// error either way.
bool read_sqlite_word(int argc, char** argv, int* i, SqliteWords* s) {
  const char* w = argv[*i];
  const bool has_value = *i + 1 < argc;
  auto value = [&](const char** slot) {
    if (!has_value || *slot != nullptr) return false;
    *slot = argv[++*i];
    return true;
  };
  if (strcmp(w, "--to-sqlite") == 0) return value(&s->database);
  if (strcmp(w, "--table") == 0) return value(&s->table);
  if (strcmp(w, "--template") == 0) return value(&s->template_file);
  if (strcmp(w, "--column") == 0) {
    if (!has_value) return false;
    s->columns.push_back(argv[++*i]);
    return true;
  }
  if (strcmp(w, "--replace") == 0) return s->replace = true;
  if (strcmp(w, "--fts") == 0) return s->fts = true;
  return false;
}

// The words of --to-sqlite stand only with it, and --template and --column
// not together.
bool sqlite_words_fit(const ConvOptions& o) {
  const SqliteWords& s = o.sqlite;
  if (s.database == nullptr) {
    return s.table == nullptr && !s.replace && !s.fts && s.template_file == nullptr &&
           s.columns.empty();
  }
  return o.output == nullptr && !o.in_place && !o.crlf &&
         (s.template_file == nullptr || s.columns.empty());
}
// ---------------------------------------------------------------------------

// One of kivoconv's own words. Returns false when it is none of them, or
// when it is wrong where it stands (*usage).
bool own_word(OptionReader& words, int argc, char** argv, ConvOptions* o, bool* direction,
              bool* usage) {
  const char* w = words.word();
  for (const Mode& m : kModes) {
    if (strcmp(w, m.word) != 0) continue;
    if (*direction) *usage = true;
    *direction = true;
    o->direction = m.direction;
    return true;
  }
  if (strcmp(w, "--crlf") == 0) {
    o->crlf = true;
  } else if (strcmp(w, "--strict") == 0) {
    o->strict = true;
  } else if (strcmp(w, "--in-place") == 0) {
    o->in_place = true;
  } else if (strcmp(w, "-o") == 0) {
    if (words.index() + 1 >= argc || o->output != nullptr) {
      *usage = true;
      return true;
    }
    words.skip();
    o->output = argv[words.index()];
  } else if (int i = words.index(); read_sqlite_word(argc, argv, &i, &o->sqlite)) {
    if (strcmp(w, "--to-sqlite") == 0) {
      if (*direction) *usage = true;
      *direction = true;
      o->direction = Direction::ToSqlite;
    }
    while (words.index() < i) words.skip();  // its value
  } else {
    return false;
  }
  return true;
}

}  // namespace

ConvParse parse_conv_options(int argc, char** argv, ConvOptions* o, ValueConversion* values) {
  std::optional<ValueWordsOf<ValueConversion>> converted;
  if (values != nullptr) converted.emplace(*values);
  OptionReader words(Program::Kivoconv, argc, argv, converted ? &*converted : nullptr);
  CommandWords read;
  bool direction = false;
  bool selection = false;  // a selection word was read
  while (words.more_options() && words.word()[1] != '\0') {
    const char* w = words.word();
    if (strcmp(w, "--") == 0) {
      words.skip();
      break;
    }
    if (strcmp(w, "-h") == 0 || strcmp(w, "--help") == 0) return ConvParse::Help;
    bool usage = false;
    if (own_word(words, argc, argv, o, &direction, &usage)) {
      if (usage) return ConvParse::Usage;
      words.skip();
      continue;
    }
    switch (words.read(&o->selection, &read)) {
      case WordResult::Read:
        selection = true;
        break;
      case WordResult::BadValue:
        o->bad_value = read.bad_value;
        return ConvParse::BadValue;
      default:
        return ConvParse::Usage;
    }
  }
  o->first_file = words.index();
  o->stdin_name = read.stdin_name;
  apply_key_wildcard(&o->selection, &o->keyword);
  if (!sqlite_words_fit(*o)) return ConvParse::Usage;
  const bool to_utf8_only = o->crlf;
  const bool strict_taken = o->direction != Direction::MendLineEnds;
  const bool in_place_taken = o->direction == Direction::ToKivo ||
                              o->direction == Direction::ToUtf8 ||
                              o->direction == Direction::MendLineEnds;
  if (!direction || (to_utf8_only && o->direction != Direction::ToUtf8) ||
      (o->strict && !strict_taken) || (selection && !selects_records(o->direction)) ||
      (o->in_place && (!in_place_taken || o->output != nullptr || o->first_file >= argc))) {
    return ConvParse::Usage;
  }
  return ConvParse::Run;
}

}  // namespace kivo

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
    {"--to-csv", Direction::ToCsv},
    {"--to-tsv", Direction::ToTsv},
    {"--from-csv", Direction::FromCsv},
    {"--from-tsv", Direction::FromTsv},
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

// ---- Rows as CSV or TSV ----

// Reads a word of the rows' own options at argv[*i] (and its value).
// Returns false when it is none of them or its value is missing. The
// template and the columns are read with the words of --to-sqlite, which
// takes them too (see take_rows_layout).
bool rows_option(int argc, char** argv, int* i, DelimitedOptions* r) {
  const char* w = argv[*i];
  if (strcmp(w, "--comment") == 0 && *i + 1 < argc) {
    r->comments.push_back(argv[++*i]);
  } else if (strcmp(w, "--escape") == 0) {
    r->escape = true;
  } else if (strcmp(w, "--bom") == 0) {
    r->bom = true;
  } else if (strcmp(w, "--sjis") == 0) {
    r->sjis = true;
  } else if (strcmp(w, "--spreadsheet") == 0) {
    r->spreadsheet = true;
  } else if (strcmp(w, "--no-header") == 0) {
    r->no_header = true;
  } else if (strcmp(w, "--ignore-extra") == 0) {
    r->ignore_extra = true;
  } else {
    return false;
  }
  return true;
}

bool is_rows_direction(Direction d) {
  return d == Direction::ToCsv || d == Direction::ToTsv || d == Direction::FromCsv ||
         d == Direction::FromTsv;
}

// With a direction of rows, --template and --column are theirs.
void take_rows_layout(ConvOptions* o) {
  if (!is_rows_direction(o->direction)) return;
  o->rows.layout = o->sqlite.template_file;
  o->sqlite.template_file = nullptr;
  o->rows.columns.assign(o->sqlite.columns.begin(), o->sqlite.columns.end());
  o->sqlite.columns.clear();
}

// Does each option of rows stand with a direction that takes it? The
// imports take of the selection words only the record mark and the
// separator (-@, -,), the layout of the file they write.
bool rows_options_fit(const ConvOptions& o) {
  const DelimitedOptions& r = o.rows;
  const bool out = o.direction == Direction::ToCsv || o.direction == Direction::ToTsv;
  const bool tsv = o.direction == Direction::ToTsv || o.direction == Direction::FromTsv;
  if (!is_rows_direction(o.direction)) {
    return r.layout == nullptr && r.columns.empty() && r.comments.empty() && !r.escape && !r.bom &&
           !r.sjis && !r.spreadsheet && !r.no_header && !r.ignore_extra;
  }
  if (r.escape && !tsv) return false;
  if (out) {
    return r.comments.empty() && !r.ignore_extra && (r.layout == nullptr || r.columns.empty());
  }
  const Options plain;
  const Options& s = o.selection;
  const bool syntax_only =
      (s.flags & ~STDIN_REDIRECTED) == 0 && s.keyword[0] == '\0' && s.search_string[0] == '\0' &&
      s.address.address_line == plain.address.address_line &&
      s.address.address_field == plain.address.address_field && s.address.line_string[0] == '\0' &&
      s.address.field_string[0] == '\0' && !o.stdin_name;
  return syntax_only && r.columns.empty() && !r.bom && !r.spreadsheet;
}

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
  } else if (int i = words.index(); rows_option(argc, argv, &i, &o->rows)) {
    while (words.index() < i) words.skip();  // its value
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
  take_rows_layout(o);
  if (!sqlite_words_fit(*o) || !rows_options_fit(*o)) return ConvParse::Usage;
  const bool to_utf8_only = o->crlf;
  const bool strict_taken = o->direction != Direction::MendLineEnds;
  const bool in_place_taken = o->direction == Direction::ToKivo ||
                              o->direction == Direction::ToUtf8 ||
                              o->direction == Direction::MendLineEnds;
  if (!direction || (to_utf8_only && o->direction != Direction::ToUtf8) ||
      (o->strict && !strict_taken) ||
      (selection && !selects_records(o->direction) && !is_rows_direction(o->direction)) ||
      (o->in_place && (!in_place_taken || o->output != nullptr || o->first_file >= argc))) {
    return ConvParse::Usage;
  }
  return ConvParse::Run;
}

}  // namespace kivo

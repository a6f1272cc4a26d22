#include "conv/conv_options.h"

#include <string.h>

namespace kivo {

namespace {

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

}  // namespace

ConvParse parse_conv_options(int argc, char** argv, ConvOptions* o) {
  bool direction = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    const char* w = argv[i];
    if (strcmp(w, "--") == 0) {
      ++i;
      break;
    }
    if (strcmp(w, "-h") == 0 || strcmp(w, "--help") == 0) return ConvParse::Help;
    if (strcmp(w, "--to-kivo") == 0 || strcmp(w, "--to-utf8") == 0) {
      if (direction) return ConvParse::Usage;
      direction = true;
      o->direction = w[5] == 'k' ? Direction::ToKivo : Direction::ToUtf8;
    } else if (strcmp(w, "--mend-line-ends") == 0) {
      if (direction) return ConvParse::Usage;
      direction = true;
      o->direction = Direction::MendLineEnds;
    } else if (strcmp(w, "--crlf") == 0) {
      o->crlf = true;
    } else if (strcmp(w, "--strict") == 0) {
      o->strict = true;
    } else if (strcmp(w, "--in-place") == 0) {
      o->in_place = true;
    } else if (strcmp(w, "-o") == 0 && i + 1 < argc && o->output == nullptr) {
      o->output = argv[++i];
    } else if (read_sqlite_word(argc, argv, &i, &o->sqlite)) {
      if (strcmp(w, "--to-sqlite") == 0) {
        if (direction) return ConvParse::Usage;
        direction = true;
        o->direction = Direction::ToSqlite;
      }
    } else {
      return ConvParse::Usage;
    }
  }
  o->first_file = i;
  if (!sqlite_words_fit(*o)) return ConvParse::Usage;
  if (!direction || (o->crlf && o->direction != Direction::ToUtf8) ||
      (o->strict && o->direction == Direction::MendLineEnds) ||
      (o->in_place && (o->output != nullptr || i >= argc))) {
    return ConvParse::Usage;
  }
  return ConvParse::Run;
}

}  // namespace kivo

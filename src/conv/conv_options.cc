#include "conv/conv_options.h"

#include <string.h>

namespace kivo {

namespace {

// ---- Rows as CSV or TSV ----

// The direction a word names, if it is one of the rows'.
bool rows_direction(const char* w, Direction* d) {
  static constexpr struct {
    const char* word;
    Direction direction;
  } kWords[] = {{"--to-csv", Direction::ToCsv},
                {"--to-tsv", Direction::ToTsv},
                {"--from-csv", Direction::FromCsv},
                {"--from-tsv", Direction::FromTsv}};
  for (const auto& k : kWords) {
    if (strcmp(w, k.word) == 0) {
      *d = k.direction;
      return true;
    }
  }
  return false;
}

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

// Does each option of rows stand with a direction that takes it?
bool rows_options_fit(const ConvOptions& o) {
  const DelimitedOptions& r = o.rows;
  const bool out = o.direction == Direction::ToCsv || o.direction == Direction::ToTsv;
  const bool tsv = o.direction == Direction::ToTsv || o.direction == Direction::FromTsv;
  if (!is_rows_direction(o.direction)) {
    return r.layout == nullptr && r.columns.empty() && r.comments.empty() && !r.escape && !r.bom &&
           !r.sjis && !r.spreadsheet && !r.no_header && !r.ignore_extra;
  }
  if (o.in_place || (r.escape && !tsv)) return false;
  if (out) {
    return r.comments.empty() && !r.ignore_extra && (r.layout == nullptr || r.columns.empty());
  }
  return r.columns.empty() && !r.bom && !r.spreadsheet;
}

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
    } else if (Direction d; rows_direction(w, &d)) {
      if (direction) return ConvParse::Usage;
      direction = true;
      o->direction = d;
    } else if (rows_option(argc, argv, &i, &o->rows)) {
      // an option of rows, read with its value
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
  take_rows_layout(o);
  if (!sqlite_words_fit(*o)) return ConvParse::Usage;
  if (!direction || (o->crlf && o->direction != Direction::ToUtf8) ||
      (o->strict && o->direction == Direction::MendLineEnds) || !rows_options_fit(*o) ||
      (o->in_place && (o->output != nullptr || i >= argc))) {
    return ConvParse::Usage;
  }
  return ConvParse::Run;
}

}  // namespace kivo

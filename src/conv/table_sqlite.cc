/*
 * Writes rows into one table of a SQLite database so that either all of them arrive or none do.
 * begin opens the target or a temporary file beside it, starts the transaction, checks the schema,
 * makes the table and prepares the insert that add runs for each row. commit fills the full-text
 * table, ends the transaction and moves a new file into place. SQLite errors go through fail,
 * which calls abandon; abandon undoes whatever the members say is still open, so it can run at any
 * stage and more than once.
 */
#include "conv/table_sqlite.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "edge/overwrite.h"

namespace kivo {

namespace {

// SQLite keeps the text of a CREATE statement from the name onwards, so this comment survives in
// the schema. Changing it, even by a space, makes tables written earlier count as foreign in
// made_by_us.
constexpr std::string_view kMarker = " /* kivoconv --to-sqlite */ ";
constexpr std::string_view kFtsSuffix = "_fts";
// The tables FTS5 keeps beside a full-text table N, named N_<suffix>.
constexpr std::array<std::string_view, 5> kShadows = {"_data", "_idx", "_content", "_docsize",
                                                      "_config"};
// Column names the table or its full-text table keep for themselves; rowid
// has the other two spellings SQLite takes for it.
constexpr std::array<std::string_view, 7> kReservedColumns = {"file", "record",  "line", "rowid",
                                                              "oid",  "_rowid_", "rank"};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// SQLite compares names ignoring the case of ASCII letters only.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool begins_with_name(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && same_name(s.substr(0, prefix.size()), prefix);
}

std::string fts_name(std::string_view table) { return std::string(table).append(kFtsSuffix); }

// Calls `f` with each name in `sql` that may stand for a table: the words
// outside comments, and the text of every quoted form ("...", '...', [...],
// `...`), since SQLite takes a quoted string for a name where one is due.
template <typename F>
void for_each_name(std::string_view sql, F f) {
  // For `SELECT "a""b" FROM t -- x` the calls are SELECT, a"b, FROM and t. Keywords are passed
  // too; callers only look for particular names.
  size_t i = 0;
  const size_t n = sql.size();
  auto word_byte = [](unsigned char c) {
    // Setting bit 0x20 folds upper case to lower, so one range covers both. Bytes from 0x80 on are
    // parts of UTF-8 characters, which SQLite accepts in bare names.
    return c == '_' || c == '$' || c >= 0x80 || (c >= '0' && c <= '9') ||
           ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
      // Only the bracket form has no escape: its first ] ends the name, while the other quotes
      // stand for themselves when doubled.
      const char close = c == '[' ? ']' : c;
      std::string name;
      size_t j = i + 1;
      for (; j < n; ++j) {
        if (sql[j] != close) {
          name += sql[j];
        } else if (close != ']' && j + 1 < n && sql[j + 1] == close) {
          name += close;
          ++j;
        } else {
          break;
        }
      }
      // The view points into a local string, so `f` must not keep it. With no closing quote, the
      // rest of the text is the name and i becomes n + 1, which ends the loop.
      f(std::string_view(name));
      i = j + 1;
    } else if (word_byte(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < n && word_byte(static_cast<unsigned char>(sql[j]))) ++j;
      f(sql.substr(i, j - i));
      i = j;
    } else {
      ++i;
    }
  }
}

// The column list of `sql` as SQL text: each name quoted, then `type`.
std::string column_list(std::span<const std::string> columns, std::string_view type) {
  // Each item starts with a comma because the list always follows the fixed columns file, record
  // and line.
  std::string s;
  for (const std::string& c : columns) s.append(", ").append(quote_identifier(c)).append(type);
  return s;
}

// One object of the schema.
struct SchemaEntry {
  std::string type;
  std::string name;
  std::string table;  // tbl_name
  std::string sql;
  bool has_sql = false;
};

// NULL becomes an empty string. The text is fetched before its length, since fetching may convert
// the value and the length must be that of the UTF-8 form.
std::string column_text(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  return t == nullptr ? std::string()
                      : std::string(reinterpret_cast<const char*>(t),
                                    static_cast<size_t>(sqlite3_column_bytes(st, i)));
}

// Holds a prepared statement.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    rc_ = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr);
  }
  // Finalizing a null statement does nothing, so a failed prepare needs no special case.
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

bool read_schema(sqlite3* db, std::vector<SchemaEntry>* entries) {
  Statement st(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_schema");
  if (!st.ok()) return false;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    entries->push_back({column_text(st.get(), 0), column_text(st.get(), 1),
                        column_text(st.get(), 2), column_text(st.get(), 3),
                        sqlite3_column_type(st.get(), 3) != SQLITE_NULL});
  }
  // Any other code means the loop stopped on an error and the list may be incomplete; a partial
  // schema must not be used to decide what may be dropped.
  return rc == SQLITE_DONE;
}

// The names of the columns of `table` after the first `skip`; false when
// they cannot be read.
bool read_columns(sqlite3* db, const std::string& table, size_t skip,
                  std::vector<std::string>* columns) {
  Statement st(db, "SELECT name FROM pragma_table_info(?1)");
  if (!st.ok()) return false;
  sqlite3_bind_text(st.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
  int rc;
  size_t i = 0;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    if (i++ >= skip) columns->push_back(column_text(st.get(), 0));
  }
  return rc == SQLITE_DONE;
}

// Is `e` the table (fts: the full-text table) as this module makes it?
bool made_by_us(sqlite3* db, const SchemaEntry& e, bool fts) {
  std::vector<std::string> columns;
  if (e.type != "table" || !read_columns(db, e.name, 3, &columns)) return false;
  return e.sql == (fts ? fts_sql(e.name, columns) : table_sql(e.name, columns));
}

SqliteFailure refusal(SqliteProblem problem, std::string_view name, std::string_view other = "") {
  SqliteFailure f;
  f.problem = problem;
  f.name = name;
  f.other = other;
  return f;
}

SqliteFailure placement_failure(const std::string& path, int error) {
  SqliteFailure f = refusal(SqliteProblem::Placement, path);
  f.error = error;
  return f;
}

// For the full-text table t_fts this accepts t_fts_data or T_FTS_IDX, but not t_fts_data2, because
// the whole remainder must equal a suffix.
bool is_shadow_of(std::string_view name, std::string_view fts) {
  if (!begins_with_name(name, fts)) return false;
  for (std::string_view s : kShadows) {
    if (same_name(name.substr(fts.size()), s)) return true;
  }
  return false;
}

}  // namespace

std::string quote_identifier(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s += '"';
    s += c;
  }
  return s += '"';
}

std::string table_sql(std::string_view name, std::span<const std::string> columns) {
  return std::string("CREATE TABLE ")
      .append(quote_identifier(name))
      .append(kMarker)
      .append("(file TEXT, record INTEGER, line INTEGER")
      .append(column_list(columns, " TEXT"))
      .append(")");
}

// The columns stand in the same order as in table_sql, since commit copies rows with SELECT *. The
// fixed three are stored but not searchable.
std::string fts_sql(std::string_view name, std::span<const std::string> columns) {
  return std::string("CREATE VIRTUAL TABLE ")
      .append(quote_identifier(name))
      .append(kMarker)
      .append("USING fts5(file UNINDEXED, record UNINDEXED, line UNINDEXED")
      .append(column_list(columns, ""))
      .append(", tokenize = 'trigram')");
}

SqliteFailure check_sqlite_names(const SqliteTarget& t) {
  if (t.table.empty() || begins_with_name(t.table, "sqlite_")) {
    return refusal(SqliteProblem::TableReserved, t.table);
  }
  const std::string fts = fts_name(t.table);
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const std::string& c = t.columns[i];
    // FTS5 gives its table a hidden column with the table's own name, so a column of that name
    // would collide. It is refused even when no full-text table is asked for.
    bool reserved = same_name(c, fts);
    for (std::string_view r : kReservedColumns) reserved = reserved || same_name(c, r);
    if (reserved) return refusal(SqliteProblem::ColumnReserved, c);
    // Compares with earlier columns only, so the later of two equal names is reported: for "Name",
    // "name" that is "name".
    for (size_t j = 0; j < i; ++j) {
      if (same_name(c, t.columns[j])) return refusal(SqliteProblem::ColumnTwice, c);
    }
  }
  return {};
}

SqliteExport::~SqliteExport() { abandon(); }

bool SqliteExport::begin(const SqliteTarget& target, SqliteFailure* failure) {
  target_ = target;
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing. So does a path that fails
  // for a reason other than ENOENT; opening it then reports the error.
  new_ = lstat(target.path.c_str(), &st) != 0 && errno == ENOENT;
  if (!(new_ ? open_new(failure) : open_existing(failure))) return false;
  // Takes the write lock before the schema is read, so no other connection can change what
  // prepare_table checks before it drops anything.
  if (!exec("BEGIN IMMEDIATE", failure)) return false;
  in_transaction_ = true;
  if (!prepare_table(failure)) return false;
  // The insert can be prepared only now that the table exists. Two columns give VALUES (?1, ?2,
  // ?3, ?4, ?5).
  std::string sql = "INSERT INTO " + quote_identifier(target_.table) + " VALUES (?1, ?2, ?3";
  for (size_t i = 0; i < target_.columns.size(); ++i) sql += ", ?" + std::to_string(i + 4);
  sql += ")";
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &insert_, nullptr) !=
      SQLITE_OK) {
    return fail(failure);
  }
  return true;
}

// A busy database fails at once: the export never waits for another
// connection, so that it holds no lock it cannot use.
bool SqliteExport::open_existing(SqliteFailure* failure) {
  // Without the CREATE flag a file that vanished since the lstat is an error rather than a new
  // empty database.
  if (sqlite3_open_v2(target_.path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    return fail(failure);
  }
  sqlite3_extended_result_codes(db_, 1);
  return true;
}

// The new database is an empty file made under a unique name; its journal is
// kept in memory (the file is thrown away on any failure, so no journal
// needs to outlive the process).
bool SqliteExport::open_new(SqliteFailure* failure) {
  char name[4096];
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    if (!unique_name_beside(target_.path, name, sizeof name)) break;
    // O_EXCL guarantees that the file was made here, so abandon may delete it. Only a name already
    // taken is worth another attempt.
    fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *failure = placement_failure(target_.path, errno);
    return false;
  }
  ::close(fd);
  // From here on abandon removes the file. SQLite opens an empty file as an empty database.
  temp_name_ = name;
  if (sqlite3_open_v2(name, &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    return fail(failure);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Has to run before begin starts the transaction, because the journal mode cannot change inside
  // one.
  return exec("PRAGMA journal_mode = MEMORY", failure);
}

// Checks what stands under the table's names and makes the table: an
// existing one only with --replace, and only when this module made it and no
// other object names it.
bool SqliteExport::prepare_table(SqliteFailure* failure) {
  // The refusals below only set *failure; the open transaction is rolled back by abandon or the
  // destructor. The pointers refer into `schema`, which must not change after it is read.
  std::vector<SchemaEntry> schema;
  if (!read_schema(db_, &schema)) return fail(failure);
  const std::string& table = target_.table;
  const std::string fts = fts_name(table);
  const SchemaEntry* own = nullptr;
  const SchemaEntry* own_fts = nullptr;
  const SchemaEntry* shadow = nullptr;
  std::vector<const SchemaEntry*> others;
  for (const SchemaEntry& e : schema) {
    if (same_name(e.name, table)) {
      own = &e;
    } else if (same_name(e.name, fts)) {
      own_fts = &e;
    } else if (is_shadow_of(e.name, fts)) {
      // Shadow tables are kept out of `others`, where their names would look like a foreign use of
      // the full-text table. FTS5 drops them along with it.
      if (shadow == nullptr) shadow = &e;
    } else {
      others.push_back(&e);
    }
  }
  if (own_fts != nullptr && !made_by_us(db_, *own_fts, true)) {
    *failure = refusal(SqliteProblem::TableNotOurs, own_fts->name);
    return false;
  }
  // Shadow names without their full-text table belong to something else, and would block making
  // one.
  if (shadow != nullptr && own_fts == nullptr) {
    *failure = refusal(SqliteProblem::TableNotOurs, shadow->name);
    return false;
  }
  if (own != nullptr || own_fts != nullptr) {
    const std::string shown = own != nullptr ? own->name : own_fts->name;
    if (!target_.replace) {
      *failure = refusal(SqliteProblem::TableExists, shown);
      return false;
    }
    if (own != nullptr && !made_by_us(db_, *own, false)) {
      *failure = refusal(SqliteProblem::TableNotOurs, own->name);
      return false;
    }
    for (const SchemaEntry* e : others) {
      // tbl_name catches indexes and triggers attached to the table, even an index without SQL
      // text. The scan below catches mentions inside views, triggers and foreign keys, such as a
      // trigger on u that inserts into T. A match that is only a string or a column name also
      // refuses, which errs on the side of keeping data.
      bool names = same_name(e->table, table) || same_name(e->table, fts);
      for_each_name(e->sql, [&](std::string_view n) {
        names = names || same_name(n, table) || same_name(n, fts) || is_shadow_of(n, fts);
      });
      if (names) {
        *failure = refusal(SqliteProblem::TableInUse, shown, e->name);
        return false;
      }
    }
    // An old full-text table goes even when none is asked for now, since its rows would no longer
    // match the new table. The drops are part of the transaction, so a later failure brings both
    // tables back.
    if (own_fts != nullptr && !exec("DROP TABLE " + quote_identifier(own_fts->name), failure)) {
      return false;
    }
    if (own != nullptr && !exec("DROP TABLE " + quote_identifier(own->name), failure)) {
      return false;
    }
  }
  if (!exec(table_sql(table, target_.columns), failure)) return false;
  return !target_.fts || exec(fts_sql(fts, target_.columns), failure);
}

bool SqliteExport::add(std::string_view file, uint32_t record, uint64_t line,
                       std::span<const SqliteCell> cells, SqliteFailure* failure) {
  sqlite3_stmt* st = insert_;
  // SQLITE_STATIC makes SQLite use the caller's bytes without copying them; they need to last only
  // until the bindings are cleared below.
  sqlite3_bind_text(st, 1, file.data(), static_cast<int>(file.size()), SQLITE_STATIC);
  sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(record));
  sqlite3_bind_int64(st, 3, static_cast<sqlite3_int64>(line));
  for (size_t i = 0; i < cells.size(); ++i) {
    // Parameters count from 1 and the first three are taken, so cell 0 goes to ?4.
    const int at = static_cast<int>(i + 4);
    if (cells[i]) {
      sqlite3_bind_text(st, at, cells[i]->data(), static_cast<int>(cells[i]->size()),
                        SQLITE_STATIC);
    } else {
      sqlite3_bind_null(st, at);
    }
  }
  // The result is kept while the statement is reset for the next row. On failure the whole export
  // is given up and insert_ is gone, so add must not be called again.
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) return fail(failure);
  return true;
}

bool SqliteExport::commit(SqliteFailure* failure) {
  const std::string fts = fts_name(target_.table);
  // Copies all rows at once, inside the same transaction, so the table and its full-text table
  // appear together or not at all.
  if (target_.fts && !exec("INSERT INTO " + quote_identifier(fts) + " SELECT * FROM " +
                               quote_identifier(target_.table),
                           failure)) {
    return false;
  }
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (!exec("COMMIT", failure)) return false;
  in_transaction_ = false;
  // The connection is closed before the file is moved, so that nothing still has the database open
  // under its temporary name.
  close();
  if (!new_) return true;
  const int error = place_new_file(temp_name_.c_str(), target_.path.c_str());
  if (error != 0) {
    *failure = placement_failure(target_.path, error);
    abandon();
    return false;
  }
  // An empty name tells abandon, and so the destructor, that there is no file left to remove.
  temp_name_.clear();
  sync_folders(target_.path);
  return true;
}

void SqliteExport::abandon() {
  if (insert_ != nullptr) {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
  }
  // SQLite rolls back by itself on some errors, such as a full disk, and is then in autocommit
  // mode again; a second ROLLBACK would only fail.
  if (in_transaction_ && db_ != nullptr && !sqlite3_get_autocommit(db_)) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  in_transaction_ = false;
  close();
  if (!temp_name_.empty()) {
    unlink(temp_name_.c_str());
    temp_name_.clear();
  }
}

bool SqliteExport::exec(const std::string& sql, SqliteFailure* failure) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  return fail(failure);
}

// Records SQLite's message for the last failure and gives up.
bool SqliteExport::fail(SqliteFailure* failure) {
  *failure = refusal(SqliteProblem::Database, target_.path);
  // The message belongs to the connection, so it is copied before abandon closes it. A null handle
  // means that SQLite could not allocate one.
  failure->detail = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
  abandon();
  return false;
}

// Statements must be finalized first: sqlite3_close refuses to close a connection that still has
// one.
void SqliteExport::close() {
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace kivo

// Rows into one table of a SQLite database, written in one transaction.
//
// The table is `file TEXT, record INTEGER, line INTEGER`, then one TEXT
// column for each name given; a cell is UTF-8 text or NULL (an address that
// found nothing). Values reach SQLite only as bound parameters and names only
// as quoted identifiers: no SQL is ever made from the text of a record.
//
// Existing database: every step runs inside one BEGIN IMMEDIATE transaction
// that is committed only when every row went in; any failure rolls it back,
// and a process killed meanwhile leaves SQLite's journal, from which the next
// connection restores the database as it was. Nothing but the table (and its
// full-text table) is created or dropped.
//
// New database: it is built under a unique name beside the target
// (".KIVO.XXXXXX", see edge/overwrite.h) and put in place by place_new_file
// only once committed, never over a database that appeared meanwhile; a
// failure removes it, a kill leaves at most that unique name.
//
// What kivoconv made is recognised by the exact SQL SQLite keeps for it: the
// CREATE statement this module writes for the table's own columns, with its
// comment "kivoconv --to-sqlite". Only such a table (and such a full-text
// table with its shadow tables) is ever dropped, and only when no other
// object of the schema names it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kivo {

// What is asked for. Names are UTF-8.
struct SqliteTarget {
  std::string path;                  // the database file
  std::string table;                 // the table's name
  std::vector<std::string> columns;  // after file, record and line
  bool replace = false;              // an existing table of kivoconv's is made again
  bool fts = false;                  // "<table>_fts", FTS5 with the trigram tokenizer
};

// Why an export did not happen. The database is then as it was.
enum class SqliteProblem {
  None,
  ColumnReserved,  // `name` is file, record, line, rowid, rank or the full-text table's name
  ColumnTwice,     // `name` equals an earlier column, ignoring ASCII case
  TableReserved,   // `name` is empty or begins with "sqlite_"
  TableExists,     // `name` exists; --replace would make it again
  TableNotOurs,    // `name` exists and is not a table kivoconv made
  TableInUse,      // the table is named by `other` (an index, trigger, view or table)
  Database,        // SQLite failed: `detail` says how
  Placement,       // the new database could not be put in place: `error` (EEXIST: one appeared)
};

struct SqliteFailure {
  SqliteProblem problem = SqliteProblem::None;
  std::string name;    // the name refused
  std::string other;   // TableInUse: the object that names the table
  std::string detail;  // Database: SQLite's message
  int error = 0;       // Placement: errno
};

// A cell: UTF-8 text, or nothing (NULL).
using SqliteCell = std::optional<std::string_view>;

// The names SQLite would refuse or that would collide, judged before
// anything is opened. Returns the first one found (problem None when all
// are usable).
SqliteFailure check_sqlite_names(const SqliteTarget& target);

// The SQL quoting of `name` as an identifier: in double quotes, each double
// quote doubled.
std::string quote_identifier(std::string_view name);

// The statement that makes, under `name`, the table (or the full-text table)
// of these columns (those after file, record and line) as this module makes
// it; what SQLite keeps of it recognises the table as kivoconv's.
std::string table_sql(std::string_view name, std::span<const std::string> columns);
std::string fts_sql(std::string_view name, std::span<const std::string> columns);

class SqliteExport {
 public:
  SqliteExport() = default;
  // Rolls back what is not committed and removes a new database not placed.
  ~SqliteExport();
  SqliteExport(const SqliteExport&) = delete;
  SqliteExport& operator=(const SqliteExport&) = delete;

  // Opens the database (or makes the new one), begins the transaction and
  // makes the table. REQUIRES: check_sqlite_names(target) found nothing.
  // Returns false with *failure set; nothing is then left changed.
  bool begin(const SqliteTarget& target, SqliteFailure* failure);

  // One row. REQUIRES: begin succeeded; cells.size() == target.columns.size().
  bool add(std::string_view file, uint32_t record, uint64_t line, std::span<const SqliteCell> cells,
           SqliteFailure* failure);

  // Fills the full-text table, commits and (for a new database) puts it in
  // place. Returns false with *failure set; the database is then as it was.
  bool commit(SqliteFailure* failure);

  // Gives up: rolls back, and a new database is removed.
  void abandon();

  bool is_new() const { return new_; }

 private:
  bool open_existing(SqliteFailure* failure);
  bool open_new(SqliteFailure* failure);
  bool prepare_table(SqliteFailure* failure);
  bool exec(const std::string& sql, SqliteFailure* failure);
  bool fail(SqliteFailure* failure);
  void close();

  SqliteTarget target_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  bool new_ = false;
  bool in_transaction_ = false;
  std::string temp_name_;  // the new database until it is placed
};

}  // namespace kivo

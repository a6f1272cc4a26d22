// The SQLite writer over hand-made rows, every database read back by the
// sqlite3 program: what a table holds (NULL apart from ''), the full-text
// table and its queries, the names refused, what --replace may drop, and a
// database left as it was (by its dump) after each refusal or failure.
#include "conv/table_sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/scratch.h"

namespace kivo {
namespace {

using test::ScratchFolder;
using test::shell;

// The arguments of one add() call. A cell of std::nullopt stands for NULL, while an empty string
// is a text of no characters.
struct Row {
  std::string file;
  uint32_t record;
  uint64_t line;
  std::vector<SqliteCell> cells;
};

// The whole output of the sqlite3 program on `db` for `sql`.
std::string query(const std::string& db, const std::string& sql) {
  // The SQL travels in the variable Q, so its quotes and dollar signs reach sqlite3 unchanged. The
  // path stands between single quotes and must not contain one.
  test::ShellResult r = shell({"sqlite3 -batch '" + db + "' \"$Q\"", ".", {"Q=" + sql}});
  // These checks do not stop the test; the output is returned even after a failure.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  return r.out;
}

// The dump is the schema and rows as SQL text, so two equal dumps mean equal contents, not equal
// file bytes.
std::string dump(const std::string& db) { return query(db, ".dump"); }

// begin, the rows, commit. Returns the failure (problem None on success).
SqliteFailure export_rows(const SqliteTarget& t, const std::vector<Row>& rows) {
  SqliteFailure f = check_sqlite_names(t);
  if (f.problem != SqliteProblem::None) return f;
  SqliteExport e;
  // A failure here or in add() returns without commit() or abandon(). The tests that compare dumps
  // after a refusal therefore also cover an export that simply goes out of scope.
  if (!e.begin(t, &f)) return f;
  for (const Row& r : rows) {
    if (!e.add(r.file, r.record, r.line, r.cells, &f)) return f;
  }
  if (!e.commit(&f)) return f;
  return {};
}

// The record numbers have gaps and differ from the line numbers, so a mixed-up column shows. The
// first row has a NULL, the second an empty text beside a cell full of quotes and SQL, which must
// be stored as plain text.
const std::vector<Row> kRows = {
    {"LIB.TXT", 0, 4, {"吾輩は猫である", "夏目漱石", std::nullopt}},
    {"LIB.TXT", 2, 9, {"坊っちゃん", "", "it's \"quoted\"; DROP TABLE t; --"}},
    {"LIB.TXT", 5, 20, {"こころ", "漱石", "x"}},
};

// The fixed false is the replace flag; tests that want it set it on the result.
SqliteTarget target(const std::string& path, bool fts = false) {
  return {path, "lib", {"書名", "著者", "注記"}, false, fts};
}

TEST(SqliteExport, NewDatabaseHoldsTheRowsWithNullApartFromEmpty) {
  ScratchFolder dir;
  const std::string db = dir.at("out.db");
  SqliteFailure f = export_rows(target(db), kRows);
  ASSERT_EQ(f.problem, SqliteProblem::None) << f.detail;
  // Nothing else may stay in the folder after commit, neither a journal nor a working file.
  EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"out.db"});
  // SQLite keeps the text of a CREATE TABLE with its comment, so the mark inside it can be read
  // back later. The sqlite3 program adds IF NOT EXISTS itself when it prints a quoted table name.
  EXPECT_EQ(query(db, ".schema"),
            "CREATE TABLE IF NOT EXISTS \"lib\" /* kivoconv --to-sqlite */ (file TEXT, record "
            "INTEGER, line INTEGER, \"書名\" TEXT, \"著者\" TEXT, \"注記\" TEXT);\n");
  // quote() prints NULL bare and an empty text as '', which plain output would not tell apart. It
  // also doubles the apostrophe, so it''s here is it's in the table.
  EXPECT_EQ(query(db,
                  "SELECT file, record, line, typeof(record), 書名, quote(著者), quote(注記) "
                  "FROM lib ORDER BY rowid"),
            "LIB.TXT|0|4|integer|吾輩は猫である|'夏目漱石'|NULL\n"
            "LIB.TXT|2|9|integer|坊っちゃん|''|'it''s \"quoted\"; DROP TABLE t; --'\n"
            "LIB.TXT|5|20|integer|こころ|'漱石'|'x'\n");
  // One row has a NULL note and another an empty author; a writer that merged the two would change
  // one of these counts.
  EXPECT_EQ(query(db,
                  "SELECT count(*) FROM lib WHERE 注記 IS NULL; "
                  "SELECT count(*) FROM lib WHERE 著者 = ''"),
            "1\n1\n");
}

TEST(SqliteExport, FullTextTableFindsThreeCharactersByMatchAndTwoByLike) {
  ScratchFolder dir;
  const std::string db = dir.at("out.db");
  ASSERT_EQ(export_rows(target(db, true), kRows).problem, SqliteProblem::None);
  // Four characters make two trigrams, 夏目漱 and 目漱石. The author 漱石 of record 5 contains neither, so
  // only record 0 is found.
  EXPECT_EQ(
      query(db, "SELECT file, record, line, 書名 FROM lib_fts WHERE lib_fts MATCH '夏目漱石'"),
      "LIB.TXT|0|4|吾輩は猫である\n");
  // The plan shows that MATCH is answered through the virtual table's index. Its wording is
  // SQLite's own.
  EXPECT_EQ(query(db, "EXPLAIN QUERY PLAN SELECT * FROM lib_fts WHERE lib_fts MATCH '夏目漱石'"),
            "QUERY PLAN\n`--SCAN lib_fts VIRTUAL TABLE INDEX 0:M6\n");
  // LIKE on the ordinary table finds the two characters both inside 夏目漱石 and alone, in records 0
  // and 5.
  EXPECT_EQ(query(db, "SELECT record FROM lib WHERE 著者 LIKE '%漱石%' ORDER BY record"), "0\n5\n");
  // The trigram table cannot answer two characters.
  EXPECT_EQ(query(db, "SELECT count(*) FROM lib_fts WHERE lib_fts MATCH '漱石'"), "0\n");
}

TEST(SqliteExport, NamesRefusedBeforeAnythingIsOpened) {
  struct Case {
    std::string table;
    std::vector<std::string> columns;
    SqliteProblem problem;
    std::string name;
  };
  // SQLite compares names without regard to ASCII case, hence the mixed spellings. FTS5 gives its
  // table a column rank and a hidden one named like the table itself, so T_FTS clashes for table
  // t. Of two equal columns the later is the one reported: NAME, not Name.
  const std::vector<Case> cases = {
      {"t", {"a", "FILE"}, SqliteProblem::ColumnReserved, "FILE"},
      {"t", {"Record"}, SqliteProblem::ColumnReserved, "Record"},
      {"t", {"line"}, SqliteProblem::ColumnReserved, "line"},
      {"t", {"ROWID"}, SqliteProblem::ColumnReserved, "ROWID"},
      {"t", {"oid"}, SqliteProblem::ColumnReserved, "oid"},
      {"t", {"_rowid_"}, SqliteProblem::ColumnReserved, "_rowid_"},
      {"t", {"rank"}, SqliteProblem::ColumnReserved, "rank"},
      {"t", {"T_FTS"}, SqliteProblem::ColumnReserved, "T_FTS"},
      {"t", {"名前", "Name", "NAME"}, SqliteProblem::ColumnTwice, "NAME"},
      {"SQLITE_x", {"a"}, SqliteProblem::TableReserved, "SQLITE_x"},
      {"", {"a"}, SqliteProblem::TableReserved, ""},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SqliteTarget t = {dir.at("db"), c.table, c.columns};
    SqliteFailure f = check_sqlite_names(t);
    EXPECT_EQ(f.problem, c.problem) << c.table << " " << c.name;
    EXPECT_EQ(f.name, c.name);
  }
  // Full-width letters differ for SQLite; so do names that only look alike.
  // An empty name (the default column of lines that begin with a blank) is
  // one SQLite takes.
  EXPECT_EQ(check_sqlite_names({dir.at("db"), "t", {"ａ", "Ａ", "a\"b", "a'b", ""}}).problem,
            SqliteProblem::None);
  // The path was given to every check, yet no file may have been created there.
  EXPECT_TRUE(test::folder_entries(dir.path()).empty());
}

// A database of the user's: other tables, an index, a view and a trigger of
// their own, in which a table of kivoconv's may stand.
const char* kUserSchema =
    "CREATE TABLE books(id INTEGER PRIMARY KEY, title TEXT);"
    "INSERT INTO books(title) VALUES('三四郎'), ('門');"
    "CREATE INDEX books_title ON books(title);"
    "CREATE VIEW titles AS SELECT title FROM books;"
    "CREATE TRIGGER books_log AFTER INSERT ON books BEGIN SELECT 1; END;";

TEST(SqliteExport, ExistingDatabaseGainsTheTableAndKeepsTheRest) {
  ScratchFolder dir;
  const std::string db = dir.at("user.db");
  query(db, kUserSchema);
  const std::string before = dump(db);
  ASSERT_EQ(export_rows(target(db, true), kRows).problem, SqliteProblem::None);
  EXPECT_EQ(query(db, "SELECT title FROM books ORDER BY id; SELECT count(*) FROM lib"),
            "三四郎\n門\n3\n");
  // Dropping what the export made gives the dump of before back.
  query(db, "DROP TABLE lib; DROP TABLE lib_fts");
  // Dropping lib_fts takes the shadow tables of FTS5 with it, so any difference left would be
  // something else the export had added or changed.
  EXPECT_EQ(dump(db), before);
  EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"user.db"});
}

TEST(SqliteExport, ReplaceMakesAgainOnlyATableOfOurs) {
  ScratchFolder dir;
  const std::string db = dir.at("user.db");
  query(db, kUserSchema);
  ASSERT_EQ(export_rows(target(db, true), kRows).problem, SqliteProblem::None);
  const std::string before = dump(db);
  // The same table is asked for, but without a full-text table, which matters once replace is set.
  SqliteTarget t = target(db);
  // Without --replace: refused, nothing changed.
  SqliteFailure f = export_rows(t, {kRows[0]});
  EXPECT_EQ(f.problem, SqliteProblem::TableExists);
  EXPECT_EQ(f.name, "lib");
  EXPECT_EQ(dump(db), before);
  // With it: the table made again, of other columns, its full-text table gone
  // since this export asks for none; the user's tables as they were.
  t.replace = true;
  // LIB and lib are one name to SQLite, so this export meets the table made above.
  t.table = "LIB";
  t.columns = {"題"};
  ASSERT_EQ(export_rows(t, {{"B.TXT", 1, 2, {"それから"}}}).problem, SqliteProblem::None);
  // LIKE ignores ASCII case, so the pattern would also list lib_fts and its shadow tables. LIB
  // alone shows that they are gone and that the new spelling was stored.
  EXPECT_EQ(query(db, "SELECT * FROM lib; SELECT name FROM sqlite_schema WHERE name LIKE 'lib%'"),
            "B.TXT|1|2|それから\nLIB\n");
  query(db, "DROP TABLE lib");
  const std::string user_only = dump(db);
  ScratchFolder other;
  query(other.at("u.db"), kUserSchema);
  // The earlier dump contains lib and cannot serve here, so a second database made from the user's
  // schema alone gives the text to expect.
  EXPECT_EQ(user_only, dump(other.at("u.db")));
}

TEST(SqliteExport, ReplaceRefusedForWhatIsNotOursOrIsNamedByTheUsers) {
  struct Case {
    const char* what;
    std::string sql;  // run after a table "lib" of ours (with its full-text table) was made
    SqliteProblem problem;
    std::string name;
    std::string other;
  };
  // The statements spell the table as lib, [LIB] and "Lib", so a reference must be recognised
  // whatever its case and quoting. An added column is another kind of refusal: the table itself no
  // longer counts as the export's, and no other object is named.
  const std::vector<Case> cases = {
      {"an index of the user's", "CREATE INDEX mine ON lib(書名)", SqliteProblem::TableInUse, "lib",
       "mine"},
      {"a trigger on it", "CREATE TRIGGER t1 AFTER DELETE ON lib BEGIN SELECT 1; END",
       SqliteProblem::TableInUse, "lib", "t1"},
      {"a trigger on another table that writes it",
       "CREATE TRIGGER t2 AFTER INSERT ON books BEGIN INSERT INTO [LIB](file) VALUES(1); END",
       SqliteProblem::TableInUse, "lib", "t2"},
      {"a view over it", "CREATE VIEW v AS SELECT * FROM \"Lib\"", SqliteProblem::TableInUse, "lib",
       "v"},
      {"a view over its full-text table", "CREATE VIEW w AS SELECT * FROM lib_fts",
       SqliteProblem::TableInUse, "lib", "w"},
      {"a foreign key to it", "CREATE TABLE loans(r INTEGER REFERENCES lib(record))",
       SqliteProblem::TableInUse, "lib", "loans"},
      {"a column added by the user", "ALTER TABLE lib ADD COLUMN mine TEXT",
       SqliteProblem::TableNotOurs, "lib", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case keeps one case's index, view or trigger from causing the
    // refusal of the next.
    ScratchFolder dir;
    const std::string db = dir.at("user.db");
    query(db, kUserSchema);
    ASSERT_EQ(export_rows(target(db, true), kRows).problem, SqliteProblem::None);
    query(db, c.sql);
    const std::string before = dump(db);
    // Columns and full-text setting equal those of the first export, so only the statement just
    // run can be the reason for a refusal.
    SqliteTarget t = target(db, true);
    t.replace = true;
    SqliteFailure f = export_rows(t, kRows);
    EXPECT_EQ(f.problem, c.problem);
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.other, c.other);
    EXPECT_EQ(dump(db), before);
  }
}

TEST(SqliteExport, TablesOfTheUsersUnderOurNamesAreRefusedEvenWithReplace) {
  struct Case {
    std::string sql;
    std::string name;
  };
  // The first table has the export's very columns but not its mark, so matching columns are not
  // enough. The last two bear names that FTS5 would take for the shadow tables of lib_fts; they
  // are refused although target() asks for no full-text table here.
  const std::vector<Case> cases = {
      {"CREATE TABLE lib(file TEXT, record INTEGER, line INTEGER, 書名 TEXT, 著者 TEXT, 注記 "
       "TEXT)",
       "lib"},
      {"CREATE VIEW LIB AS SELECT 1", "LIB"},
      {"CREATE TABLE lib_fts(x)", "lib_fts"},
      {"CREATE VIRTUAL TABLE lib_fts USING fts5(a)", "lib_fts"},
      {"CREATE TABLE lib_fts_data(x)", "lib_fts_data"},
      {"CREATE TABLE Lib_Fts_Config(x)", "Lib_Fts_Config"},
  };
  for (const Case& c : cases) {
    for (bool replace : {false, true}) {
      SCOPED_TRACE(c.sql);
      ScratchFolder dir;
      const std::string db = dir.at("user.db");
      query(db, std::string(kUserSchema) + c.sql);
      const std::string before = dump(db);
      SqliteTarget t = target(db);
      t.replace = replace;
      SqliteFailure f = export_rows(t, kRows);
      // Only the main table's name depends on replace: lib gives TableExists without it and
      // TableNotOurs with it. The lib_fts names give TableNotOurs both times. The name reported is
      // the one in the database, such as Lib_Fts_Config.
      const bool ours_name = c.name == "lib" || c.name == "LIB";
      EXPECT_EQ(f.problem,
                replace || !ours_name ? SqliteProblem::TableNotOurs : SqliteProblem::TableExists);
      EXPECT_EQ(f.name, c.name);
      EXPECT_EQ(dump(db), before);
    }
  }
}

TEST(SqliteExport, AbandonedExportLeavesTheDatabaseAsItWasAndNoNewOne) {
  ScratchFolder dir;
  const std::string db = dir.at("user.db");
  query(db, kUserSchema);
  const std::string before = dump(db);
  // The same steps run on a database that exists and on a path that does not, since abandoning
  // must restore the one and leave no file for the other.
  for (const std::string& path : {db, dir.at("new.db")}) {
    SqliteTarget t = target(path, true);
    SqliteExport e;
    SqliteFailure f;
    ASSERT_TRUE(e.begin(t, &f)) << f.detail;
    ASSERT_TRUE(e.add(kRows[0].file, 0, 1, kRows[0].cells, &f));
    e.abandon();
  }
  EXPECT_EQ(dump(db), before);
  EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"user.db"});
}

TEST(SqliteExport, LockedDatabaseFailsAtOnceAndStaysAsItWas) {
  ScratchFolder dir;
  const std::string db = dir.at("user.db");
  query(db, kUserSchema);
  const std::string before = dump(db);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without changing anything, so the export finds
  // the database locked while its contents stay comparable.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  SqliteFailure f = export_rows(target(db), kRows);
  // The lock is given up before the results are judged, so the dump below runs with no other
  // connection open.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(f.problem, SqliteProblem::Database);
  EXPECT_EQ(f.detail, "database is locked");
  EXPECT_EQ(dump(db), before);
}

TEST(SqliteExport, NewDatabaseNeverReplacesOneThatAppearedMeanwhile) {
  ScratchFolder dir;
  const std::string db = dir.at("new.db");
  SqliteExport e;
  SqliteFailure f;
  ASSERT_TRUE(e.begin(target(db), &f));
  ASSERT_TRUE(e.add("F", 0, 1, kRows[0].cells, &f));
  // The file appears after begin() found the path free and before commit() puts the database
  // there. A plain rename would silently replace it; EEXIST shows that the placing refuses
  // instead.
  test::write_file(db, "another run's");
  EXPECT_FALSE(e.commit(&f));
  EXPECT_EQ(f.problem, SqliteProblem::Placement);
  EXPECT_EQ(f.error, EEXIST);
  EXPECT_EQ(test::read_file(db), "another run's");
  // The export object still exists here, so its leftovers must be gone once commit() has failed,
  // not only after its destructor.
  EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"new.db"});
}

TEST(SqliteExport, NotADatabaseIsRefusedUntouched) {
  ScratchFolder dir;
  const std::string db = dir.at("text.db");
  // 600 bytes are more than SQLite's 100-byte file header, so the file is refused for its content,
  // not for being empty.
  test::write_file(db, std::string(600, 'x'));
  SqliteFailure f = export_rows(target(db), kRows);
  EXPECT_EQ(f.problem, SqliteProblem::Database);
  EXPECT_EQ(f.detail, "file is not a database");
  EXPECT_EQ(test::read_file(db), std::string(600, 'x'));
  EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"text.db"});
}

}  // namespace
}  // namespace kivo

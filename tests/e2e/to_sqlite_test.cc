// kivoconv --to-sqlite end to end, each database read back by programs of
// their own: python3's sqlite3 module and the sqlite3 program. The rows kivo
// selects, the full-text table and its queries, NULL apart from '', every
// refused name, an existing table and --replace, and a database left as it
// was (by its dump, taken by a connection that first recovers a hot journal)
// after each refusal and each failure: a full disk or an I/O error on one of
// its writes, a lock held by another connection, a read-only mount, a kill
// in the middle. A new database is never left behind half made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {
namespace {

const std::string kBinDir = std::filesystem::path(KIVOCONV_BINARY).parent_path().string();

const std::string kTemplate = "{書名} {著者} {分類} {年}\nﾖﾐ {読み}\n出版 {出版社}\n注記 {備考}\n";

// A folder holding examples/library.txt and its template.
class Folder {
 public:
  Folder() {
    write_file(dir_.at("library.txt"),
               read_file(std::string(KIVO_SOURCE_DIR) + "/examples/library.txt"));
    write_file(dir_.at("loans.txt"),
               read_file(std::string(KIVO_SOURCE_DIR) + "/examples/loans.txt"));
    write_file(dir_.at("library.tpl"), kTemplate);
  }
  // `command` run by /bin/sh in the folder, the build's programs first on
  // PATH, values typed in UTF-8.
  ShellResult sh(const std::string& command, std::vector<std::string> env = {}) const {
    env.push_back("KIVO_CHARSET=utf-8");
    env.push_back(kTracedEnv);
    return shell({"PATH='" + kBinDir + "':\"$PATH\"; " + command, dir_.path(), env});
  }
  // What the sqlite3 program prints for `sql`; the run must succeed.
  std::string sql(const std::string& db, const std::string& sql) const {
    ShellResult r = sh("sqlite3 -batch " + db + " \"$Q\"", {"Q=" + sql});
    EXPECT_EQ(r.err, "") << sql;
    EXPECT_EQ(r.status, 0) << sql;
    return r.out;
  }
  // The whole content of a database as the sqlite3 program dumps it (its
  // first read rolls back a hot journal).
  std::string dump(const std::string& db) const { return sql(db, ".dump"); }
  std::vector<std::string> entries() const { return folder_entries(dir_.path()); }
  const ScratchFolder& dir() const { return dir_; }

 private:
  ScratchFolder dir_{"kivo-sqlite"};
};

bool have_readers() { return shell({"command -v sqlite3 && command -v python3"}).status == 0; }

#define NEED_READERS() \
  if (!have_readers()) GTEST_SKIP() << "sqlite3 or python3 is not installed"

// "kivoconv: " and a message (shown in UTF-8 under KIVO_CHARSET=utf-8).
std::string says(const std::string& text) { return "kivoconv: " + text + "\n"; }

// A database of the user's: tables, an index, a view and a trigger.
const std::string kUserSchema =
    "CREATE TABLE books(id INTEGER PRIMARY KEY, title TEXT);"
    "INSERT INTO books(title) VALUES('三四郎'), ('門');"
    "CREATE INDEX books_title ON books(title);"
    "CREATE VIEW titles AS SELECT title FROM books;"
    "CREATE TRIGGER books_log AFTER INSERT ON books BEGIN SELECT 1; END;";

// The export of library.txt through its template into lib.db, with
// `options` before the file.
std::string exporting(const std::string& options = "") {
  return "kivoconv --to-sqlite lib.db --fts --template library.tpl " + options + " library.txt";
}
const std::string kExport = exporting();

TEST(ToSqlite, TableHoldsTheRecordsKivoSelectsInItsOrder) {
  NEED_READERS();
  Folder f;
  for (const std::string selection :
       {"", "-K 漱石", "-k こ", "-s", "-s -r", "-a12 -k 芥川", "-a12 -k 芥川 -u", "-a12 -dl",
        "-a14 -kn -s", "-a12 -df -s", "-K 岩波 -r"}) {
    SCOPED_TRACE(selection);
    f.sh("rm -f lib.db");
    ShellResult r = f.sh("kivoconv --to-sqlite lib.db " + selection + " library.txt");
    ASSERT_EQ(r.err, "");
    ASSERT_EQ(r.status, 0);
    ShellResult kivo = f.sh("kivo " + selection + " -e '$n$m' library.txt | tr -d '\\r '");
    ASSERT_EQ(kivo.status, 0);
    EXPECT_EQ(f.sql("lib.db", "SELECT line FROM LIBRARY ORDER BY rowid"), kivo.out);
    ShellResult count = f.sh("kivo " + selection + " -e '$n$m' library.txt | wc -l");
    EXPECT_EQ(f.sql("lib.db", "SELECT count(*) FROM LIBRARY"), count.out);
  }
}

TEST(ToSqlite, PythonReadsEveryRowWithNullApartFromEmpty) {
  NEED_READERS();
  Folder f;
  ASSERT_EQ(f.sh(kExport).status, 0);
  ShellResult r = f.sh(
      "python3 -c 'import sqlite3\n"
      "db = sqlite3.connect(\"lib.db\")\n"
      "for row in db.execute(\"SELECT * FROM LIBRARY WHERE record < 3 ORDER BY rowid\"): "
      "print(row)'");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "('LIBRARY.TXT', 0, 4, '吾輩は猫である', '夏目漱石', '913.6', '1905', "
            "'ﾜｶﾞﾊｲﾊﾈｺﾃﾞｱﾙ', '岩波書店', None)\n"
            "('LIBRARY.TXT', 1, 7, '坊っちゃん', '夏目漱石', '913.6', '1906', 'ﾎﾞｯﾁｬﾝ', "
            "'新潮社', '2冊所蔵')\n"
            "('LIBRARY.TXT', 2, 11, 'こころ', '夏目漱石', '913.6', '1914', 'ｺｺﾛ', '岩波書店', "
            "None)\n");
  // An empty line is '', a line that is not there NULL.
  write_file(f.dir().at("g.txt"), "@a\r\n\r\n@b\r\n");
  ASSERT_EQ(f.sh("kivoconv --to-sqlite g.db --column first=1 --column second=2 g.txt").status, 0);
  r = f.sh(
      "python3 -c 'import sqlite3\n"
      "print(sqlite3.connect(\"g.db\").execute(\"SELECT * FROM G\").fetchall())'");
  EXPECT_EQ(r.out, "[('G.TXT', 0, 1, 'a', ''), ('G.TXT', 1, 3, 'b', None)]\n");
}

// A column of @file holds what the file column holds: the name by the rule
// of names (UTF-8 when it is, else CP932, else escaped), never refused.
TEST(ToSqlite, FileColumnHoldsTheNameAsTheFileColumnDoes) {
  NEED_READERS();
  Folder f;
  for (const std::string& name :
       {std::string("蔵書.txt"), sjis("目録.txt"), std::string("b\xFF.txt")}) {
    write_file(f.dir().at(name), "@a 1\r\n");
  }
  ShellResult r = f.sh(
      "kivoconv --to-sqlite n.db --table t --column f=@file --column k=1.1 蔵書.txt \"$SJ\" "
      "\"$(printf 'b\\377.txt')\"",
      {"SJ=" + sjis("目録.txt")});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.sql("n.db", "SELECT file, f, k FROM t ORDER BY rowid"),
            "蔵書.TXT|蔵書.TXT|a\n目録.TXT|目録.TXT|a\nB\\xFF.TXT|B\\xFF.TXT|a\n");
}

TEST(ToSqlite, DefaultColumnsAreTheFieldsOfLineOneAndTheLabels) {
  NEED_READERS();
  Folder f;
  // A line that begins with a blank has the empty label: a column named "".
  write_file(f.dir().at("h.txt"), sj("@a b\n c d\n注記 x y\n@e\n注記 z\n注記 w\n"));
  ShellResult r = f.sh("kivoconv --to-sqlite h.db h.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.sql("h.db", "SELECT group_concat(quote(name)) FROM pragma_table_info('H')"),
            "'file','record','line','1.1','1.2','','注記'\n");
  EXPECT_EQ(f.sql("h.db",
                  "SELECT quote(file), record, line, quote(\"1.1\"), quote(\"1.2\"), "
                  "quote(\"\"), quote(注記) FROM H"),
            "'H.TXT'|0|1|'a'|'b'|'c d'|'x y'\n"
            "'H.TXT'|1|4|'e'|NULL|NULL|'z\nw'\n");
}

TEST(ToSqlite, MatchFindsThreeCharactersThroughTheFullTextTableAndLikeFindsTwo) {
  NEED_READERS();
  Folder f;
  ShellResult r = f.sh(kExport);
  ASSERT_EQ(r.err, "");
  ASSERT_EQ(r.status, 0);
  const std::string match =
      "SELECT record, 書名 FROM LIBRARY_fts WHERE LIBRARY_fts MATCH '夏目漱石'";
  EXPECT_EQ(f.sql("lib.db", match), "0|吾輩は猫である\n1|坊っちゃん\n2|こころ\n21|こころ\n");
  // The plan scans the full-text table by its index (M: a MATCH), not the
  // table's rows.
  const std::string plan = f.sql("lib.db", "EXPLAIN QUERY PLAN " + match);
  EXPECT_EQ(plan.substr(0, plan.find(":M")),
            "QUERY PLAN\n`--SCAN LIBRARY_fts VIRTUAL TABLE INDEX 0")
      << plan;
  EXPECT_EQ(f.sql("lib.db", "SELECT record FROM LIBRARY WHERE 著者 LIKE '%漱石%' ORDER BY rowid"),
            "0\n1\n2\n21\n");
  // Fewer than three characters: the trigram table finds nothing.
  EXPECT_EQ(f.sql("lib.db", "SELECT count(*) FROM LIBRARY_fts WHERE LIBRARY_fts MATCH '漱石'"),
            "0\n");
}

TEST(ToSqlite, NamesAreRefusedBeforeAnythingIsWritten) {
  NEED_READERS();
  const std::string reserved =
      " は使えません: file, record, line, rowid, rank と全文検索の表の名前は、この表のものです";
  struct Case {
    std::string words;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"--column file=1.1", "列名 file" + reserved},
      {"--column Record=1.1", "列名 Record" + reserved},
      {"--column LINE=1.1", "列名 LINE" + reserved},
      {"--column rowid=1.1", "列名 rowid" + reserved},
      {"--column rank=1.1", "列名 rank" + reserved},
      {"--table 蔵書 --column 蔵書_FTS=1.1", "列名 蔵書_FTS" + reserved},
      {"--column 書名=1.1 --column 著者=1.2 --column 書名=1.3",
       "列名 書名 が 2 度あります (ASCII の大文字と小文字は区別されません)"},
      {"--column Title=1.1 --column TITLE=1.2",
       "列名 TITLE が 2 度あります (ASCII の大文字と小文字は区別されません)"},
      {"--table sqlite_books",
       "表の名前 sqlite_books は使えません (空の名前と sqlite_ で始まる名前は SQLite のものです)"},
      {"--table SQLite_x",
       "表の名前 SQLite_x は使えません (空の名前と sqlite_ で始まる名前は SQLite のものです)"},
  };
  Folder f;
  f.sql("user.db", kUserSchema);
  const std::string before = f.dump("user.db");
  for (const Case& c : cases) {
    for (const char* db : {"user.db", "new.db"}) {
      SCOPED_TRACE(c.words + " " + db);
      ShellResult r =
          f.sh(std::string("kivoconv --to-sqlite ") + db + " " + c.words + " library.txt");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, says(c.err));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(f.dump("user.db"), before);
      EXPECT_EQ(f.entries(),
                (std::vector<std::string>{"library.tpl", "library.txt", "loans.txt", "user.db"}));
    }
  }
}

TEST(ToSqlite, ExistingTablesAreRefusedAndReplaceMakesOnlyItsOwnAgain) {
  NEED_READERS();
  Folder f;
  f.sql("lib.db", kUserSchema);
  const std::string users = f.dump("lib.db");
  ASSERT_EQ(f.sh(kExport).status, 0);
  const std::string exported = f.dump("lib.db");
  // Again without --replace: refused, as it was.
  ShellResult r = f.sh(kExport);
  EXPECT_EQ(r.err, says("データベース lib.db には表 LIBRARY がすでにあります: 作り直すには "
                        "--replace を付けます"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(f.dump("lib.db"), exported);
  // With --replace, of a selection of other columns and no full-text table:
  // the table made again, the user's tables as they were.
  r = f.sh("kivoconv --to-sqlite lib.db --replace --column 書名=1.1 library.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.sql("lib.db",
                  "SELECT count(*), min(書名) FROM LIBRARY; SELECT name FROM "
                  "sqlite_schema WHERE name LIKE 'LIBRARY%'"),
            "23|こころ\nLIBRARY\n");
  f.sql("lib.db", "DROP TABLE LIBRARY");
  EXPECT_EQ(f.dump("lib.db"), users);
}

TEST(ToSqlite, ReplaceIsRefusedForWhatTheUserMadeOrNames) {
  NEED_READERS();
  const std::string nothing = ": 何も変えません";
  struct Case {
    std::string sql;  // run after the first export
    std::string err;
  };
  const std::vector<Case> cases = {
      {"CREATE INDEX mine ON LIBRARY(著者)",
       "データベース lib.db の表 LIBRARY は mine に使われています" + nothing},
      {"CREATE VIEW soseki AS SELECT * FROM library WHERE 著者 = '夏目漱石'",
       "データベース lib.db の表 LIBRARY は soseki に使われています" + nothing},
      {"CREATE TRIGGER t AFTER DELETE ON LIBRARY BEGIN SELECT 1; END",
       "データベース lib.db の表 LIBRARY は t に使われています" + nothing},
      {"ALTER TABLE LIBRARY ADD COLUMN mine TEXT",
       "データベース lib.db の LIBRARY は kivoconv が作った表ではありません" + nothing},
      {"DROP TABLE LIBRARY_fts; CREATE TABLE LIBRARY_fts(x)",
       "データベース lib.db の LIBRARY_fts は kivoconv が作った表ではありません" + nothing},
      {"DROP TABLE LIBRARY_fts; CREATE TABLE library_fts_data(x)",
       "データベース lib.db の library_fts_data は kivoconv が作った表ではありません" + nothing},
      {"DROP TABLE LIBRARY_fts; DROP TABLE LIBRARY; CREATE TABLE Library(file, record, line)",
       "データベース lib.db の Library は kivoconv が作った表ではありません" + nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Folder f;
    f.sql("lib.db", kUserSchema);
    ASSERT_EQ(f.sh(kExport).status, 0);
    f.sql("lib.db", c.sql);
    const std::string before = f.dump("lib.db");
    ShellResult r = f.sh(exporting("--replace"));
    EXPECT_EQ(r.err, says(c.err));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.dump("lib.db"), before);
  }
}

// The trace that makes the Nth write of the run fail (or kills it there).
std::string injected(const std::string& what, int nth) {
  return "strace -f -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:" + what +
         ":when=" + std::to_string(nth) + " ";
}

TEST(ToSqlite, FailedWriteOrKillLeavesTheDatabaseAsItWas) {
  NEED_READERS();
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  struct Fault {
    std::string inject;
    int status;
    std::string err;
  };
  const std::vector<Fault> faults = {
      {"error=ENOSPC", 2,
       says("データベース lib.db に書けません (database or disk is full): 何も変えません")},
      {"error=EIO", 2, says("データベース lib.db に書けません (disk I/O error): 何も変えません")},
      {"signal=SIGKILL", 128 + 9, "Killed\n"},  // as the shell reports it
  };
  for (const Fault& fault : faults) {
    // Every write of the export in turn, until one past the last.
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(fault.inject + " at write " + std::to_string(nth));
      Folder f;
      f.sql("lib.db", kUserSchema);
      const std::string before = f.dump("lib.db");
      ShellResult r = f.sh(injected(fault.inject, nth) + kExport);
      if (r.status == 0) {
        EXPECT_GT(nth, 2);
        EXPECT_EQ(f.sql("lib.db", "SELECT count(*) FROM LIBRARY"), "23\n");
        break;
      }
      EXPECT_EQ(without_strace_notes(r.err), fault.err);
      EXPECT_EQ(r.status, fault.status);
      EXPECT_EQ(f.dump("lib.db"), before);
      // A kill before the journal was complete leaves it, not hot: SQLite
      // passes over it (and a hot one is rolled back and gone by now).
      std::vector<std::string> left = f.entries();
      if (fault.status > 128 && left.size() > 1 && left[1] == "lib.db-journal") {
        left.erase(left.begin() + 1);
      }
      EXPECT_EQ(left,
                (std::vector<std::string>{"lib.db", "library.tpl", "library.txt", "loans.txt"}));
    }
  }
}

TEST(ToSqlite, FailedOrKilledExportLeavesNoNewDatabase) {
  NEED_READERS();
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace";
  for (const std::string fault : {"error=ENOSPC", "error=EIO", "signal=SIGKILL"}) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(fault + " at write " + std::to_string(nth));
      Folder f;
      ShellResult r = f.sh(injected(fault, nth) + kExport);
      if (r.status == 0) {
        EXPECT_GT(nth, 2);
        EXPECT_EQ(f.entries(),
                  (std::vector<std::string>{"lib.db", "library.tpl", "library.txt", "loans.txt"}));
        break;
      }
      EXPECT_NE(r.status, 0);
      // A kill may leave the unique name the database was built under; the
      // database itself is never there.
      std::vector<std::string> left = f.entries();
      if (fault == "signal=SIGKILL" && !left.empty() && left[0].rfind(".KIVO.", 0) == 0) {
        left.erase(left.begin());
      }
      EXPECT_EQ(left, (std::vector<std::string>{"library.tpl", "library.txt", "loans.txt"}));
    }
  }
}

TEST(ToSqlite, LockedDatabaseIsLeftAsItWas) {
  NEED_READERS();
  Folder f;
  f.sql("lib.db", kUserSchema);
  const std::string before = f.dump("lib.db");
  // Another connection holds the write lock while the export runs.
  ShellResult r = f.sh(
      "python3 -c 'import sqlite3, subprocess, sys\n"
      "db = sqlite3.connect(\"lib.db\", isolation_level=None)\n"
      "db.execute(\"BEGIN IMMEDIATE\")\n"
      "db.execute(\"INSERT INTO books(title) VALUES (\\\"mine\\\")\")\n"
      "r = subprocess.run(sys.argv[1:])\n"
      "db.execute(\"ROLLBACK\")\n"
      "print(r.returncode)' " +
      kExport);
  EXPECT_EQ(r.out, "2\n");
  EXPECT_EQ(r.err, says("データベース lib.db に書けません (database is locked): 何も変えません"));
  EXPECT_EQ(f.dump("lib.db"), before);
}

// True when this process may make a private mount namespace and mount in it
// (root in most test containers; not everywhere).
bool can_mount_privately() {
  return shell({"d=$(mktemp -d) && unshare -m sh -c 'mount --bind \"$1\" \"$1\" && "
                "mount -o remount,ro,bind \"$1\" \"$1\"' sh \"$d\" >/dev/null 2>&1; "
                "s=$?; rmdir \"$d\"; exit $s"})
             .status == 0;
}

// The export run with folder ro/ mounted read-only, in a mount namespace of
// its own: the tests run as root, whom a file's mode does not stop.
std::string read_only(const std::string& command) {
  return "unshare -m sh -c 'mount --bind ro ro && mount -o remount,ro,bind ro ro && exec \"$@\"' "
         "sh " +
         command;
}

TEST(ToSqlite, ReadOnlyDatabaseIsLeftAsItWasAndNoNewOneIsMade) {
  NEED_READERS();
  if (!can_mount_privately()) {
    GTEST_SKIP() << "unshare or mount is not permitted here: no read-only folder to write into";
  }
  Folder f;
  std::filesystem::create_directory(f.dir().at("ro"));
  f.sql("ro/lib.db", kUserSchema);
  const std::string before = f.dump("ro/lib.db");
  // Into the database that is there: refused, the database as it was, and
  // no journal left beside it.
  ShellResult r = f.sh(read_only(
      "kivoconv --to-sqlite ro/lib.db --fts --template library.tpl library.txt"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, says("データベース ro/lib.db に書けません (attempt to write a readonly "
                        "database): 何も変えません"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(f.dump("ro/lib.db"), before);
  EXPECT_EQ(folder_entries(f.dir().at("ro")), (std::vector<std::string>{"lib.db"}));
  // A new database in the read-only folder cannot be put in place: nothing
  // is left there.
  r = f.sh(read_only("kivoconv --to-sqlite ro/new.db --template library.tpl library.txt"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, says("データベース ro/new.db を置けません: 何も残しません"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(folder_entries(f.dir().at("ro")), (std::vector<std::string>{"lib.db"}));
}

TEST(ToSqlite, RefusedCharactersLeaveTheDatabaseAsItWas) {
  NEED_READERS();
  Folder f;
  f.sql("lib.db", kUserSchema);
  const std::string before = f.dump("lib.db");
  // 0x80 is no character; 0x8790 (≒) has a second code, 0x81E0.
  write_file(f.dir().at("bad.txt"), "@a\r\n@b \x80x\r\n\x87\x90\r\n");
  ShellResult r = f.sh("kivoconv --to-sqlite lib.db --column a=1 bad.txt");
  const std::string two_forms =
      "0x8790 (U+2252) には Shift-JIS の形が 2 つあり、UTF-8 から戻すと 0x81E0 になります";
  EXPECT_EQ(
      r.err,
      "BAD.TXT:2:4: error: 0x80 は Shift-JIS の文字ではありません: 何も書かずに変換をやめます\n"
      "BAD.TXT:3:1: warning: " +
          two_forms + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(f.dump("lib.db"), before);
  write_file(f.dir().at("two.txt"), "@a\r\n\x87\x90\r\n");
  r = f.sh("kivoconv --to-sqlite lib.db --strict --column a=2 two.txt");
  EXPECT_EQ(r.err, "TWO.TXT:2:1: error: " + two_forms + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(f.dump("lib.db"), before);
  r = f.sh("kivoconv --to-sqlite lib.db --column a=2 two.txt");
  EXPECT_EQ(r.err, "TWO.TXT:2:1: warning: " + two_forms + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.sql("lib.db", "SELECT a FROM TWO"), "≒\n");
}

TEST(ToSqlite, StandardInputAndSeveralFilesNeedATableName) {
  NEED_READERS();
  Folder f;
  for (const std::string inputs : {"< library.txt", "library.txt library.txt"}) {
    SCOPED_TRACE(inputs);
    ShellResult r = f.sh("kivoconv --to-sqlite lib.db " + inputs);
    EXPECT_EQ(r.err, says("標準入力や 2 つ以上のファイルからは --table で表の名前を指定します"));
    EXPECT_EQ(r.status, 2);
  }
  ShellResult r = f.sh("kivoconv --to-sqlite lib.db --table 蔵書 < library.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.sql("lib.db", "SELECT file, count(*) FROM 蔵書 GROUP BY file"), "標準入力|23\n");
  // From a pipe (UTF-8 under KIVO_CHARSET=utf-8), the default columns' first
  // pass keeps the rows it read for the second.
  r = f.sh(
      "iconv -f CP932 -t UTF-8 library.txt | kivoconv --to-sqlite lib.db --table 管 && echo done");
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(f.sql("lib.db", "SELECT count(*), count(DISTINCT \"1.1\"), min(line) FROM 管"),
            "23|21|4\n");
  // -D names standard input, as kivo shows the name.
  r = f.sh("kivoconv --to-sqlite lib.db --table 貸出 -D kashi.txt < loans.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(f.sql("lib.db", "SELECT DISTINCT file FROM 貸出"), "KASHI.TXT\n");
  r = f.sh("kivoconv --to-sqlite two.db --table 蔵書 library.txt library.txt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(f.sql("two.db", "SELECT file, count(*) FROM 蔵書 GROUP BY file"), "LIBRARY.TXT|46\n");
  EXPECT_EQ(f.entries(), (std::vector<std::string>{"lib.db", "library.tpl", "library.txt",
                                                   "loans.txt", "two.db"}));
}

}  // namespace
}  // namespace kivo::test

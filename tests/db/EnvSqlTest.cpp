/*
 * Checks two SQL helpers of Env: runSQL, which cuts a script into statements and sends them one by
 * one, and selectResultSet, which counts a query's rows and then reads them page by page. The
 * tests see both through a recording connection that notes each statement's text and, when it
 * wraps an SQLite connection, runs it there too. Pure cutting tests need no database and compare
 * texts only. The fixtures add a database file, so that a test can compare what was sent with what
 * the tables then hold.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "db/DbTestSupport.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "support/TestUtil.h"

using env::Env;
using qntest::errorOf;
using rt::Dynamic;

namespace {

// Records every statement; forwards it to a real connection when given one.
class Recorder : public dbtest::TestConnection {
 public:
  explicit Recorder(std::shared_ptr<db::SqliteConnection> inner = nullptr) : inner_(std::move(inner)) {}
  // The text is noted before it is forwarded, so a statement that fails is in the list as well.
  // With no inner connection the result is null, which serves as long as the caller does not read
  // it.
  std::shared_ptr<db::ResultSet> request(const std::string& sql, const Dynamic& params) override {
    sent.push_back(sql);
    return inner_ ? inner_->request(sql, params) : nullptr;
  }

  std::vector<std::string> sent;

 private:
  std::shared_ptr<db::SqliteConnection> inner_;
};

// The first false says that the string is the script itself and not a path; the second leaves out
// the transaction, so the list holds the script's own statements without BEGIN TRANSACTION and
// COMMIT around them.
std::vector<std::string> statementsOf(const std::string& script) {
  auto rec = std::make_shared<Recorder>();
  Env::runSQL(rec, script, false, false);
  return rec->sent;
}

TEST(RunSql, CutsScriptsIntoStatements) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> statements;
  };
  // The expected texts are exact down to the spaces. Outside literals a line break and the
  // indentation after it become one space, but a semicolon kept inside a trigger's body is
  // followed by two: "DELETE FROM v;\nEND;" gives "DELETE FROM v;  END". Comments begun by two
  // dashes are dropped, block comments stay.
  std::vector<Case> cases = {
      {"comment outside quotes", "SELECT 1; -- SELECT 2;\nSELECT 3", {"SELECT 1", "SELECT 3"}},
      {"comment inside quotes", "INSERT INTO t VALUES ('a -- b'); -- gone", {"INSERT INTO t VALUES ('a -- b')"}},
      {"two on a line, an empty one", "SELECT 1; SELECT 2;\n;\n", {"SELECT 1", "SELECT 2"}},
      {"semicolons in quotes, kept as written", "INSERT INTO t VALUES ('a;b', \"c;  d\", 'e;');",
       {"INSERT INTO t VALUES ('a;b', \"c;  d\", 'e;')"}},
      {"lines joined by one space", "CREATE TABLE t (\n  a,\n  b\n);", {"CREATE TABLE t ( a, b )"}},
      {"last statement without semicolon", "SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
      {"trigger, BEGIN on its own line",
       "CREATE TRIGGER tr AFTER INSERT ON t\nBEGIN\nUPDATE t SET a = 1;\nEND;\nSELECT 1;",
       {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1;  END", "SELECT 1"}},
      {"trigger, BEGIN ending the header line",
       "CREATE TRIGGER tr AFTER DELETE ON t BEGIN\n  DELETE FROM u WHERE id = old.id;\n  DELETE FROM v;\nEND;",
       {"CREATE TRIGGER tr AFTER DELETE ON t BEGIN DELETE FROM u WHERE id = old.id;  DELETE FROM v;  END"}},
      {"case expression over lines",
       "SELECT\n CASE\n WHEN a THEN 'x;'\n END;\nSELECT 2;",
       {"SELECT CASE WHEN a THEN 'x;' END", "SELECT 2"}},
      {"empty script", "", {}},
      {"one-line case in a view",
       "CREATE VIEW v AS SELECT CASE WHEN a THEN 1 ELSE 0 END AS x FROM t;\nSELECT 2;",
       {"CREATE VIEW v AS SELECT CASE WHEN a THEN 1 ELSE 0 END AS x FROM t", "SELECT 2"}},
      {"transaction statements are no blocks", "BEGIN TRANSACTION;\nSELECT 1;\nEND;\nSELECT 2;",
       {"BEGIN TRANSACTION", "SELECT 1", "END", "SELECT 2"}},
      {"case inside a trigger's body",
       "CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN\n UPDATE t SET a = CASE WHEN new.a THEN 1 END;\nEND;\nSELECT 1;",
       {"CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN new.a THEN 1 END;  END", "SELECT 1"}},
      {"words that only look like blocks", "SELECT begin, \"case\", [end;] FROM beginning;\nSELECT 2;",
       {"SELECT begin, \"case\", [end;] FROM beginning", "SELECT 2"}},
      {"semicolons and dashes in block comments", "SELECT 1 /* a; -- b */;\nSELECT /* c\n; */ 2;",
       {"SELECT 1 /* a; -- b */", "SELECT /* c ; */ 2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statementsOf(c.script), c.statements) << c.name;
    std::string crlf;
    // The same statements are expected with either line end only because no case has a quoted text
    // running over a line break; there the CR would be kept as data.
    for (char ch : c.script) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(statementsOf(crlf), c.statements) << c.name << " with CR LF line ends";
  }
}

// A literal spanning lines is data: its line breaks and whatever looks like a
// comment or a statement end inside it stay as written.
TEST(RunSql, KeepsLiteralsThatSpanLines) {
  EXPECT_EQ(statementsOf("INSERT INTO t VALUES ('a\n-- b;\n  c');\nSELECT 1;"),
            (std::vector<std::string>{"INSERT INTO t VALUES ('a\n-- b;\n  c')", "SELECT 1"}));
  // The CR inside the literal stays, while the one after the semicolon leaves no trace in the next
  // statement.
  EXPECT_EQ(statementsOf("INSERT INTO t VALUES ('a\r\n-- b');\r\nSELECT 1;"),
            (std::vector<std::string>{"INSERT INTO t VALUES ('a\r\n-- b')", "SELECT 1"}));
}

// A long line (a dump with a large text value) is cut in one pass: every
// "--" and ";" inside the literal used to copy and scan the line again.
TEST(RunSql, LongLinesAreCutInOnePass) {
  std::string text;
  // This makes 400,000 characters. The text is used twice, once inside the literal, where it must
  // survive, and once in the trailing comment, where it must vanish.
  for (int i = 0; i < 100000; ++i) text += "a--;";
  EXPECT_EQ(statementsOf("INSERT INTO t VALUES ('" + text + "'); SELECT 1; -- " + text),
            (std::vector<std::string>{"INSERT INTO t VALUES ('" + text + "')", "SELECT 1"}));
}

// Both connections reach the same database, but only what goes through rec_ is recorded. Tests
// prepare and check through conn_ and so leave the list of sent statements alone.
class RunSqlOnDb : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = db::Sqlite::open(dir_.path("test.db"));
    rec_ = std::make_shared<Recorder>(conn_);
  }
  void TearDown() override { conn_->close(); }
  int count(const std::string& sql) { return conn_->request(sql)->getIntResult(0); }
  bool hasTable(const std::string& name) {
    return count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + name + "'") == 1;
  }

  // Declared first and so destroyed last: the directory goes only after the fixture's pointers to
  // the connection have been let go.
  dbtest::TempDir dir_{"db-envsql"};
  std::shared_ptr<db::SqliteConnection> conn_;
  std::shared_ptr<Recorder> rec_;
};

TEST_F(RunSqlOnDb, AFailingScriptChangesNothing) {
  conn_->request("CREATE TABLE keep (a)");
  std::string error = errorOf([&] {
    // With the fourth argument left out the script runs in a transaction. The second statement
    // fails, so the third is not sent and ROLLBACK takes back the row the first one inserted.
    Env::runSQL(rec_, "INSERT INTO keep VALUES (1);\nINSERT INTO nope VALUES (2);\nCREATE TABLE later (b);", false);
  });
  EXPECT_EQ(error, "Error while executing INSERT INTO nope VALUES (2) (no such table: nope)");
  EXPECT_EQ(rec_->sent, (std::vector<std::string>{"BEGIN TRANSACTION", "INSERT INTO keep VALUES (1)",
                                                  "INSERT INTO nope VALUES (2)", "ROLLBACK"}));
  EXPECT_EQ(count("SELECT count(*) FROM keep"), 0);
  EXPECT_FALSE(hasTable("later"));

  // The recorder only appends, so the list is emptied before the next run is compared.
  rec_->sent.clear();
  Env::runSQL(rec_, "", false);
  EXPECT_EQ(rec_->sent, (std::vector<std::string>{"BEGIN TRANSACTION", "COMMIT"}));
}

TEST_F(RunSqlOnDb, TriggersRunWhole) {
  // The two triggers cover both places for BEGIN, at the end of the header line and on a line of
  // its own. A cut at a semicolon inside a body would hand SQLite an unfinished CREATE TRIGGER.
  Env::runSQL(conn_,
              "CREATE TABLE item (id INTEGER PRIMARY KEY);\n"
              "CREATE TABLE note (item, text);\n"
              "CREATE TRIGGER item_gone AFTER DELETE ON item BEGIN\n"
              "  DELETE FROM note WHERE item = old.id;\n"
              "END;\n"
              "CREATE TRIGGER item_new AFTER INSERT ON item\n"
              "BEGIN\n"
              "  INSERT INTO note VALUES (new.id, 'made; -- here');\n"
              "END;\n",
              false);
  conn_->request("INSERT INTO item VALUES (1)");
  conn_->request("INSERT INTO item VALUES (2)");
  EXPECT_EQ(conn_->request("SELECT text FROM note WHERE item = 1")->getResult(0).asString(), "made; -- here");
  conn_->request("DELETE FROM item WHERE id = 1");
  // The two inserts made one note each through item_new, and deleting item 1 removed its note
  // through item_gone, which leaves one.
  EXPECT_EQ(count("SELECT count(*) FROM note"), 1);
}

TEST_F(RunSqlOnDb, ReadsScriptFiles) {
  std::string path = dir_.path("script.sql");
  // Binary mode keeps the CR LF as written on every platform. The literal is split after the byte
  // order mark because the C of CREATE is a hex digit and would be read as part of the last
  // escape.
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" "CREATE TABLE f (a);\r\nINSERT INTO f VALUES ('é');\r\n"
                                        << "INSERT INTO f VALUES (2)";
  // Without the third argument the string is taken as the path of a script file.
  Env::runSQL(conn_, path);
  EXPECT_EQ(count("SELECT count(*) FROM f"), 2);
  EXPECT_EQ(conn_->request("SELECT a FROM f LIMIT 1")->getResult(0).asString(), "é");

  std::string broken = dir_.path("broken.sql");
  // The byte EF opens a three-byte UTF-8 sequence, and 41 cannot continue one, so the second line
  // is not valid UTF-8.
  std::ofstream(broken, std::ios::binary) << "CREATE TABLE g (a);\n\xEF\x41 oops;\n";
  EXPECT_EQ(errorOf([&] { Env::runSQL(rec_, broken); }), "This file not utf8 based");
  EXPECT_EQ(rec_->sent.back(), "ROLLBACK");
  EXPECT_FALSE(hasTable("g"));

  rec_->sent.clear();
  EXPECT_NE(errorOf([&] { Env::runSQL(rec_, dir_.path("missing.sql")); }), "(no error)");
  EXPECT_TRUE(rec_->sent.empty()) << "nothing starts without the file";
}

class SelectResultSet : public RunSqlOnDb {
 protected:
  void SetUp() override {
    RunSqlOnDb::SetUp();
    conn_->request("CREATE TABLE n (v)");
    // The recursion starts at 1 and adds a row while i is below 260, so n holds 1 to 260, enough
    // for several pages of 100.
    conn_->request("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 260) "
                   "INSERT INTO n SELECT i FROM c");
  }
  // Runs a paged query and returns what the callbacks saw.
  struct Seen {
    // A callback that was not called leaves -1, which differs from the 0 reported for an empty
    // result.
    int count = -1, end = -1;
    std::vector<int> rows;
  };
  Seen select(int pageSize, const std::string& sql, Dynamic params = Dynamic()) {
    Seen s;
    rec_->sent.clear();
    Env::selectResultSet(
        rec_, pageSize, sql, [&](int n) { s.count = n; }, [&](const Dynamic& row) { s.rows.push_back(row.get("v").asInt()); },
        [&](int n) { s.end = n; }, params);
    return s;
  }
};

TEST_F(SelectResultSet, ReadsPagesAfterCounting) {
  // Of 260 rows the 10 lowest are left out, so 250 remain, read as pages of 100, 100 and 50. The
  // parameter is needed by the counting statement and by each page, since the placeholder is in
  // all of them.
  Seen s = select(100, "SELECT v FROM n WHERE v > ? ORDER BY v", rt::makeArray({10}));
  EXPECT_EQ(s.count, 250);
  EXPECT_EQ(s.end, 250);
  ASSERT_EQ(s.rows.size(), 250u);
  EXPECT_EQ(s.rows.front(), 11);
  EXPECT_EQ(s.rows.back(), 260);
  std::string q = "SELECT v FROM n WHERE v > ? ORDER BY v";
  EXPECT_EQ(rec_->sent, (std::vector<std::string>{"SELECT count(*) as Cnt FROM (" + q + ")",
                                                  q + " LIMIT 100 OFFSET 0", q + " LIMIT 100 OFFSET 100",
                                                  q + " LIMIT 100 OFFSET 200"}));
  EXPECT_TRUE(conn_->get_requests().empty()) << "every result set was released";

  s = select(100, "SELECT v FROM n WHERE v < 0");
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.end, 0);
  EXPECT_EQ(rec_->sent.size(), 1u) << "no page for an empty count";

  s = select(1, "SELECT v FROM n WHERE v = 7");
  EXPECT_EQ(s.rows, std::vector<int>{7});
  // One count and one page: the page is full, yet no further one is asked for, because the count
  // has been reached.
  EXPECT_EQ(rec_->sent.size(), 2u);

  // The count is still 260 here, so paging by the count alone would ask for empty pages without
  // end.
  s = select(0, "SELECT v FROM n");
  EXPECT_TRUE(s.rows.empty()) << "a page of no rows ends the paging";
  EXPECT_EQ(s.end, 0);
  EXPECT_EQ(select(-5, "SELECT v FROM n").rows.size(), 260u) << "a negative limit is no limit";
}

TEST_F(SelectResultSet, ErrorsOfRequestsAndCallbacksPassThrough) {
  // The counting statement is the first to touch the missing table, so the message carries its
  // text and not that of a page.
  EXPECT_EQ(errorOf([&] { select(10, "SELECT v FROM nope"); }),
            "Error while executing SELECT count(*) as Cnt FROM (SELECT v FROM nope) (no such table: nope)");
  int ended = 0;
  EXPECT_EQ(errorOf([&] {
              Env::selectResultSet(
                  conn_, 10, "SELECT v FROM n", nullptr, [](const Dynamic&) { throw rt::Error("stop"); },
                  [&](int) { ++ended; });
            }),
            "stop");
  // An error thrown by the row callback skips the end callback, and the page's result set is
  // released all the same.
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(conn_->get_requests().empty());
  // Rows are consumed also without a row callback.
  Env::selectResultSet(conn_, 100, "SELECT v FROM n", nullptr, nullptr, [&](int n) { ended = n; });
  EXPECT_EQ(ended, 260);
}

TEST_F(SelectResultSet, BothHelpersAreReachableByName) {
  Dynamic env = rt::ClassInfo::byName("Env")->value();
  env.get("runSQL")(Dynamic(conn_), "CREATE TABLE byName (a); INSERT INTO byName VALUES (1);", false);
  EXPECT_TRUE(hasTable("byName"));
  int total = 0, rows = 0;
  // Called by name, the arguments keep their order: the null value stands for the end callback and
  // the parameters come last. Five rows in pages of 2 arrive as 2, 2 and 1.
  env.get("selectResultSet")(Dynamic(conn_), 2, "SELECT v FROM n WHERE v <= ?",
                             rt::makeFunction([&](rt::DynamicArgs a) {
                               total = a[0].asInt();
                               return Dynamic();
                             }),
                             rt::makeFunction([&](rt::DynamicArgs) {
                               ++rows;
                               return Dynamic();
                             }),
                             Dynamic(), rt::makeArray({5}));
  EXPECT_EQ(total, 5);
  EXPECT_EQ(rows, 5);
}

}  // namespace

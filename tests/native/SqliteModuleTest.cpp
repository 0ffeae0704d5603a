/*
 * Drives the sqlite3 primitives against real database files, and at the end through native::load
 * by name. A fixture makes one directory and one connection for a test, and its helpers chain the
 * primitives: a request gives a result, resultNext hands out rows until null, and releaseResult
 * ends it. Some tests open a second connection to the same file to observe locks, and others share
 * one connection between threads. The memory tests compare sqlite3_memory_used before and after,
 * which needs the counting switched on ahead of everything else. The fault test first counts the
 * library calls of an operation, then repeats it with a different call failing each time.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "native/Registry.h"
#include "native/sqlite3/SqliteModule.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Turn.h"
#include "support/TestUtil.h"

namespace sq = native::sqlite;
using rt::Dynamic;

namespace {

// The program leaves the library's count of its memory off (it locks the
// whole process at every allocation); these tests read that count, so it
// is on from before the library starts, which the program's later wish to
// leave it off does not change.
const bool memoryCounted = [] {
  // sqlite3_config is refused once the library has started, so it must come before
  // sqlite3_initialize. With the count off, sqlite3_memory_used reports 0: the 4 MiB limit on a
  // kept value would then pass without testing anything.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
  return sqlite3_initialize() == SQLITE_OK;
}();

// The vector is a parameter of its own, so the arguments stay alive until fn returns, as a view
// over them requires.
Dynamic call(rt::Dynamic (*fn)(rt::DynamicArgs), std::vector<Dynamic> args) { return fn(args); }

using qntest::errorOf;

Dynamic bytes(std::vector<std::uint8_t> v) { return Dynamic::fromObject(std::make_shared<rt::Bytes>(std::move(v))); }

// The database is a file and not ":memory:", because a second connection can then open the same
// data and meet its locks. The process id in the directory name keeps test processes that run side
// by side apart.
class SqliteModule : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qn-native-sqlite-" + std::to_string(getpid()));
    // A run that crashed never reached TearDown, and a later process can get the same id, so
    // leftovers go first. Removing a path that does not exist is no error.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    db_ = open("test.db");
  }
  void TearDown() override {
    call(sq::close, {db_});
    std::filesystem::remove_all(dir_);
  }

  Dynamic open(const std::string& name) { return call(sq::connect, {(dir_ / name).string()}); }
  // A null db stands for the fixture's connection. Empty params are passed as null and not as an
  // empty array, so run(sql) exercises a request without parameters.
  Dynamic run(const std::string& sql, std::vector<Dynamic> params = {}, Dynamic db = Dynamic()) {
    return call(sq::request, {db.isNull() ? db_ : db, sql, params.empty() ? Dynamic() : rt::makeArray(params)});
  }
  // All rows are held in out until the end, so none of them is let go while the next is read. An
  // error from the request or from a row passes through to the caller, which errorOf relies on.
  std::vector<Dynamic> rows(const std::string& sql, std::vector<Dynamic> params = {}) {
    Dynamic r = run(sql, std::move(params));
    std::vector<Dynamic> out;
    for (Dynamic row; !(row = call(sq::resultNext, {r})).isNull();) out.push_back(row);
    call(sq::releaseResult, {r});
    return out;
  }
  // A function that returns a value cannot use ASSERT, so a wrong row count is recorded and the
  // test goes on, with a null value when there was no row.
  Dynamic one(const std::string& sql, std::vector<Dynamic> params = {}) {
    auto all = rows(sql, std::move(params));
    EXPECT_EQ(all.size(), 1u) << sql;
    return all.empty() ? Dynamic() : all[0];
  }

  std::filesystem::path dir_;
  // run and rows read this at the time of the call, which lets the fault test put other
  // connections in its place for a while.
  Dynamic db_;
};

TEST_F(SqliteModule, RowsCarryEveryKindOfValueByColumnName) {
  run("CREATE TABLE t (id INTEGER PRIMARY KEY, n, f REAL, s TEXT, b BLOB, raw)");
  // A BLOB column does not convert text, so SQLite stores the fourth value as TEXT. That it comes
  // back as bytes therefore follows from the column's declaration, while raw, declared without a
  // type, gives bytes because bytes were bound.
  run("INSERT INTO t (n, f, s, b, raw) VALUES (?, ?, ?, ?, ?)",
      {Dynamic(5000000000.0), 1.5, "é'x", "text into a BLOB column", bytes({0, 1, 2})});
  run("INSERT INTO t (n) VALUES (?)", {42});
  auto all = rows("SELECT t.id, n, f, s, b, raw, s AS alias FROM t ORDER BY id");
  ASSERT_EQ(all.size(), 2u);
  rt::Record& first = *all[0].asRecord();
  // Fields follow the order of the select list; "t.id" is named plain "id", and an alias gives a
  // second field for the same column.
  EXPECT_EQ(first.keys(), (std::vector<std::string>{"id", "n", "f", "s", "b", "raw", "alias"}));
  EXPECT_TRUE(first.get("id").isInt());
  EXPECT_TRUE(first.get("n").isFloat()) << "integers beyond 32 bits come back as Float";
  EXPECT_EQ(first.get("n").asFloat(), 5000000000.0);
  EXPECT_EQ(first.get("f").asFloat(), 1.5);
  EXPECT_EQ(first.get("s").asString(), "é'x");
  ASSERT_TRUE(first.get("b").isBytes()) << "a column declared BLOB always gives bytes";
  EXPECT_EQ(first.get("b").toString(), "text into a BLOB column");
  ASSERT_TRUE(first.get("raw").isBytes());
  EXPECT_EQ(first.get("raw").asBytes()->data, (std::vector<std::uint8_t>{0, 1, 2}));
  rt::Record& second = *all[1].asRecord();
  EXPECT_TRUE(second.get("n").isInt());
  EXPECT_EQ(second.get("n").asInt(), 42);
  // Null goes before the rule for declared BLOB columns: it stays null and does not turn into
  // empty bytes.
  EXPECT_TRUE(second.get("b").isNull());
}

TEST_F(SqliteModule, ParametersBindByKindAndAreNeverPartOfTheText) {
  run("CREATE TABLE t (v)");
  std::string hostile = "x'); DROP TABLE t; --";
  // A record with zeroBlobSize binds a BLOB of that many zero bytes without a buffer being built
  // for it; 4 gives the four zeros checked below.
  auto zero = rt::makeRecord({{"zeroBlobSize", 4}});
  // One value for each kind, in a fixed order: the checks below go by position, which ORDER BY
  // rowid preserves.
  run("INSERT INTO t VALUES (?), (?), (?), (?), (?), (?), (?)",
      {Dynamic(), true, 7, 2.25, hostile, bytes({}), zero});
  auto all = rows("SELECT v, typeof(v) AS type FROM t ORDER BY rowid");
  ASSERT_EQ(all.size(), 7u);
  std::vector<std::string> types;
  for (auto& r : all) types.push_back(r.get("type").asString());
  EXPECT_EQ(types, (std::vector<std::string>{"null", "integer", "integer", "real", "text", "blob", "blob"}));
  EXPECT_EQ(all[1].get("v").asInt(), 1);
  EXPECT_EQ(all[4].get("v").asString(), hostile);
  EXPECT_EQ(all[5].get("v").asBytes()->data.size(), 0u) << "an empty buffer is an empty BLOB, not NULL";
  EXPECT_EQ(all[6].get("v").asBytes()->data, (std::vector<std::uint8_t>(4, 0)));

  // Too many values are refused, but too few are allowed and leave the rest null, as
  // AReusedStatementBindsOnlyTheValuesGiven shows.
  EXPECT_EQ(errorOf([&] { run("SELECT ?", {1, 2}); }), "2 parameters given for 1 placeholders");
  EXPECT_EQ(errorOf([&] { run("INSERT INTO t VALUES (?)", {rt::makeRecord({{"zeroBlobSize", -1}})}); }),
            "zeroBlobSize must not be negative");
  EXPECT_EQ(errorOf([&] { call(sq::request, {db_, "SELECT ?", "not an array"}); }),
            "Parameters must be an array, not not an array");
  // Still the seven rows from above, so the refused INSERT stored nothing.
  EXPECT_EQ(one("SELECT count(*) AS n FROM t").get("n").asInt(), 7);
}

TEST_F(SqliteModule, ResultsCountFieldsChangesAndEndForGood) {
  run("CREATE TABLE t (v)");
  Dynamic insert = run("INSERT INTO t VALUES (1), (2), (3), (4), (5)");
  EXPECT_EQ(call(sq::resultGetNFields, {insert}).asInt(), 0);
  EXPECT_EQ(call(sq::resultGetLength, {insert}).asInt(), 5);
  // Matches 3, 4 and 5, so the count is 3 and the table then holds 1, 2, 4, 5, 6, which the query
  // further down reads.
  Dynamic update = run("UPDATE t SET v = v + 1 WHERE v > 2");
  EXPECT_EQ(call(sq::resultGetLength, {update}).asInt(), 3);
  // A statement that changes nothing does not report the last statement's count.
  EXPECT_EQ(call(sq::resultGetLength, {run("CREATE TABLE u (w)")}).asInt(), 0);
  EXPECT_EQ(call(sq::lastInsertId, {db_}).asInt(), 5);
  // Each statement's own count, whatever came before it; a trigger's
  // changes are not the statement's.
  run("CREATE TABLE log (w)");
  // Each row inserted into u adds one to log, so a count that included the trigger's work would
  // give 4 for the first entry below instead of 2.
  run("CREATE TRIGGER logged AFTER INSERT ON u BEGIN INSERT INTO log VALUES (new.w); END");
  // The order matters, since entries build on earlier ones. After 1, 2 and 3 are inserted, "w < 3"
  // deletes two; the inserts into u add up to 2 + 1 + 1 + 1 + 2 = 7, which is what the last entry
  // deletes from log. The zeros follow statements with other counts, so a stale count would show.
  const std::pair<const char*, int> counts[] = {
      {"INSERT INTO u VALUES (1), (2)", 2},     {"UPDATE u SET w = w WHERE w > 9", 0},
      {"  -- a note\n insert INTO u VALUES (3)", 1}, {"/* x */ DELETE FROM u WHERE w < 3", 2},
      {"REPLACE INTO u VALUES (4)", 1},          {"BEGIN", 0},
      {"INSERT INTO u VALUES (5)", 1},           {"COMMIT", 0},
      {"WITH n(x) AS (VALUES (6), (7)) INSERT INTO u SELECT x FROM n", 2},
      {"DROP TRIGGER logged", 0},                {"DELETE FROM log", 7},
  };
  for (auto [sql, n] : counts) EXPECT_EQ(call(sq::resultGetLength, {run(sql)}).asInt(), n) << sql;

  Dynamic q = run("SELECT v, v * 1.5 AS f, 'x' || v AS s, NULL AS z FROM t ORDER BY v");
  EXPECT_EQ(call(sq::resultGetNFields, {q}).asInt(), 4);
  Dynamic row = call(sq::resultNext, {q});
  EXPECT_EQ(row.get("v").asInt(), 1);
  EXPECT_EQ(call(sq::resultGet, {q, 2}).asString(), "x1") << "the row fetched last";
  // Columns are numbered from 0, so this is f, 1.5 in the first row; read as an integer it loses
  // its fraction.
  EXPECT_EQ(call(sq::resultGetInt, {q, 1}).asInt(), 1);
  EXPECT_EQ(call(sq::resultGetFloat, {q, 1}).asFloat(), 1.5);
  EXPECT_EQ(call(sq::resultGetInt, {q, 3}).asInt(), 0) << "null reads as 0";
  EXPECT_EQ(call(sq::resultGetFloat, {q, 3}).asFloat(), 0.0);
  // A column number past the last of the four gives null, not an error.
  EXPECT_TRUE(call(sq::resultGet, {q, 9}).isNull());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(call(sq::resultNext, {q}).isNull());
  EXPECT_EQ(call(sq::resultGetInt, {q, 0}).asInt(), 6);
  // sqlite3_step on a statement that has finished starts it over, so the end must be remembered:
  // without that, the second call here would hand out the first row again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(call(sq::resultNext, {q}).isNull());
  call(sq::releaseResult, {q});
  // A second release does nothing, and a released result reads as ended instead of raising an
  // error.
  call(sq::releaseResult, {q});
  EXPECT_TRUE(call(sq::resultNext, {q}).isNull());
}

TEST_F(SqliteModule, ErrorsAreSqliteMessagesAndOneStatementRunsPerRequest) {
  try {
    run("SELECT * FROM nope");
    ADD_FAILURE();
  } catch (const rt::Error& e) {
    EXPECT_TRUE(e.value().isString()) << "the wrapper rewords failures that carry a text";
    EXPECT_EQ(e.message(), "no such table: nope");
  }
  run("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  run("INSERT INTO t VALUES (1)");
  EXPECT_EQ(errorOf([&] { run("INSERT INTO t VALUES (1)"); }), "UNIQUE constraint failed: t.id");
  // The text after the first statement is looked at before anything runs, so row 2 is not inserted
  // either. The message quotes the part that was left over.
  EXPECT_EQ(errorOf([&] { run("INSERT INTO t VALUES (2); DROP TABLE t"); }),
            "More than one statement in one request: DROP TABLE t");
  EXPECT_EQ(one("SELECT count(*) AS n FROM t").get("n").asInt(), 1) << "the refused text ran nothing";
  // Blanks and a comment after the semicolon do not count as a second statement.
  EXPECT_NO_THROW(run("INSERT INTO t VALUES (3);  -- done\n"));
  // Text with no statement in it is accepted and gives a result without fields.
  EXPECT_EQ(call(sq::resultGetNFields, {run("  -- only a comment")}).asInt(), 0);
  EXPECT_EQ(errorOf([&] { call(sq::request, {Dynamic(1), "SELECT 1", Dynamic()}); }), "Not a database handle");
  // SQLite creates a missing file but not missing directories, so this open must fail, and the
  // message names the path.
  EXPECT_EQ(errorOf([&] { call(sq::connect, {(dir_ / "no/such/dir/x.db").string()}); }),
            "unable to open database file: " + (dir_ / "no/such/dir/x.db").string());
  // The explicit length keeps the NUL inside the string. Passed on as a C string, the path would
  // end at "a" and name a different file.
  EXPECT_EQ(errorOf([&] { call(sq::connect, {std::string("a\0b", 3)}); }), "Database path holds a NUL character");
}

TEST_F(SqliteModule, AFinishedQueryHoldsNoLockOnTheFile) {
  run("CREATE TABLE t (v)");
  Dynamic other = open("test.db");
  Dynamic count = run("SELECT count(*) AS n FROM t");
  // A statement that has just given a row still holds its read lock until it is stepped to its end
  // or reset. The end must therefore be noticed while this one row is handed out, without a
  // further resultNext.
  EXPECT_FALSE(call(sq::resultNext, {count}).isNull());
  // The result is not released, but its only row is out: the other
  // connection can write at once instead of waiting for the busy timeout.
  run("BEGIN IMMEDIATE", {}, other);
  run("INSERT INTO t VALUES (1)", {}, other);
  run("COMMIT", {}, other);
  EXPECT_EQ(one("SELECT count(*) AS n FROM t").get("n").asInt(), 1);
  call(sq::close, {other});
}

TEST_F(SqliteModule, AFailedCommitRollsTheTransactionBack) {
  run("PRAGMA foreign_keys = ON");
  run("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
  // Deferring the check lets the INSERT of an unknown parent succeed, so that the COMMIT is the
  // statement that fails.
  run("CREATE TABLE child (p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
  run("BEGIN TRANSACTION");
  run("INSERT INTO child VALUES (99)");
  // SQLite itself leaves the transaction open when a COMMIT fails on a deferred constraint; the
  // BEGIN below would then be refused as a transaction within a transaction.
  EXPECT_EQ(errorOf([&] { run("COMMIT"); }), "FOREIGN KEY constraint failed");
  // Nothing is left open: a new transaction starts, and the write is gone.
  EXPECT_NO_THROW(run("BEGIN TRANSACTION"));
  EXPECT_EQ(one("SELECT count(*) AS n FROM child").get("n").asInt(), 0);
  run("ROLLBACK");
}

TEST_F(SqliteModule, BlobsMoveInPiecesWithinTheirBounds) {
  run("CREATE TABLE c (id INTEGER PRIMARY KEY, content BLOB)");
  // Incremental BLOB writes cannot change a BLOB's size, so the full 5000 bytes are reserved by
  // the INSERT.
  run("INSERT INTO c VALUES (7, ?)", {rt::makeRecord({{"zeroBlobSize", 5000}})});
  Dynamic b = call(sq::blobOpen, {db_, "c", "content", 7});
  EXPECT_EQ(call(sq::blobSize, {b}).asInt(), 5000);
  auto source = std::make_shared<rt::Bytes>(5000);
  for (int i = 0; i < 5000; ++i) source->data[i] = static_cast<std::uint8_t>(i * 7);
  // The offsets are 0, 2048 and 4096, and the last piece is 5000 - 4096 = 904 bytes long. The
  // final two arguments are the position in the buffer and the offset in the BLOB, equal here
  // because both have the same size.
  for (int offset = 0; offset < 5000; offset += 2048)
    call(sq::blobWrite, {db_, b, Dynamic(source), std::min(2048, 5000 - offset), offset, offset});
  auto back = std::make_shared<rt::Bytes>(5000);
  for (int offset = 0; offset < 5000; offset += 2048)
    call(sq::blobRead, {db_, b, Dynamic(back), std::min(2048, 5000 - offset), offset, offset});
  EXPECT_EQ(back->data, source->data);

  // Each range is refused before anything is copied.
  struct Case {
    Dynamic len, pos, offset;
    const char* why;
  };
  auto small = std::make_shared<rt::Bytes>(10);
  // Against a buffer of 10 and a BLOB of 5000: 6 + 5 = 11 passes the buffer's end, and 4991 + 10 =
  // 5001 the BLOB's. In the last case 2147483647 + 1 does not fit in 32 bits, so a sum taken there
  // could wrap to a negative number and pass the check.
  std::vector<Case> cases = {
      {11, 0, 0, "past the end of the buffer"}, {5, 6, 0, "past the end of the buffer"},
      {10, 0, 4991, "past the end of the BLOB"}, {-1, 0, 0, "negative value"},
      {1, -1, 0, "negative value"},              {1, 0, -1, "negative value"},
      {Dynamic(2147483647), 1, 0, "past the end of the buffer"},
  };
  for (const Case& c : cases) {
    for (auto fn : {sq::blobRead, sq::blobWrite}) {
      std::string e = errorOf([&] { call(fn, {db_, b, Dynamic(small), c.len, c.pos, c.offset}); });
      EXPECT_NE(e.find(c.why), std::string::npos) << e;
    }
  }
  // A fraction is refused, not cut down to 1.
  EXPECT_EQ(errorOf([&] { call(sq::blobRead, {db_, b, Dynamic(small), 1.5, 0, 0}); }),
            "length must be a whole number, not 1.5");
  EXPECT_EQ(errorOf([&] { call(sq::blobRead, {db_, b, Dynamic(), 1, 0, 0}); }), "BLOB read needs a byte buffer");
  // None of the refused reads put a byte into the buffer; the full read after it shows the same
  // for the refused writes.
  EXPECT_EQ(small->data, std::vector<std::uint8_t>(10, 0));
  call(sq::blobRead, {db_, b, Dynamic(back), 5000, 0, 0});
  EXPECT_EQ(back->data, source->data) << "refused writes left the BLOB alone";

  call(sq::blobClose, {db_, b});
  // Closing again does nothing, while other use of the closed BLOB, such as asking its size, is an
  // error.
  call(sq::blobClose, {db_, b});
  EXPECT_EQ(errorOf([&] { call(sq::blobSize, {b}); }), "BLOB is closed");
  EXPECT_EQ(errorOf([&] { call(sq::blobOpen, {db_, "c", "content", 8}); }), "no such rowid: 8");
}

TEST_F(SqliteModule, AClosedDatabaseRefusesWork) {
  Dynamic other = open("other.db");
  call(sq::close, {other});
  call(sq::close, {other});
  EXPECT_EQ(errorOf([&] { run("SELECT 1", {}, other); }), "Database is closed");
  EXPECT_EQ(errorOf([&] { call(sq::lastInsertId, {other}); }), "Database is closed");
}

TEST_F(SqliteModule, ThreadsShareOneConnection) {
  // Each INSERT below commits on its own, 1200 in all; without waiting for the disk the test stays
  // short.
  run("PRAGMA synchronous = OFF");
  run("CREATE TABLE t (thread, n)");
  constexpr int THREADS = 4, ROWS = 300;
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      // An exception that left the thread's function would end the whole process, so it is counted
      // as a failure instead.
      try {
        for (int i = 0; i < ROWS; ++i) {
          run("INSERT INTO t VALUES (?, ?)", {t, i});
          Dynamic r = run("SELECT count(*) AS n FROM t WHERE thread = ?", {t});
          // A thread inserts only rows with its own number, so whatever the others do, after its
          // insert i it must see exactly i + 1 rows. A wrong count means that bindings or rows of
          // two threads got mixed.
          if (call(sq::resultNext, {r}).get("n").asInt() != i + 1) ++failures;
        }
      } catch (const rt::Error&) {
        ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(one("SELECT count(*) AS n FROM t").get("n").asInt(), THREADS * ROWS);
}

// Closing a shared connection releases the results of other threads while
// they may be reading them.
TEST_F(SqliteModule, AResultReleasedWhileAnotherThreadReadsItEndsCleanly) {
  run("CREATE TABLE t (n)");
  // One transaction for the 500 inserts, so that they do not commit one by one.
  run("BEGIN");
  for (int i = 0; i < 500; ++i) run("INSERT INTO t VALUES (?)", {i});
  run("COMMIT");
  for (int round = 0; round < 200; ++round) {
    Dynamic r = run("SELECT n FROM t");
    std::atomic<bool> go = false;
    // A plain number is enough: the reader alone changes it, and this thread looks at it after
    // join.
    std::size_t read = 0;
    std::thread reader([&] {
      while (!go) std::this_thread::yield();
      try {
        while (!call(sq::resultNext, {r}).isNull()) ++read;
      } catch (const rt::Error&) {
      }
    });
    go = true;
    // Zero to six yields, changing from round to round, move the release to different points of
    // the reader's loop. The reader may end with null or with an error, having read from 0 to 500
    // rows.
    for (int i = 0; i < round % 7; ++i) std::this_thread::yield();
    call(sq::releaseResult, {r});
    reader.join();
    EXPECT_LE(read, 500u);
  }
}

// Statements are kept for reuse; the values bound to them must not be.
TEST_F(SqliteModule, AKeptStatementHoldsNoCopyOfItsValues) {
  run("CREATE TABLE t (b BLOB)");
  sqlite3_int64 before = sqlite3_memory_used();
  run("INSERT INTO t VALUES (?)", {bytes(std::vector<std::uint8_t>(16 << 20, 7))});
  // The count covers SQLite's own memory, not the test's buffer. One copy left in the kept
  // statement would add 16 MiB, while 4 MiB leaves room for whatever else the library holds.
  EXPECT_LT(sqlite3_memory_used() - before, 4 << 20);
  EXPECT_EQ(one("SELECT length(b) AS n FROM t").get("n").asInt(), 16 << 20);
}

// A statement that waits on a database another connection holds locked
// waits without the turn: the holder may need the turn before it can end
// its transaction, and the statement then goes on, losing nothing.
TEST_F(SqliteModule, AStatementWaitingOnABusyDatabaseHoldsNoTurn) {
  rt::shareObjects();
  run("CREATE TABLE t (v)");
  Dynamic other = open("test.db");
  // The lock is taken before the holder thread exists, so the INSERT below is certain to find the
  // database locked unless the COMMIT has already happened.
  run("BEGIN EXCLUSIVE", {}, other);
  run("INSERT INTO t VALUES (1)", {}, other);
  std::thread holder([&] {
    // Gives the main thread time to take the turn and start waiting in its INSERT.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    { rt::TurnUse use; }  // a call of its own in the turn before it commits
    run("COMMIT", {}, other);
  });
  std::string failure;
  {
    rt::TurnUse use;  // as a script's call holds it
    try {
      // If this waited with the turn held, the holder could not get its own turn and would never
      // reach COMMIT; the wait would run out and leave its message in failure.
      run("INSERT INTO t VALUES (2)");
    } catch (const rt::Error& e) {
      failure = e.message();
    }
  }
  // The error is caught above so that join is reached in either case: destroying a thread that was
  // not joined ends the process.
  holder.join();
  call(sq::close, {other});
  EXPECT_EQ(failure, "");
  EXPECT_EQ(one("SELECT count(*) AS n FROM t").get("n").asInt(), 2);
}

// A connection keeps the statements it ran last for reuse, a few of them,
// however many different ones it runs: with one repeated in between, as a
// loop of writes beside its lookups does.
TEST_F(SqliteModule, AConnectionKeepsAFewStatementsHoweverManyItRuns) {
  run("CREATE TABLE t (n)");
  // Each number makes a new SELECT text, while the INSERT text stays the same between them.
  auto distinct = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      EXPECT_EQ(one("SELECT " + std::to_string(i) + " AS v").get("v").asInt(), i);
      EXPECT_EQ(run("INSERT INTO t VALUES (?)", {i}).asInt(), 1);
    }
  };
  sqlite3_int64 before = sqlite3_memory_used();
  // The first 40 fill the set of kept statements and whatever else grows at the start, which gives
  // the measure for the next step.
  distinct(0, 40);
  sqlite3_int64 afterFew = sqlite3_memory_used();
  distinct(40, 440);
  sqlite3_int64 afterMany = sqlite3_memory_used();
  EXPECT_GT(afterFew - before, 0);
  // 400 further texts may add less than a quarter of what the first 40 did. Keeping them all would
  // add about ten times as much.
  EXPECT_LT(afterMany - afterFew, (afterFew - before) / 4);
  // The numbers 0 to 439 add up to 439 * 440 / 2 = 96580, so no repeated INSERT stored an earlier
  // value again.
  EXPECT_EQ(one("SELECT count(*) AS c, sum(n) AS s FROM t").get("s").asInt(), 439 * 440 / 2);
}

// Small values may stay bound to a kept statement, so a reuse with fewer
// values must still leave the other placeholders null.
TEST_F(SqliteModule, AReusedStatementBindsOnlyTheValuesGiven) {
  run("CREATE TABLE t (a, b)");
  const std::string insert = "INSERT INTO t VALUES (?, ?)";
  run(insert, {1, "one"});
  // sqlite3_reset leaves bindings in place, so without clearing the second placeholder this row
  // would get "one" from the run before.
  run(insert, {2});
  run(insert);
  run(insert, {4, "four"});
  auto all = rows("SELECT a, b FROM t ORDER BY rowid");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].get("b").asString(), "one");
  EXPECT_EQ(all[1].get("a").asInt(), 2);
  EXPECT_TRUE(all[1].get("b").isNull());
  EXPECT_TRUE(all[2].get("a").isNull());
  EXPECT_TRUE(all[2].get("b").isNull());
  EXPECT_EQ(all[3].get("b").asString(), "four");
}

// Two columns of one name make one field holding the later value; reading
// by column number still tells them apart.
TEST_F(SqliteModule, ColumnsOfOneNameShareAFieldButNotAColumn) {
  // The record keeps the place of the first "a" but the value of the last, 3; columns 0 and 2
  // still read as 1 and 3.
  Dynamic r = run("SELECT 1 AS a, 2 AS b, 3 AS a");
  Dynamic row = call(sq::resultNext, {r});
  ASSERT_TRUE(row.isRecord());
  EXPECT_EQ(row.asRecord()->keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(row.get("a").asInt(), 3);
  EXPECT_EQ(call(sq::resultGetInt, {r, 0}).asInt(), 1);
  EXPECT_EQ(call(sq::resultGetInt, {r, 2}).asInt(), 3);
  call(sq::releaseResult, {r});
}

// A row nobody holds any more is read again in place; one still held, or
// changed by its holder before it let go, never sees a later row.
TEST_F(SqliteModule, RowsStayAsHandedOutWhateverFollows) {
  run("CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT)");
  for (int i = 1; i <= 5; ++i) run("INSERT INTO t (s) VALUES (?)", {"row " + std::to_string(i)});
  Dynamic r = run("SELECT id, s FROM t ORDER BY id");
  Dynamic kept = call(sq::resultNext, {r});
  const rt::Record* keptAddress = kept.asRecord();
  Dynamic changed = call(sq::resultNext, {r});
  // The holder adds a field and overwrites a text before letting go. If this record were reused
  // unchecked, the third row would show "extra" as well.
  changed.asRecord()->set("extra", 1);
  changed.asRecord()->set("s", "mine");
  changed = Dynamic();
  Dynamic third = call(sq::resultNext, {r});
  EXPECT_EQ(third.asRecord()->keys(), (std::vector<std::string>{"id", "s"}));
  EXPECT_EQ(third.get("s").asString(), "row 3");
  // Kept only to compare addresses; it is not followed once the row is let go.
  const rt::Record* dropped = third.asRecord();
  // The row must be let go before the next call. In "third = call(...)" the call runs first, with
  // the old row still held.
  third = Dynamic();
  Dynamic fourth = call(sq::resultNext, {r});
  EXPECT_EQ(fourth.asRecord(), dropped) << "a row let go is read again in place";
  EXPECT_EQ(fourth.get("id").asInt(), 4);
  EXPECT_EQ(fourth.get("s").asString(), "row 4");
  EXPECT_EQ(call(sq::resultGet, {r, 1}).asString(), "row 4");
  // fourth is still held here, so the fifth row has to go into another record.
  Dynamic fifth = call(sq::resultNext, {r});
  EXPECT_EQ(fifth.get("s").asString(), "row 5");
  EXPECT_EQ(fourth.get("s").asString(), "row 4") << "a held row never changes";
  EXPECT_EQ(kept.asRecord(), keptAddress);
  EXPECT_EQ(kept.get("id").asInt(), 1);
  EXPECT_EQ(kept.get("s").asString(), "row 1");
  EXPECT_TRUE(call(sq::resultNext, {r}).isNull());
  call(sq::releaseResult, {r});
}

// A row let go is read again in place, its texts too; a text taken out of
// it, by the row or as the last row's column, keeps what it said.
TEST_F(SqliteModule, TextsTakenOutOfARowKeepTheirText) {
  run("CREATE TABLE t (s TEXT)");
  for (int i = 1; i <= 4; ++i) run("INSERT INTO t (s) VALUES (?)", {"text " + std::to_string(i)});
  Dynamic r = run("SELECT s FROM t ORDER BY rowid");
  Dynamic row = call(sq::resultNext, {r});
  Dynamic taken = row.get("s");
  row = Dynamic();
  row = call(sq::resultNext, {r});
  EXPECT_EQ(row.get("s").asString(), "text 2");
  EXPECT_EQ(taken.asString(), "text 1");
  // The text comes from the row fetched last, so it shares that row's fate unless it is kept
  // apart: the next fetch must not turn "text 2" into "text 3".
  Dynamic column = call(sq::resultGet, {r, 0});
  row = Dynamic();
  row = call(sq::resultNext, {r});
  EXPECT_EQ(row.get("s").asString(), "text 3");
  EXPECT_EQ(column.asString(), "text 2");
  // No other variable holds "text 3", unlike the texts in taken and column, so its string may be
  // overwritten by the next row. The address serves for comparison alone.
  const std::string* box = &row.get("s").asString();
  row = Dynamic();
  row = call(sq::resultNext, {r});
  EXPECT_EQ(row.get("s").asString(), "text 4");
  EXPECT_EQ(&row.get("s").asString(), box) << "a text no one holds is rewritten in its box";
  EXPECT_EQ(taken.asString(), "text 1");
  EXPECT_EQ(column.asString(), "text 2");
  call(sq::releaseResult, {r});
}

// Each call into the library fails in turn: the request then fails with
// that failure's own message, never with another or with a wrong value,
// and a failed COMMIT leaves no transaction open.
TEST_F(SqliteModule, EveryFailingCallIsReportedAsItself) {
  namespace faults = sq::faults;
  run("CREATE TABLE t (s TEXT, b BLOB)");
  run("INSERT INTO t VALUES ('kept', x'0102')");
  // Folds a row into one string, "keptkept!2" for the row above: s, the computed t, and the size
  // of b. A wrong value in one of the columns changes it.
  auto texts = [&] {
    std::vector<std::string> out;
    for (const Dynamic& row : rows("SELECT s, b, s || '!' AS t FROM t"))
      out.push_back(row.get("s").asString() + row.get("t").asString() + std::to_string(row.get("b").asBytes()->data.size()));
    return out;
  };
  const std::vector<std::string> expected = texts();
  struct Case {
    const char* what;
    // before prepares the state with no fault set; only the calls made by op are counted and made
    // to fail.
    std::function<void()> before, op;
    int added;  // rows 'new' after op succeeds
  };
  const Case cases[] = {
      {"rows", [] {}, [&] { EXPECT_EQ(texts(), expected); }, 0},
      {"a statement and a comment", [] {}, [&] { EXPECT_TRUE(run("SELECT 1 -- one\n; /* done */").isObject()); }, 0},
      {"a commit",
       [&] {
         run("BEGIN");
         run("INSERT INTO t VALUES ('new', NULL)");
       },
       [&] { run("COMMIT"); }, 1},
      {"BLOB pieces",
       [&] { run("UPDATE t SET b = x'0102'"); },
       [&] {
         Dynamic b = call(sq::blobOpen, {db_, "t", "b", 1});
         auto data = std::make_shared<rt::Bytes>(std::vector<std::uint8_t>{9, 9});
         // Writes one byte from the buffer's start to BLOB offset 1, turning 01 02 into 01 09; the
         // read after it then gives {1, 9}.
         call(sq::blobWrite, {db_, b, Dynamic::fromObject(data), 1, 0, 1});
         call(sq::blobRead, {db_, b, Dynamic::fromObject(data), 2, 0, 0});
         call(sq::blobClose, {db_, b});
         EXPECT_EQ(data->data, (std::vector<std::uint8_t>{1, 9}));
       },
       0},
  };
  auto added = [&] { return one("SELECT count(*) AS n FROM t WHERE s = 'new'").get("n").asInt(); };
  Dynamic fixtureDb = db_;
  // Each run on a connection of its own, so that every run starts with no
  // statement kept, and makes the calls of the clean run.
  auto runFailing = [&](const Case& c, long n) {
    db_ = open("test.db");
    c.before();
    // With 0 no call fails and the calls are just counted; the result of that run is the upper
    // bound of the loop below.
    faults::failCall(n);
    std::string error = errorOf(c.op);
    // Both are read before the checks and the cleanup make library calls of their own.
    bool fired = faults::fired();
    long calls = faults::calls();
    faults::off();
    bool failed = error != "(no error)";
    if (failed) {
      // An error must come from the fault, but a fault need not cause an error: where the request
      // succeeds all the same, the checks inside op and the row count still apply.
      EXPECT_TRUE(fired) << error;
      EXPECT_TRUE(error == "out of memory" || error == "disk I/O error") << error;
    }
    // Whatever failed, no transaction is left open, and a change reported
    // as failed is not there.
    EXPECT_EQ(errorOf([&] { run("BEGIN"); }), "(no error)");
    run("ROLLBACK");
    EXPECT_EQ(added(), failed ? 0 : c.added);
    // Takes away the committed row, so that the next run again starts with no 'new' rows.
    run("DELETE FROM t WHERE s = 'new'");
    call(sq::close, {db_});
    return calls;
  };
  for (const Case& c : cases) {
    long total = runFailing(c, 0);
    // With a total of 0 the loop below would not run at all, and the test would pass without
    // having tried a single failure.
    ASSERT_GT(total, 0) << c.what;
    for (long n = 1; n <= total; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", call " + std::to_string(n));
      runFailing(c, n);
    }
  }
  // TearDown closes db_, so it must be the fixture's connection again and not the last one opened
  // here, which is already closed.
  db_ = fixtureDb;
}

TEST(SqliteModuleRegistry, EveryPrimitiveLoadsByNameAndArgumentCount) {
  for (auto [name, argc] : std::vector<std::pair<const char*, int>>{
           {"sqlite_connect", 1}, {"sqlite_close", 1}, {"sqlite_request", 3}, {"sqlite_last_insert_id", 1},
           {"sqlite_result_next", 1}, {"sqlite_result_get_length", 1}, {"sqlite_result_get_nfields", 1},
           {"sqlite_result_get", 2}, {"sqlite_result_get_int", 2}, {"sqlite_result_get_float", 2},
           {"sqlite_release_result", 1}, {"sqlite_blob_open", 4}, {"sqlite_blob_size", 1},
           {"sqlite_blob_close", 2}, {"sqlite_blob_write", 6}, {"sqlite_blob_read", 6}})
    EXPECT_TRUE(native::load("sqlite3", name, argc).isFunction()) << name;
  // Goes through the loaded functions from opening to reading a row, so a name tied to the wrong
  // primitive among these three would show.
  Dynamic db = native::load("sqlite3", "sqlite_connect", 1)(":memory:");
  Dynamic r = native::load("sqlite3", "sqlite_request", 3)(db, "SELECT 6 * 7 AS answer", Dynamic());
  EXPECT_EQ(native::load("sqlite3", "sqlite_result_next", 1)(r).get("answer").asInt(), 42);
}

}  // namespace

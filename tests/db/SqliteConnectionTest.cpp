#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "db/DbTestSupport.h"
#include "db/Sqlite.h"
#include "db/SqliteBlob.h"
#include "db/SqliteConnection.h"
#include "db/SqliteResultSet.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Std.h"
#include "rt/Turn.h"
#include "support/TestUtil.h"

using db::SqliteConnection;
using qntest::errorOf;
using rt::Dynamic;

namespace {

class SqliteConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = db::Sqlite::open(dir_.path("test.db"));
    // Every autocommit statement would wait for the disk otherwise.
    conn_->request("PRAGMA synchronous = OFF");
    conn_->request("CREATE TABLE t (id INTEGER PRIMARY KEY, v, content BLOB)");
    for (int i = 1; i <= 5; ++i) conn_->request("INSERT INTO t (v) VALUES (?)", rt::makeArray({i * 10}));
  }
  void TearDown() override { conn_->close(); }

  int count(const std::string& table = "t") {
    return conn_->request("SELECT count(*) AS n FROM " + table)->getIntResult(0);
  }
  bool inTransaction() {
    // SQLite refuses a nested BEGIN.
    try {
      conn_->request("BEGIN TRANSACTION");
    } catch (const rt::Error&) {
      return true;
    }
    conn_->request("ROLLBACK");
    return false;
  }

  dbtest::TempDir dir_{"db-connection"};
  std::shared_ptr<SqliteConnection> conn_;
};

TEST_F(SqliteConnectionTest, EscapesQuotesAndWritesValuesAsSql) {
  EXPECT_EQ(conn_->escape("O'Neil"), "O''Neil");
  EXPECT_EQ(conn_->quote(""), "''");
  EXPECT_EQ(conn_->quote("a'b"), "'a''b'");
  std::vector<std::pair<Dynamic, std::string>> values = {
      {42, "42"}, {3.0, "3"}, {1.5, "'1.5'"}, {true, "1"}, {false, "0"}, {Dynamic(), "null"}, {"x", "'x'"},
      {"it's", "'it''s'"}, {5e9, "'5000000000'"}};
  for (auto& [value, sql] : values) {
    std::string buffer = "v=";
    conn_->addValue(buffer, value);
    EXPECT_EQ(buffer, "v=" + sql) << value.toString();
  }
  // By name, the buffer is anything with an add method.
  std::string added;
  Dynamic buffer = rt::makeRecord({{"add", rt::makeFunction([&](rt::DynamicArgs a) {
                                      added += a[0].asString();
                                      return Dynamic();
                                    })}});
  rt::Reflect::field(Dynamic(conn_), "addValue")(buffer, "q'");
  EXPECT_EQ(added, "'q'''");
  EXPECT_EQ(conn_->dbName(), "SQLite");
}

TEST_F(SqliteConnectionTest, FailuresNameTheStatement) {
  EXPECT_EQ(errorOf([&] { conn_->request("SELECT * FROM nope WHERE a = ?", rt::makeArray({1})); }),
            "Error while executing SELECT * FROM nope WHERE a = ? (no such table: nope)");
  EXPECT_EQ(errorOf([&] { conn_->request("INSERT INTO t (id) VALUES (1)"); }),
            "Error while executing INSERT INTO t (id) VALUES (1) (UNIQUE constraint failed: t.id)");
}

// A loop of writes whose statement fails at its step or at its binding goes
// on with that same statement, as it was kept, and nothing of the failed
// call stays bound or half done.
TEST_F(SqliteConnectionTest, AStatementThatFailedRunsAgainAsNew) {
  const char* insert = "INSERT INTO t (id, v) VALUES (?, ?)";
  EXPECT_EQ(conn_->request(insert, {100, "a"})->get_length(), 1);
  EXPECT_NE(errorOf([&] { conn_->request(insert, {100, "again"}); }).find("UNIQUE constraint failed"),
            std::string::npos);
  EXPECT_EQ(conn_->request(insert, {101, "b"})->get_length(), 1);
  EXPECT_NE(errorOf([&] { conn_->request(insert, {102, "c", "one too many"}); }).find("3 parameters given"),
            std::string::npos);
  EXPECT_EQ(conn_->request(insert, {102})->get_length(), 1);
  auto rows = conn_->request("SELECT id, v FROM t WHERE id >= 100 ORDER BY id");
  std::vector<std::string> seen;
  while (rows->hasNext()) {
    Dynamic row = rows->next();
    seen.push_back(row.get("id").toString() + "=" + row.get("v").toString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"100=a", "101=b", "102=null"}));
  EXPECT_EQ(count(), 8);
}

TEST_F(SqliteConnectionTest, CommitAndRollbackOpenTheNextTransaction) {
  conn_->startTransaction();
  conn_->request("INSERT INTO t (v) VALUES (60)");
  conn_->commit();
  EXPECT_TRUE(inTransaction());
  conn_->request("INSERT INTO t (v) VALUES (70)");
  conn_->rollback();
  EXPECT_TRUE(inTransaction());
  conn_->request("COMMIT");
  EXPECT_FALSE(inTransaction()) << "a plain COMMIT opens nothing";
  EXPECT_EQ(count(), 6);
}

TEST_F(SqliteConnectionTest, AFailedCommitLeavesNoTransactionOpen) {
  conn_->request("PRAGMA foreign_keys = ON");
  conn_->request("CREATE TABLE child (p REFERENCES t(id) DEFERRABLE INITIALLY DEFERRED)");
  conn_->startTransaction();
  conn_->request("INSERT INTO child VALUES (99)");
  EXPECT_EQ(errorOf([&] { conn_->commit(); }), "Error while executing COMMIT (FOREIGN KEY constraint failed)");
  EXPECT_FALSE(inTransaction());
  EXPECT_EQ(count("child"), 0);
}

TEST_F(SqliteConnectionTest, ResultSetsHandOutRowsAndCountWhatIsLeft) {
  auto q = conn_->request("SELECT id, v FROM t WHERE id <= 3 ORDER BY id");
  EXPECT_EQ(q->getResult(1).asString(), "10") << "the first row is fetched at once";
  EXPECT_EQ(q->getIntResult(1), 10);
  EXPECT_EQ(q->get_length(), 3);
  EXPECT_EQ(q->getIntResult(1), 30) << "length fetched the other rows";
  EXPECT_EQ(q->next().get("v").asInt(), 10);
  EXPECT_EQ(q->get_length(), 2);
  EXPECT_TRUE(q->hasNext());
  EXPECT_EQ(q->get_length(), 2) << "hasNext hands nothing out";
  EXPECT_EQ(q->get_nfields(), 2);
  q->next();
  q->next();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(q->next().isNull());
    EXPECT_FALSE(q->hasNext());
  }

  auto update = conn_->request("UPDATE t SET v = v + 1");
  EXPECT_EQ(update->get_nfields(), 0);
  EXPECT_EQ(update->get_length(), 5);
  EXPECT_FALSE(update->hasNext());

  auto all = conn_->request("SELECT v FROM t ORDER BY id");
  all->next();
  all->next();
  auto rest = all->results();
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0].get("v").asInt(), 31);
  EXPECT_EQ(rest[2].get("v").asInt(), 51);
  EXPECT_FALSE(all->hasNext());

  auto none = conn_->request("SELECT v FROM t WHERE id > 99");
  EXPECT_FALSE(none->hasNext());
  EXPECT_EQ(none->get_length(), 0);
  EXPECT_TRUE(conn_->request("SELECT NULL AS z")->getResult(0).isNull());
  EXPECT_EQ(conn_->request("SELECT NULL AS z")->getFloatResult(0), 0.0);
}

// A held result of a write may be handed out again for a write with the
// same count; each holder still reads its own count, and one changed by its
// holder is never handed out again.
TEST_F(SqliteConnectionTest, ResultsOfWritesKeepTheirOwnCounts) {
  auto one = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = 1 WHERE id = 1"));
  auto five = conn_->request("UPDATE t SET v = v + 1");
  auto again = conn_->request("UPDATE t SET v = 2 WHERE id = 2");
  auto none = conn_->request("UPDATE t SET v = 0 WHERE id > 99");
  EXPECT_EQ(one->get_length(), 1);
  EXPECT_EQ(five->get_length(), 5);
  EXPECT_EQ(again->get_length(), 1);
  EXPECT_EQ(none->get_length(), 0);
  EXPECT_EQ(five->get_length(), 5) << "a later write leaves an earlier result as it was";

  auto last = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = 3 WHERE id = 3"));
  last->set_cache({rt::makeRecord({{"v", 7}})});
  auto fresh = conn_->request("UPDATE t SET v = 4 WHERE id = 4");
  EXPECT_NE(fresh, last);
  EXPECT_FALSE(fresh->hasNext());
  EXPECT_TRUE(last->hasNext()) << "the changed result keeps what its holder gave it";
  last->r = Dynamic(9);
  auto other = conn_->request("UPDATE t SET v = 5 WHERE id = 5");
  EXPECT_EQ(other->get_length(), 1);
  EXPECT_EQ(last->get_length(), 9);
}

// The result of a write that its holders let go of is kept for the next
// write: it is given again only as it came, with the new count and its
// connection, and keeping it never keeps the connection alive.
TEST_F(SqliteConnectionTest, ResultsOfWritesLetGoOfComeBackAsNew) {
  auto held = conn_->request("UPDATE t SET v = 1 WHERE id = 1");
  for (int i = 0; i < 3; ++i) conn_->request("UPDATE t SET v = v + 1");
  auto five = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = v + 1"));
  EXPECT_EQ(held->get_length(), 1) << "later writes leave a held result as it was";
  EXPECT_EQ(five->get_length(), 5);
  EXPECT_EQ(five->get_connection(), conn_);
  EXPECT_FALSE(five->hasNext());

  {
    auto changed = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = 2 WHERE id = 2"));
    changed->set_cache({rt::makeRecord({{"v", 7}})});
  }
  EXPECT_FALSE(conn_->request("UPDATE t SET v = 3 WHERE id = 3")->hasNext()) << "a changed result is not given again";
  {
    auto closed = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = 4 WHERE id = 4"));
    closed->close();
  }
  auto after = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = v + 1"));
  EXPECT_EQ(after->get_length(), 5);
  EXPECT_TRUE(after->isCountResult(Dynamic(5), conn_.get())) << "a closed result is not given again";

  // Scripts read and write its connection as a field; one written is not given again.
  {
    Dynamic seen = Dynamic::fromObject(after);
    EXPECT_EQ(rt::Reflect::field(seen, "connection").asObject(), conn_);
    after.reset();
    auto written = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = 5 WHERE id = 5"));
    rt::Reflect::setField(Dynamic::fromObject(written), "connection", Dynamic());
    EXPECT_TRUE(rt::Reflect::field(Dynamic::fromObject(written), "connection").isNull());
  }
  auto fresh = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("UPDATE t SET v = 6 WHERE id = 5"));
  EXPECT_EQ(fresh->get_connection(), conn_) << "a result whose connection was written is not given again";

  // The kept result must not keep its connection, and with it the file, alive.
  std::weak_ptr<SqliteConnection> gone;
  {
    auto other = db::Sqlite::open(dir_.path("other.db"));
    other->request("CREATE TABLE x (a)");
    other->request("INSERT INTO x VALUES (1)");
    gone = other;
  }
  EXPECT_TRUE(gone.expired());
}

// Texts listed in place are bound from where they are, each kind as the
// value made of it would be.
TEST_F(SqliteConnectionTest, ListedTextsBindAsTheirValuesWould) {
  const std::string sql = "SELECT typeof(?1) || ' ' || quote(?1) || ' ' || quote(?2) AS q";
  const char* none = nullptr;
  std::string kept = "kept";
  auto listed = [&](auto&& first) {
    return conn_->request(sql, {std::forward<decltype(first)>(first), std::string("it's a ") + "temporary"})
        ->getResult(0)
        .asString();
  };
  EXPECT_EQ(listed(kept), "text 'kept' 'it''s a temporary'");
  EXPECT_EQ(listed(std::string_view("a view").substr(2)), "text 'view' 'it''s a temporary'");
  EXPECT_EQ(listed("a literal"), "text 'a literal' 'it''s a temporary'");
  EXPECT_EQ(listed(none), "null NULL 'it''s a temporary'");
  EXPECT_EQ(listed(std::string()), "text '' 'it''s a temporary'");
  EXPECT_EQ(listed(std::int64_t(1) << 40), "real 1099511627776.0 'it''s a temporary'");
  EXPECT_EQ(listed(false), "integer 0 'it''s a temporary'");
  // A failing request names the listed statement, with nothing of its values.
  EXPECT_EQ(errorOf([&] { conn_->request("SELECT ? FROM nowhere", {kept}); }),
            "Error while executing SELECT ? FROM nowhere (no such table: nowhere)");
}

TEST_F(SqliteConnectionTest, OnlyHeldResultSetsStayRegistered) {
  for (int i = 0; i < 1000; ++i) conn_->request("SELECT v FROM t");
  EXPECT_TRUE(conn_->get_requests().empty()) << "results nobody holds are released at once";
  auto held = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("SELECT v FROM t"));
  ASSERT_EQ(conn_->get_requests().size(), 1u);
  EXPECT_EQ(conn_->get_requests()[0], held);
  held->close();
  held->close();
  EXPECT_TRUE(conn_->get_requests().empty());
  EXPECT_TRUE(held->next().isNull());
}

TEST_F(SqliteConnectionTest, CloseReleasesResultsAndBlobsThenTheDatabase) {
  conn_->request("UPDATE t SET content = ? WHERE id = 1", rt::makeArray({rt::makeRecord({{"zeroBlobSize", 8}})}));
  auto a = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("SELECT v FROM t"));
  auto b = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("SELECT id FROM t"));
  auto blob = conn_->blobOpen("t", "content", 1);
  EXPECT_EQ(conn_->get_requests().size(), 2u);
  EXPECT_EQ(conn_->get_blobs().size(), 1u);
  conn_->close();
  EXPECT_TRUE(conn_->get_requests().empty());
  EXPECT_TRUE(conn_->get_blobs().empty());
  EXPECT_TRUE(a->get_cache().empty());
  EXPECT_EQ(errorOf([&] { b->next(); }), "The connection of this result set was closed");
  EXPECT_TRUE(blob->b.isNull());
  EXPECT_FALSE(conn_->c.isNull()) << "the closed handle stays";
  EXPECT_EQ(errorOf([&] { conn_->request("SELECT 1"); }), "Error while executing SELECT 1 (Database is closed)");
  conn_->close();
}

// A result set its connection's close ended (on any thread) says so when it
// is read, whether its rows waited, were cached or were all handed out; one
// that was closed on its own before reads as ended.
TEST_F(SqliteConnectionTest, AResultSetReadAfterItsConnectionClosedSaysSo) {
  const std::string closed = "The connection of this result set was closed";
  using Read = std::function<void(db::SqliteResultSet&)>;
  const std::pair<const char*, Read> reads[] = {
      {"next", [](db::SqliteResultSet& rs) { rs.next(); }},
      {"hasNext", [](db::SqliteResultSet& rs) { rs.hasNext(); }},
      {"doNext", [](db::SqliteResultSet& rs) { rs.doNext(); }},
      {"results", [](db::SqliteResultSet& rs) { rs.results(); }},
      {"length", [](db::SqliteResultSet& rs) { rs.get_length(); }},
      {"nfields", [](db::SqliteResultSet& rs) { rs.get_nfields(); }},
      {"getResult", [](db::SqliteResultSet& rs) { rs.getResult(0); }},
      {"getIntResult", [](db::SqliteResultSet& rs) { rs.getIntResult(0); }},
      {"getFloatResult", [](db::SqliteResultSet& rs) { rs.getFloatResult(0); }},
  };
  for (const auto& [what, read] : reads) {
    for (int state = 0; state < 3; ++state) {
      for (bool elsewhere : {false, true}) {
        auto conn = db::Sqlite::open(dir_.path("test.db"));
        auto rs = std::static_pointer_cast<db::SqliteResultSet>(conn->request("SELECT v FROM t ORDER BY id"));
        if (state == 1) rs->get_length();  // every row waits in the cache
        if (state == 2) rs->results();     // every row handed out
        if (elsewhere) std::thread([conn] { conn->close(); }).join();
        else conn->close();
        EXPECT_EQ(errorOf([&] { read(*rs); }), closed) << what << " in state " << state << (elsewhere ? " on another thread" : "");
        rs->close();
        EXPECT_EQ(errorOf([&] { read(*rs); }), closed) << what << " after its own close";
      }
    }
  }
  auto conn = db::Sqlite::open(dir_.path("test.db"));
  auto own = std::static_pointer_cast<db::SqliteResultSet>(conn->request("SELECT v FROM t"));
  auto count = conn->request("UPDATE t SET v = v");
  own->close();
  conn->close();
  EXPECT_TRUE(own->next().isNull());
  EXPECT_FALSE(own->hasNext());
  EXPECT_EQ(count->get_length(), 5) << "a changing statement's count was read before the close";
}

TEST_F(SqliteConnectionTest, BlobsReadAndWriteInPieces) {
  conn_->request("UPDATE t SET content = ? WHERE id = 2", rt::makeArray({rt::makeRecord({{"zeroBlobSize", 5000}})}));
  auto blob = conn_->blobOpen("t", "content", 2);
  ASSERT_EQ(blob->size(), 5000);
  auto data = std::make_shared<rt::Bytes>(5000);
  for (int i = 0; i < 5000; ++i) data->data[i] = static_cast<std::uint8_t>(i % 251);
  blob->write(data, 5000, 0, 0);
  blob->write(nullptr, 10, 0, 0);
  auto back = std::make_shared<rt::Bytes>(5000);
  blob->read(back, 2048, 0, 0);
  blob->read(back, 2048, 2048, 2048);
  blob->read(back, 904, 4096, 4096);
  EXPECT_EQ(back->data, data->data);
  EXPECT_EQ(errorOf([&] { blob->read(nullptr, 1, 0, 0); }), rt::NULL_OBJECT_REFERENCE);
  EXPECT_NE(errorOf([&] { blob->read(back, 10, 4995, 0); }).find("past the end of the buffer"), std::string::npos);
  EXPECT_EQ(conn_->request("SELECT content FROM t WHERE id = 2")->next().get("content").asBytes()->data, data->data);

  blob->close();
  blob->close();
  EXPECT_TRUE(conn_->get_blobs().empty());
  EXPECT_EQ(errorOf([&] { blob->size(); }), "BLOB field not open");
  EXPECT_EQ(errorOf([&] { blob->write(data, 1, 0, 0); }), "BLOB field not open");

  conn_->request("UPDATE t SET content = ? WHERE id = 3", rt::makeArray({rt::makeRecord({{"zeroBlobSize", 0}})}));
  EXPECT_EQ(conn_->blobOpen("t", "content", 3)->size(), 0);
  EXPECT_EQ(errorOf([&] { conn_->blobOpen("t", "content", 99); }), "no such rowid: 99");
  EXPECT_TRUE(conn_->get_blobs().empty()) << "a failed open registers nothing";
}

TEST_F(SqliteConnectionTest, ClassesAreReachableByName) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("SqliteConnection");
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(rt::Std::is(Dynamic(conn_), *rt::ClassInfo::byName("Connection")));
  Dynamic other = rt::Dynamic::fromObject(cls->createInstance(std::vector<Dynamic>{dir_.path("test.db")}));
  Dynamic rs = other.get("request")("SELECT v FROM t WHERE id > ?", rt::makeArray({3}));
  EXPECT_TRUE(rt::Std::is(rs, *rt::ClassInfo::byName("ResultSet")));
  EXPECT_EQ(rs.get("length").asInt(), 2);
  EXPECT_EQ(rs.get("next")().get("v").asInt(), 40);
  EXPECT_EQ(other.get("requests").asArray()->length(), 1u);
  Dynamic viaStatic = rt::ClassInfo::byName("Sqlite")->value().get("open")(dir_.path("test.db"));
  EXPECT_EQ(viaStatic.get("dbName")().asString(), "SQLite");
  conn_->request("UPDATE t SET content = x'0102' WHERE id = 4");
  Dynamic blob = rt::Dynamic::fromObject(
      rt::ClassInfo::byName("SqliteBlob")->createInstance(std::vector<Dynamic>{other, "t", "content", 4}));
  EXPECT_EQ(blob.get("size")().asInt(), 2);
  other.get("close")();
  viaStatic.get("close")();
  EXPECT_TRUE(blob.get("b").isNull());
}

// The session-tracked connection of Lua programs extends close like this.
class HookedConnection : public SqliteConnection {
 public:
  using SqliteConnection::SqliteConnection;
  void close() override {
    SqliteConnection::close();
    ++closed;
  }
  int closed = 0;
};

TEST_F(SqliteConnectionTest, ASubclassExtendsClose) {
  auto hooked = std::make_shared<HookedConnection>(dir_.path("test.db"));
  auto rs = hooked->request("SELECT v FROM t");
  Dynamic(std::static_pointer_cast<SqliteConnection>(hooked)).get("close")();
  EXPECT_EQ(hooked->closed, 1) << "close by name reaches the override";
  EXPECT_TRUE(hooked->get_requests().empty());
}

// A connection whose request runs another listed-in-place request before
// its own, as a wrapper adding bookkeeping might.
class Nesting : public dbtest::TestConnection {
 public:
  explicit Nesting(std::shared_ptr<SqliteConnection> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<db::ResultSet> request(const std::string& sql, const Dynamic& params) override {
    inner_->request("INSERT INTO log VALUES (?, ?)", {"before", sql});
    return inner_->request(sql, params);
  }

 private:
  std::shared_ptr<SqliteConnection> inner_;
};

TEST_F(SqliteConnectionTest, ValuesListedInPlaceBindLikeAnArray) {
  conn_->request("CREATE TABLE log (what, sql)");
  std::shared_ptr<db::Connection> nesting = std::make_shared<Nesting>(conn_);
  nesting->request("INSERT INTO t (v) VALUES (?)", {"outer"});
  EXPECT_EQ(count("log"), 1);
  EXPECT_EQ(conn_->request("SELECT count(*) FROM t WHERE v = ?", {"outer"})->getIntResult(0), 1);
  EXPECT_EQ(conn_->request("SELECT sql FROM log WHERE what = ?", {"before"})->getResult(0).asString(),
            "INSERT INTO t (v) VALUES (?)");
}

TEST_F(SqliteConnectionTest, EveryKindOfValueListedInPlaceBindsAsInAnArray) {
  const Dynamic values[] = {Dynamic(),        Dynamic(true), Dynamic(7),   Dynamic(std::int64_t(1) << 40),
                            Dynamic(2.5),     Dynamic("it's"), Dynamic(std::make_shared<rt::Bytes>(3)),
                            rt::makeRecord({{"zeroBlobSize", 2}}), rt::makeArray({1, 2})};
  const std::string sql = "SELECT typeof(?1) || ' ' || quote(?1) AS q";
  for (const Dynamic& v : values) {
    std::string listed = conn_->request(sql.c_str(), {v})->getResult(0).toString();
    EXPECT_EQ(listed, conn_->request(sql, rt::makeArray({v}))->getResult(0).toString()) << v.toString();
  }
  EXPECT_EQ(errorOf([&] { conn_->request("SELECT ?", {1, 2}); }),
            errorOf([&] { conn_->request("SELECT ?", rt::makeArray({1, 2})); }));
  // More values than are read in place on the stack.
  EXPECT_EQ(conn_->request("SELECT ?1 || ?2 || ?17 || ?20 AS q",
                           {"a", 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, std::string("q"), 18, 19, 20})
                ->getResult(0)
                .asString(),
            "a2q20");
}

TEST_F(SqliteConnectionTest, AWorkerThreadSharesTheConnection) {
  conn_->request("CREATE TABLE w (n)");
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) conn_->request("INSERT INTO w VALUES (?)", rt::makeArray({i}));
  });
  int seen = 0;
  for (int i = 0; i < 200; ++i) seen = std::max(seen, count("w"));
  worker.join();
  EXPECT_EQ(count("w"), 200);
  EXPECT_TRUE(conn_->get_requests().empty());
}

// Two threads writing on one connection in the turn, as calls from scripts
// are, each keeping its last result so that the next one is made anew: a
// write that takes the connection back to make its result does so without
// the turn, as the other thread may hold the connection and wait for the
// turn. Both go on to the end.
int writeFromTwoThreads(const std::shared_ptr<SqliteConnection>& conn) {
  rt::shareObjects();  // as the first Lua thread's start does
  conn->request("PRAGMA journal_mode = MEMORY");  // short writes, many of them
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  std::atomic<int> ended(0);
  auto writer = [&] {
    std::shared_ptr<db::ResultSet> kept;
    // Counts of 1 and 2 by turns, so that no result is taken for the last one.
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      rt::TurnUse turn;
      kept = conn->request(i % 2 ? "INSERT INTO t (v) VALUES (1)" : "INSERT INTO t (v) VALUES (1), (2)");
    }
    ++ended;
  };
  std::thread one(writer), two(writer);
  one.detach();  // a thread that hangs cannot be joined
  two.detach();
  for (int i = 0; i < 100 && ended < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::_Exit(ended == 2 ? 0 : 1);
}

TEST_F(SqliteConnectionTest, TwoThreadsWritingInTheTurnBothGoOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // objects shared in a process of its own
  EXPECT_EXIT(writeFromTwoThreads(conn_), ::testing::ExitedWithCode(0), "");
}

// Closing the project connection closes the result sets that other threads
// (a Lua thread reading a file, say) are reading at that moment: their reads
// end, and the next one says why.
TEST_F(SqliteConnectionTest, ClosingWhileAnotherThreadReadsEndsItsRowsCleanly) {
  conn_->request("BEGIN TRANSACTION");
  for (int i = 0; i < 300; ++i) conn_->request("INSERT INTO t (v) VALUES (?)", rt::makeArray({i}));
  conn_->request("COMMIT");
  for (int round = 0; round < 100; ++round) {
    auto conn = db::Sqlite::open(dir_.path("test.db"));
    auto rs = std::static_pointer_cast<db::SqliteResultSet>(conn->request("SELECT v FROM t"));
    if (round % 2) rs->get_length();  // the rows wait in the cache
    std::thread reader([rs] {
      try {
        while (!rs->next().isNull()) {
        }
      } catch (const rt::Error&) {
      }
    });
    conn->close();
    reader.join();
    EXPECT_EQ(errorOf([&] { rs->next(); }), "The connection of this result set was closed");
  }
}

TEST_F(SqliteConnectionTest, ClosingWhileAnotherThreadReadsABlobEndsItsReadsCleanly) {
  conn_->request("UPDATE t SET content = ? WHERE id = 2", rt::makeArray({rt::makeRecord({{"zeroBlobSize", 4096}})}));
  for (int round = 0; round < 100; ++round) {
    auto conn = db::Sqlite::open(dir_.path("test.db"));
    auto blob = conn->blobOpen("t", "content", 2);
    std::thread reader([blob] {
      auto data = std::make_shared<rt::Bytes>(16);
      try {
        for (int i = 0; i < 2000; ++i) blob->read(data, 16, 0, i % 4000);
      } catch (const rt::Error&) {
      }
    });
    conn->close();
    reader.join();
    EXPECT_EQ(errorOf([&] { blob->size(); }), "BLOB field not open");
  }
}

// A result set whose connection field was replaced can no longer take itself
// off the list: closing must still end.
TEST_F(SqliteConnectionTest, CloseEndsWhateverTheListHolds) {
  auto conn = db::Sqlite::open(dir_.path("test.db"));
  auto rs = std::static_pointer_cast<db::SqliteResultSet>(conn->request("SELECT v FROM t"));
  rs->connection = nullptr;
  auto closedEarlier = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("SELECT v FROM t"));
  closedEarlier->close();
  conn->set_requests({rs, closedEarlier});
  conn->close();
  EXPECT_EQ(errorOf([&] { rs->next(); }), "The connection of this result set was closed");
  EXPECT_TRUE(closedEarlier->next().isNull()) << "closed before, on its own";
}

}  // namespace

// Threads sharing one result set, some asking hasNext before each row and
// some not, get every row once between them, each in the order of the rows.
TEST_F(SqliteConnectionTest, ThreadsSharingAResultSetGetEveryRowOnce) {
  conn_->request("BEGIN TRANSACTION");
  for (int i = 0; i < 3000; ++i) conn_->request("INSERT INTO t (v) VALUES (?)", {i});
  conn_->request("COMMIT");
  const int rows = count();
  for (int round = 0; round < 20; ++round) {
    auto rs = conn_->request("SELECT id FROM t ORDER BY id");
    std::vector<std::vector<std::int64_t>> seen(3);
    auto reader = [&](std::vector<std::int64_t>& ids, bool asks) {
      for (;;) {
        if (asks && !rs->hasNext()) break;
        Dynamic row = rs->next();
        // Another thread may take the row hasNext saw: only an empty next ends.
        if (row.isNull()) {
          if (asks) continue;
          break;
        }
        ids.push_back(row.get("id").asInt());
      }
    };
    std::thread a(reader, std::ref(seen[0]), true);
    std::thread b(reader, std::ref(seen[1]), round % 2 == 0);
    reader(seen[2], true);
    a.join();
    b.join();
    std::vector<std::int64_t> all;
    for (auto& ids : seen) {
      EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
      all.insert(all.end(), ids.begin(), ids.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(static_cast<int>(all.size()), rows);
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a row handed out twice";
  }
}

// The row hasNext read stays the next one whatever is asked in between,
// and closing from another thread drops it.
TEST_F(SqliteConnectionTest, TheRowHasNextReadIsTheNextOne) {
  auto rs = std::static_pointer_cast<db::SqliteResultSet>(conn_->request("SELECT v FROM t ORDER BY id"));
  EXPECT_EQ(rs->next().get("v").asInt(), 10);
  ASSERT_TRUE(rs->hasNext());
  EXPECT_EQ(rs->getIntResult(0), 20);
  ASSERT_EQ(rs->get_cache().size(), 1u);
  EXPECT_EQ(rs->get_length(), 4) << "the row read ahead counts, then those length read";
  auto cache = rs->get_cache();
  ASSERT_EQ(cache.size(), 4u);
  EXPECT_EQ(cache[0].get("v").asInt(), 20);
  EXPECT_EQ(cache[3].get("v").asInt(), 50);
  EXPECT_EQ(rs->next().get("v").asInt(), 20);
  EXPECT_EQ(rs->next().get("v").asInt(), 30);
  rs->set_cache({rt::makeRecord({{"v", 7}})});
  EXPECT_EQ(rs->next().get("v").asInt(), 7);
  EXPECT_TRUE(rs->next().isNull()) << "the rows the cache held were replaced";

  for (int round = 0; round < 50; ++round) {
    auto conn = db::Sqlite::open(dir_.path("test.db"));
    auto held = conn->request("SELECT v FROM t");
    ASSERT_TRUE(held->hasNext());
    std::thread closer([conn] { conn->close(); });
    closer.join();
    EXPECT_EQ(errorOf([&] { held->next(); }), "The connection of this result set was closed");
    EXPECT_EQ(errorOf([&] { held->hasNext(); }), "The connection of this result set was closed");
  }
}

// A script may give the connection the handle of another database: its
// statements and their counts are then that database's.
TEST_F(SqliteConnectionTest, AConnectionGivenAnotherHandleRunsOnIt) {
  auto other = db::Sqlite::open(dir_.path("other.db"));
  other->request("CREATE TABLE t (id INTEGER PRIMARY KEY, v, content BLOB)");
  Dynamic self = Dynamic::fromObject(conn_);
  Dynamic mine = rt::Reflect::field(self, "c");
  rt::Reflect::setField(self, "c", other->c);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(conn_->request("INSERT INTO t (v) VALUES (?)", {i})->get_length(), 1);
  EXPECT_EQ(conn_->request("UPDATE t SET v = v + 1")->get_length(), 3);
  auto rs = conn_->request("SELECT v FROM t ORDER BY id");
  EXPECT_TRUE(rs->hasNext());
  EXPECT_EQ(rs->next().get("v").asInt(), 1);
  rt::Reflect::setField(self, "c", mine);
  EXPECT_EQ(conn_->request("UPDATE t SET v = v + 1")->get_length(), 5);
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(other->request("SELECT count(*) FROM t")->getIntResult(0), 3);
  EXPECT_EQ(rs->next().get("v").asInt(), 2) << "a result set reads on from the database it came from";
  other->close();
}

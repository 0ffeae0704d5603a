#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "hlua/SessionTestSupport.h"
#include "rt/Trace.h"

using qntest::SessionTest;

namespace {

std::string dbPath(const char* name) { return std::string(std::getenv("QN_STORAGE_DIR")) + "/" + name; }

// The values of t.v in the file, read through a connection of its own, as
// the file holds them once every other connection has gone.
std::string storedRows(const std::string& path) {
  ::sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "(cannot open)";
  }
  ::sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT v FROM t ORDER BY v", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) out += (out.empty() ? "" : ",") + std::to_string(sqlite3_column_int(st, 0));
  } else {
    out = "(no table)";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// What the program traces, while it lives.
struct TraceLines {
  TraceLines() {
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos&) {
      std::lock_guard lock(m);
      lines.push_back(v.toString());
    });
  }
  ~TraceLines() { rt::setTraceHandler(nullptr); }
  std::string all() {
    std::lock_guard lock(m);
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
  std::mutex m;
  std::vector<std::string> lines;
};

}  // namespace

// A short list of plain values is bound straight from the script's table;
// a list of 17 goes through the general conversion. Both must bind every
// kind of value alike, and fail alike.
TEST_F(SessionTest, ParametersFromAScriptTableBindAsTheirValuesWould) {
  std::string path = dbPath("sqlight-params.db");
  std::remove(path.c_str());
  run(qntest::withValues(R"lua(
    local db = Lib.SQLight.Connection.new("$path")
    local short = "SELECT typeof(?1) AS t, quote(?1) AS q"
    local long = short .. " WHERE ?17 IS NULL OR 1"
    local function both(v)
      local a = db:request(short, {v}):next()
      local list = {}
      for i = 1, 17 do list[i] = v end
      local b = db:request(long, list):next()
      return a.t .. " " .. a.q, b.t .. " " .. b.q
    end
    local cases = {
      {7, "integer 7"}, {0, "integer 0"}, {-0.0, "real 0.0"}, {2147483647, "integer 2147483647"},
      {2147483648, "real 2147483648.0"}, {-2147483648, "integer -2147483648"}, {2.5, "real 2.5"},
      {1e300, "real 1.0e+300"}, {0/0, "null NULL"}, {true, "integer 1"}, {false, "integer 0"},
      {"", "text ''"}, {"it's", "text 'it''s'"}, {"a\0b", "text 'a'"}, {"\195\169", "text '\195\169'"},
    }
    for i, c in ipairs(cases) do
      local a, b = both(c[1])
      if a ~= b or a ~= c[2] then print("case " .. i .. ": " .. a .. " / " .. b .. " / " .. c[2]) end
    end

    -- A statement used again with fewer values: the rest are null.
    db:request("CREATE TABLE t (a, b, c)")
    db:request("INSERT INTO t VALUES (?, ?, ?)", {1, "x", true})
    db:request("INSERT INTO t VALUES (?, ?, ?)", {2})
    local r = db:request("SELECT a, b, c FROM t WHERE a = 2"):next()
    if r.b ~= nil or r.c ~= nil then print("left-over values bound") end
    local changed = db:request("UPDATE t SET b = ? WHERE a >= ?", {"y", 1})
    if changed.length ~= 2 then print("changed " .. tostring(changed.length)) end

    -- Lists the general way refuses, or that are too long, fail as before.
    local function fails(params)
      local ok, e = pcall(db.request, db, "INSERT INTO t (a, b) VALUES (?, ?)", params)
      return ok and "ok" or tostring(e)
    end
    for _, c in ipairs({
      {{1, 2, 3}, "3 parameters given for 2 placeholders"},
      {{1, nil, 3}, "Parameters must be an array"},
      {{1, x = 2}, "Parameters must be an array"},
    }) do
      local e = fails(c[1])
      if not e:find("Error while executing INSERT INTO t (a, b) VALUES (?, ?) (", 1, true) or not e:find(c[2], 1, true) then
        print("error: " .. e)
      end
    end
    db:close()
    print("done")
  )lua", {{"$path", path}}));
  std::string printed = console.all();
  EXPECT_TRUE(printed.ends_with(": done\n") && printed.find('\n') + 1 == printed.size()) << printed;
  std::remove(path.c_str());
}

// A transaction is open after commit and rollback. A loop of transactions
// runs as written: startTransaction takes the transaction they began while
// it is untouched. A close that rolls back changes made since then closes
// all the same and says how many it rolled back and why; at the session's
// end the same goes to the log. What a commit stored stays in the file.
TEST_F(SessionTest, WritesAfterCommitAreNeverLostWithoutAWord) {
  std::string path = dbPath("sqlight-transactions.db");
  std::remove(path.c_str());
  run(qntest::withValues(R"lua(
    local db = Lib.SQLight.Connection.new("$path")
    db:request("CREATE TABLE t (v INTEGER)")
    for i = 1, 3 do
      db:startTransaction()
      db:request("INSERT INTO t VALUES (?)", {i})
      db:commit()
    end
    db:startTransaction()
    db:request("INSERT INTO t VALUES (4)")
    db:rollback()
    db:startTransaction()
    print("loop", db:request("SELECT count(*) AS n FROM t"):next().n)
    db:commit()
    db:request("INSERT INTO t VALUES (5)")
    db:request("INSERT INTO t VALUES (6)")
    print("seen", db:request("SELECT count(*) AS n FROM t"):next().n)
    -- Changed since commit: another BEGIN inside it is refused as before.
    print("start", (pcall(db.startTransaction, db)))
    print("close", select(2, pcall(db.close, db)))
    -- A close that rolls back nothing says nothing.
    local quiet = Lib.SQLight.Connection.new("$path")
    quiet:startTransaction()
    quiet:request("SELECT 1")
    quiet:commit()
    print("quiet", pcall(quiet.close, quiet))
    -- Rows after rollback, and rows after startTransaction, alike.
    local after = Lib.SQLight.Connection.new("$path")
    after:startTransaction()
    after:request("INSERT INTO t VALUES (7)")
    after:rollback()
    after:request("UPDATE t SET v = v WHERE v <= 2")
    print("rollback", select(2, pcall(after.close, after)))
    local started = Lib.SQLight.Connection.new("$path")
    started:startTransaction()
    started:request("DELETE FROM t")
    print("started", select(2, pcall(started.close, started)))
    -- The session's end finds this one open with a change.
    last = Lib.SQLight.Connection.new("$path")
    last:startTransaction()
    last:request("INSERT INTO t VALUES (8)")
    last:commit()
    last:request("INSERT INTO t VALUES (9)")
  )lua", {{"$path", path}}));
  std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 7u) << console.all();
  EXPECT_NE(lines[0].find("loop\t3"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("seen\t5"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("start\tfalse"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("close\tClosing the database rolled back 2 changes made after the last commit() "
                          "(commit() begins the next transaction): closing ends the open transaction without "
                          "committing it; call commit() before close()"),
            std::string::npos)
      << lines[3];
  EXPECT_NE(lines[4].find("quiet\ttrue"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find("rollback\tClosing the database rolled back 2 changes made after the last rollback()"),
            std::string::npos)
      << lines[5];
  EXPECT_NE(lines[6].find("started\tClosing the database rolled back 3 changes made after startTransaction()"),
            std::string::npos)
      << lines[6];
  // The closed connections left the session: only the last is still its own.
  // Row 9 waits in the last connection's transaction, unseen.
  EXPECT_EQ(storedRows(path), "1,2,3,8");
  TraceLines trace;
  disposeRun();
  EXPECT_NE(trace.all().find("rolled back 1 change made after the last commit()"), std::string::npos) << trace.all();
  EXPECT_EQ(storedRows(path), "1,2,3,8");
  std::remove(path.c_str());
}

// A script that reads a result set after closing its connection is told
// so, whichever read it makes; rows that were waiting are not passed off as
// the end of the result.
TEST_F(SessionTest, AResultSetOfAClosedConnectionRaisesWhenRead) {
  std::string path = dbPath("sqlight-closed.db");
  std::remove(path.c_str());
  run(qntest::withValues(R"lua(
    local db = Lib.SQLight.Connection.new("$path")
    db:request("CREATE TABLE t (v)")
    for i = 1, 3 do db:request("INSERT INTO t VALUES (?)", {i}) end
    local rs = db:request("SELECT v FROM t")
    db:close()
    for _, read in ipairs({
      function() return rs:next() end, function() return rs:hasNext() end,
      function() return rs.length end, function() return rs:getResult(0) end,
      function() return rs:results() end,
    }) do
      print(select(2, pcall(read)))
    end
  )lua", {{"$path", path}}));
  std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 5u) << console.all();
  for (const std::string& line : lines)
    EXPECT_TRUE(line.ends_with("The connection of this result set was closed")) << line;
  std::remove(path.c_str());
}

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hlua/SessionTestSupport.h"

using qntest::SessionTest;

namespace {

std::string dbPath(const char* name) { return std::string(std::getenv("QN_STORAGE_DIR")) + "/" + name; }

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

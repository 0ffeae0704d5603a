#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/Prelude.h"
#include "hlua/SessionTestSupport.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "support/LuaRawFunctions.h"

using qntest::SessionTest;

namespace {

// Every key under Lib, as "path=type" lines in sorted order, walked with
// pairs or with the raw next; a table met again on its own path is not
// walked again.
const char* const DUMP = R"lua(
local walk = ...
local onPath, lines = {}, {}
local function each(t)
  if walk == "next" then
    return function(_, k) return next(t, k) end, t, nil
  end
  return pairs(t)
end
local function dump(t, path)
  if onPath[t] then return end
  onPath[t] = true
  for k, v in each(t) do
    local p = path .. "." .. tostring(k)
    lines[#lines + 1] = p .. "=" .. type(v)
    if type(v) == "table" then dump(v, p) end
  end
  onPath[t] = nil
end
dump(Lib, "Lib")
table.sort(lines)
return table.concat(lines, "\n")
)lua";

struct Case {
  const char* name;
  const char* before;  // what the script does to Lib before the walk
  const char* walk;
};

const Case CASES[] = {
    {"pairs", "", "pairs"},
    {"next", "", "next"},
    {"after one table was read", "local w = Lib.Web.Request", "pairs"},
    {"after the script set fields", "Lib.Media = nil Lib.Str = 5 Lib.Sys.extra = true", "next"},
    {"after reading the metatable", "assert(getmetatable(Lib) == nil)", "pairs"},
    {"after a raw read", "assert(type(rawget(Lib, 'Sys')) == 'table')", "next"},
};

std::string chunk(const Case& c) {
  return std::string("local walk = '") + c.walk + "'\n" + c.before + "\n" + "return (function(...) " + DUMP +
         " end)(walk)";
}

// The same script in an engine given the whole Lib at once.
std::string eagerDump(const hlua::LuaManagerPtr& manager, const hlua::LuaInstancePtr& record, const Case& c) {
  auto lib = hlua::LuaLib::create(rt::Dynamic());
  lib->loadLibs({"base", "debug", "io", "math", "os", "package", "string", "table", "bit32"});
  lib->setVars(hlua::DefaultLuaVars::getNME(manager, record));
  lib->execute(hlua::PRELUDE, rt::Dynamic("system"));
  return lib->execute(chunk(c), rt::Dynamic("dump")).toString();
}

std::string sessionDump(const hlua::LuaManagerPtr& manager, const hlua::LuaInstancePtr& record, const Case& c) {
  manager->runLuaInstance("", record);
  return record->lua->execute(chunk(c), rt::Dynamic("dump")).toString();
}

}  // namespace

// A session's Lib, whose tables are built as the script reads them, shows
// the same keys, however it is walked, as one built whole: on the main
// thread and on a thread of its own (a page's or a Lua thread's).
TEST_F(SessionTest, LibShowsEveryKeyHoweverItIsWalked) {
  for (bool mainThread : {true, false}) {
    for (const Case& c : CASES) {
      std::string eager, lazy;
      auto compare = [&] {
        auto record = make();
        eager = eagerDump(manager, record, c);
        lazy = sessionDump(manager, record, c);
        manager->terminateLuaInstance(record);
      };
      if (mainThread)
        compare();
      else
        std::thread(compare).join();
      EXPECT_GT(std::count(eager.begin(), eager.end(), '\n'), 100) << c.name;
      EXPECT_EQ(lazy, eager) << c.name << (mainThread ? " (main thread)" : " (thread)");
    }
  }
  EXPECT_EQ(console.all(), "");
}

// Lib handed to the program is read whole, and a script's own value for a
// table not read yet stays.
TEST_F(SessionTest, LibHandedToTheProgramIsWhole) {
  rt::Dynamic taken;
  rt::Dynamic project = rt::makeRecord({{"take", rt::makeFunction([&](rt::DynamicArgs a) {
                                           taken = a.empty() ? rt::Dynamic() : a[0];
                                           return rt::Dynamic();
                                         })}});
  auto record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", stage, rt::Dynamic(), console.sink(),
                                         rt::Dynamic(), project);
  manager->runLuaInstance("Lib.Str = 'mine' Lib.Project.take(Lib)", record);
  EXPECT_EQ(console.all(), "");
  ASSERT_TRUE(taken.isRecord());
  rt::Dynamic whole = hlua::DefaultLuaVars::getNME(manager, record).get("Lib");
  for (const std::string& key : whole.asRecord()->keys()) EXPECT_TRUE(taken.asRecord()->has(key)) << key;
  EXPECT_EQ(taken.get("Str").toString(), "mine");
  EXPECT_TRUE(taken.get("Media").isRecord());
  manager->terminateLuaInstance(record);
}

// The raw functions of the base library answer as Lua's own do, errors
// included.
TEST_F(SessionTest, TheRawFunctionsAnswerAsLuasOwn) {
  const char* script = qntest::RAW_FUNCTIONS_SCRIPT;
  auto record = make();
  auto lib = hlua::LuaLib::create(rt::Dynamic());
  lib->loadLibs({"base", "debug", "io", "math", "os", "package", "string", "table", "bit32"});
  std::string own = lib->execute(script, rt::Dynamic("raw")).toString();
  manager->runLuaInstance("", record);
  std::string session = record->lua->execute(script, rt::Dynamic("raw")).toString();
  EXPECT_NE(own.find("bad argument #1 to 'next'"), std::string::npos) << own;
  EXPECT_EQ(session, own);
  manager->terminateLuaInstance(record);
}

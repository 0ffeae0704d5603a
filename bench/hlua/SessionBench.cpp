#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <memory>
#include <string>

#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaManager.h"
#include "nme/app/Headless.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace qnbench {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point firstLine;

int markFirstLine(lua_State*) {
  firstLine = Clock::now();
  return 0;
}

const char* const FIRST_LINE = "mark()";

}  // namespace

// The anchor: a bare engine with the standard libraries, to the first line
// of its chunk.
void BM_BareEngineToFirstLine(benchmark::State& state) {
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "mark", &markFirstLine);
    luaL_dostring(L, FIRST_LINE);
    state.SetIterationTime(std::chrono::duration<double>(firstLine - start).count());
    lua_close(L);
  }
}
BENCHMARK(BM_BareEngineToFirstLine)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);

// A run session from its making to the first line of its script: engine,
// libraries, the whole Lib and the prelude.
void BM_SessionToFirstLine(benchmark::State& state) {
  auto manager = std::make_shared<hlua::LuaManager>();
  rt::Dynamic mark = rt::makeFunction([](rt::DynamicArgs) {
    firstLine = Clock::now();
    return rt::Dynamic();
  });
  rt::Dynamic project = rt::makeRecord({{"mark", mark}});
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    auto record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(),
                                           rt::Dynamic(), rt::Dynamic(), project);
    manager->runLuaInstance("Lib.Project.mark()", record);
    state.SetIterationTime(std::chrono::duration<double>(firstLine - start).count());
    manager->terminateLuaInstance(record);
  }
}
BENCHMARK(BM_SessionToFirstLine)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);

// Ending a session whose script left 1,000 listeners and 100 running timers.
void BM_TerminateSessionWithListenersAndTimers(benchmark::State& state) {
  nme::app::Headless app(100, 100);
  auto manager = std::make_shared<hlua::LuaManager>();
  const char* script = R"lua(
    local sprites = {}
    for i = 1, 50 do sprites[i] = Lib.Media.Display.Sprite.new() end
    held = sprites
    for i = 1, 1000 do
      sprites[i % 50 + 1].addEventListener("event" .. (i % 20), function() end)
    end
    timers = {}
    for i = 1, 100 do
      local t = Lib.Media.Utils.Timer.new(1000, 0)
      t.addEventListener("timer", function() end)
      t:start()
      timers[i] = t
    end
  )lua";
  for (auto _ : state) {
    auto record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(),
                                           rt::Dynamic(), rt::Dynamic(), rt::Dynamic());
    manager->runLuaInstance(script, record);
    Clock::time_point start = Clock::now();
    manager->terminateLuaInstance(record);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_TerminateSessionWithListenersAndTimers)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);

// Building the whole Lib of one session (every table, every function).
void BM_BuildLib(benchmark::State& state) {
  auto manager = std::make_shared<hlua::LuaManager>();
  auto record = manager->makeLuaInstance(rt::Dynamic(), "main", nullptr, rt::Dynamic(), rt::Dynamic(), rt::Dynamic(),
                                         rt::makeRecord({}));
  hlua::DefaultLuaVars::getNME(manager, record);  // the shared class lookups, once per program
  for (auto _ : state) benchmark::DoNotOptimize(hlua::DefaultLuaVars::getNME(manager, record));
  manager->terminateLuaInstance(record);
}
BENCHMARK(BM_BuildLib)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace qnbench

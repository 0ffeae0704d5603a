#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaProject.h"
#include "Figures.h"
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

// A whole session, made, run and ended, beside a bare engine (newstate,
// openlibs, dostring, close) running the same line, in turn, rounds times
// in one run. The session is made as a Lua page's is (web owner list, the
// project table, a time limit) and its line reads one table of Lib; on the
// main thread, or on a thread of its own as a page's or a Lua thread's
// session is. The figure is the ratio of the two per-session times, the
// median of the rounds.
void BM_SessionVsBareEngine(benchmark::State& state, bool onMainThread) {
  constexpr int ROUNDS = 9, PER_ROUND = 2000;
  const char* line = "local s = 'hello from ' .. tostring(Lib.Web ~= nil)";
  std::vector<double> bare, ours, ratios;
  auto measure = [&] {
    auto manager = std::make_shared<hlua::LuaManager>();
    rt::Dynamic project = hlua::declare::LuaProject::getDeclaration();
    for (int round = 0; round < ROUNDS; ++round) {
      Clock::time_point t0 = Clock::now();
      for (int i = 0; i < PER_ROUND; ++i) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        luaL_dostring(L, line);
        lua_close(L);
      }
      Clock::time_point t1 = Clock::now();
      for (int i = 0; i < PER_ROUND; ++i) {
        auto record = manager->makeLuaInstance(hlua::LuaManager::luaWebSessions, "/page.lua", nullptr, rt::Dynamic(),
                                               rt::Dynamic(), rt::Dynamic(), project);
        record->deadline = Clock::now() + std::chrono::seconds(30);
        manager->runLuaInstance(line, record);
        manager->terminateLuaInstance(record);
      }
      Clock::time_point t2 = Clock::now();
      double b = std::chrono::duration<double, std::micro>(t1 - t0).count() / PER_ROUND;
      double o = std::chrono::duration<double, std::micro>(t2 - t1).count() / PER_ROUND;
      bare.push_back(b);
      ours.push_back(o);
      ratios.push_back(o / b);
    }
  };
  for (auto _ : state) {
    if (onMainThread)
      measure();
    else
      std::thread(measure).join();
  }
  qnbench::Figures fb = qnbench::figures(bare), fo = qnbench::figures(ours), fr = qnbench::figures(ratios);
  state.counters["bare_us"] = fb.median;
  state.counters["session_us"] = fo.median;
  state.counters["session_min_us"] = fo.min;
  state.counters["session_max_us"] = fo.max;
  state.counters["ratio"] = fr.median;
  state.counters["ratio_min"] = fr.min;
  state.counters["ratio_max"] = fr.max;
}
BENCHMARK_CAPTURE(BM_SessionVsBareEngine, page_thread, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SessionVsBareEngine, main_thread, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

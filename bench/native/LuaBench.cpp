#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "native/Registry.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Turn.h"
#include "rt/Record.h"

namespace qnbench {

class Accumulator : public rt::Object {
  QN_OBJECT(Accumulator)
 public:
  double tick() { return ++ticks; }
  double add(double a, double b) { return total += a + b; }
  double measure(const std::string& text) { return total += static_cast<double>(text.size()); }
  double weigh(const std::shared_ptr<Accumulator>& other) { return total += other ? other->ticks : 0; }
  double sumValues(const rt::Dynamic& table) {
    if (const rt::Array* a = table.asArray())
      for (const rt::Dynamic& v : a->items) total += v.asFloat();
    return total;
  }
  double sumNumbers(const std::vector<double>& numbers) {
    for (double v : numbers) total += v;
    return total;
  }
  double get_level() const { return level; }
  void set_level(double v) { level = v; }
  double ticks = 0;
  double total = 0;
  double level = 0;
};

QN_REGISTER_CLASS(Accumulator, "bench.lua.Accumulator", rt::Object) {
  c.method("tick", &Accumulator::tick);
  c.method("add", &Accumulator::add);
  c.method("measure", &Accumulator::measure);
  c.method("weigh", &Accumulator::weigh);
  c.method("sumValues", &Accumulator::sumValues);
  c.method("sumNumbers", &Accumulator::sumNumbers);
  c.prop("level", &Accumulator::get_level, &Accumulator::set_level);
}

constexpr int CALLS = 1000000;

// One loop per call shape; the reflected method and the plain C function of
// the same name do the same work, so the pairs differ only in the bridge.
std::string loop(const std::string& call) {
  return "local c, other = target, other local text = 'twelve chars' for i = 1, " + std::to_string(CALLS) + " do " +
         call + " end";
}
const char* const SHAPES[] = {"c:tick()", "c:add(i, 1)", "c:measure(text)", "c:weigh(other)"};

const std::vector<std::string> LIBRARIES{"base", "debug", "io", "math", "os", "package", "string", "table", "bit32"};

rt::Dynamic primitive(const char* name, int argc) { return native::load("luaLib", name, argc); }

rt::Dynamic newEngine() {
  rt::Dynamic engine = primitive("lua_create", 4)(nullptr, nullptr, nullptr, nullptr);
  primitive("lua_load_libs", 2)(engine, rt::Conv<std::vector<std::string>>::to(LIBRARIES));
  return engine;
}

// Through the engine module: reflected C++ methods on program objects.
void BM_LuaCallsReflectedMethod(benchmark::State& state) {
  rt::Dynamic engine = newEngine();
  auto target = std::make_shared<Accumulator>();
  auto other = std::make_shared<Accumulator>();
  primitive("lua_load_context", 2)(
      engine, rt::makeRecord({{"target", rt::Dynamic(target)}, {"other", rt::Dynamic(other)}}));
  rt::Dynamic execute = primitive("lua_execute", 3);
  const std::string text = loop(SHAPES[state.range(0)]);
  for (auto _ : state) execute(engine, text, "bench");
  benchmark::DoNotOptimize(target->total);
  state.SetLabel(SHAPES[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_LuaCallsReflectedMethod)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The baseline: the same loops over plain lua_CFunctions doing the same work
// on a plain struct behind a userdata.
struct PlainTarget {
  double ticks = 0;
  double total = 0;
};
const char* const PLAIN_META = "bench.PlainTarget";

PlainTarget* plainAt(lua_State* L, int index) { return static_cast<PlainTarget*>(lua_touserdata(L, index)); }

int plainTick(lua_State* L) {
  lua_pushnumber(L, ++plainAt(L, 1)->ticks);
  return 1;
}
int plainAdd(lua_State* L) {
  PlainTarget* t = plainAt(L, 1);
  lua_pushnumber(L, t->total += lua_tonumber(L, 2) + lua_tonumber(L, 3));
  return 1;
}
int plainMeasure(lua_State* L) {
  PlainTarget* t = plainAt(L, 1);
  size_t length = 0;
  lua_tolstring(L, 2, &length);
  lua_pushnumber(L, t->total += static_cast<double>(length));
  return 1;
}
int plainWeigh(lua_State* L) {
  PlainTarget* t = plainAt(L, 1);
  PlainTarget* other = plainAt(L, 2);
  lua_pushnumber(L, t->total += other ? other->ticks : 0);
  return 1;
}

void pushPlainTarget(lua_State* L) {
  new (lua_newuserdata(L, sizeof(PlainTarget))) PlainTarget();
  luaL_setmetatable(L, PLAIN_META);
}

// The loop of a shape over targets whose methods are the given functions.
void runPlainLoop(benchmark::State& state, const luaL_Reg* methods) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_newmetatable(L, PLAIN_META);
  lua_createtable(L, 0, 4);
  luaL_setfuncs(L, methods, 0);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  pushPlainTarget(L);
  lua_setglobal(L, "target");
  pushPlainTarget(L);
  lua_setglobal(L, "other");
  const std::string text = loop(SHAPES[state.range(0)]);
  for (auto _ : state) {
    luaL_loadstring(L, text.c_str());
    lua_pcall(L, 0, 0, 0);
  }
  lua_close(L);
  state.SetLabel(SHAPES[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * CALLS);
}

void BM_LuaCallsPlainCFunction(benchmark::State& state) {
  const luaL_Reg methods[] = {{"tick", plainTick}, {"add", plainAdd}, {"measure", plainMeasure}, {"weigh", plainWeigh}, {nullptr, nullptr}};
  runPlainLoop(state, methods);
}
BENCHMARK(BM_LuaCallsPlainCFunction)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The anchor of a call once objects are shared between threads: the same
// plain lua_CFunctions, each taking one mutex around the same work, as a
// hand-written binding guarding its objects for threads would.
std::mutex plainLock;

template <lua_CFunction F>
int locked(lua_State* L) {
  std::lock_guard guard(plainLock);
  return F(L);
}

void BM_LuaCallsPlainLockedCFunction(benchmark::State& state) {
  const luaL_Reg methods[] = {{"tick", locked<plainTick>},
                              {"add", locked<plainAdd>},
                              {"measure", locked<plainMeasure>},
                              {"weigh", locked<plainWeigh>},
                              {nullptr, nullptr}};
  runPlainLoop(state, methods);
}
BENCHMARK(BM_LuaCallsPlainLockedCFunction)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A property written and read by name, beside metamethods of a plain
// userdata that tell the same name and do the same work.
const char* const PROPERTY_SHAPES[] = {"c.level = i", "local v = c.level"};

void BM_LuaReachesReflectedProperty(benchmark::State& state) {
  rt::Dynamic engine = newEngine();
  auto target = std::make_shared<Accumulator>();
  primitive("lua_load_context", 2)(engine, rt::makeRecord({{"target", rt::Dynamic(target)}}));
  rt::Dynamic execute = primitive("lua_execute", 3);
  const std::string text = loop(PROPERTY_SHAPES[state.range(0)]);
  for (auto _ : state) execute(engine, text, "bench");
  benchmark::DoNotOptimize(target->level);
  state.SetLabel(PROPERTY_SHAPES[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_LuaReachesReflectedProperty)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

bool isLevel(lua_State* L) {
  size_t length = 0;
  const char* key = lua_tolstring(L, 2, &length);
  return key && length == 5 && std::memcmp(key, "level", 5) == 0;
}
int plainIndex(lua_State* L) {
  if (!isLevel(L)) return luaL_error(L, "no such field");
  lua_pushnumber(L, plainAt(L, 1)->total);
  return 1;
}
int plainNewIndex(lua_State* L) {
  if (!isLevel(L)) return luaL_error(L, "no such field");
  plainAt(L, 1)->total = lua_tonumber(L, 3);
  return 0;
}

void BM_LuaReachesPlainMetamethod(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_newmetatable(L, PLAIN_META);
  lua_pushcfunction(L, plainIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, plainNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pop(L, 1);
  pushPlainTarget(L);
  lua_setglobal(L, "target");
  const std::string text = loop(PROPERTY_SHAPES[state.range(0)]);
  for (auto _ : state) {
    luaL_loadstring(L, text.c_str());
    lua_pcall(L, 0, 0, 0);
  }
  lua_close(L);
  state.SetLabel(PROPERTY_SHAPES[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_LuaReachesPlainMetamethod)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A table of 10,000 numbers handed from Lua to the program, as a program
// value (an array) and as a std::vector<double>, beside C functions that
// read it with lua_rawgeti into the same.
constexpr int TABLE_SIZE = 10000;
constexpr int TABLE_CALLS = 100;
const char* const TABLE_SHAPES[] = {"c:sumValues(t)", "c:sumNumbers(t)"};
const std::string MAKE_TABLE = "numbers = {} for i = 1, " + std::to_string(TABLE_SIZE) + " do numbers[i] = i end";

std::string tableLoop(const char* call) {
  return std::string("local c, t = target, numbers for i = 1, ") + std::to_string(TABLE_CALLS) + " do " + call + " end";
}

void BM_LuaTableIntoReflectedMethod(benchmark::State& state) {
  rt::Dynamic engine = newEngine();
  auto target = std::make_shared<Accumulator>();
  primitive("lua_load_context", 2)(engine, rt::makeRecord({{"target", rt::Dynamic(target)}}));
  rt::Dynamic execute = primitive("lua_execute", 3);
  execute(engine, MAKE_TABLE, "table");
  const std::string text = tableLoop(TABLE_SHAPES[state.range(0)]);
  for (auto _ : state) execute(engine, text, "bench");
  benchmark::DoNotOptimize(target->total);
  state.SetLabel(TABLE_SHAPES[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * TABLE_CALLS * TABLE_SIZE);
}
BENCHMARK(BM_LuaTableIntoReflectedMethod)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

int plainSumValues(lua_State* L) {
  PlainTarget* t = plainAt(L, 1);
  auto n = static_cast<std::size_t>(lua_rawlen(L, 2));
  auto array = std::make_shared<rt::Array>();
  array->items.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    lua_rawgeti(L, 2, static_cast<int>(i + 1));
    array->items[i] = rt::Dynamic::fromNumber(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  for (const rt::Dynamic& v : array->items) t->total += v.asFloat();
  lua_pushnumber(L, t->total);
  return 1;
}
int plainSumNumbers(lua_State* L) {
  PlainTarget* t = plainAt(L, 1);
  auto n = static_cast<std::size_t>(lua_rawlen(L, 2));
  std::vector<double> numbers(n);
  for (std::size_t i = 0; i < n; ++i) {
    lua_rawgeti(L, 2, static_cast<int>(i + 1));
    numbers[i] = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  for (double v : numbers) t->total += v;
  lua_pushnumber(L, t->total);
  return 1;
}

void BM_LuaTableIntoRawgetiLoop(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_newmetatable(L, PLAIN_META);
  lua_createtable(L, 0, 2);
  const luaL_Reg methods[] = {{"sumValues", plainSumValues}, {"sumNumbers", plainSumNumbers}, {nullptr, nullptr}};
  luaL_setfuncs(L, methods, 0);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  pushPlainTarget(L);
  lua_setglobal(L, "target");
  luaL_dostring(L, MAKE_TABLE.c_str());
  const std::string text = tableLoop(TABLE_SHAPES[state.range(0)]);
  for (auto _ : state) {
    luaL_loadstring(L, text.c_str());
    lua_pcall(L, 0, 0, 0);
  }
  lua_close(L);
  state.SetLabel(TABLE_SHAPES[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * TABLE_CALLS * TABLE_SIZE);
}
BENCHMARK(BM_LuaTableIntoRawgetiLoop)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_CreateEngineWithStandardLibraries(benchmark::State& state) {
  for (auto _ : state) {
    rt::Dynamic engine = newEngine();
    state.PauseTiming();
    engine = rt::Dynamic();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateEngineWithStandardLibraries)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The same calls once a second Lua thread exists: each call's C++ work then
// runs in the turn that every thread takes for it. Objects stay shared for
// the rest of the process, so run it alone
// (--benchmark_filter=BM_LuaCallsReflectedMethodShared); its anchor is
// BM_LuaCallsPlainLockedCFunction.
void BM_LuaCallsReflectedMethodShared(benchmark::State& state) {
  rt::shareObjects();
  BM_LuaCallsReflectedMethod(state);
}
BENCHMARK(BM_LuaCallsReflectedMethodShared)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A pool of script threads, each with an engine and objects of its own,
// once objects are shared: pure Lua runs on each thread at once, without
// the turn; the calls into the program take it in turns. Rates are of all
// threads together (real time): four threads on four free cores should keep
// at least three times one thread's rate on the pure Lua work.
constexpr int POOL_STEPS = 2000000;
const char* const POOL_SHAPES[] = {
    // pure Lua: arithmetic, a table and a text operation a step
    "local t, s = {}, 0 for i = 1, N do t[i % 64 + 1] = i s = s + (t[(i * 7) % 64 + 1] or 0) % 13 end return s",
    // the same with a call of its own object every step
    "local t, s = {}, 0 for i = 1, N do t[i % 64 + 1] = i s = s + (t[(i * 7) % 64 + 1] or 0) % 13 c:tick() end return s",
};

void BM_LuaThreadPool(benchmark::State& state) {
  rt::shareObjects();
  rt::Dynamic engine = newEngine();  // this thread's own
  auto target = std::make_shared<Accumulator>();
  primitive("lua_load_context", 2)(engine, rt::makeRecord({{"c", rt::Dynamic(target)}, {"N", rt::Dynamic(POOL_STEPS)}}));
  rt::Dynamic execute = primitive("lua_execute", 3);
  const std::string text = POOL_SHAPES[state.range(0)];
  for (auto _ : state) execute(engine, text, "pool");
  state.SetLabel(state.range(0) == 0 ? "pure Lua" : "pure Lua + a call a step");
  state.SetItemsProcessed(state.iterations() * POOL_STEPS);
}
BENCHMARK(BM_LuaThreadPool)->DenseRange(0, 1)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace qnbench

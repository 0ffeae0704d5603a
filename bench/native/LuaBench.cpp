#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "native/Registry.h"
#include "rt/Bind.h"
#include "rt/Record.h"

namespace qnbench {

class Accumulator : public rt::Object {
  QN_OBJECT(Accumulator)
 public:
  double add(double a, double b) { return total += a + b; }
  double total = 0;
};

QN_REGISTER_CLASS(Accumulator, "bench.lua.Accumulator", rt::Object) { c.method("add", &Accumulator::add); }

constexpr int CALLS = 1000000;
const std::string LOOP = "local c = target for i = 1, " + std::to_string(CALLS) + " do c:add(i, 1) end";

const std::vector<std::string> LIBRARIES{"base", "debug", "io", "math", "os", "package", "string", "table", "bit32"};

rt::Dynamic primitive(const char* name, int argc) { return native::load("luaLib", name, argc); }

rt::Dynamic newEngine() {
  rt::Dynamic engine = primitive("lua_create", 4)(nullptr, nullptr, nullptr, nullptr);
  primitive("lua_load_libs", 2)(engine, rt::Conv<std::vector<std::string>>::to(LIBRARIES));
  return engine;
}

// Through the engine module: a reflected C++ method on a program object.
void BM_LuaCallsReflectedMethod(benchmark::State& state) {
  rt::Dynamic engine = newEngine();
  auto target = std::make_shared<Accumulator>();
  primitive("lua_load_context", 2)(engine, rt::makeRecord({{"target", rt::Dynamic(target)}}));
  rt::Dynamic execute = primitive("lua_execute", 3);
  for (auto _ : state) execute(engine, LOOP, "bench");
  benchmark::DoNotOptimize(target->total);
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_LuaCallsReflectedMethod)->Unit(benchmark::kMillisecond);

// The baseline: the same loop over a plain lua_CFunction doing the same work.
double plainTotal = 0;
int plainAdd(lua_State* L) {
  plainTotal += lua_tonumber(L, 2) + lua_tonumber(L, 3);
  lua_pushnumber(L, plainTotal);
  return 1;
}

void BM_LuaCallsPlainCFunction(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, &plainAdd);
  lua_setfield(L, -2, "add");
  lua_setglobal(L, "target");
  for (auto _ : state) {
    luaL_loadstring(L, LOOP.c_str());
    lua_pcall(L, 0, 0, 0);
  }
  benchmark::DoNotOptimize(plainTotal);
  lua_close(L);
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_LuaCallsPlainCFunction)->Unit(benchmark::kMillisecond);

void BM_CreateEngineWithStandardLibraries(benchmark::State& state) {
  for (auto _ : state) {
    rt::Dynamic engine = newEngine();
    state.PauseTiming();
    engine = rt::Dynamic();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateEngineWithStandardLibraries)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace qnbench

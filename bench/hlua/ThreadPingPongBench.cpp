/*
 * Times strict ping-pong, one message in flight at a time, first between native threads and then
 * between Lua threads. The native benchmark is registered first and leaves its rate in nativeRate,
 * which the Lua one divides by to report a ratio. In both, the echo side loops until it receives a
 * null message, sent only after the clock has stopped.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "hlua/LuaManager.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "sys/thread/Thread.h"

// Messages between two threads: two Lua threads of a session (the script's
// own and one it started with Lib.Sys.VM.Thread.create) beside two native
// threads that pass the same values through the same per-thread queues.
// Each round trip is two messages; the counters are messages per second.
namespace qnbench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int ROUND_TRIPS = 50000;

// Stays 0 when the native benchmark has not run, for instance when filtered out; the Lua benchmark
// then reports no ratio.
double nativeRate = 0;

}  // namespace

void BM_PingPong_NativeThreads(benchmark::State& state) {
  for (auto _ : state) {
    sys::thread::Thread::Ptr me = sys::thread::Thread::current();
    sys::thread::Thread::Ptr echo = sys::thread::Thread::create([me] {
      for (;;) {
        rt::Dynamic m = sys::thread::Thread::readMessage(true);
        if (m.isNull()) break;
        me->sendMessage(m);
      }
    });
    Clock::time_point start = Clock::now();
    for (int i = 1; i <= ROUND_TRIPS; ++i) {
      echo->sendMessage(rt::Dynamic(i));
      benchmark::DoNotOptimize(sys::thread::Thread::readMessage(true));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    echo->sendMessage(rt::Dynamic());
    state.SetIterationTime(seconds);
    // Two messages a round trip: 50,000 trips in 0.5 s give 200,000 messages per second.
    nativeRate = 2.0 * ROUND_TRIPS / seconds;
    state.counters["msgs_per_s"] = nativeRate;
  }
}
BENCHMARK(BM_PingPong_NativeThreads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PingPong_LuaThreads(benchmark::State& state) {
  auto manager = std::make_shared<hlua::LuaManager>();
  Clock::time_point start, end;
  // The script calls start and stop around its loop, so making the session and starting the echo
  // thread stay outside the measured time. n gives it the same number of trips as the native loop.
  rt::Dynamic project = rt::makeRecord({
      {"n", ROUND_TRIPS},
      {"start", rt::makeFunction([&](rt::DynamicArgs) {
         start = Clock::now();
         return rt::Dynamic();
       })},
      {"stop", rt::makeFunction([&](rt::DynamicArgs) {
         end = Clock::now();
         return rt::Dynamic();
       })},
  });
  // The echo's body is a separate chunk of text and can't see the outer locals, so its first
  // message hands it the parent thread to answer to.
  const char* script = R"lua(
    local Thread = Lib.Sys.VM.Thread
    local echo = Thread.create([[
      local Thread = Lib.Sys.VM.Thread._
      local parent = Thread.readMessage(true)
      while true do
        local m = Thread.readMessage(true)
        if m == nil then break end
        parent.sendMessage(m)
      end
    ]])
    local me, read = Thread._.current(), Thread._.readMessage
    echo.sendMessage(me)
    -- one trip first, so that the echo's engine is up before the clock runs
    echo.sendMessage(0)
    read(true)
    Lib.Project.start()
    for i = 1, Lib.Project.n do
      echo.sendMessage(i)
      read(true)
    end
    Lib.Project.stop()
    echo.sendMessage(nil)
  )lua";
  for (auto _ : state) {
    auto record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(),
                                           rt::Dynamic(), rt::Dynamic(), project);
    manager->runLuaInstance(script, record);
    double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    double rate = 2.0 * ROUND_TRIPS / seconds;
    state.counters["msgs_per_s"] = rate;
    if (nativeRate > 0) state.counters["ratio_to_native"] = rate / nativeRate;
    // The wait that follows holds the iteration until the manager counts no running threads, so
    // the echo thread does not outlast it.
    manager->terminateLuaInstance(record);
    while (manager->totalThreads > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
BENCHMARK(BM_PingPong_LuaThreads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace qnbench

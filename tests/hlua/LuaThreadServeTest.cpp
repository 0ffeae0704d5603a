// A main script that serves in a loop of its own (an accept with a time-out,
// never returning to the main loop) with a Lua thread per connection: what
// ended threads leave is freed while it loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hlua/LuaManager.h"
#include "hlua/SessionTestSupport.h"
#include "native/lua/LuaEngine.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "support/TestUtil.h"
#include "sys/net/Socket.h"

using qntest::SessionTest;

namespace {

// Threads of this process now, as the system counts them.
int processThreads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// The port in the console's line "listening <port>", once it came.
int listeningPort(const qntest::Console& console) {
  if (!console.waitFor("listening ")) return 0;
  for (const auto& line : console.lines()) {
    auto at = line.find("listening ");
    if (at != std::string::npos) return std::stoi(line.substr(at + 10));
  }
  return 0;
}

void knock(int port) {
  try {
    sys::net::Socket s;
    s.connect(sys::net::Host("127.0.0.1"), port);
  } catch (const std::exception&) {
  }
}

// How many holders the value's object has.
long holders(const rt::Dynamic& v) { return v.asObject().use_count(); }

}  // namespace

// Threads that end while the main script holds the main thread are freed
// at once: their sessions and engines go on their own threads, even while
// the main script never waits; what the main thread handed them (the
// project) is let go of at the main thread's next wait (here an accept with
// a time-out in a loop), not at a pass of the main loop that does not come.
TEST_F(SessionTest, ThreadsThatEndWhileTheMainScriptServesAreFreedAtOnce) {
  constexpr int kThreads = 200;
  std::atomic<int> phase{0};  // 1: wait in accepts, 2: stop
  project = rt::makeRecord({{"phase", rt::makeFunction([&](rt::DynamicArgs) { return rt::Dynamic(phase.load()); })}});
  const std::size_t enginesBefore = native::lua::Engine::liveCount();
  std::size_t enginesServing = 0, enginesEnded = 0;
  long projectServing = 0, projectAfter = 0;
  bool enginesFreed = false, projectFreed = false;
  std::thread watcher([&] {
    int port = listeningPort(console);
    if (!port) return;
    enginesServing = native::lua::Engine::liveCount();
    projectServing = holders(project);
    knock(port);  // the threads start
    // The main script computes meanwhile, never waiting.
    enginesFreed = qntest::waitUntil([&] {
      return console.has("started") && manager->totalThreads == 0 &&
             native::lua::Engine::liveCount() == enginesServing;
    });
    enginesEnded = native::lua::Engine::liveCount();
    phase = 1;
    projectFreed = qntest::waitUntil([&] { return holders(project) == projectServing; });
    projectAfter = holders(project);
    phase = 2;
  });
  run(qntest::withValues(R"(
    local server = Lib.Sys.Net.Socket.new()
    server.bind('127.0.0.1', 0)
    server.listen(8)
    server.setTimeout(0.02)
    print('listening ' .. server.host().port)
    while not pcall(server.accept) do end
    for i = 1, $THREADS do Lib.Sys.VM.Thread.create('local x = 1') end
    print('started')
    while Lib.Project.phase() == 0 do end
    while Lib.Project.phase() == 1 do pcall(server.accept) end
    server.close()
  )",
                         {{"$THREADS", std::to_string(kThreads)}}));
  watcher.join();
  EXPECT_EQ(enginesServing, enginesBefore + 1) << "the main script's own; " << console.all();
  EXPECT_TRUE(enginesFreed) << enginesEnded << " engines live, " << enginesServing << " while serving";
  EXPECT_TRUE(projectFreed) << "the project has " << projectAfter << " holders, " << projectServing
                            << " while serving";
  EXPECT_EQ(manager->totalThreads, 0);
}

// The echo server of a thread per connection: the main script accepts with
// a time-out in a loop and hands each connection to a Lua thread of its
// own, which echoes lines until the peer closes. Hundreds of connections
// lose no line, and once they are gone the process has the threads and the
// engines it had before.
TEST_F(SessionTest, AThreadPerConnectionEchoServerLosesNothingAndGivesItsThreadsBack) {
  constexpr int kClients = 30, kConnectionsEach = 10, kLines = 20;
  std::atomic<bool> stopped{false};
  project = rt::makeRecord({{"stopped", rt::makeFunction([&](rt::DynamicArgs) {
                               return rt::Dynamic(stopped.load());
                             })}});
  std::atomic<int> sent{0}, echoed{0}, failures{0};
  int threadsServing = 0, threadsAfter = 0;
  std::size_t enginesServing = 0, enginesAfter = 0;
  bool settled = false;
  std::string firstFailure;
  std::mutex failureMutex;
  std::thread driver([&] {
    int port = listeningPort(console);
    if (!port) return;
    threadsServing = processThreads();
    enginesServing = native::lua::Engine::liveCount();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&, c] {
        for (int k = 0; k < kConnectionsEach; ++k) {
          try {
            sys::net::Socket s;
            s.setTimeout(20);
            s.connect(sys::net::Host("127.0.0.1"), port);
            for (int l = 0; l < kLines; ++l) {
              std::string line = "client " + std::to_string(c) + " connection " + std::to_string(k) + " line " +
                                 std::to_string(l);
              s.write(line + "\n");
              ++sent;
              if (s.input().readLine() == line) ++echoed;
            }
            s.close();
          } catch (const std::exception& e) {
            ++failures;
            std::lock_guard lock(failureMutex);
            if (firstFailure.empty()) firstFailure = e.what();
          }
        }
      });
    for (auto& t : clients) t.join();
    settled = qntest::waitUntil([&] {
      return manager->totalThreads == 0 && processThreads() <= threadsServing &&
             native::lua::Engine::liveCount() == enginesServing;
    });
    threadsAfter = processThreads();
    enginesAfter = native::lua::Engine::liveCount();
    stopped = true;
  });
  auto record = run(R"(
    local Thread = Lib.Sys.VM.Thread
    local server = Lib.Sys.Net.Socket.new()
    server.bind('127.0.0.1', 0)
    server.listen(128)
    server.setTimeout(0.02)
    print('listening ' .. server.host().port)
    while not Lib.Project.stopped() do
      local ok, c = pcall(server.accept)
      if ok then
        Thread.create([==[
          local c = Lib.Sys.VM.Thread._.readMessage(true)
          c.setTimeout(20)
          while true do
            local ok, line = pcall(c.readLine)
            if not ok then break end
            c.write(line .. '\n')
          end
          c.close()
        ]==]).sendMessage(c)
      end
    end
    server.close()
  )");
  driver.join();
  EXPECT_EQ(failures.load(), 0) << firstFailure;
  EXPECT_EQ(sent.load(), kClients * kConnectionsEach * kLines);
  EXPECT_EQ(echoed.load(), sent.load()) << "lines lost";
  EXPECT_TRUE(settled) << threadsAfter << " threads, " << threadsServing << " before the clients; " << enginesAfter
                       << " engines, " << enginesServing << " before";
  EXPECT_FALSE(console.has("1|")) << console.all();
  // The session keeps no record of connections and threads that are gone.
  EXPECT_EQ(record->get_sockets().asArray()->items.size(), 0u);
  EXPECT_EQ(record->get_threads().asArray()->items.size(), 0u);
}

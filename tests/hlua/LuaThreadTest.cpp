#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaThread.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"

using hlua::LuaLib;
using hlua::declare::LuaThread;

namespace {

const std::vector<std::string> STANDARD_LIBRARIES{"base", "debug", "io", "math", "os", "package", "string", "table", "bit32"};

// The next message of the calling thread's queue; null when none came in
// time (the tests send no null messages of their own to this thread).
rt::Dynamic nextMessage(std::chrono::seconds patience = std::chrono::seconds(30)) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < until) {
    rt::Dynamic m = LuaThread::readMessage(false);
    if (!m.isNull()) return m;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return rt::Dynamic();
}

void drainMessages() {
  while (!LuaThread::readMessage(false).isNull()) {
  }
}

// A Lua thread as scripts start them: an OS thread with an engine of its own,
// which sees the class as Thread and the starting thread as parent.
struct LuaThreadRun {
  std::shared_ptr<LuaThread> handle;
  std::future<std::shared_ptr<LuaLib>> engine;
  std::future<std::string> finished;  // the last Lua error, or ""
};

LuaThreadRun startLuaThread(const std::string& script) {
  auto engine = std::make_shared<std::promise<std::shared_ptr<LuaLib>>>();
  auto finished = std::make_shared<std::promise<std::string>>();
  LuaThreadRun run;
  run.engine = engine->get_future();
  run.finished = finished->get_future();
  rt::Dynamic parent(LuaThread::current());
  run.handle = LuaThread::create(rt::makeFunction([=](rt::DynamicArgs) {
    auto lastError = std::make_shared<std::string>();
    auto lib = LuaLib::create(rt::makeFunction([lastError](rt::DynamicArgs a) {
      *lastError = a[0].toString();
      return rt::Dynamic();
    }));
    lib->loadLibs(STANDARD_LIBRARIES);
    lib->setVars(rt::makeRecord({{"Thread", LuaThread::staticClass().value()}, {"parent", parent}}));
    engine->set_value(lib);
    lib->execute(script, "thread");
    finished->set_value(*lastError);
    return rt::Dynamic();
  }));
  return run;
}

}  // namespace

TEST(LuaThread, HandlesCompareByThread) {
  auto a = LuaThread::current(), b = LuaThread::current();
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->equals(b));
  EXPECT_TRUE(hlua::LuaManager::sameThread(rt::Dynamic(a), rt::Dynamic(b)));
  EXPECT_FALSE(hlua::LuaManager::sameThread(rt::Dynamic(a), nullptr));

  auto lib = LuaLib::create(nullptr);
  lib->loadLibs(STANDARD_LIBRARIES);
  // A thread of a program function: Lua functions cannot run on another thread.
  auto started = LuaThread::create(rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); }));
  lib->setVars(rt::makeRecord({{"Thread", LuaThread::staticClass().value()}, {"child", rt::Dynamic(started)}}));
  rt::Dynamic r = lib->execute(R"lua(
    local ok, err = pcall(Thread.current().equals, nil)
    return {Thread.current():equals(Thread.current()), child:equals(Thread.current()), ok, err})lua",
                               "main");
  ASSERT_TRUE(r.isArray()) << r.toString();
  EXPECT_TRUE(r.asArray()->get(0).asBool());
  EXPECT_FALSE(r.asArray()->get(1).asBool());
  EXPECT_FALSE(r.asArray()->get(2).asBool());
  EXPECT_EQ(r.asArray()->get(3).asString(), "Null Object Reference");
}

TEST(LuaThread, MessagesToOneselfArriveInOrder) {
  drainMessages();
  auto lib = LuaLib::create(nullptr);
  lib->loadLibs(STANDARD_LIBRARIES);
  lib->setVars(rt::makeRecord({{"Thread", LuaThread::staticClass().value()}}));
  rt::Dynamic r = lib->execute(R"lua(
    local empty = Thread.readMessage(false) == nil and Thread.readMessage() == nil
    local me = Thread.current()
    me:sendMessage("one") me.sendMessage(2) me:sendMessage({three = 3}) me:sendMessage(nil)
    local a, b, c = Thread.readMessage(true), Thread.readMessage(true), Thread.readMessage(true)
    local d = Thread.readMessage(true)
    return {empty, a, b, c.three, d == nil})lua",
                               "main");
  ASSERT_TRUE(r.isArray()) << r.toString();
  EXPECT_EQ(r.toString(), "[true,one,2,3,true]");
}

TEST(LuaThread, PingPongBetweenEngines) {
  drainMessages();
  LuaThreadRun run = startLuaThread(R"lua(
    for i = 1, 3 do
      local m = Thread.readMessage(true)
      parent:sendMessage({n = m.n + 1, from = Thread.current()})
    end)lua");
  for (int n = 1; n <= 5; n += 2) {
    run.handle->sendMessage(rt::makeRecord({{"n", n}}));
    rt::Dynamic reply = nextMessage();
    ASSERT_TRUE(reply.isRecord()) << reply.toString();
    EXPECT_EQ(reply.get("n").asInt(), n + 1);
    EXPECT_TRUE(run.handle->equals(reply.get("from").as<LuaThread>()));
  }
  ASSERT_EQ(run.finished.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(run.finished.get(), "");
}

TEST(LuaThread, TerminateFromAnotherThreadStopsLoopsAndWaits) {
  const char* scripts[] = {
      "parent:sendMessage('running') while true do end",
      "parent:sendMessage('running') while true do Thread.readMessage(true) end",
      "parent:sendMessage('running') while true do pcall(Thread.readMessage, true) end",
  };
  for (const char* script : scripts) {
    drainMessages();
    LuaThreadRun run = startLuaThread(script);
    std::shared_ptr<LuaLib> lib = run.engine.get();
    EXPECT_EQ(nextMessage().toString(), "running") << script;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lib->terminate();
    ASSERT_EQ(run.finished.wait_for(std::chrono::seconds(30)), std::future_status::ready) << script;
    run.finished.get();
    EXPECT_TRUE(lib->isTerminating);
  }
}

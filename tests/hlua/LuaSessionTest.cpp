#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hlua/LuaAccelerometer.h"
#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "hlua/LuaView3D.h"
#include "hlua/SessionTestSupport.h"
#include "hlua/declare/LuaThread.h"
#include "nme/events/EventDispatcher.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "nme/utils/Timer.h"
#include "rt/Array.h"
#include "rt/MainThread.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "q3d/loaders/parsers/MD2Parser.h"

using hlua::LuaManager;
using qntest::SessionTest;
using Lines = std::vector<std::string>;

namespace {

// Gives 0 for anything that is not an array, null included, so a result of 0 does not tell an
// empty list from a missing one. Where that matters a test also checks isNull().
std::size_t sizeOf(const rt::Dynamic& list) { return list.isArray() ? list.asArray()->items.size() : 0; }

}  // namespace

// Each row is a script with the complete console output it must give. Lines from print and trace
// carry "0|", uncaught errors "1|", and a script that does not compile reports through the same
// console as one that fails while running.
TEST_F(SessionTest, PrintAndErrorsReachTheConsoleWithTheirPrefixes) {
  struct Case {
    const char* script;
    Lines console;
  };
  const Case cases[] = {
      {"print('a', nil, 3)", {"0|[print main]:1: a\tnil\t3"}},
      {"\n\nprint()", {"0|[print main]:3: "}},
      {"print(false, nil)", {"0|[print main]:1: false\tnil"}},
      {"Lib.Sys.trace('plain')", {"0|plain"}},
      {"print('before') error('boom')", {"0|[print main]:1: before", "1|[string \"main\"]:1: boom"}},
      {"x = = 1", {"1|[string \"main\"]:1: unexpected symbol near '='"}},
      {"xpcall(function() error('inner') end, function(m) error('in the handler') end) print('after')",
       {"0|[print main]:1: after"}},
      {"local t = nil; t.field = 1", {"1|[string \"main\"]:1: attempt to index local 't' (a nil value)"}},
  };
  // Every row gets a session of its own, and the console is cleared first so that lines() holds
  // this row's output alone.
  for (const Case& c : cases) {
    console.clear();
    auto record = run(c.script);
    EXPECT_EQ(console.lines(), c.console) << c.script;
    // The prelude stays installed whatever the script did.
    EXPECT_EQ(record->lua->execute("return type(package.___luarequire) .. type(package.___luaprint)", "check"),
              rt::Dynamic("functionfunction"));
    // Ended inside the loop, so the next row does not run beside a session that is still listed.
    manager->terminateLuaInstance(record);
  }
}

// An error that a Lib call raises says which line of the script made the
// call, as the errors of Lua's own functions do: in a pcall, uncaught, by
// "." and by ":". A call made by pcall itself has no line to name; an error
// of the script's own function passing back through a Lib call keeps its
// own position, and an error value that is no text is left as it is.
TEST_F(SessionTest, AnErrorOfALibCallSaysTheLineThatMadeTheCall) {
  // The database is a real file, since the script opens it by path; $path in the script is filled
  // in from here.
  const std::string path = std::string(std::getenv("QN_STORAGE_DIR")) + "/lib-error-line.db";
  // Clears away a file left by an earlier run that stopped before its own cleanup. The result is
  // ignored because normally there is nothing to remove.
  std::remove(path.c_str());
  run(qntest::withValues(R"lua(local db = Lib.SQLight.Connection.new("$path")
print(pcall(function()
  db.commit()
end))
print(pcall(function() return db:commit() end))
local element = Lib.Sys.Xml.parse("<a>t</a>").firstElement()
print(element.firstChild().nodeValue, pcall(function() return element.nodeValue end))
print(pcall(db.commit))
print(pcall(function() return Lib.Sys.Json._.stringify({1}, function() error("mine") end) end))
print(pcall(function() return Lib.Q3D.Materials.SpriteSheetMaterial.new({}) end))

element.nodeValue = "x"
)lua", {{"$path", path}}));
  // COMMIT fails because the script never begins a transaction, which gives the same error text
  // for each way of making the call.
  const std::string commit = "Error while executing COMMIT (cannot commit - no transaction is active)";
  EXPECT_EQ(console.lines(),
            (Lines{"0|[print main]:2: false\t[string \"main\"]:3: " + commit,
                   "0|[print main]:5: false\t[string \"main\"]:5: " + commit,
                   "0|[print main]:7: t\tfalse\t[string \"main\"]:7: Bad node type, an Element (0) has no nodeValue: "
                   "its text is in its children",
                   "0|[print main]:8: false\t" + commit,
                   "0|[print main]:9: false\t[string \"main\"]:9: mine",
                   "0|[print main]:10: false\tyou must pass at least one bitmapdata into diffuses param!",
                   "1|[string \"main\"]:12: Bad node type, an Element (0) has no nodeValue: its text is in its "
                   "children"}));
  std::remove(path.c_str());
}

// The files count their own executions in the global count, which makes a second execution visible
// even when the returned values look right.
TEST_F(SessionTest, RequireLoadsAProjectFileOncePerEngine) {
  // Adds 1 per execution and the next file adds 10, so requiring this one twice and the other once
  // must leave 11; running this file again on the second require would give 12. The returned table
  // is also compared by identity.
  addFile("/lib/table.lua", "count = (count or 0) + 1 return { value = 42 }");
  addFile("/lib/nothing.lua", "count = (count or 0) + 10");
  addFile("/lib/broken.lua", "return = 1");
  run(R"(
    local a = require("/lib/table.lua")
    local b = require("/lib/table.lua")
    print(a == b, a.value, require("/lib/nothing.lua"), count)
    print(require("string") == string)
    local ok, err = pcall(require, "/lib/broken.lua")
    print(ok, err)
    local ok2, err2 = pcall(require, "/missing.lua")
    print(ok2, err2)
    print(pcall(function() local m = require("/missing.lua") return m end))
  )");
  EXPECT_EQ(console.lines(), (Lines{"0|[print main]:4: true\t42\ttrue\t11", "0|[print main]:5: true",
                                    "0|[print main]:7: false\t[string \"/lib/broken.lua\"]:1: unexpected symbol near '='",
                                    "0|[print main]:9: false\tPath not found: /missing.lua",
                                    "0|[print main]:10: false\t[string \"main\"]:10: Path not found: /missing.lua"}));
}

TEST_F(SessionTest, TheScriptsListenersAndTimersEndWithItsSessionAndTheHostsStay) {
  // Two counters, because the host registers once before the session exists and once while it
  // lives. Both listeners must outlast the session.
  int hostBefore = 0, hostDuring = 0;
  auto real = app->stage();
  real->addEventListener("ping", [&](nme::events::Event&) { ++hostBefore; });
  auto record = make();
  // The host adds a listener on the session's thread while it lives: still the host's.
  real->addEventListener("ping", [&](nme::events::Event&) { ++hostDuring; });
  // ticks, timer and held are globals on purpose: a chunk executed later in the same engine can
  // read ticks, which it could not do with a local of this chunk.
  manager->runLuaInstance(R"(
    local stage = Lib.Media.Display.stage
    stage.addEventListener("ping", function(e) print("ping") end)
    local sprite = Lib.Media.Display.Sprite.new()
    local function onPing() end
    sprite.addEventListener("ping", onPing)
    sprite.addEventListener("ping", onPing)
    sprite.addEventListener("other", onPing)
    ticks = 0
    timer = Lib.Media.Utils.Timer.new(10, 0)
    timer.addEventListener("timer", function() ticks = ticks + 1 end)
    timer:start()
    held = sprite
  )",
                          record);
  // A script error would show up here, and the counts below would then describe a script that ran
  // only in part.
  ASSERT_EQ(console.all(), "");
  EXPECT_EQ(sizeOf(record->get_timers()), 1u);
  // One entry per dispatcher; the same function for the same phase replaces
  // the listener and is counted once.
  rt::Dynamic dispatchers = record->get_dispatchers();
  // Stage, sprite and timer. An assertion that stops the test, since the loop below calls
  // asArray() on the value.
  ASSERT_EQ(sizeOf(dispatchers), 3u);
  std::vector<int> counts;
  for (const rt::Dynamic& d : dispatchers.asArray()->items) counts.push_back(rt::Reflect::field(d, "counter").asInt());
  // In the order the dispatchers were first used: the stage has its ping, the sprite has ping and
  // other (the repeated ping does not add to the count), and the timer has its timer event.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));

  real->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  // Frames let the timer of 10 ms fire. How often depends on elapsed time, so the check below asks
  // only for more than zero ticks.
  app->stepFrames(10);
  EXPECT_TRUE(console.has("0|[print main]:3: ping"));
  EXPECT_GT(record->lua->execute("return ticks", "check").asInt(), 0);

  manager->terminateLuaInstance(record);
  // Drops the ping printed while the session lived, so that output after this point could come
  // only from a listener that survived termination.
  console.clear();
  real->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  EXPECT_EQ(console.all(), "");
  // Two dispatches in all, one during the session and one after it; 1 would mean that ending the
  // session took a host listener along.
  EXPECT_EQ(hostBefore, 2);
  EXPECT_EQ(hostDuring, 2);
  // Needs isNull() because sizeOf() would also accept an empty list here, whereas the dispatchers
  // checked next may be either.
  EXPECT_TRUE(record->get_timers().isNull());
  EXPECT_EQ(sizeOf(record->get_dispatchers()), 0u);
  EXPECT_EQ(LuaManager::luaSessions.asArray()->indexOf(record->self()), -1);
}

// The callback raises on every call, so the number of calls shows whether the session still
// listens: the first ping raises calls to 1 and reports the error, and the second must not arrive.
TEST_F(SessionTest, AnErrorInACallbackStopsTheScriptsListeners) {
  auto record = run(R"(
    calls = 0
    local stage = Lib.Media.Display.stage
    stage.addEventListener("ping", function(e) calls = calls + 1 error("in a callback") end)
  )");
  auto real = app->stage();
  real->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  real->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  EXPECT_EQ(record->lua->execute("return calls", "check"), rt::Dynamic(1));
  EXPECT_TRUE(console.has("1|[string \"main\"]:4: in a callback")) << console.all();
  // The session lives on: its engine runs, it just hears nothing more.
  EXPECT_EQ(LuaManager::luaSessions.asArray()->indexOf(record->self()), 0);
}

// A script's function that the program calls and waits for hands its error
// back to the script that made the call: pcall sees it, and the session's
// error handler (which would drop the timers and listeners) does not.
TEST_F(SessionTest, AnErrorInAFunctionTheProgramWaitsForReachesTheCallingScript) {
  // The timer and the enterFrame listener are there as evidence: were one of the raised errors to
  // reach the session's error handler, they would be dropped and their counters would stop.
  auto record = run(R"(
    frames, ticks = 0, 0
    Lib.Media.Display.stage.addEventListener("enterFrame", function() frames = frames + 1 end)
    timer = Lib.Media.Utils.Timer.new(5, 0)
    timer.addEventListener("timer", function() ticks = ticks + 1 end)
    timer:start()
    local function raising() error("x") end
    local Json, EReg = Lib.Sys.Json._, Lib.Sys.EReg
    local cases = {
      function() return Json.stringify({1, 2}, raising) end,
      function() return EReg.new("a", "g").map("banana", raising) end,
      -- the inner call's error is caught where it was made, the outer one's goes on up
      function()
        return EReg.new("a", "g").map("banana", function()
          print(pcall(Json.stringify, {1}, raising))
          error("y")
        end)
      end,
    }
    for _, case in ipairs(cases) do print(pcall(case)) end
    print(pcall(Json.stringify, {1, 2}, function(k, v) return v end))
  )");
  // Each step is one enterFrame, hence exactly 50 below. The sleeps add up to at least 100 ms of
  // real time, enough for the 5 ms timer to come due.
  for (int i = 0; i < 50; ++i) {
    app->stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(console.lines(), (Lines{"0|[print main]:20: false\t[string \"main\"]:7: x",
                                    "0|[print main]:20: false\t[string \"main\"]:7: x",
                                    "0|[print main]:15: false\t[string \"main\"]:7: x",
                                    "0|[print main]:20: false\t[string \"main\"]:16: y",
                                    "0|[print main]:21: true\t[1,2]"}));
  EXPECT_EQ(record->lua->execute("return frames", "check"), rt::Dynamic(50));
  EXPECT_GT(record->lua->execute("return ticks", "check").asInt(), 0);
  EXPECT_EQ(sizeOf(record->get_timers()), 1u);
}

// One event is seen from two sides: the host must get the real stage as its target, while the
// script must get the same stage object it reads from Lib.Media.Display, so that comparing with ==
// works.
TEST_F(SessionTest, AnEventOfTheRealStageReachesTheScriptWithItsOwnStage) {
  std::vector<std::string> hostSaw;
  auto real = app->stage();
  real->addEventListener("click", [&](nme::events::MouseEvent& e) {
    hostSaw.push_back(e.target == real ? "real" : "other");
  });
  run(R"(
    local stage = Lib.Media.Display.stage
    stage.addEventListener("click", function(e)
      print(e.target == stage, e.currentTarget == stage, e.relatedObject == stage)
    end)
  )");
  auto click = std::make_shared<nme::events::MouseEvent>("click");
  // Set by hand so that the script's third comparison covers a stage passed in a field other than
  // target and currentTarget.
  click->relatedObject = real;
  real->dispatchEvent(click);
  EXPECT_EQ(hostSaw, std::vector<std::string>{"real"});
  EXPECT_EQ(console.lines(), Lines{"0|[print main]:4: true\ttrue\ttrue"});
}

TEST_F(SessionTest, TheStageStandsInForTheRealOne) {
  auto record = run(R"(
    local stage = Lib.Media.Display.stage
    print(stage.parent, stage.window == stage.window, stage.window.stage == stage, stage.stageWidth)
    local ok, err = pcall(function() stage.frameRate = 5 end)
    print(ok, err, stage.frameRate)
    stage.frameRate = 12
    stage.frameRate = 1000
    print(stage.frameRate)
  )");
  // The rejected 5 leaves the rate at 60. Both 12 and 1000 are assigned without pcall, so if
  // either end of the range were refused the script would stop and the line from print on 8 would
  // be absent.
  EXPECT_EQ(console.lines(), (Lines{"0|[print main]:3: nil\ttrue\ttrue\t200",
                                    "0|[print main]:5: false\t[string \"main\"]:4: Main frame rate must be in "
                                    "12...1000 range\t60",
                                    "0|[print main]:8: 1000"}));
  // A second wrapper over the same stage takes its entry.
  auto second = hlua::LuaStage::create(app->stage());
  EXPECT_EQ(LuaManager::stageFor(app->stage().get()), second);
}

TEST_F(SessionTest, EndingTheSessionFromItsOwnCallbackCompletes) {
  hlua::LuaInstancePtr record;
  // getText ends the session while the script's listener is still waiting for its result. The
  // lambda holds record by reference: it is null at this point and is assigned from make() below,
  // before a ping can lead here.
  project = rt::makeRecord({{"getText", rt::makeFunction([&](rt::DynamicArgs) {
                               manager->terminateLuaInstance(record);
                               return rt::Dynamic("");
                             })}});
  record = make();
  manager->runLuaInstance(R"(
    local stage = Lib.Media.Display.stage
    stage.addEventListener("ping", function(e)
      Lib.Project.getText("/end")
      print("still running")
    end)
  )",
                          record);
  // The first ping ends the session from within its own listener, so the print after getText must
  // not run. The second shows that the listener is gone as well.
  app->stage()->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  app->stage()->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  EXPECT_FALSE(console.has("still running")) << console.all();
  EXPECT_TRUE(record->lua->isTerminating);
  EXPECT_EQ(LuaManager::luaSessions.asArray()->indexOf(record->self()), -1);
}

TEST_F(SessionTest, DisposalEndsEverySessionAndGivesTheHandlerBack) {
  rt::Dynamic original = rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); });
  // Put in place before a session with a stage is made, as that is when the stage's handler is
  // replaced. Disposal must later restore this very object.
  app->stage()->onUnhandledException = original;
  manager = std::make_shared<LuaManager>();
  manager->currentStage = stage;
  auto a = run("timer = Lib.Media.Utils.Timer.new(5, 0) timer:start()");
  // Leaves an accelerometer and a 3D view behind, neither of them released by the script, so that
  // the checks on both lists after disposal have something to prove.
  auto b = run("sensor = Lib.Media.Sensors.Accelerometer.new() sensor:setRequestedUpdateInterval(0)"
               " view = Lib.Q3D.Containers.View3D.new() print(view.profile, view.contextIndex)");
  EXPECT_FALSE(app->stage()->onUnhandledException.same(original));
  EXPECT_TRUE(console.has("baseline\t-1")) << console.all();
  EXPECT_EQ(hlua::LuaAccelerometer::accelerometerList().size(), 1u);

  bool secondCallback = false;
  int frames = -1;
  {
    bool done = false;
    manager->dispose(rt::makeFunction([&](rt::DynamicArgs) {
      done = true;
      return rt::Dynamic();
    }));
    // From the call to dispose() on, the manager refuses new sessions by returning null, even
    // though the disposal itself has not finished.
    EXPECT_EQ(manager->makeLuaInstance(LuaManager::luaSessions, "late", nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A second request during a disposal is accepted, but its callback is dropped; only the first
    // caller is told about the end.
    manager->dispose(rt::makeFunction([&](rt::DynamicArgs) {
      secondCallback = true;
      return rt::Dynamic();
    }));
    // frames counts the steps taken until done is set: it is 1 after a step without the callback,
    // then 2 when the second step runs it and the loop stops. Without any callback it would reach
    // 10.
    for (frames = 0; frames < 10 && !done; ++frames) app->stepFrames(1);
  }
  EXPECT_EQ(frames, 2) << "the callback runs on the second frame";
  EXPECT_FALSE(secondCallback);
  EXPECT_TRUE(app->stage()->onUnhandledException.same(original));
  EXPECT_EQ(manager->currentStage, nullptr);
  EXPECT_EQ(sizeOf(LuaManager::luaSessions), 0u);
  EXPECT_TRUE(a->lua->isTerminating && b->lua->isTerminating);
  EXPECT_TRUE(hlua::LuaAccelerometer::accelerometerList().empty());
  EXPECT_TRUE(hlua::LuaView3D::view3DList().empty());
  EXPECT_FALSE(manager->isLuaTerminating);
}

// Three kinds of session are compared: one made with a null list, one in the web list and one in
// the main list. The list differs, but the instance hook and the exception handler are registered
// for each of them.
TEST_F(SessionTest, ARecordIsListedWhereItsKindBelongs) {
  auto inList = [](const rt::Dynamic& list, const hlua::LuaInstancePtr& r) {
    return list.asArray()->indexOf(r->self()) >= 0;
  };
  auto hooks = [](const hlua::LuaInstancePtr& r) {
    for (const rt::Dynamic& s : nme::events::EventDispatcher::onInstanceAddedList())
      if (s.same(r->self())) return true;
    return false;
  };
  auto handlers = [](const hlua::LuaInstancePtr& r) {
    for (const rt::Dynamic& h : LuaManager::get_luaInstanceUnhandledExceptions())
      if (h.same(r->onUnhandledException)) return true;
    return false;
  };
  // Cleared first so that the next check can tell whether making a session without a stage
  // installs something. The handler appears only with make() further down.
  app->stage()->onUnhandledException = rt::Dynamic();
  auto loose = manager->makeLuaInstance(rt::Dynamic(), "loose", nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(app->stage()->onUnhandledException.isNull()) << "a session without a stage installs no handler";
  auto web = manager->makeLuaInstance(LuaManager::luaWebSessions, "/page.lua", nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  auto main = make();
  EXPECT_TRUE(app->stage()->onUnhandledException.same(LuaManager::stageDispatcher()));
  EXPECT_FALSE(inList(LuaManager::luaSessions, loose) || inList(LuaManager::luaWebSessions, loose));
  EXPECT_TRUE(inList(LuaManager::luaWebSessions, web) && !inList(LuaManager::luaSessions, web));
  EXPECT_TRUE(inList(LuaManager::luaSessions, main));
  for (const auto& r : {loose, web, main}) {
    EXPECT_TRUE(hooks(r) && handlers(r)) << r->name;
    EXPECT_TRUE(LuaManager::sameThread(rt::Dynamic(r->thread), rt::Dynamic(hlua::declare::LuaThread::current())));
  }
  // A web session leaves its list when its request is served; a second
  // termination removes nothing else.
  manager->terminateLuaInstance(web);
  manager->terminateLuaInstance(web);
  EXPECT_FALSE(inList(LuaManager::luaWebSessions, web) || hooks(web) || handlers(web));
  EXPECT_TRUE(inList(LuaManager::luaSessions, main));
  // Null is accepted, and so is a record that was put in no list. These calls carry no expectation
  // beyond returning normally.
  manager->terminateLuaInstance(nullptr);
  manager->terminateLuaInstance(loose);
}

// A second manager beside the run's (a cloud provider's authorisation
// server keeps one) is not held up or reset by the run's disposal.
TEST_F(SessionTest, ManagersSideBySideKeepTheirOwnState) {
  auto other = std::make_shared<LuaManager>();
  auto otherRecord =
      other->makeLuaInstance(rt::Dynamic(), "server", nullptr, nullptr, console.sink(), nullptr, project);
  // The thread waits for a message that is never sent, so it keeps running and holds this
  // manager's totalThreads at 1 until its session is terminated.
  other->runLuaInstance("Lib.Sys.VM.Thread.create('Lib.Sys.VM.Thread._.readMessage(true)')", otherRecord);
  // The thread is counted some time after the script returns, so the count is polled. The limit of
  // 20 seconds only bounds a failing test.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (other->totalThreads != 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(other->totalThreads, 1);
  bool done = false;
  manager->dispose(rt::makeFunction([&done](rt::DynamicArgs) {
    done = true;
    return rt::Dynamic();
  }));
  // Checked while the first manager is still disposing: that state refuses new sessions on its own
  // manager but must not do so on this one.
  EXPECT_NE(other->makeLuaInstance(rt::Dynamic(), "next", nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  for (int i = 0; i < 10 && !done; ++i) app->stepFrames(1);
  EXPECT_TRUE(done) << "the other manager's thread does not hold the run";
  EXPECT_EQ(other->totalThreads, 1);
  // Ending the session has to release the waiting thread. It leaves in its own time, which is why
  // the count is polled once more.
  other->terminateLuaInstance(otherRecord);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (other->totalThreads != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(other->totalThreads, 0);
}

// A disposal asked for on a server thread does its work with stages and
// display objects on the main thread.
TEST_F(SessionTest, ADisposalFromAnotherThreadFinishesOnTheMainThread) {
  auto record = run("Lib.Media.Display.stage.addEventListener('ping', function() print('heard') end)");
  // Three states: -1 while the callback has not run, 0 if it ran on another thread and 1 if it ran
  // on the main thread.
  int onMain = -1;
  // The main thread is blocked in join() until dispose() returns, so dispose() must not wait for a
  // frame. The rest of the work happens in the steps that follow.
  std::thread([&] {
    manager->dispose(rt::makeFunction([&onMain](rt::DynamicArgs) {
      onMain = rt::isMainThread() ? 1 : 0;
      return rt::Dynamic();
    }));
  }).join();
  for (int i = 0; i < 10 && onMain < 0; ++i) app->stepFrames(1);
  EXPECT_EQ(onMain, 1);
  EXPECT_TRUE(record->lua->isTerminating);
  app->stage()->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  EXPECT_FALSE(console.has("heard"));
}

// What a session leaves when it ends: statics its scripts set go back to
// their earlier values, and a normal end, also one by exit from the main
// chunk or with threads still running, writes nothing to the trace.


namespace {

// Replaces the trace handler for the length of a test, so that a session's end can be checked for
// silence, and adds helpers for scripts that end the run by calling exit.
class SessionEnd : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos& pos) {
      // Traces can come from the threads a script starts, so the list is locked both here and
      // wherever it is read or cleared.
      std::lock_guard lock(tracesMutex);
      traces.push_back(pos.methodName + ": " + v.toString());
    });
  }
  void TearDown() override {
    // The base goes first so that traces written during its teardown are still collected. The
    // handler captures this and has to be removed before the fixture is destroyed.
    SessionTest::TearDown();
    rt::setTraceHandler(nullptr);
  }
  std::string allTraces() {
    std::lock_guard lock(tracesMutex);
    std::string out;
    for (const auto& t : traces) out += t + "\n";
    return out;
  }
  // A run whose exit ends the whole run, as the run view's does.
  hlua::LuaInstancePtr runWithExit(const std::string& script, bool& ended) {
    // The exit callback only starts the disposal; ended becomes true when the disposal completes,
    // which takes further frames. Callers therefore follow up with stepUntil(), and the flag they
    // pass must live until then.
    auto record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", stage, rt::Dynamic(), console.sink(),
                                           rt::makeFunction(
                                               [this, &ended](rt::DynamicArgs) {
                                                 manager->dispose(rt::makeFunction([&ended](rt::DynamicArgs) {
                                                   ended = true;
                                                   return rt::Dynamic();
                                                 }));
                                                 return rt::Dynamic();
                                               },
                                               2),
                                           project);
    manager->runLuaInstance(script, record);
    return record;
  }
  // Returns when the flag is set or after 10000 frames, whichever comes first, so the caller has
  // to check the flag itself. The pause gives the script's threads time to finish between frames.
  void stepUntil(const bool& ended) {
    for (int frame = 0; frame < 10000 && !ended; ++frame) {
      app->stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::mutex tracesMutex;
  std::vector<std::string> traces;
};

TEST_F(SessionEnd, StaticsTheScriptSetAreResetWhenTheSessionEnds) {
  // Copied before a script runs. All the expected values are relative to it, so the test does not
  // depend on what the parser's default is.
  const int fps = q3d::loaders::parsers::MD2Parser::FPS;
  run(R"(
    local P = Lib.Q3D.Loaders.Parsers.MD2Parser._
    P.FPS = P.FPS + 12
    -- The class table writes its class's statics too; other names stay its own.
    local M = Lib.Q3D.Loaders.Parsers.MD2Parser
    M.FPS = M.FPS + 12
    M.ownName = 5
    print(P.FPS)
    print("own " .. tostring(rawget(M, "ownName")) .. " " .. tostring(rawget(M, "FPS")))
  )");
  EXPECT_TRUE(console.has(std::to_string(fps + 24))) << console.all();
  EXPECT_TRUE(console.has("own 5 nil")) << console.all();
  // Both writes land in the one C++ static, 12 through P and 12 through M, hence 24. That rawget
  // finds no FPS in M shows the second write was not kept in the Lua table.
  EXPECT_EQ(q3d::loaders::parsers::MD2Parser::FPS, fps + 24);
  ASSERT_GE(disposeRun(), 0);
  EXPECT_EQ(q3d::loaders::parsers::MD2Parser::FPS, fps);
  // What the program itself sets stays.
  q3d::loaders::parsers::MD2Parser::FPS = fps + 1;
  // The disposed manager is not reused. This session only reads FPS, so its end must leave fps + 1
  // alone; going back to fps would mean a value saved for the first session was applied again.
  manager = std::make_shared<hlua::LuaManager>();
  manager->currentStage = stage;
  run("print(Lib.Q3D.Loaders.Parsers.MD2Parser._.FPS)");
  ASSERT_GE(disposeRun(), 0);
  EXPECT_EQ(q3d::loaders::parsers::MD2Parser::FPS, fps + 1);
  // The static outlives the test, so later tests in the same process would otherwise see the
  // changed value.
  q3d::loaders::parsers::MD2Parser::FPS = fps;
}

TEST_F(SessionEnd, ANormalEndWritesNothing) {
  // view is a global, and the listener draws it on every enterFrame. The text is used twice: here
  // with frames stepped before the run is disposed, and below with exit called in the same chunk.
  const char* const view = R"(
    local Q = Lib.Q3D
    view = Q.Containers.View3D.new()
    Lib.Media.Display.stage.addChild(view)
    Lib.Media.Display.stage.addEventListener("enterFrame", function() view.render() end)
  )";
  // Ended by the run: a 3D view that drew frames.
  run(view);
  app->stepFrames(3);
  ASSERT_GE(disposeRun(), 0);
  EXPECT_EQ(allTraces(), "") << console.all();

  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"exit from the main chunk", "Lib.Media.System.exit(0) print('after the exit')"},
      {"exit with a 3D view", std::string(view) + " Lib.Media.System.exit(0)"},
      {"exit with threads running",
       "for i = 1, 2 do Lib.Sys.VM.Thread.create('Lib.Sys.VM.Thread._.readMessage(true)') end "
       "Lib.Media.System.exit(0)"},
  };
  for (const Case& c : cases) {
    // Each exit disposes of the manager it ran under, so every case needs a new one with its stage
    // set again.
    manager = std::make_shared<hlua::LuaManager>();
    manager->currentStage = stage;
    console.clear();
    {
      std::lock_guard lock(tracesMutex);
      traces.clear();
    }
    bool ended = false;
    runWithExit(c.script, ended);
    stepUntil(ended);
    // stepUntil() may also have run out of frames, and an empty trace would say little about an
    // end that has not happened yet.
    ASSERT_TRUE(ended) << c.name;
    EXPECT_EQ(allTraces(), "") << c.name << "\n" << console.all();
    EXPECT_FALSE(console.has("after the exit")) << c.name;
    // Exit stops the chunk early, but that must not be reported as a script error, which would
    // show with this prefix.
    EXPECT_FALSE(console.has("1|")) << c.name << "\n" << console.all();
  }
}

}  // namespace

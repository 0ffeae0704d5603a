// What a session leaves when it ends: statics its scripts set go back to
// their earlier values, and a normal end, also one by exit from the main
// chunk or with threads still running, writes nothing to the trace.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "hlua/LuaManager.h"
#include "hlua/SessionTestSupport.h"
#include "q3d/loaders/parsers/MD2Parser.h"
#include "rt/Trace.h"

using qntest::SessionTest;

namespace {

// The trace handler spans the whole life of a test, from after the base set-up to after the base
// teardown, so a line traced while a run is being torn down is recorded too.
class SessionEnd : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos& pos) {
      std::lock_guard lock(tracesMutex);
      // The method name goes in front so that a failed comparison with the empty string shows
      // where the unwanted line came from.
      traces.push_back(pos.methodName + ": " + v.toString());
    });
  }
  void TearDown() override {
    // The base teardown comes first, with the handler still in place. The handler holds this
    // fixture, so it has to be removed before the fixture and its vector are destroyed.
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
    auto record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", stage, rt::Dynamic(), console.sink(),
                                           rt::makeFunction(
                                               [this, &ended](rt::DynamicArgs) {
                                                 // The end of the run is reported through a callback,
                                                 // which sets ended by reference. The caller's flag
                                                 // must therefore outlive the run, and the caller
                                                 // steps frames until it turns true.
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
  void stepUntil(const bool& ended) {
    // The 10000 frames with a pause of 1 ms each give a run at least 10 seconds to end. The loop
    // gives up silently, so the caller checks ended afterwards.
    for (int frame = 0; frame < 10000 && !ended; ++frame) {
      app->stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::mutex tracesMutex;
  std::vector<std::string> traces;
};

TEST_F(SessionEnd, StaticsTheScriptSetAreResetWhenTheSessionEnds) {
  const int fps = q3d::loaders::parsers::MD2Parser::FPS;
  run(R"(
    local P = Lib.Q3D.Loaders.Parsers.MD2Parser._
    P.FPS = P.FPS + 12
    P.FPS = P.FPS + 12
    print(P.FPS)
  )");
  EXPECT_TRUE(console.has(std::to_string(fps + 24))) << console.all();
  EXPECT_EQ(q3d::loaders::parsers::MD2Parser::FPS, fps + 24);
  ASSERT_GE(disposeRun(), 0);
  // The script wrote twice, fps + 12 and then fps + 24. Going back only to what the last write
  // replaced would leave fps + 12 here.
  EXPECT_EQ(q3d::loaders::parsers::MD2Parser::FPS, fps);
  // What the program itself sets stays.
  q3d::loaders::parsers::MD2Parser::FPS = fps + 1;
  manager = std::make_shared<hlua::LuaManager>();
  manager->currentStage = stage;
  // This script only reads the value, so ending its session has nothing to restore and fps + 1
  // stays.
  run("print(Lib.Q3D.Loaders.Parsers.MD2Parser._.FPS)");
  ASSERT_GE(disposeRun(), 0);
  EXPECT_EQ(q3d::loaders::parsers::MD2Parser::FPS, fps + 1);
  // The static outlives the test, so the value it began with is put back by hand.
  q3d::loaders::parsers::MD2Parser::FPS = fps;
}

TEST_F(SessionEnd, ANormalEndWritesNothing) {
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
    manager = std::make_shared<hlua::LuaManager>();
    manager->currentStage = stage;
    console.clear();
    {
      std::lock_guard lock(tracesMutex);
      // Each case is judged by its own traces alone.
      traces.clear();
    }
    bool ended = false;
    runWithExit(c.script, ended);
    stepUntil(ended);
    ASSERT_TRUE(ended) << c.name;
    EXPECT_EQ(allTraces(), "") << c.name << "\n" << console.all();
    EXPECT_FALSE(console.has("after the exit")) << c.name;
    // Error reports carry the prefix 1| in the console and prints carry 0|, so an exit must not
    // show up as a script error.
    EXPECT_FALSE(console.has("1|")) << c.name << "\n" << console.all();
  }
}

}  // namespace

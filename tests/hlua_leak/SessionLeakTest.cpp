// Runs under LeakSanitizer (see tests/CMakeLists.txt): whatever a session
// opened and failed to give back is reported when the binary exits.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "sys/net/Socket.h"

namespace {

const char* const SESSION = R"lua(
  print("session", Lib.Project.getText("/m.lua"))
  local stage = Lib.Media.Display.stage
  stage.addEventListener("ping", function() end)
  local timer = Lib.Media.Utils.Timer.new(1000, 0)
  timer.addEventListener("timer", function() end)
  timer:start()
  local sprite = Lib.Media.Display.Sprite.new()
  sprite.addEventListener("x", function() end)
  sprite.addEventListener("y", function() end)
  local socket = Lib.Sys.Net.Socket.new()
  local m = require("/m.lua")
  view = Lib.Q3D.Containers.View3D.new()
  sensor = Lib.Media.Sensors.Geolocation.new()
  sensor:setRequestedUpdateInterval(0)
  if withThread then Lib.Sys.VM.Thread.create("print('thread') Lib.Sys.VM.Thread._.readMessage(true)") end
  error("and an error")
)lua";

}  // namespace

TEST(SessionLeak, StartingAndEndingSessionsLeavesNothingBehind) {
  nme::app::Headless app(100, 100);
  auto manager = std::make_shared<hlua::LuaManager>();
  auto stage = hlua::LuaStage::create(app.stage());
  app.stage()->addChild(stage);
  manager->currentStage = stage;
  int lines = 0;
  rt::Dynamic console = rt::makeFunction([&lines](rt::DynamicArgs) {
    ++lines;
    return rt::Dynamic();
  });
  rt::Dynamic project =
      rt::makeRecord({{"getText", rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic("return {}"); })}});
  for (int i = 0; i < 1000; ++i) {
    auto record =
        manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", stage, rt::Dynamic(), console, rt::Dynamic(), project);
    // Every tenth starts a Lua thread that waits for a message.
    manager->runLuaInstance(std::string(i % 10 == 0 ? "withThread = true " : "") + SESSION, record);
    // Half of them end on their own, the rest with the run.
    if (i % 2 == 0) manager->terminateLuaInstance(record);
  }
  bool done = false;
  manager->dispose(rt::makeFunction([&done](rt::DynamicArgs) {
    done = true;
    return rt::Dynamic();
  }));
  for (int frame = 0; frame < 20000 && !done; ++frame) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(done);
  EXPECT_GE(lines, 2000);
  // The threads' own ends finish after they left the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

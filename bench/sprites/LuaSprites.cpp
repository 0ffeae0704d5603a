// 2,000 moving 20x20 squares in an 800x600 window, driven by a Lua program
// through Lib.Media; prints the frame rate over 300 frames after 30 of
// warm-up. Run under xvfb-run beside the same scene in the anchor program
// (bench/sprites/run.sh runs both).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "nme/app/Application.h"
#include "nme/app/Window.h"
#include "nme/display/Stage.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace {

const char* const SCENE = R"lua(
local M = Lib.Media
local stage = M.Display.stage
local N = tonumber(os.getenv("N") or 2000)
local sprites, xs, ys, vx, vy = {}, {}, {}, {}, {}
for i = 1, N do
  local s = M.Display.Shape.new()
  local g = s.graphics
  g.beginFill(0xff0000)
  g.drawRect(0, 0, 20, 20)
  xs[i], ys[i] = math.random(0, 780), math.random(0, 580)
  vx[i], vy[i] = math.random() * 4 - 2, math.random() * 4 - 2
  s.x, s.y = xs[i], ys[i]
  stage.addChild(s)
  sprites[i] = s
end
local frames = 0
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  for i = 1, N do
    local x, y = xs[i] + vx[i], ys[i] + vy[i]
    if x < 0 or x > 780 then vx[i] = -vx[i] end
    if y < 0 or y > 580 then vy[i] = -vy[i] end
    xs[i], ys[i] = x, y
    local s = sprites[i]
    s.x = x
    s.y = y
  end
  frames = frames + 1
  if frames == 30 then print("mark") end
  if frames == 330 then print("done") end
end)
)lua";

using Clock = std::chrono::steady_clock;

}  // namespace

int main() {
  using nme::app::Application;
  int sprites = std::getenv("N") ? std::atoi(std::getenv("N")) : 2000;
  std::shared_ptr<hlua::LuaManager> manager;
  hlua::LuaInstancePtr record;
  Clock::time_point mark;
  rt::Dynamic log = rt::makeFunction(
      [&](rt::DynamicArgs a) {
        std::string line = a.empty() ? std::string() : a[0].toString();
        if (line.find("mark") != std::string::npos) mark = Clock::now();
        if (line.find("done") != std::string::npos) {
          double seconds = std::chrono::duration<double>(Clock::now() - mark).count();
          std::printf("quarnel sprites=%d fps=%.1f\n", sprites, 300 / seconds);
          std::fflush(stdout);
          Application::get_window()->close();
        } else if (line.find("mark") == std::string::npos) {
          std::fprintf(stderr, "%s\n", line.c_str());
        }
        return rt::Dynamic();
      },
      2);
  try {
    Application::createWindow(
        [&](const nme::app::WindowPtr&) {
          auto real = nme::display::Stage::current();
          manager = std::make_shared<hlua::LuaManager>();
          auto stage = hlua::LuaStage::create(real);
          real->addChild(stage);
          manager->currentStage = stage;
          stage->set_frameRate(1000);
          record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "sprites", stage, rt::Dynamic(), log,
                                            rt::Dynamic(), rt::makeRecord({}));
          manager->runLuaInstance(SCENE, record);
        },
        800, 600, 1000.0, 0xFFFFFF, Application::HARDWARE, "sprites");
    Application::runMainLoop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sprites: %s\n", e.what());
    return 1;
  }
  if (record) manager->terminateLuaInstance(record);
  Application::nmeShutdown();
  return 0;
}

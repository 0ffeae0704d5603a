// 2,000 moving 20x20 squares in an 800x600 window, driven by a Lua program
// through Lib.Media; prints the frame rate over 300 frames after 30 of
// warm-up. Run under xvfb-run beside the same scene in the anchor program
// (bench/sprites/run.sh runs both).
//
// MODE takes the frame apart, so that each cost can be told from the others:
//   full    the scene as a program writes it (the default)
//   bridge  the same handler and calls, the sprites on a hidden layer: no
//           sprite is drawn
//   lua     the handler's own arithmetic without the calls into the display
//           list, sprites hidden
//   render  the sprites moved from C++, no Lua at all: the display list's
//           cost
//   empty   no sprites: what every frame costs the loop, the painter's fixed
//           part and the window
// Where nothing else shows a change (bridge, lua, empty), one more square
// moves in sight, so that every frame is painted and presented as in full.
//
// The frame rate is left unbounded, as the anchor runs without vsync.

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "nme/app/Application.h"
#include "nme/app/Window.h"
#include "nme/display/Shape.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace {

const char* const SCENE = R"lua(
local M = Lib.Media
local stage = M.Display.stage
local N = tonumber(os.getenv("N") or 2000)
local mode = os.getenv("MODE") or "full"
if mode == "empty" then N = 0 end
local ticker
if mode ~= "full" then
  ticker = M.Display.Shape.new()
  ticker.graphics.beginFill(0x0000ff)
  ticker.graphics.drawRect(0, 0, 20, 20)
  stage.addChild(ticker)
end
local layer = stage
if mode == "bridge" or mode == "lua" then
  layer = M.Display.Sprite.new()
  layer.visible = false
  stage.addChild(layer)
end
local sprites, xs, ys, vx, vy = {}, {}, {}, {}, {}
for i = 1, N do
  local s = M.Display.Shape.new()
  local g = s.graphics
  g.beginFill(0xff0000)
  g.drawRect(0, 0, 20, 20)
  xs[i], ys[i] = math.random(0, 780), math.random(0, 580)
  vx[i], vy[i] = math.random() * 4 - 2, math.random() * 4 - 2
  s.x, s.y = xs[i], ys[i]
  layer.addChild(s)
  sprites[i] = s
end
local calls = mode ~= "lua"
local frames = 0
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  for i = 1, N do
    local x, y = xs[i] + vx[i], ys[i] + vy[i]
    if x < 0 or x > 780 then vx[i] = -vx[i] end
    if y < 0 or y > 580 then vy[i] = -vy[i] end
    xs[i], ys[i] = x, y
    if calls then
      local s = sprites[i]
      s.x = x
      s.y = y
    end
  end
  frames = frames + 1
  if ticker then ticker.x = frames % 780 end
  if frames == 30 then print("mark") end
  if frames == 330 then print("done") end
end)
)lua";

using Clock = std::chrono::steady_clock;
constexpr double UNBOUNDED = 1e6;

// The sprites of the scene, moved from C++ as the Lua handler moves them.
struct NativeScene {
  std::vector<std::shared_ptr<nme::display::Shape>> sprites;
  std::vector<double> xs, ys, vx, vy;
  int frames = 0;

  void build(nme::display::Stage& stage, int n) {
    std::srand(1);
    auto rnd = [] { return std::rand() / (RAND_MAX + 1.0); };
    for (int i = 0; i < n; ++i) {
      auto s = std::make_shared<nme::display::Shape>();
      s->get_graphics()->beginFill(0xff0000);
      s->get_graphics()->drawRect(0, 0, 20, 20);
      xs.push_back(std::floor(rnd() * 781));
      ys.push_back(std::floor(rnd() * 581));
      vx.push_back(rnd() * 4 - 2);
      vy.push_back(rnd() * 4 - 2);
      s->set_x(xs.back());
      s->set_y(ys.back());
      stage.addChild(s);
      sprites.push_back(s);
    }
  }
  void step() {
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      double x = xs[i] + vx[i], y = ys[i] + vy[i];
      if (x < 0 || x > 780) vx[i] = -vx[i];
      if (y < 0 || y > 580) vy[i] = -vy[i];
      xs[i] = x;
      ys[i] = y;
      sprites[i]->set_x(x);
      sprites[i]->set_y(y);
    }
  }
};

}  // namespace

int main() {
  using nme::app::Application;
  app::bootstrap();
  int sprites = std::getenv("N") ? std::atoi(std::getenv("N")) : 2000;
  std::string mode = std::getenv("MODE") ? std::getenv("MODE") : "full";
  if (mode == "empty") sprites = 0;
  NativeScene native;
  std::shared_ptr<hlua::LuaManager> manager;
  hlua::LuaInstancePtr record;
  Clock::time_point mark;
  rt::Dynamic log = rt::makeFunction(
      [&](rt::DynamicArgs a) {
        std::string line = a.empty() ? std::string() : a[0].toString();
        if (line.find("mark") != std::string::npos) mark = Clock::now();
        if (line.find("done") != std::string::npos) {
          double seconds = std::chrono::duration<double>(Clock::now() - mark).count();
          std::printf("quarnel mode=%s sprites=%d fps=%.1f frame_ms=%.3f\n", mode.c_str(), sprites, 300 / seconds,
                      seconds / 300 * 1000);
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
          if (mode == "render") {
            real->set_frameRate(UNBOUNDED);
            native.build(*real, sprites);
            real->addEventListener(nme::events::Event::ENTER_FRAME, [&](nme::events::Event&) {
              native.step();
              ++native.frames;
              if (native.frames == 30) log(rt::Dynamic("mark"));
              if (native.frames == 330) log(rt::Dynamic("done"));
            });
            return;
          }
          manager = std::make_shared<hlua::LuaManager>();
          auto stage = hlua::LuaStage::create(real);
          real->addChild(stage);
          manager->currentStage = stage;
          stage->set_frameRate(1000);
          record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "sprites", stage, rt::Dynamic(), log,
                                            rt::Dynamic(), rt::makeRecord({}));
          manager->runLuaInstance(SCENE, record);
          // Past what a program may ask for: the scene runs unthrottled.
          real->set_frameRate(UNBOUNDED);
        },
        800, 600, UNBOUNDED, 0xFFFFFF, Application::HARDWARE, "sprites");
    Application::runMainLoop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sprites: %s\n", e.what());
    return 1;
  }
  if (record) manager->terminateLuaInstance(record);
  Application::nmeShutdown();
  return 0;
}

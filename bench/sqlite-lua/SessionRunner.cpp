// Runs a Lua file in a run session, as the program runs a project's script,
// with Lib.Project.path (the first argument after the file) and
// Lib.Project.report(text), which prints the text: the session side of
// bench/sqlite-lua/run.sh.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "hlua/LuaManager.h"
#include "nme/backend/window/sdl/SdlWindow.h"
#include "nme/display/render/Painter.h"
#include "rt/Function.h"
#include "rt/Record.h"

int main(int argc, char** argv) {
  // The session's Lib reaches the platform as in the program.
  nme::backend::installSdlWindows();
  nme::display::render::installCairoPainter();
  if (argc < 3) {
    std::cerr << "usage: sqlight_session_bench script.lua database-path\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  bool reported = false;
  rt::Dynamic report = rt::makeFunction([&reported](rt::DynamicArgs a) {
    std::cout << (a.empty() ? std::string() : a[0].toString()) << std::endl;
    reported = true;
    return rt::Dynamic();
  });
  rt::Dynamic project = rt::makeRecord({{"path", rt::Dynamic(std::string(argv[2]))}, {"report", report}});
  auto manager = std::make_shared<hlua::LuaManager>();
  auto record = manager->makeLuaInstance(hlua::LuaManager::luaSessions, "main", nullptr, rt::Dynamic(), rt::Dynamic(),
                                         rt::Dynamic(), project);
  manager->runLuaInstance(text.str(), record);
  manager->terminateLuaInstance(record);
  if (!reported) std::cerr << "the script did not finish\n";
  return reported ? 0 : 1;
}

/*
 * Starts the program in a fixed order: the hooks between layers are installed, the package is
 * declared, the needed assets are checked, and then the window is requested. The rest happens in
 * the window's callback, which prepares the stage and hands over to Quarnel::main. The window's
 * size and background are static fields read when main runs, so a value set before that call takes
 * effect.
 */
#include "app/ApplicationMain.h"

#include <fstream>

#include "app/Bootstrap.h"
#include "app/Quarnel.h"
#include "nme/Assets.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/display/LoaderInfo.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "theme/Settings.h"

namespace app {

int ApplicationMain::winWidth = 800;
double ApplicationMain::winHeight = 600.0;
int ApplicationMain::winBackground = 0xFFFFFF;

namespace {

constexpr const char* COMPANY = "Brindle";
constexpr const char* FILE_NAME = "Quarnel";
constexpr const char* PACKAGE = "com.brindle.quarnel";
constexpr int FLAGS = nme::app::Application::RESIZABLE | nme::app::Application::HARDWARE |
                      nme::app::Application::DEPTH_BUFFER | nme::app::Application::STENCIL_BUFFER;

// The assets start-up cannot do without.
constexpr const char* REQUIRED_ASSETS[] = {
    "assets/fonts/DejaVuSansMono.ttf", "assets/fonts/DejaVuSansMono-Bold.ttf", "assets/initProject.sql",
    "assets/initProject_1_01.sql",     "assets/initProject_1_02.sql",          "assets/icons/add_document.svg",
};

// Opens each file instead of only resolving its path, so an unreadable asset is caught too. The
// first failure throws, naming the asset and the root that was searched.
void checkAssets() {
  for (const char* id : REQUIRED_ASSETS) {
    auto path = nme::Assets::getPath(id);
    std::ifstream in(path.value_or(""), std::ios::binary);
    if (!path || !in) throw rt::Error("missing asset " + std::string(id) + " (looked in " + nme::Assets::getRoot() + ")");
  }
}

}  // namespace

void ApplicationMain::main() {
  using nme::app::Application;
  // Has to come before createWindow, since it installs the SDL driver that windows open through.
  bootstrap();
  Application::setPackage(COMPANY, FILE_NAME, PACKAGE, theme::Settings::VERSION);
  // Done before the window is requested, so a missing asset raises its error with no window on
  // screen.
  checkAssets();
  Application::setFixedOrientation(Application::ORIENTATION_ANY);
  Application::createWindow(
      [](const nme::app::WindowPtr& window) {
        if (auto stage = window->stage) {
          stage->align = nme::display::StageAlign::TOP_LEFT;
          stage->scaleMode = nme::display::StageScaleMode::NO_SCALE;
        }
        // The root object gets its loaderInfo before the main class starts, so code run from there
        // finds it set.
        if (auto current = nme::Lib::get_current())
          current->loaderInfo = rt::Dynamic::fromObject(std::make_shared<nme::display::LoaderInfo>());
        Quarnel::main();
      },
      winWidth, static_cast<int>(winHeight), 60.0, winBackground, FLAGS, "Quarnel");
}

QN_REGISTER_CLASS(ApplicationMain, "ApplicationMain", rt::Object) {
  c.staticField("winWidth", &ApplicationMain::winWidth);
  c.staticField("winHeight", &ApplicationMain::winHeight);
  c.staticField("winBackground", &ApplicationMain::winBackground);
  c.staticMethod("main", &ApplicationMain::main);
}

}  // namespace app

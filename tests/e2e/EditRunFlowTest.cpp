// The edit and run views in a real X window, driven by real keyboard and
// mouse input (xdotool): open a script, type a line, save, run it, read
// its output in the console, go back and find the line in the database;
// then a script that holds the main thread for ever, left by the back button.
//
// The window is this test binary itself, started again as a child in the
// disabled test below: it opens the project and shows the edit view as the
// project screen does, and reports what is on screen in a state file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/Env.h"
#include "app/Quarnel.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "e2e/E2eSupport.h"
#include "nme/Assets.h"
#include "nme/app/Application.h"
#include "nme/app/MainLoop.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/utils/Timer.h"
#include "rt/Array.h"
#include "sys/Sys.h"
#include "view/EditView.h"
#include "view/ProjectHelper.h"
#include "view/RunView.h"

namespace {

using e2e::Child;
using e2e::waitFor;

constexpr int SCRIPT_ID = 10;
const char* SCRIPT = "print(\"sample says hi\")\n";

std::string env(const char* name) {
  auto v = sys::Sys::getEnv(name);
  return v ? *v : std::string();
}

// The window's side: the views as the home screen wires them, and a state
// file (key=value lines) written ten times a second.
TEST(DISABLED_EditRunWindow, Program) {
  using nme::app::Application;
  app::Env::setScreenDpi(72);
  nme::Assets::setRoot(QN_SOURCE_DIR);
  Application::createWindow(nullptr, 800, 600, 60.0, 0xFFFFFF, Application::RESIZABLE | Application::HARDWARE,
                            "Quarnel");
  app::Quarnel::makeCongigXml();
  app::Quarnel::updateTheme();
  view::ProjectHelper::openProject(env("QN_E2E_PROJECT"));

  view::EditViewPtr editView;
  auto runView = std::make_shared<view::RunView>([&](int, bool restart, bool console) {
    if (restart)
      editView->runScript(console);
    else
      editView->switchToEditMode();
  });
  editView = std::make_shared<view::EditView>(
      [&](const std::string& text, bool console) {
        runView->switchToRunMode(console);
        nme::utils::Timer::delay([&, text] { runView->runLua(text, "main"); }, 100);
      },
      nullptr);
  editView->scriptId = SCRIPT_ID;
  editView->flag = view::ProjectHelper::FILE_EXECUTABLE;
  editView->switchToEditMode();

  std::string statePath = env("QN_E2E_STATE"), shotPath = env("QN_E2E_SHOT");
  bool shotTaken = false, editShotTaken = false;
  auto timer = std::make_shared<nme::utils::Timer>(100);
  timer->addEventListener("timer", [&](nme::events::Event&) {
    std::ostringstream out;
    auto centre = [](const nme::display::DisplayObjectPtr& o, double dx = 0, double dy = 0) {
      return std::to_string(int(dx + o->get_x() + o->get_width() / 2)) + "," +
             std::to_string(int(dy + o->get_y() + o->get_height() / 2));
    };
    if (runView->isRunning()) {
      out << "screen=run\n";
      if (auto c = runView->consoleSprite)
        out << "back=" << centre(runView->btnSwitchToEdit, c->get_x(), c->get_y()) << "\n";
      std::string console;
      for (const auto& m : runView->messages) console += m->get_text() + "|";
      out << "console=" << console << "\n";
      if (console.find("typed line") != std::string::npos && !shotTaken) {
        shotTaken = true;
        auto* loop = Application::loop();
        loop->setScreenshot(shotPath, loop->frameCount() + 3);
      }
    } else if (editView->isBuilt()) {
      out << "screen=edit\n";
      out << "run=" << centre(editView->btnRun) << "\n";
      auto& ed = *editView->currentInstance->editor;
      out << "editor=" << int(ed.get_x() + 40) << "," << int(ed.get_y() + ed.get_lineHeight() / 2 + 1) << "\n";
      std::string text = ed.get_text();
      out << "firstLine=" << text.substr(0, text.find('\n')) << "\n";
      out << "title=" << editView->titleTxt->get_text() << "\n";
      if (editView->isChanged && !editShotTaken) {
        editShotTaken = true;
        auto* loop = Application::loop();
        loop->setScreenshot(shotPath + ".edit.png", loop->frameCount() + 3);
      }
    }
    e2e::writeState(statePath, out.str());
  });
  timer->start();
  Application::runMainLoop();
}

class EditRunFlowTest : public e2e::WindowTest {
 protected:
  EditRunFlowTest() : dir(fs::temp_directory_path() / ("qn-e2e-editrun-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    project = dir / "Samples.quarnel";
    nme::Assets::setRoot(QN_SOURCE_DIR);
    auto c = db::Sqlite::open(project.string());
    app::Env::runSQL(c, view::ProjectHelper::newProjectScript(), false);
    c->request(
        "INSERT INTO ProjectStructure (id, parentId, type, name, extension, content_type, flag, locked) "
        "VALUES (?, -1, 1, 'main', 'lua', 'text/x-lua', 1, 0)",
        rt::makeArray({SCRIPT_ID}));
    c->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (?, ?)",
               rt::makeArray({SCRIPT_ID, std::string(SCRIPT)}));
    c->close();
  }
  ~EditRunFlowTest() override {
    program.reset();
    if (!HasFailure()) fs::remove_all(dir);
  }

  std::map<std::string, std::string> state() { return e2e::readState(dir / "state"); }
  bool waitState(const std::string& key, const std::string& part, int seconds = 30) {
    return waitFor([&] { return state()[key].find(part) != std::string::npos; }, seconds);
  }
  std::string storedScript() {
    auto c = db::Sqlite::open(project.string());
    auto rs = c->request("SELECT content FROM ProjectStructureContent WHERE content_id=?", rt::makeArray({SCRIPT_ID}));
    std::string text = rs->hasNext() ? rs->next().get("content").toString() : std::string("(none)");
    c->close();
    return text;
  }

  fs::path dir, project;
  std::unique_ptr<Child> program;
};

TEST_F(EditRunFlowTest, TypeSaveRunSeeTheOutputAndComeBack) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  program = std::make_unique<Child>(
      std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                               "--gtest_filter=DISABLED_EditRunWindow.Program"},
      std::vector<std::string>{"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                               "QN_E2E_PROJECT=" + project.string(), "QN_E2E_STATE=" + (dir / "state").string(),
                               "QN_E2E_SHOT=" + (dir / "console.png").string()});
  ASSERT_TRUE(program->started());
  ASSERT_EQ(x({"search", "--sync", "--name", "^Quarnel$", "windowfocus", "--sync"}), 0);
  ASSERT_TRUE(waitState("screen", "edit"));
  EXPECT_EQ(state()["title"], "main.lua");

  // A line typed at the start of the script.
  clickAt(state()["editor"]);
  key("Home");
  type("print(\"typed line\")");
  key("Return");
  ASSERT_TRUE(waitState("firstLine", "typed line", 10)) << state()["firstLine"];
  EXPECT_EQ(state()["title"], "*main.lua");
  EXPECT_TRUE(waitFor([&] { return fs::exists(dir / "console.png.edit.png"); }, 10));
  key("ctrl+s");
  ASSERT_TRUE(waitFor([&] { return storedScript() == "print(\"typed line\")\n" + std::string(SCRIPT); }, 10))
      << storedScript();
  EXPECT_TRUE(waitState("title", "main.lua"));
  EXPECT_EQ(state()["title"], "main.lua");

  // Run: both lines in the console, on screen.
  clickAt(state()["run"]);
  ASSERT_TRUE(waitState("screen", "run"));
  ASSERT_TRUE(waitState("console", "sample says hi")) << state()["console"];
  EXPECT_NE(state()["console"].find("typed line"), std::string::npos);
  fs::path shot = dir / "console.png";
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot); }, 20));
  // The log area of the console (80 to 720 across, below its bars) holds
  // dark text on its light ground.
  EXPECT_GT(e2e::darkPixels(shot, 80, 430, 720, 500), 50) << "no text in the console's log";

  // Back: the edit view again, with the change, and the change stored.
  std::string back = state()["back"];
  clickAt(back);
  ASSERT_TRUE(waitState("screen", "edit"));
  EXPECT_NE(state()["firstLine"].find("typed line"), std::string::npos);
  EXPECT_EQ(storedScript(), "print(\"typed line\")\n" + std::string(SCRIPT));

  // A loop that never gives the main thread back still ends by the back
  // button, and the window goes on.
  clickAt(state()["editor"]);
  key("Home");
  type("while true do end");
  key("Return");
  ASSERT_TRUE(waitState("firstLine", "while true", 10)) << state()["firstLine"];
  clickAt(state()["run"]);
  settle();
  // The loop holds the window: what the state file says now is stale.
  fs::remove(dir / "state");
  clickAt(back);
  ASSERT_TRUE(waitState("screen", "edit", 20));
  EXPECT_NE(state()["firstLine"].find("while true"), std::string::npos);
  EXPECT_TRUE(program->running());
}

}  // namespace

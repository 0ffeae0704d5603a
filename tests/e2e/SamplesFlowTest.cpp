// The road every user takes, from the first screen, in a real X window with
// real keyboard and mouse input (xdotool): the home screen lists the samples
// project it installed; a click opens it, a click on its first script opens
// the editor; a typed line is saved, the script runs and its output is in
// the console; the back button returns to the editor and the line is in the
// project file. Then a script whose Lua thread never ends and one that never
// gives the main thread back are left by the back button as well. On the
// project's cloud tab, the files of a loopback cloud service are listed and
// one is downloaded into the project.
//
// The window is the real program's start-up run by this test binary as a
// child (the disabled test below), which also reports where the screens'
// rows and buttons are in a state file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/ApplicationMain.h"
#include "cloud/FakeDropbox.h"
#include "app/Quarnel.h"
#include "e2e/ClipboardOwner.h"
#include "e2e/E2eSupport.h"
#include "e2e/ScreenProbe.h"
#include "e2e/WindowClose.h"
#include "editor/Editor.h"
#include "hlua/LuaManager.h"
#include "nme/Assets.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/app/MainLoop.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "nme/utils/Timer.h"
#include "support/ViewProbe.h"
#include "sys/Sys.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"
#include "ui/button/Button.h"
#include "ui/window/Alert.h"
#include "ui/window/Box.h"
#include "ui/window/Confirm.h"
#include "ui/window/ConfirmPanel.h"
#include "view/EditView.h"
#include "view/ProjectListView.h"
#include "view/ProjectView.h"
#include "view/RunView.h"

namespace {

using e2e::waitFor;

constexpr int WINDOW_HEIGHT = 600;

using e2e::probe::centre;
using e2e::probe::env;
using e2e::probe::findMainClass;
using e2e::probe::rows;
using e2e::probe::shown;

// The window's side: the program as it starts, and its screens reported
// ten times a second.
TEST(DISABLED_SamplesWindow, Program) {
  nme::Assets::setRoot(QN_SOURCE_DIR);
  app::ApplicationMain::main();
  fs::path statePath = env("QN_E2E_STATE"), shotPath = env("QN_E2E_SHOT");
  bool shotTaken = false, projectShotTaken = false, cloudShotTaken = false;
  auto timer = std::make_shared<nme::utils::Timer>(100);
  timer->addEventListener("timer", [&](nme::events::Event&) {
    auto main = findMainClass();
    if (!main || !main->projectListView) return;
    auto& home = *main->projectListView;
    std::ostringstream out;
    if (ui::window::Alert::box().isOpen())
      out << "alert=" << ui::window::Alert::box().titleField->get_text() << ": "
          << ui::window::Alert::box().messageField->get_text() << "\n";
    if (auto& confirm = ui::window::Confirm::box(); confirm.isOpen())
      out << "confirm=" << confirm.titleField->get_text() << ": " << confirm.messageField->get_text() << "\n";
    // The first button of an open settings panel: a new script's
    // "executable" box.
    if (auto& panel = ui::window::ConfirmPanel::box(); panel.isOpen() && panel.panelSprite)
      for (int i = 0; i < panel.panelSprite->get_numChildren(); ++i)
        if (auto b = std::dynamic_pointer_cast<ui::button::Button>(panel.panelSprite->getChildAt(i))) {
          out << "panelButton=" << centre(b) << "\n";
          break;
        }
    if (home.runView && home.runView->luaManager)
      out << "threads=" << home.runView->luaManager->totalThreads << "\n";
    if (home.runView && home.runView->isRunning()) {
      out << "screen=run\n";
      out << "back=" << centre(widgets(home.runView).button("btnSwitchToEdit")) << "\n";
      std::string console;
      for (const auto& m : widgets(home.runView).texts("messages")) console += m->get_text() + "|";
      out << "console=" << console << "\n";
      if (console.find("typed line") != std::string::npos && !shotTaken) {
        shotTaken = true;
        auto* loop = nme::app::Application::loop();
        loop->setScreenshot(shotPath.string(), loop->frameCount() + 3);
      }
    } else if (home.editView && home.editView->isBuilt()) {
      auto& ed = *home.editView->currentInstance->editor;
      std::string text = ed.get_text();
      out << "screen=edit\n"
          << "run=" << centre(widgets(home.editView).button("btnRun")) << "\n"
          << "toProject=" << centre(widgets(home.editView).button("btnProjectView")) << "\n"
          << "editor=" << int(ed.get_x() + 40) << "," << int(ed.get_y() + ed.get_lineHeight() / 2 + 1) << "\n"
          << "firstLine=" << text.substr(0, text.find('\n')) << "\n"
          << "lines=" << std::count(text.begin(), text.end(), '\n') + 1 << "\n"
          << "title=" << widgets(home.editView).text("titleTxt")->get_text() << "\n";
    } else if (home.projectView && shown(widgets(home.projectView).panel("cloudSprite"))) {
      auto pv = widgets(home.projectView);
      out << "screen=cloud\n"
          << "download=" << (shown(pv.button("btnCloudDownload")) ? centre(pv.button("btnCloudDownload")) : "") << "\n"
          << "ok=" << (shown(pv.button("btnOk")) ? centre(pv.button("btnOk")) : "") << "\n";
      if (shown(pv.list("cloudItemList"))) rows(out, pv.list("cloudItemList"));
      if (!cloudShotTaken && shown(pv.list("cloudItemList")) && pv.list("cloudItemList")->numItems() > 0) {
        cloudShotTaken = true;
        auto* loop = nme::app::Application::loop();
        loop->setScreenshot(shotPath.string() + ".cloud.png", loop->frameCount() + 3);
      }
    } else if (home.projectView && shown(widgets(home.projectView).list("projectItemList"))) {
      auto pv = widgets(home.projectView);
      out << "screen=project\n"
          << "tabCloud=" << centre(pv.sprite("tabCloud")) << "\n"
          << "newFolder=" << centre(pv.button("btnNewFolder")) << "\n"
          << "newScript=" << centre(pv.button("btnNewScript")) << "\n"
          << "upload=" << (shown(pv.button("btnUploadFile")) ? centre(pv.button("btnUploadFile")) : "") << "\n";
      rows(out, pv.list("projectItemList"));
      if (!projectShotTaken) {
        projectShotTaken = true;
        auto* loop = nme::app::Application::loop();
        loop->setScreenshot(shotPath.string() + ".project.png", loop->frameCount() + 3);
      }
    } else if (shown(widgets(home).list("projectsList"))) {
      out << "screen=list\n";
      rows(out, widgets(home).list("projectsList"));
    }
    e2e::writeState(statePath, out.str());
  });
  timer->start();
  nme::app::Application::runMainLoop();
}

class SamplesFlowTest : public e2e::WindowTest {
 protected:
  SamplesFlowTest() : dir(fs::temp_directory_path() / ("qn-e2e-samples-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "documents");
  }
  ~SamplesFlowTest() override {
    program.reset();
    if (!HasFailure()) fs::remove_all(dir);
  }
  std::map<std::string, std::string> state() { return e2e::readState(dir / stateFile); }
  bool waitState(const std::string& key, const std::string& part, int seconds = 30) {
    return waitFor([&] { return state()[key].find(part) != std::string::npos; }, seconds);
  }
  std::string storedHello() {
    return e2e::queryText(dir / "documents" / "Samples.quarnel",
                          "SELECT c.content FROM ProjectStructure ps JOIN ProjectStructureContent c "
                          "ON c.content_id = ps.id WHERE ps.parentId = -1 AND ps.name = 'Hello' AND ps.extension = 'lua'");
  }

  // From a fresh start into the samples' Hello.lua, with `typed` typed at
  // its start and not saved; what the file held before, in `original`.
  void openHelloAndType(const std::string& typed, const std::string& firstLine, std::string& original) {
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    start();
    ASSERT_TRUE(waitState("screen", "list"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "documents" / "Samples.quarnel"); }, 10));
    original = storedHello();
    key("Escape");  // closes "What's New"
    openRow("Samples", "project");
    openRow("Hello.lua", "edit");
    clickAt(state()["editor"]);
    key("ctrl+Home");
    type(typed);
    ASSERT_TRUE(waitState("firstLine", firstLine, 10)) << state()["firstLine"];
    ASSERT_EQ(state()["title"], "*Hello.lua");
    ASSERT_EQ(storedHello(), original) << "saved before it was asked";
  }

  // A line typed at the start of the open script.
  void typeFirstLine(const std::string& line) {
    clickAt(state()["editor"]);
    key("ctrl+Home");
    type(line);
    key("Return");
    ASSERT_TRUE(waitState("firstLine", line, 10)) << state()["firstLine"];
  }

  // Runs the open script, whose loop never gives the main thread back.
  // A loaded machine can see the click as a long press, which runs nothing.
  // Once the loop runs it holds the window, and a state file removed then
  // stays gone though the pointer moves; a window that still answers writes
  // it again, on the edit screen: the click is made again. On return the
  // state file is gone, since what it said is stale.
  void runWhatHoldsTheWindow() {
    const std::string run = state()["run"];
    for (int tries = 0;; ++tries) {
      clickAt(run);
      settle();
      fs::remove(dir / "state");
      x(onWindow({"mousemove", "--window", "%1", "5", "5"}));
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (!fs::exists(dir / "state") || state()["screen"] != "edit") break;
      ASSERT_LT(tries, 3) << "the run never started";
    }
    fs::remove(dir / "state");
  }

  // Clicks the row of that label once the list has laid it out (its place
  // the same in two reports), turning the wheel over the list first while
  // the row lies below the window, and waits for the screen it opens. On a loaded
  // machine the program can see the press and release a long press apart;
  // then the row is only selected, and a second click opens it.
  void openRow(const std::string& label, const std::string& screen) {
    std::string where;
    auto settled = [&] {
      return waitFor([&] {
        std::string now = state()["row." + label];
        bool stable = !now.empty() && now == where;
        where = now;
        if (!stable) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return stable;
      }, 20);
    };
    ASSERT_TRUE(settled()) << "no row " << label;
    for (int turns = 0; std::stod(where.substr(where.find(',') + 1)) > WINDOW_HEIGHT - 30; ++turns) {
      ASSERT_LT(turns, 20) << label << " stays at " << where;
      x(onWindow({"mousemove", "--window", "%1", "400", "300", "click", "5"}));
      ASSERT_TRUE(settled());
    }
    clickAt(where);
    if (waitState("screen", screen, 10)) return;
    clickAt(where);
    ASSERT_TRUE(waitState("screen", screen)) << "after clicking " << label << " at " << where << ":\n"
                                             << e2e::readAll(dir / "state");
  }

  // File modes bind an ordinary user only: run as root, the program runs
  // as "nobody", the test's folder handed to that user. False when there
  // is no such user to run as.
  bool asOrdinaryUser() {
    if (::geteuid() != 0) return true;
    struct passwd* user = ::getpwnam("nobody");
    if (!user) return false;
    fs::create_directories(dir / "storage");
    // The test binary's own temporary folders (closed to others as made)
    // are searchable on the way to the test's folder.
    for (fs::path p = dir.parent_path(); p.filename().string().rfind("qn-", 0) == 0 || p == fs::temp_directory_path();
         p = p.parent_path())
      fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(dir)) (void)!::lchown(e.path().c_str(), user->pw_uid, user->pw_gid);
    (void)!::chown(dir.c_str(), user->pw_uid, user->pw_gid);
    // The folder is searchable on the way.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    runAs = {"setpriv", "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
             "--clear-groups", "--"};
    // A build in a folder closed to other users cannot run as that user.
    std::vector<std::string> check = runAs;
    for (std::string a : {std::string("sh"), std::string("-c"), std::string("test -x \"$0\" && test -r \"$1\""),
                          fs::read_symlink("/proc/self/exe").string(),
                          std::string(QN_SOURCE_DIR) + "/assets/initProject.sql"})
      check.push_back(a);
    return e2e::run(check) == 0;
  }

  void start() {
    program = launch("state", "storage");
    ASSERT_TRUE(program->started());
    // Bounded: a program that ends before its window fails the test.
    ASSERT_EQ(e2e::run({"timeout", "60", "xdotool", "search", "--sync", "--name", "^Quarnel$", "windowfocus", "--sync"},
                       {"DISPLAY=" + xvfb.display()}),
              0)
        << "no window";
  }

  // The window program with its own state file and storage folder, on the
  // one documents folder.
  std::unique_ptr<e2e::Child> launch(const std::string& state, const std::string& storage,
                                     const std::string& stderrPath = "") {
    std::vector<std::string> argv = runAs, environment = {
        "DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
        "QN_STORAGE_DIR=" + (dir / storage).string(), "QN_DOCUMENTS_DIR=" + (dir / "documents").string(),
        "QN_E2E_STATE=" + (dir / state).string(), "QN_E2E_SHOT=" + (dir / "console.png").string()};
    environment.insert(environment.end(), extraEnv.begin(), extraEnv.end());
    for (std::string a : {fs::read_symlink("/proc/self/exe").string(), std::string("--gtest_also_run_disabled_tests"),
                          std::string("--gtest_filter=DISABLED_SamplesWindow.Program")})
      argv.push_back(a);
    return std::make_unique<e2e::Child>(argv, environment, -1, stderrPath);
  }

  // Input goes to that program's window from here on, and state() reads
  // its reports.
  void use(const e2e::Child& p, const std::string& state) {
    window = {"--all", "--pid", std::to_string(p.pid()), "--name", "^Quarnel$"};
    stateFile = state;
    ASSERT_EQ(x(onWindow({"windowraise", "windowfocus", "--sync"})), 0);
    settle();
  }

  fs::path dir;
  std::unique_ptr<e2e::Child> program;
  std::vector<std::string> runAs;
  std::vector<std::string> extraEnv;
  // The state file that state() reads: the program's that input goes to.
  std::string stateFile = "state";
};

TEST_F(SamplesFlowTest, FromTheHomeScreenIntoTheSamplesScriptEditedSavedRunAndBack) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  start();

  // The home screen, with the samples project it installed.
  ASSERT_TRUE(waitState("screen", "list"));
  ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "documents" / "Samples.quarnel"); }, 10));
  std::string original = storedHello();
  ASSERT_NE(original.find("Hello from Quarnel!"), std::string::npos) << original;
  key("Escape");  // closes "What's New"
  openRow("Samples", "project");
  // The project's items are on screen: dark names on the list's light ground.
  fs::path projectShot = dir / "console.png.project.png";
  ASSERT_TRUE(waitFor([&] { return fs::exists(projectShot); }, 20));
  EXPECT_GT(e2e::darkPixels(projectShot, 5, 60, 200, 300), 200) << "no item names in the project's list";
  openRow("Hello.lua", "edit");
  EXPECT_EQ(state()["title"], "Hello.lua");

  typeFirstLine("print(\"typed line\")");
  EXPECT_EQ(state()["title"], "*Hello.lua");
  key("ctrl+s");
  ASSERT_TRUE(waitFor([&] { return storedHello() == "print(\"typed line\")\n" + original; }, 10)) << storedHello();
  EXPECT_TRUE(waitState("title", "Hello.lua"));
  EXPECT_EQ(state()["title"], "Hello.lua");

  // Run: the typed line and the sample's own output in the console, on screen.
  clickAt(state()["run"]);
  ASSERT_TRUE(waitState("screen", "run"));
  ASSERT_TRUE(waitState("console", "Hello from Quarnel!")) << state()["console"];
  EXPECT_NE(state()["console"].find("typed line"), std::string::npos);
  fs::path shot = dir / "console.png";
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot); }, 20));
  EXPECT_GT(e2e::darkPixels(shot, 80, 430, 720, 500), 50) << "no text in the console's log";

  // Back to the editor where it was, the change kept and stored.
  std::string back = state()["back"];
  clickAt(back);
  ASSERT_TRUE(waitState("screen", "edit"));
  EXPECT_NE(state()["firstLine"].find("typed line"), std::string::npos);
  EXPECT_EQ(storedHello(), "print(\"typed line\")\n" + original);

  // A Lua thread that never ends: the back button still ends the run, and
  // the thread with it.
  typeFirstLine("Lib.Sys.VM.Thread.create('while true do end')");
  clickAt(state()["run"]);
  ASSERT_TRUE(waitState("screen", "run"));
  ASSERT_TRUE(waitFor([&] { return state()["threads"] == "1"; }, 10)) << state()["threads"];
  clickAt(back);
  ASSERT_TRUE(waitState("screen", "edit", 20));
  EXPECT_TRUE(waitFor([&] { return state()["threads"] == "0"; }, 20)) << state()["threads"];

  // A loop that never gives the main thread back ends by the back button
  // too, and the window goes on: the console shows what the script printed
  // before the loop and why it ended; Back again returns to the editor.
  typeFirstLine("print('before the loop') while true do end");
  ASSERT_NO_FATAL_FAILURE(runWhatHoldsTheWindow());
  clickAt(back);
  ASSERT_TRUE(waitState("console", "Script stopped", 20)) << e2e::readAll(dir / "state");
  EXPECT_NE(state()["console"].find("before the loop"), std::string::npos) << state()["console"];
  clickAt(back);
  ASSERT_TRUE(waitState("screen", "edit", 20));
  EXPECT_NE(state()["firstLine"].find("while true"), std::string::npos);
  EXPECT_TRUE(program->running());
}

// An edit typed with line breaks and left unsaved when the window is closed
// as a window manager closes it: the file is saved before the program ends.
// A long text that another program holds and hands over slowly, pasted over
// the whole script with Ctrl+A and Ctrl+V: it arrives whole, the editor
// stays, and the other program keeps its clipboard (a reader that gives up
// must not take the clipboard over with an empty text).
TEST_F(SamplesFlowTest, ASlowlyHandedLongClipboardTextPastesWholeAndStaysItsOwners) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  key("Escape");
  openRow("Samples", "project");
  openRow("Hello.lua", "edit");

  std::string text;
  for (int i = 1; i <= 2001; ++i) text += "print(\"pasted line " + std::to_string(i) + " of a long clipboard text\")\n";
  ASSERT_GT(text.size(), 100000u);
  e2e::ClipboardOwner owner(xvfb.display(), text, 1500);
  ASSERT_TRUE(owner.owns());
  clickAt(state()["editor"]);
  key("ctrl+a");
  key("ctrl+v");
  ASSERT_TRUE(waitState("lines", "2002", 30)) << e2e::readAll(dir / "state");
  EXPECT_EQ(state()["firstLine"], "print(\"pasted line 1 of a long clipboard text\")");
  EXPECT_EQ(owner.served(), 1) << "one paste, one transfer";
  EXPECT_TRUE(owner.owns()) << "the clipboard was taken from its owner";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(state()["screen"], "edit");
}

TEST_F(SamplesFlowTest, ClosingTheWindowSavesTheOpenFile) {
  std::string original;
  // Typed line breaks come as Linefeed keys: each one breaks the line as
  // Return does.
  ASSERT_NO_FATAL_FAILURE(openHelloAndType("print(\"kept on close\")\nprint(2)\n", "kept on close", original));
  EXPECT_EQ(state()["firstLine"], "print(\"kept on close\")");

  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20)) << "the program goes on after the close";
  EXPECT_EQ(storedHello(), "print(\"kept on close\")\nprint(2)\n" + original);
}

// The window destroyed from outside, as a killed window manager or
// "xdotool windowclose" does it, with an unsaved edit: the loss closes the
// program as a close does, the file saved first, and no X error ends it.
TEST_F(SamplesFlowTest, AWindowDestroyedFromOutsideSavesTheOpenFileAndEnds) {
  std::string original;
  ASSERT_NO_FATAL_FAILURE(openHelloAndType("print(\"kept on loss\")\n", "kept on loss", original));

  ASSERT_EQ(x(onWindow({"windowclose", "%1"})), 0);
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20)) << "the program goes on without its window";
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(storedHello(), "print(\"kept on loss\")\n" + original);
}

// The program's display connection cut, as "xdotool windowkill" (and
// "xkill") cut it, with an unsaved edit: before the program ends, which it
// must, the file is saved as a close saves it; it ends with an error and
// Xlib's words for the cut, after saying that the change was saved.
TEST_F(SamplesFlowTest, ACutDisplayConnectionSavesTheOpenFileBeforeTheEnd) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const fs::path errors = dir / "stderr.txt";
  program = launch("state", "storage", errors.string());
  ASSERT_TRUE(program->started());
  ASSERT_EQ(e2e::run({"timeout", "60", "xdotool", "search", "--sync", "--name", "^Quarnel$", "windowfocus", "--sync"},
                     {"DISPLAY=" + xvfb.display()}),
            0)
      << "no window";
  ASSERT_TRUE(waitState("screen", "list"));
  ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "documents" / "Samples.quarnel"); }, 10));
  std::string original = storedHello();
  key("Escape");  // closes "What's New"
  openRow("Samples", "project");
  openRow("Hello.lua", "edit");
  clickAt(state()["editor"]);
  key("ctrl+Home");
  type("print(\"kept on a cut\")\n");
  ASSERT_TRUE(waitState("firstLine", "kept on a cut", 10)) << state()["firstLine"];
  ASSERT_EQ(storedHello(), original) << "not saved before the cut";

  ASSERT_EQ(x(onWindow({"windowkill", "%1"})), 0);
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20)) << "the program goes on without its display";
  EXPECT_EQ(program->exitCode(), 1);
  const std::string said = e2e::readAll(errors);
  EXPECT_NE(said.find("X connection to " + xvfb.display() + " broken (explicit kill or server shutdown)."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("The change to Hello.lua was saved before the end."), std::string::npos) << said;
  EXPECT_EQ(storedHello(), "print(\"kept on a cut\")\n" + original);
}

// A newcomer's road, start to end: the first start, the settings confirmed
// as they are, a new project with a folder and a script named by typing,
// the script typed with Return and with Linefeed, saved, run with a print
// and an error, an endless loop stopped with its earlier print shown, an
// unsaved change, the window closed by the window manager, and a second
// start that finds the change saved.
TEST_F(SamplesFlowTest, ANewcomersRoadFromTheFirstStartToASecondOne) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  constexpr double MM = 72 / 25.4;
  fs::path documents = dir / "documents", config = dir / "storage" / "qn_config.xml";
  fs::path road = documents / "Road.quarnel";
  auto stored = [&] {
    return e2e::queryText(road, "SELECT c.content FROM ProjectStructure ps JOIN ProjectStructureContent c "
                                "ON c.content_id = ps.id WHERE ps.name = 'hello' AND ps.extension = 'lua'");
  };
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  ASSERT_TRUE(waitFor([&] { return fs::exists(config); }, 10));
  key("Escape");  // closes "What's New"

  // The settings dialog, confirmed without a change, takes what it offers:
  // the first start's size, 3.5 mm at 72 dpi brought into the range it states.
  clickAt(800 - 6.7 * MM - 7 * MM + 3 * MM, 4.5 * MM);
  key("Return");
  EXPECT_EQ(state()["alert"], "");
  EXPECT_TRUE(waitFor([&] { return e2e::readAll(config).find("editorFontSize=\"10\"") != std::string::npos; }, 10))
      << e2e::readAll(config);
  key("Escape");

  // A new project, named on the home screen's name line.
  clickAt(MM * 4.5, MM * 4.5);
  type("Road");
  key("Return");
  ASSERT_TRUE(waitFor([&] { return fs::exists(road); }, 10));
  openRow("Road", "project");

  // A folder and a script, their names typed straight into the name box.
  ASSERT_TRUE(waitFor([&] { return !state()["newFolder"].empty(); }, 10));
  clickAt(state()["newFolder"]);
  type("Tools");
  key("Return");
  ASSERT_TRUE(waitFor([&] { return !state()["row.Tools"].empty(); }, 10)) << e2e::readAll(dir / "state");
  clickAt(state()["newScript"]);
  type("hello");
  key("Return");
  // Its settings follow: it is made executable.
  ASSERT_TRUE(waitFor([&] { return !state()["panelButton"].empty(); }, 10)) << e2e::readAll(dir / "state");
  clickAt(state()["panelButton"]);
  key("Return");
  ASSERT_TRUE(waitFor([&] { return state()["panelButton"].empty() && !state()["row.hello.lua"].empty(); }, 10))
      << e2e::readAll(dir / "state");
  EXPECT_EQ(e2e::queryText(road, "SELECT flag FROM ProjectStructure WHERE name = 'hello'"), "1");

  // Typed with a Linefeed and a Return, saved, run: the print and the error
  // in the console.
  openRow("hello.lua", "edit");
  clickAt(state()["editor"]);
  key("ctrl+a");
  type("print('on the road')\nlocal x = 1");
  key("Return");
  type("error('a bad turn')");
  key("ctrl+s");
  ASSERT_TRUE(waitFor([&] { return stored() == "print('on the road')\nlocal x = 1\nerror('a bad turn')"; }, 10))
      << stored();
  clickAt(state()["run"]);
  ASSERT_TRUE(waitState("screen", "run"));
  ASSERT_TRUE(waitState("console", "a bad turn")) << state()["console"];
  EXPECT_NE(state()["console"].find("on the road"), std::string::npos) << state()["console"];
  std::string back = state()["back"];
  clickAt(back);
  ASSERT_TRUE(waitState("screen", "edit"));

  // An endless loop, stopped: what it printed first is shown.
  clickAt(state()["editor"]);
  key("ctrl+a");
  type("print('before the loop')\nwhile true do end");
  ASSERT_TRUE(waitState("firstLine", "print('before the loop')", 10)) << state()["firstLine"];
  ASSERT_NO_FATAL_FAILURE(runWhatHoldsTheWindow());
  clickAt(back);
  ASSERT_TRUE(waitState("console", "Script stopped", 20)) << e2e::readAll(dir / "state");
  EXPECT_NE(state()["console"].find("before the loop"), std::string::npos) << state()["console"];
  clickAt(back);
  ASSERT_TRUE(waitState("screen", "edit", 20));

  // An unsaved change, and the window closed as a window manager does.
  clickAt(state()["editor"]);
  key("ctrl+a");
  type("print('kept')");
  ASSERT_TRUE(waitState("title", "*hello.lua", 10));
  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20));
  EXPECT_EQ(stored(), "print('kept')");

  // The second start finds it.
  fs::remove(dir / "state");
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  EXPECT_EQ(state()["alert"], "") << "no \"What's New\" the second time";
  openRow("Road", "project");
  openRow("hello.lua", "edit");
  EXPECT_EQ(state()["firstLine"], "print('kept')");
}

// The cloud tab of the samples project against a loopback stand-in of the
// service: with nothing selected, the download button lists the service's
// files on screen, and the one picked with the mouse is downloaded into the
// project.
TEST_F(SamplesFlowTest, TheCloudTabListsTheServicesFilesAndDownloadsOneIntoTheProject) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  qntest::FakeDropbox fake;
  fake.addFolder("/Shared");
  fake.addFile("/Remote.lua", "print('from the cloud')\n");
  auto writePrivate = [](const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  };
  writePrivate(dir / "storage" / "cloud.conf", "dropbox.client_id=abcdefghijklmno\ndropbox.client_secret=pqrstuvwxyz0123\n"
                                               "dropbox.api_host=" + fake.url() + "\ndropbox.content_host=" + fake.url() + "\n");
  writePrivate(dir / "storage" / "dropbox" / "api" / "token.txt", "accessToken=" + fake.validToken + "\nexpires=14400");
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  fs::path project = dir / "documents" / "Samples.quarnel";
  ASSERT_TRUE(waitFor([&] { return fs::exists(project); }, 10));
  ASSERT_TRUE(e2e::execSql(project, "UPDATE ProjectConfiguration SET defaultCloudSystemId = 3"));
  key("Escape");  // closes "What's New"
  openRow("Samples", "project");

  ASSERT_TRUE(waitFor([&] { return !state()["tabCloud"].empty(); }, 10));
  clickAt(state()["tabCloud"]);
  ASSERT_TRUE(waitState("screen", "cloud")) << e2e::readAll(dir / "state");
  ASSERT_TRUE(waitFor([&] { return !state()["download"].empty(); }, 10));
  clickAt(state()["download"]);
  ASSERT_TRUE(waitFor([&] { return !state()["row.Remote.lua"].empty(); }, 20)) << e2e::readAll(dir / "state");
  EXPECT_FALSE(state()["row.Shared"].empty());
  fs::path shot = dir / "console.png.cloud.png";
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot); }, 20));
  EXPECT_GT(e2e::darkPixels(shot, 5, 60, 200, 300), 100) << "no names in the cloud list";
  ASSERT_FALSE(state()["ok"].empty()) << e2e::readAll(dir / "state");
  openRow("Remote.lua", "cloud");
  clickAt(state()["ok"]);
  auto stored = [&] {
    return e2e::queryText(project, "SELECT c.content FROM ProjectStructure ps JOIN ProjectStructureContent c "
                                   "ON c.content_id = ps.id WHERE ps.name = 'Remote' AND ps.extension = 'lua'");
  };
  EXPECT_TRUE(waitFor([&] { return stored() == "print('from the cloud')\n"; }, 20)) << stored();
  EXPECT_TRUE(program->running());
}

// A project file its user cannot write: closing the window with an unsaved
// edit keeps the window, under an alert that says why; a second close while
// it shows quits, leaving the file as it was.
TEST_F(SamplesFlowTest, AnEditThatCannotBeSavedKeepsTheWindowOnClose) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  if (!asOrdinaryUser()) GTEST_SKIP() << "no ordinary user who can run this build";
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  fs::path project = dir / "documents" / "Samples.quarnel";
  ASSERT_TRUE(waitFor([&] { return fs::exists(project); }, 10));
  std::string original = storedHello();
  key("Escape");  // closes "What's New"
  fs::permissions(project, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  openRow("Samples", "project");
  openRow("Hello.lua", "edit");
  typeFirstLine("print(\"not to be lost\")");

  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
  ASSERT_TRUE(waitState("alert", "Can't save Hello.lua")) << e2e::readAll(dir / "state");
  // The cause in words leads; SQLite's text and the statement do not.
  EXPECT_NE(state()["alert"].find("Can't save Hello.lua: The project file is read-only: the change was not saved."),
            std::string::npos)
      << state()["alert"];
  EXPECT_EQ(state()["alert"].find("UPDATE"), std::string::npos) << state()["alert"];
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(program->running()) << "the window closed with the edit unsaved";
  EXPECT_EQ(state()["firstLine"], "print(\"not to be lost\")");

  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
  EXPECT_TRUE(waitFor([&] { return !program->running(); }, 20)) << "a second close quits";
  EXPECT_EQ(storedHello(), original);
}

// Settings and documents the user cannot touch: a settings file of mode 000
// is left as it is and start-up goes on with the defaults; a documents
// folder of mode 555 gets no samples, and the home screen comes up under an
// alert that names the folder and the cause. Root reads a file of mode 000
// and writes into a folder of mode 555: run as root, the program runs as an
// ordinary user, and the test skips where there is none.
TEST_F(SamplesFlowTest, UnreadableSettingsAndAReadOnlyDocumentsFolderStillShowTheHomeScreen) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  fs::path config = dir / "storage" / "qn_config.xml", documents = dir / "documents";
  fs::create_directories(config.parent_path());
  const std::string settings = "<conf qnversion=\"2.2.0\" themeid=\"2\" uiscale=\"1\"/>";
  std::ofstream(config) << settings;
  if (!asOrdinaryUser()) GTEST_SKIP() << "run as root, which reads any file, with no ordinary user who can run this build";
  fs::permissions(config, fs::perms::none);
  fs::permissions(documents, fs::perms::owner_read | fs::perms::owner_exec);
  start();
  ASSERT_TRUE(waitState("screen", "list")) << e2e::readAll(dir / "state");
  ASSERT_TRUE(waitState("alert", "Samples not installed")) << e2e::readAll(dir / "state");
  EXPECT_NE(state()["alert"].find("in the folder " + documents.string() + ": "), std::string::npos) << state()["alert"];
  EXPECT_NE(state()["alert"].find("Permission denied"), std::string::npos) << state()["alert"];
  EXPECT_FALSE(fs::exists(documents / "Samples.quarnel"));

  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20));
  EXPECT_EQ(fs::status(config).permissions(), fs::perms::none);
  EXPECT_FALSE(fs::exists(config.string() + ".damaged"));
  // The test may be the program's user: it opens the file before reading.
  fs::permissions(config, fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(e2e::readAll(config), settings) << "the settings file is the user's";
  fs::permissions(documents, fs::perms::owner_all);
}

// A folder in the settings file's place, which no user reads as settings:
// start-up goes on with the defaults and leaves it as it is.
TEST_F(SamplesFlowTest, AFolderInPlaceOfTheSettingsIsLeftAndTheHomeScreenComesUp) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  fs::path config = dir / "storage" / "qn_config.xml";
  fs::create_directories(config / "kept");
  start();
  ASSERT_TRUE(waitState("screen", "list")) << e2e::readAll(dir / "state");
  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20));
  EXPECT_TRUE(fs::is_directory(config / "kept"));
  EXPECT_FALSE(fs::exists(config.string() + ".damaged"));
}

// The program twice on one documents folder, the same file open in both:
// the first window saves a line; the second window's save then asks before
// it overwrites that, Escape keeps the first window's text, and Return
// overwrites it.
TEST_F(SamplesFlowTest, TwoWindowsOnOneProjectNeverOverwriteUnseen) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  // Each its own settings, the second window below the first one's rows.
  for (const auto& [storage, y] : {std::pair{"storage", 0}, std::pair{"storage2", 420}}) {
    fs::create_directories(dir / storage);
    std::ofstream(dir / storage / "qn_config.xml")
        << "<conf qnversion=\"2.2.0\" themeid=\"0\" uiscale=\"1\" editorFontSize=\"9.92\"><window x=\"470\" y=\""
        << y << "\" w=\"800\" h=\"600\"/></conf>";
  }
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  fs::path project = dir / "documents" / "Samples.quarnel";
  ASSERT_TRUE(waitFor([&] { return fs::exists(project); }, 10));
  auto first = std::move(program);
  auto second = launch("state2", "storage2");
  ASSERT_TRUE(second->started());
  ASSERT_EQ(e2e::run({"timeout", "60", "xdotool", "search", "--sync", "--all", "--pid", std::to_string(second->pid()),
                      "--name", "^Quarnel$", "windowraise"},
                     {"DISPLAY=" + xvfb.display()}),
            0)
      << "no second window";
  std::string original = storedHello();
  for (auto [p, state] : {std::pair{first.get(), "state"}, std::pair{second.get(), "state2"}}) {
    use(*p, state);
    ASSERT_TRUE(waitState("screen", "list"));
    openRow("Samples", "project");
    openRow("Hello.lua", "edit");
  }

  use(*first, "state");
  typeFirstLine("print(\"first window\")");
  key("ctrl+s");
  ASSERT_TRUE(waitFor([&] { return storedHello() == "print(\"first window\")\n" + original; }, 10)) << storedHello();

  use(*second, "state2");
  typeFirstLine("print(\"second window\")");
  key("ctrl+s");
  ASSERT_TRUE(waitState("confirm", "Changed elsewhere")) << e2e::readAll(dir / "state2");
  EXPECT_EQ(storedHello(), "print(\"first window\")\n" + original);
  key("Escape");
  ASSERT_TRUE(waitFor([&] { return state()["confirm"].empty(); }, 10));
  EXPECT_EQ(state()["title"], "*Hello.lua");
  EXPECT_EQ(storedHello(), "print(\"first window\")\n" + original);
  key("ctrl+s");
  ASSERT_TRUE(waitState("confirm", "Changed elsewhere")) << e2e::readAll(dir / "state2");
  key("Return");
  EXPECT_TRUE(waitFor([&] { return storedHello() == "print(\"second window\")\n" + original; }, 10)) << storedHello();
  EXPECT_TRUE(waitState("title", "Hello.lua"));
  EXPECT_TRUE(first->running());
}

// An export killed midway leaves its hidden partial file beside the target;
// the next export of the same file, picked in the desktop's save dialog (a
// stand-in that answers with the target), writes the file and removes it.
TEST_F(SamplesFlowTest, AnExportRemovesThePartialFileAKilledExportLeft) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  fs::path out = dir / "exported", target = out / "Hello.lua", stranded = out / ".Hello.lua.kX3q9Z";
  fs::create_directories(out);
  std::ofstream(stranded) << std::string(4096, 'p');
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin" / "zenity") << "#!/bin/sh\necho '" << target.string() << "'\n";
  fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
  extraEnv = {"PATH=" + (dir / "bin").string() + ":" + env("PATH")};
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "documents" / "Samples.quarnel"); }, 10));
  key("Escape");  // closes "What's New"
  openRow("Samples", "project");
  ASSERT_TRUE(waitFor([&] { return !state()["row.Hello.lua"].empty(); }, 10));
  std::string row = state()["row.Hello.lua"];
  longPressAt(std::stod(row), std::stod(row.substr(row.find(',') + 1)));
  ASSERT_TRUE(waitFor([&] { return !state()["upload"].empty(); }, 10)) << e2e::readAll(dir / "state");
  clickAt(state()["upload"]);
  ASSERT_TRUE(waitFor([&] { return fs::exists(target) && e2e::readAll(target) == storedHello(); }, 20))
      << e2e::readAll(dir / "state");
  EXPECT_FALSE(fs::exists(stranded));
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << "only the exported file";
}

// A settings file that cannot be read, a folder in its place or (for an
// ordinary user) a file of mode 000: the home screen comes up under an
// alert that says the settings were not read and why, and that changes to
// them will not be kept; the file is left as it is.
TEST_F(SamplesFlowTest, SettingsThatCannotBeReadAreSaidOnTheHomeScreen) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  fs::path config = dir / "storage" / "qn_config.xml";
  struct Case {
    const char* what;
    const char* cause;
    bool forRoot;
  };
  for (const Case& c : {Case{"folder", "Is a directory", true}, Case{"mode 000", "Permission denied", false}}) {
    SCOPED_TRACE(c.what);
    if (!c.forRoot && ::geteuid() == 0) continue;
    fs::remove_all(config);
    fs::create_directories(config.parent_path());
    if (c.forRoot) {
      fs::create_directory(config);
    } else {
      std::ofstream(config) << "<conf qnversion=\"2.2.0\" themeid=\"2\" uiscale=\"1\"/>";
      fs::permissions(config, fs::perms::none);
    }
    start();
    ASSERT_TRUE(waitState("screen", "list")) << e2e::readAll(dir / "state");
    ASSERT_TRUE(waitState("alert", "Settings not read")) << e2e::readAll(dir / "state");
    std::string alert = state()["alert"];
    EXPECT_NE(alert.find(config.string() + ": " + c.cause), std::string::npos) << alert;
    EXPECT_NE(alert.find("will not be kept"), std::string::npos) << alert;
    ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
    ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20));
    EXPECT_EQ(fs::is_directory(config), c.forRoot) << "the settings file is the user's";
    fs::remove(dir / "state");
  }
}

}  // namespace

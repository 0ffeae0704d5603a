// Screens of the real program in a real X window, driven by real input
// (xdotool) with the mouse left still where the program must finish work on
// its own: search marks and the colours of a large paste arrive, a wheel
// notch scrolls the desktop's three lines, the recycle bin and the move
// chooser take the tree's toolbar with the tree, and the run view's console
// shows whole lines in a small window.
//
// The window is the program's start-up run by this test binary as a child
// (the disabled test below), which reports its screens in a state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include "app/ApplicationMain.h"
#include "app/Quarnel.h"
#include "e2e/ClipboardOwner.h"
#include "e2e/E2eSupport.h"
#include "e2e/ScreenProbe.h"
#include "editor/Editor.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/app/MainLoop.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "nme/utils/Timer.h"
#include "rt/StringTools.h"
#include "support/ViewProbe.h"
#include "sys/Sys.h"
#include "ui/button/Button.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"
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

using e2e::probe::centre;
using e2e::probe::env;
using e2e::probe::findMainClass;
using e2e::probe::rows;
using e2e::probe::shown;

// The editor's visible lines: how many matches of the search text they
// hold, how many of those are marked, and whether the first word of each
// line that starts with "local" is coloured as a keyword.
void editorReport(std::ostream& out, editor::Editor& ed, const std::string& searched) {
  auto& tf = *ed.textField;
  const int first = tf.get_scrollV(), last = tf.get_bottomScrollV();
  int matches = 0, marked = 0, locals = 0, coloured = 0;
  const std::string needle = rt::StringTools::toLowerCase(searched);
  for (int line = first - 1; line < last && line < tf.get_numLines(); ++line) {
    const std::string text = tf.getLineText(line);
    const int offset = tf.getLineOffset(line);
    if (text.rfind("local", 0) == 0) {
      ++locals;
      coloured += tf.getTextFormat(offset, offset + 1)->color.value_or(0) != 0;
    }
    if (needle.empty()) continue;
    // The pasted lines are ASCII: byte and character offsets agree.
    for (size_t at = rt::StringTools::toLowerCase(text).find(needle); at != std::string::npos; at = rt::StringTools::toLowerCase(text).find(needle, at + needle.size())) {
      ++matches;
      auto f = tf.getTextFormat(offset + int(at), offset + int(at) + 1);
      marked += f->color == 0xFF0000 && f->underline == true;
    }
  }
  out << "scrollV=" << first << "\nvisibleMatches=" << matches << "\nvisibleMarked=" << marked
      << "\nvisibleLocals=" << locals << "\nvisibleColoured=" << coloured << "\n";
}

// The end of a text, its line breaks shown as "|".
std::string tailOf(const std::string& text) {
  std::string tail = text.substr(text.size() > 40 ? text.size() - 40 : 0);
  std::replace(tail.begin(), tail.end(), '\n', '|');
  return tail;
}

// Times, in the frames that come anyway (the watch asks for none): from the
// frame that took the worker's search answer to the first with every visible
// match marked, and from the frame a paste arrived in to the first with the
// visible lines coloured.
struct Watch {
  using Clock = std::chrono::steady_clock;
  int lastLines = 0, lastBusy = 0;
  std::string lastSearched;
  bool searching = false, pasted = false;
  Clock::time_point answered, pastedAt;
  double answerToMarksMs = -1, pasteToColoursMs = -1;

  void frame(editor::Editor& ed, const std::string& searched) {
    const auto now = Clock::now();
    const std::string& text = ed.get_text();
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    if (lines > 10000 && lastLines < 10000) {
      pasted = true;
      pastedAt = now;
    }
    lastLines = lines;
    std::ostringstream report;
    editorReport(report, ed, searched);
    auto value = [&](const std::string& key) {
      auto state = report.str();
      auto at = state.find(key + "=");
      return std::stoi(state.substr(at + key.size() + 1));
    };
    if (pasted && value("visibleLocals") > 0 && value("visibleColoured") == value("visibleLocals")) {
      pasteToColoursMs = std::chrono::duration<double, std::milli>(now - pastedAt).count();
      pasted = false;
    }
    // Each key typed searches anew: the times are the last search's.
    if (searched != lastSearched) {
      lastSearched = searched;
      searching = false;
      answerToMarksMs = -1;
    }
    if (!searched.empty() && ed.workerBusyCounter > 0) searching = true;
    if (searching && ed.workerBusyCounter == 0 && lastBusy > 0) answered = now;
    lastBusy = ed.workerBusyCounter;
    if (searching && ed.workerBusyCounter == 0 && value("visibleMatches") > 0 &&
        value("visibleMarked") == value("visibleMatches")) {
      answerToMarksMs = std::chrono::duration<double, std::milli>(now - answered).count();
      searching = false;
    }
  }
};

TEST(DISABLED_ScreensWindow, Program) {
  nme::Assets::setRoot(QN_SOURCE_DIR);
  app::ApplicationMain::main();
  fs::path statePath = env("QN_E2E_STATE"), shotPath = env("QN_E2E_SHOT");
  Watch watch;
  auto watcher = std::make_shared<nme::display::Sprite>();
  watcher->addEventListener(nme::events::Event::ENTER_FRAME, [&](nme::events::Event&) {
    auto main = findMainClass();
    if (!main || !main->projectListView) return;
    auto& home = *main->projectListView;
    if (!home.editView || !home.editView->isBuilt() || (home.runView && home.runView->isRunning())) return;
    auto& ev = *home.editView;
    auto search = widgets(ev).text("searchField");
    watch.frame(*ev.currentInstance->editor, search && search->get_visible() ? search->get_text() : "");
  });
  nme::Lib::get_current()->get_stage()->addChild(watcher);
  nme::app::MainLoop::listenWhenActive(watcher);
  int shot = 0;  // the screenshot asked for by "shot" files the test writes
  auto timer = std::make_shared<nme::utils::Timer>(50);
  timer->addEventListener("timer", [&](nme::events::Event&) {
    auto main = findMainClass();
    if (!main || !main->projectListView) return;
    auto& home = *main->projectListView;
    std::ostringstream out;
    auto stage = nme::Lib::get_current()->get_stage();
    out << "stage=" << stage->get_stageWidth() << "x" << stage->get_stageHeight() << "\n"
        << "dpi=" << env::Env::getScreenDpi() << "\n";
    if (auto& alert = ui::window::Alert::box(); alert.isOpen())
      out << "alert=" << alert.titleField->get_text() << ": " << alert.messageField->get_text() << "\n";
    auto& confirm = ui::window::Confirm::box();
    out << "confirm="
        << (confirm.isOpen() ? confirm.titleField->get_text() + ": " + confirm.messageField->get_text() : "") << "\n";
    // The texts of an open panel (the settings dialog's labels and notes).
    if (auto& panel = ui::window::ConfirmPanel::box(); panel.isOpen() && panel.panelSprite) {
      out << "panel=";
      for (int i = 0; i < panel.panelSprite->get_numChildren(); ++i)
        if (auto f = std::dynamic_pointer_cast<nme::text::TextField>(panel.panelSprite->getChildAt(i)))
          out << f->get_text() << "|";
      out << "\n";
    }
    if (home.runView && home.runView->isRunning()) {
      auto& rv = *home.runView;
      auto rw = widgets(rv);
      out << "screen=run\nback=" << centre(rw.button("btnSwitchToEdit")) << "\n";
      std::string console;
      for (const auto& m : rw.texts("messages")) console += m->get_text() + "|";
      out << "console=" << console << "\n";
      // Lines of text in the attached messages that the log's edges cut.
      const double logHeight = rv.consoleHeight - env::Env::mmToPixels(9) - env::Env::mmToPixels(3);
      int cut = 0, attached = rw.sprite("consoleLogSprite")->get_numChildren();
      for (int i = 0; i < attached; ++i) {
        auto field = std::dynamic_pointer_cast<nme::text::TextField>(rw.sprite("consoleLogSprite")->getChildAt(i));
        if (!field || !field->get_visible()) continue;
        // A field shows its lines from scrollV on, under its 2-pixel
        // gutter, as far as its own bottom.
        const double fieldBottom = field->get_y() + field->get_height();
        double top = field->get_y() + 2;
        for (int j = field->get_scrollV() - 1; j < field->get_numLines() && top < fieldBottom; ++j) {
          const double bottom = top + field->getLineMetrics(j)->height;
          for (double edge : {0.0, logHeight, fieldBottom})
            if (top < edge - 0.01 && bottom > edge + 0.01) ++cut;
          top = bottom;
        }
      }
      auto top = rw.sprite("consoleLogSprite")->localToGlobal(std::make_shared<nme::geom::Point>(0, 0));
      out << "consoleLines=" << attached << "\nconsoleCut=" << cut << "\nlogTop=" << top->y
          << "\nlogBottom=" << top->y + logHeight << "\nlogLeft=" << top->x << "\nlogRight=" << top->x + rv.consoleWidth
          << "\n";
    } else if (home.editView && home.editView->isBuilt()) {
      auto& ev = *home.editView;
      auto ew = widgets(ev);
      auto& ed = *ev.currentInstance->editor;
      std::string text = ed.get_text();
      out << "screen=edit\nsearch=" << centre(ew.button("btnSearch")) << "\nrun=" << centre(ew.button("btnRun")) << "\n"
          << "editor=" << int(ed.get_x() + 40) << "," << int(ed.get_y() + ed.get_lineHeight() / 2 + 1) << "\n"
          << "lines=" << std::count(text.begin(), text.end(), '\n') + 1 << "\n"
          << "firstLine=" << text.substr(0, text.find('\n')) << "\n"
          << "tail=" << tailOf(text) << "\n"
          << "editorFocus=" << (stage->get_focus() == ed.textField ? "yes" : "") << "\n"
          << "bar=" << (shown(ew.sprite("assistantBar")) ? std::to_string(ew.sprite("assistantBar")->get_y()) : "")
          << "\n";
      // The first visible lines' boxes on the stage ("top,height,ascent")
      // and the text's left and right ends.
      {
        auto& tf = *ed.textField;
        double top = 2;  // the field's gutter
        for (int line = tf.get_scrollV() - 1, n = 0; line < tf.get_numLines() && n < 4; ++line, ++n) {
          const double height = tf.getLineMetrics(line)->height;
          auto at = tf.localToGlobal(std::make_shared<nme::geom::Point>(0, top));
          out << "line." << n << "=" << at->y << "," << height << "," << tf.getLineMetrics(line)->ascent << "\n";
          top += height;
        }
        auto left = tf.localToGlobal(std::make_shared<nme::geom::Point>(0, 0));
        out << "textLeft=" << left->x << "\ntextRight=" << left->x + tf.get_width() << "\n";
      }
      // The bar's labels: the most their text with its gutters needs, and
      // the height they have.
      double labelNeeds = 0, labelHas = 0;
      if (auto bar = ew.sprite("assistantBar"))
        for (int i = 0; i < bar->get_numChildren(); ++i)
          if (auto label = std::dynamic_pointer_cast<nme::text::TextField>(bar->getChildAt(i))) {
            labelNeeds = std::max(labelNeeds, label->get_textHeight() + 4);
            labelHas = label->get_height();
          }
      out << "labelNeeds=" << labelNeeds << "\nlabelHas=" << labelHas << "\n"

          << "pending=" << (ed.searchResult && ed.searchResult->count(0) ? "yes" : "") << "\n"
          << "busy=" << ed.workerBusyCounter << "\n";
      auto search = ew.text("searchField");
      editorReport(out, ed, search && search->get_visible() ? search->get_text() : "");
    } else if (home.projectView && home.projectView->isBuilt()) {
      auto pv = widgets(home.projectView);
      out << "screen=project\n";
      const std::pair<const char*, ui::button::ButtonPtr> toolbar[] = {
          {"newScript", pv.button("btnNewScript")}, {"newFolder", pv.button("btnNewFolder")},
          {"import", pv.button("btnDownloadFile")}, {"export", pv.button("btnUploadFile")},
          {"edit", pv.button("btnEdit")},           {"clone", pv.button("btnClone")},
          {"move", pv.button("btnMove")},           {"settings", pv.button("btnSettings")},
          {"delete", pv.button("btnDelete")},       {"bin", pv.button("btnGarbage")}};
      std::string visible;
      for (auto& [name, b] : toolbar) {
        if (b && shown(b)) visible += std::string(visible.empty() ? "" : " ") + name;
        if (b) out << name << "=" << centre(b) << "\n";
      }
      out << "toolbar=" << visible << "\n"
          << "binShown=" << (shown(pv.list("garbageList")) ? "yes" : "") << "\n"
          << "chooserShown=" << (pv.list("projFolderList") && shown(pv.list("projFolderList")) ? "yes" : "") << "\n"
          << "nameBox=" << (pv.text("editField") && shown(pv.text("editField")) ? "yes" : "") << "\n";
      if (shown(pv.list("projectItemList"))) rows(out, pv.list("projectItemList"));
    } else if (shown(widgets(home).list("projectsList"))) {
      auto hw = widgets(home);
      out << "screen=list\n";
      rows(out, hw.list("projectsList"));
      auto selected = hw.item("selectedListProjectItem");
      out << "selected=" << (selected && selected->getLabel() ? selected->getLabel()->get_text() : "") << "\n";
      for (const char* name : {"btnNewProject", "btnAppSettings", "btnEdit", "btnClone", "btnSettings", "btnDelete"})
        out << name << "=" << (shown(hw.button(name)) ? centre(hw.button(name)) : "") << "\n";
    }
    // A screenshot a few frames on, whenever the test asks for the next.
    if (fs::exists(shotPath.string() + ".ask." + std::to_string(shot + 1))) {
      ++shot;
      auto* loop = nme::app::Application::loop();
      loop->setScreenshot(shotPath.string() + "." + std::to_string(shot) + ".png", loop->frameCount() + 3);
    }
    out << "shots=" << shot << "\nanswerToMarksMs=" << watch.answerToMarksMs
        << "\npasteToColoursMs=" << watch.pasteToColoursMs << "\n";
    e2e::writeState(statePath, out.str());
  });
  timer->start();
  nme::app::Application::runMainLoop();
}

// The run screen's log in a screenshot: its edges as the state reports
// them, and its text, the dark pixels of a row across it or of all of it.
struct LogShot {
  LogShot(const fs::path& png, std::map<std::string, std::string>& s)
      : p(png),
        left(int(std::stod(s["logLeft"])) + 1),
        right(int(std::stod(s["logRight"])) - 1),
        top(int(std::stod(s["logTop"]))),
        bottom(int(std::stod(s["logBottom"]) + 0.5)) {}
  static bool dark(int r, int g, int b) { return r < 100 && g < 100 && b < 100; }
  int row(int y) const { return p.count(left, y, right, y + 1, dark); }
  int all() const { return p.count(left, top, right, bottom, dark); }

  e2e::Pixels p;
  int left, right, top, bottom;
};

class ScreensFlowTest : public e2e::WindowTest {
 protected:
  ScreensFlowTest() : dir(fs::temp_directory_path() / ("qn-e2e-screens-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "documents");
  }
  ~ScreensFlowTest() override {
    program.reset();
    if (!HasFailure()) fs::remove_all(dir);
  }
  std::map<std::string, std::string> state() { return e2e::readState(dir / "state"); }
  bool waitState(const std::string& key, const std::string& part, int seconds = 30) {
    return waitFor([&] { return state()[key].find(part) != std::string::npos; }, seconds);
  }
  int number(const std::string& key) {
    auto v = state()[key];
    return v.empty() ? -1 : std::stoi(v);
  }
  // A screenshot of the window as it is now; its path.
  fs::path screenshot() {
    int n = ++shots;
    std::ofstream(dir / ("shot.ask." + std::to_string(n))).close();
    fs::path png = dir / ("shot." + std::to_string(n) + ".png");
    EXPECT_TRUE(waitFor([&] { return fs::exists(png); }, 20)) << "no screenshot " << n;
    return png;
  }
  void openRow(const std::string& label, const std::string& screen) {
    std::string where;
    ASSERT_TRUE(waitFor([&] {
      std::string now = state()["row." + label];
      bool stable = !now.empty() && now == where;
      where = now;
      if (!stable) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return stable;
    }, 20)) << "no row " << label;
    clickAt(where);
    if (waitState("screen", screen, 10)) return;
    clickAt(where);
    ASSERT_TRUE(waitState("screen", screen)) << "after clicking " << label << ":\n" << e2e::readAll(dir / "state");
  }
  void start() {
    program = std::make_unique<e2e::Child>(
        std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=DISABLED_ScreensWindow.Program"},
        std::vector<std::string>{"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                                 "QN_STORAGE_DIR=" + (dir / "storage").string(),
                                 "QN_DOCUMENTS_DIR=" + (dir / "documents").string(),
                                 "QN_E2E_STATE=" + (dir / "state").string(), "QN_E2E_SHOT=" + (dir / "shot").string()});
    ASSERT_TRUE(program->started());
    ASSERT_EQ(x({"search", "--sync", "--name", "^Quarnel$", "windowfocus", "--sync"}), 0);
  }
  // The samples project open on its tree.
  void openSamples() {
    start();
    ASSERT_TRUE(waitState("screen", "list"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "documents" / "Samples.quarnel"); }, 10));
    key("Escape");  // closes "What's New"
    openRow("Samples", "project");
  }
  // The strings sample run from the samples project, its console written.
  void runStringsSample() {
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    openSamples();
    openRow("Text", "project");
    openRow("Strings.lua", "edit");
    clickAt(state()["run"]);
    ASSERT_TRUE(waitState("screen", "run"));
    ASSERT_TRUE(waitState("console", "example.org:8080")) << state()["console"];
  }
  // The mouse moved away from the window and left there.
  void mouseAway() { x({"mousemove", "1270", "1010"}); }

  fs::path dir;
  std::unique_ptr<e2e::Child> program;
  int shots = 0;
};

// A 20,000-line paste, then searches, with the mouse still: the colours of
// the lines the paste scrolled into view and the marks of the visible
// matches arrive by themselves; a wheel notch scrolls three lines.
TEST_F(ScreensFlowTest, AfterALargePasteColoursSearchMarksAndTheWheelNeedNoMouse) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  openSamples();
  openRow("Hello.lua", "edit");
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "local v = 'line " + std::to_string(i) + "'\n";
  e2e::ClipboardOwner owner(xvfb.display(), text, 0);
  ASSERT_TRUE(waitFor([&] { return owner.owns(); }, 10));
  clickAt(state()["editor"]);
  key("ctrl+a");
  key("ctrl+v");
  mouseAway();
  ASSERT_TRUE(waitState("lines", "20001", 30)) << e2e::readAll(dir / "state");
  ASSERT_TRUE(waitFor([&] { return number("visibleLocals") > 5; }, 20)) << e2e::readAll(dir / "state");
  EXPECT_TRUE(waitFor([&] { return number("visibleColoured") == number("visibleLocals"); }, 20))
      << "the pasted lines in view stay uncoloured:\n" << e2e::readAll(dir / "state");
  std::cout << "from the paste to the visible lines coloured: " << state()["pasteToColoursMs"] << " ms\n";

  // The view at the end, then a search typed there; the mouse leaves and
  // stays away while the worker answers and the marks come. Of its 11,111
  // matches the visible ones are the last to be handed to the edit view,
  // one a frame: they are marked at once all the same.
  clickAt(state()["editor"]);
  key("ctrl+End");
  ASSERT_TRUE(waitFor([&] { return number("scrollV") > 19900; }, 20)) << e2e::readAll(dir / "state");
  clickAt(state()["search"]);
  type("line 1");
  mouseAway();
  ASSERT_TRUE(waitFor([&] { return number("visibleMatches") >= 10; }, 20)) << e2e::readAll(dir / "state");
  EXPECT_TRUE(waitFor([&] { return number("visibleMarked") == number("visibleMatches"); }, 20))
      << "visible matches unmarked with the mouse still:\n" << e2e::readAll(dir / "state");
  waitFor([&] { return state()["answerToMarksMs"] != "-1"; }, 5);
  std::cout << "from the worker's answer to the visible matches marked: " << state()["answerToMarksMs"] << " ms\n";
  fs::path png = screenshot();
  e2e::Pixels pixels(png);
  ASSERT_TRUE(pixels.ok());
  EXPECT_GT(pixels.count(0, 60, 780, 560, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }), 100)
      << "no red marks on screen";

  // One wheel notch over the text: three lines.
  int before = number("scrollV");
  x({"search", "--name", "^Quarnel$", "mousemove", "--window", "%1", "300", "300", "click", "4"});
  ASSERT_TRUE(waitFor([&] { return number("scrollV") != before; }, 10));
  settle();
  EXPECT_EQ(number("scrollV"), before - 3) << "a notch scrolls three lines";
}

// Escape from the search field gives the focus back to the editor at the
// caret it had: what is typed next lands there, not in the closed field.
TEST_F(ScreensFlowTest, TypingAfterEscapeFromTheSearchGoesOnInTheEditor) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  openSamples();
  openRow("Hello.lua", "edit");
  clickAt(state()["editor"]);
  key("ctrl+Home");
  key("End");
  std::string first = state()["firstLine"];
  ASSERT_FALSE(first.empty()) << e2e::readAll(dir / "state");
  key("ctrl+f");
  type("print");
  ASSERT_TRUE(waitFor([&] { return number("visibleMatches") > 0; }, 20)) << e2e::readAll(dir / "state");
  key("Escape");
  type(" typed");
  EXPECT_TRUE(waitState("firstLine", first + " typed", 10)) << e2e::readAll(dir / "state");
}

// The bin and the move chooser take the tree's place: its toolbar goes,
// all but the button that closes them, and a click where New Script was
// opens no name box.
TEST_F(ScreensFlowTest, TheBinAndTheMoveChooserTakeTheToolbarWithTheTree) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  openSamples();
  ASSERT_TRUE(waitFor([&] { return state()["toolbar"].find("newScript") != std::string::npos; }, 10));
  std::string newScript = state()["newScript"];
  auto iconPixels = [&](const fs::path& png, const std::string& where) {
    e2e::Pixels p(png);
    EXPECT_TRUE(p.ok());
    int cx = std::stoi(where.substr(0, where.find(','))), cy = std::stoi(where.substr(where.find(',') + 1));
    // An icon's strokes differ from the ground around them.
    std::uint32_t ground = p.rgb(cx - 12, cy - 12);
    return p.count(cx - 9, cy - 9, cx + 9, cy + 9, [&](int r, int g, int b) {
      return std::abs(r - int(ground >> 16)) + std::abs(g - int(ground >> 8 & 0xFF)) +
                 std::abs(b - int(ground & 0xFF)) >
             60;
    });
  };
  int iconBefore = iconPixels(screenshot(), newScript);
  ASSERT_GT(iconBefore, 10) << "no New Script icon to start with";

  clickAt(state()["bin"]);
  ASSERT_TRUE(waitState("binShown", "yes", 10));
  EXPECT_EQ(state()["toolbar"], "bin");
  EXPECT_LT(iconPixels(screenshot(), newScript), iconBefore / 4) << "the New Script icon shows over the bin";
  clickAt(newScript);
  EXPECT_EQ(state()["nameBox"], "") << "New Script acted under the bin";
  if (state()["binShown"] == "yes") clickAt(state()["bin"]);
  ASSERT_TRUE(waitFor([&] { return state()["binShown"].empty(); }, 10));
  EXPECT_NE(state()["toolbar"].find("newScript"), std::string::npos) << "the toolbar is back";

  // The move chooser over the tree, a row selected by a long press.
  std::string row = state()["row.Hello.lua"];
  ASSERT_FALSE(row.empty());
  longPressAt(std::stod(row.substr(0, row.find(','))), std::stod(row.substr(row.find(',') + 1)));
  ASSERT_TRUE(waitFor([&] { return state()["toolbar"].find("move") != std::string::npos; }, 10));
  std::string del = state()["delete"];
  clickAt(state()["move"]);
  ASSERT_TRUE(waitState("chooserShown", "yes", 10));
  EXPECT_EQ(state()["toolbar"], "move");
  clickAt(del);
  EXPECT_EQ(state()["confirm"], "") << "Delete acted under the chooser";
}

// In a 420 x 320 window the console's log shows only whole lines, on screen
// as in the layout.
TEST_F(ScreensFlowTest, ASmallWindowsConsoleShowsWholeLines) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  openSamples();
  openRow("Hello.lua", "edit");
  clickAt(state()["editor"]);
  key("ctrl+a");
  type("for i = 1, 40 do print('console line ' .. i) end");
  clickAt(state()["run"]);
  ASSERT_TRUE(waitState("screen", "run"));
  ASSERT_TRUE(waitState("console", "console line 40")) << state()["console"];
  mouseAway();
  ASSERT_EQ(x({"search", "--name", "^Quarnel$", "windowsize", "--sync", "%1", "420", "320"}), 0);
  ASSERT_TRUE(waitState("stage", "420x320", 20)) << state()["stage"];
  settle();
  auto s = state();
  ASSERT_GT(number("consoleLines"), 0) << e2e::readAll(dir / "state");
  EXPECT_EQ(s["consoleCut"], "0") << e2e::readAll(dir / "state");
  // On screen: no glyph crosses the log's top or bottom edge.
  LogShot log(screenshot(), s);
  ASSERT_TRUE(log.p.ok());
  EXPECT_EQ(log.row(log.bottom - 1), 0) << "a line is cut at the log's bottom (y " << log.bottom << ")";
  EXPECT_EQ(log.row(log.top), 0) << "a line is cut at the log's top (y " << log.top << ")";
  EXPECT_GT(log.all(), 20)
      << "no text in the log";
}

// A file just opened takes the keys without a click: typing lands at its
// caret, the start, and Ctrl+End goes to its end.
TEST_F(ScreensFlowTest, AFileJustOpenedTakesTheKeysAtItsCaret) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  openSamples();
  openRow("Hello.lua", "edit");
  mouseAway();
  std::string first = state()["firstLine"];
  EXPECT_TRUE(waitState("editorFocus", "yes", 5)) << e2e::readAll(dir / "state");
  type("typed first ");
  EXPECT_TRUE(waitState("firstLine", "typed first " + first, 10)) << e2e::readAll(dir / "state");
  key("ctrl+End");
  type("typed last");
  EXPECT_TRUE(waitFor([&] {
    const std::string tail = state()["tail"];
    return tail.size() >= 10 && tail.compare(tail.size() - 10, 10, "typed last") == 0;
  }, 10)) << e2e::readAll(dir / "state");
}

// The assistant bar's labels stand whole in its 5 mm at the bottom of an
// 800 x 600 window: no glyph of "(", ")", "[" or "]" reaches the window's
// last row, where the bar's edge would cut it.
TEST_F(ScreensFlowTest, TheAssistantBarsLabelsStandWholeInTheBar) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  openSamples();
  openRow("Hello.lua", "edit");
  clickAt(state()["editor"]);
  mouseAway();
  ASSERT_TRUE(waitFor([&] { return !state()["bar"].empty(); }, 10)) << e2e::readAll(dir / "state");
  ASSERT_EQ(state()["stage"], "800x600");
  const int top = int(std::stod(state()["bar"]) + 0.5), bottom = 600;
  ASSERT_GT(bottom - top, 10) << "the bar is 5 mm high";
  fs::path png = screenshot();
  e2e::Pixels p(png);
  ASSERT_TRUE(p.ok());
  // The bar's ground: its left end, which no label's text reaches.
  const std::uint32_t ground = p.rgb(1, top + (bottom - top) / 2);
  auto ink = [&](int y0, int y1) {
    return p.count(0, y0, 800, y1, [&](int r, int g, int b) {
      return std::abs(r - int(ground >> 16)) + std::abs(g - int(ground >> 8 & 0xFF)) + std::abs(b - int(ground & 0xFF)) > 60;
    });
  };
  EXPECT_GT(ink(top + 2, bottom), 40) << "no labels in the bar";
  // A label's text keeps above its field's 2-pixel gutter, the last two
  // rows of the window: what reaches into them is at the edge that cuts it.
  EXPECT_EQ(ink(bottom - 2, bottom), 0) << "a label's text reaches the window's bottom edge";
  EXPECT_LE(std::stod(state()["labelNeeds"]), std::stod(state()["labelHas"]) + 0.01)
      << "the labels' lines are taller than the bar";
}

// The strings sample prints more lines than its console shows: the lines
// that show are whole, the top one too, in the layout as on screen.
TEST_F(ScreensFlowTest, TheStringsSamplesConsoleShowsWholeLines) {
  ASSERT_NO_FATAL_FAILURE(runStringsSample());
  mouseAway();
  settle();
  auto s = state();
  ASSERT_GT(number("consoleLines"), 0) << e2e::readAll(dir / "state");
  EXPECT_EQ(s["consoleCut"], "0") << e2e::readAll(dir / "state");
  LogShot log(screenshot(), s);
  ASSERT_TRUE(log.p.ok());
  const int top = log.top;
  EXPECT_EQ(log.row(top), 0) << "a line is cut at the log's top (y " << top << "): rows " << log.row(top - 1) << " "
                             << log.row(top) << " " << log.row(top + 1) << " " << log.row(top + 2) << " "
                             << log.row(top + 3) << "\n" << e2e::readAll(dir / "state");
  EXPECT_EQ(log.row(log.bottom - 1), 0) << "a line is cut at the log's bottom (y " << log.bottom << ")";
  EXPECT_GT(log.all(), 20)
      << "no text in the log";
}

// The strings sample's console turned by the wheel, notch by notch, up
// and down: it moves by whole lines, so no line stands cut at the log's
// top or bottom edge, in the layout or on screen.
TEST_F(ScreensFlowTest, TheStringsSamplesConsoleWheelsByWholeLines) {
  ASSERT_NO_FATAL_FAILURE(runStringsSample());
  auto s = state();
  const std::string overX = std::to_string(int(std::stod(s["logLeft"])) + 40),
                    overY = std::to_string(int((std::stod(s["logTop"]) + std::stod(s["logBottom"])) / 2));
  // Button 4 turns the wheel up (older lines come down), 5 down.
  for (const auto& [button, clicks] : {std::pair{"4", 1}, std::pair{"4", 2}, std::pair{"5", 1}}) {
    SCOPED_TRACE(std::string("button ") + button + " x" + std::to_string(clicks));
    ASSERT_EQ(x(onWindow({"mousemove", "--window", "%1", overX, overY, "click", "--repeat", std::to_string(clicks),
                          "--delay", "50", button})),
              0);
    mouseAway();
    settle();
    s = state();
    ASSERT_GT(number("consoleLines"), 0) << e2e::readAll(dir / "state");
    EXPECT_EQ(s["consoleCut"], "0") << e2e::readAll(dir / "state");
    LogShot log(screenshot(), s);
    ASSERT_TRUE(log.p.ok());
    EXPECT_EQ(log.row(log.top), 0) << "a line is cut at the log's top (y " << log.top << ")";
    EXPECT_EQ(log.row(log.bottom - 1), 0) << "a line is cut at the log's bottom (y " << log.bottom << ")";
    EXPECT_GT(log.all(), 20) << "no text in the log";
  }
}

// A line with underscores over an empty line, at each editor font size (as
// the settings file gives it, the first start's 9.92 among them): on
// screen the underscores lie in their own line's box, below its baseline,
// and nothing is drawn in the empty line under it.
TEST_F(ScreensFlowTest, UnderscoresStayInTheirOwnLineAtEveryEditorFontSize) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  for (const char* size : {"9.92", "10", "12", "13.23", "14", "20", "28"}) {
    SCOPED_TRACE(std::string("editor font size ") + size);
    fs::create_directories(dir / "storage");
    std::ofstream(dir / "storage" / "qn_config.xml")
        << "<conf qnversion=\"2.2.0\" themeid=\"0\" uiscale=\"1\" editorFontSize=\"" << size << "\"/>";
    fs::remove(dir / "state");
    start();
    ASSERT_TRUE(waitState("screen", "list"));
    openRow("Samples", "project");
    openRow("Hello.lua", "edit");
    clickAt(state()["editor"]);
    key("ctrl+a");
    type("a_b_c = 1\n\nx");
    key("ctrl+Home");  // the caret out of the empty line
    mouseAway();
    ASSERT_TRUE(waitState("lines", "3", 10)) << e2e::readAll(dir / "state");
    settle();
    auto s = state();
    auto box = [&](const std::string& key) {
      std::stringstream in(s[key]);
      std::string top, height, ascent;
      std::getline(in, top, ',');
      std::getline(in, height, ',');
      std::getline(in, ascent, ',');
      return std::tuple{std::stod(top), std::stod(height), std::stod(ascent)};
    };
    auto [top0, height0, ascent0] = box("line.0");
    auto [top1, height1, ascent1] = box("line.1");
    e2e::Pixels p(screenshot());
    ASSERT_TRUE(p.ok());
    const int left = int(std::stod(s["textLeft"])) + 2, right = int(std::stod(s["textRight"])) - 2;
    const std::uint32_t ground = p.rgb(right - 2, int(top1 + height1 / 2));
    // The pixels unlike the ground in the rows whose middle lies in [y0, y1)
    // (lines start at fractions of a pixel).
    auto ink = [&](double y0, double y1) {
      return p.count(left, int(std::ceil(y0 - 0.5)), right, int(std::ceil(y1 - 0.5)), [&](int r, int g, int b) {
        return std::abs(r - int(ground >> 16)) + std::abs(g - int(ground >> 8 & 0xFF)) +
                   std::abs(b - int(ground & 0xFF)) >
               60;
      });
    };
    EXPECT_GT(ink(top0 + ascent0, top0 + height0), 6) << "no underscores below the first line's baseline";
    EXPECT_EQ(ink(top1, top1 + height1), 0) << "ink in the empty line, at y " << top1 << " to " << top1 + height1;
    program.reset();
  }
}

// The first start's settings: the dialog offers the editor font size in
// use as it is, with no note of a value out of range that no one chose.
TEST_F(ScreensFlowTest, TheFirstStartsSettingsNoteNothingTheUserDidNotChoose) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  key("Escape");  // closes "What's New"
  ASSERT_TRUE(waitFor([&] { return !state()["btnAppSettings"].empty(); }, 10));
  clickAt(state()["btnAppSettings"]);
  ASSERT_TRUE(waitFor([&] { return !state()["panel"].empty(); }, 10)) << e2e::readAll(dir / "state");
  const std::string panel = state()["panel"];
  EXPECT_EQ(panel.find("out of range"), std::string::npos) << panel;
  EXPECT_NE(panel.find("Editor font size 10..50:|10|"), std::string::npos) << panel;
  key("Escape");
}

// A new Lua script's one line, its comment, ends: Ctrl+End and typing
// start the program's first line of code.
TEST_F(ScreensFlowTest, TypingAtTheEndOfANewScriptStartsALineOfCode) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  openSamples();
  ASSERT_TRUE(waitFor([&] { return state()["toolbar"].find("newScript") != std::string::npos; }, 10));
  clickAt(state()["newScript"]);
  ASSERT_TRUE(waitState("nameBox", "yes", 10));
  type("main");
  key("Return");
  // Its settings follow; they stay as they are.
  ASSERT_TRUE(waitFor([&] { return !state()["panel"].empty(); }, 10)) << e2e::readAll(dir / "state");
  key("Escape");
  openRow("main.lua", "edit");
  EXPECT_EQ(state()["firstLine"], "-- main.lua");
  clickAt(state()["editor"]);
  key("ctrl+End");
  type("print(1)");
  EXPECT_TRUE(waitState("tail", "-- main.lua|print(1)", 10)) << e2e::readAll(dir / "state");
  EXPECT_EQ(state()["firstLine"], "-- main.lua");
  EXPECT_EQ(state()["lines"], "2");
}

// A point that a report gives as "x,y", as numbers.
std::pair<double, double> pointOf(const std::string& text) {
  auto comma = text.find(',');
  return {std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1))};
}

// The project the user pointed at last is not always the one selected: a
// long press on another row does nothing while one is selected. The
// confirmation names the project that OK deletes, so the user sees which.
TEST_F(ScreensFlowTest, TheDeleteConfirmationNamesTheProjectItDeletes) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const fs::path documents = dir / "documents";
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  ASSERT_TRUE(waitFor([&] { return fs::exists(documents / "Samples.quarnel"); }, 10));
  key("Escape");  // closes "What's New"
  clickAt(state()["btnNewProject"]);
  type("Renamed");
  key("Return");
  ASSERT_TRUE(waitFor([&] { return !state()["row.Renamed"].empty(); }, 10)) << e2e::readAll(dir / "state");
  auto longPress = [&](const std::string& row) {
    auto [px, py] = pointOf(state()["row." + row]);
    longPressAt(px, py);
  };

  // Renamed selected and cloned, the original stays selected.
  longPress("Renamed");
  ASSERT_TRUE(waitState("selected", "Renamed", 10)) << e2e::readAll(dir / "state");
  clickAt(state()["btnClone"]);
  key("Return");
  ASSERT_TRUE(waitFor([&] { return !state()["row.Renamed_CLONE"].empty(); }, 10)) << e2e::readAll(dir / "state");
  ASSERT_EQ(state()["selected"], "Renamed");
  longPress("Renamed_CLONE");
  EXPECT_EQ(state()["selected"], "Renamed") << "a long press on another row selected it";
  clickAt(state()["btnDelete"]);
  ASSERT_TRUE(waitFor([&] { return !state()["confirm"].empty(); }, 10));
  EXPECT_EQ(state()["confirm"], "Confirm: Delete project Renamed PERMANENTLY?");
  key("Escape");
  ASSERT_TRUE(waitFor([&] { return state()["confirm"].empty(); }, 10));
  EXPECT_TRUE(fs::exists(documents / "Renamed.quarnel"));
  EXPECT_TRUE(fs::exists(documents / "Renamed_CLONE.quarnel"));

  // The clone selected in its place: OK deletes the project named.
  longPress("Renamed");
  ASSERT_TRUE(waitFor([&] { return state()["selected"].empty(); }, 10)) << e2e::readAll(dir / "state");
  longPress("Renamed_CLONE");
  ASSERT_TRUE(waitState("selected", "Renamed_CLONE", 10)) << e2e::readAll(dir / "state");
  clickAt(state()["btnDelete"]);
  ASSERT_TRUE(waitFor([&] { return !state()["confirm"].empty(); }, 10));
  EXPECT_EQ(state()["confirm"], "Confirm: Delete project Renamed_CLONE PERMANENTLY?");
  key("Return");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(documents / "Renamed_CLONE.quarnel"); }, 10));
  EXPECT_TRUE(fs::exists(documents / "Renamed.quarnel"));
}

// A project whose configuration names a cloud system the program does not
// know cannot show its screen: the home screen comes back, under an alert
// that names the project and the value, and works on.
TEST_F(ScreensFlowTest, AProjectNamingAnUnknownCloudSystemPutsTheHomeScreenBack) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const fs::path project = dir / "documents" / "Samples.quarnel";
  start();
  ASSERT_TRUE(waitState("screen", "list"));
  ASSERT_TRUE(waitFor([&] { return fs::exists(project); }, 10));
  key("Escape");  // closes "What's New"
  for (const char* value : {"0", "4", "NULL"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(e2e::execSql(project, std::string("UPDATE ProjectConfiguration SET defaultCloudSystemId = ") + value));
    ASSERT_TRUE(waitFor([&] { return !state()["row.Samples"].empty(); }, 10)) << e2e::readAll(dir / "state");
    clickAt(state()["row.Samples"]);
    ASSERT_TRUE(waitState("alert", "Project load error", 10)) << e2e::readAll(dir / "state");
    EXPECT_EQ(state()["alert"], std::string("Project load error: Can't open the project Samples: its configuration "
                                            "names the cloud system ") +
                                    value +
                                    " (defaultCloudSystemId), which is none of 1 Google Drive, 2 OneDrive and 3 "
                                    "Dropbox. Choose one in the project's settings.");
    EXPECT_EQ(state()["screen"], "list");
    // On screen, beside the alert: the list's rows.
    // On screen, under the alert's shade: the list's row, its name standing
    // out from the row's ground.
    e2e::Pixels p(screenshot());
    ASSERT_TRUE(p.ok());
    const int rowY = int(pointOf(state()["row.Samples"]).second);
    const std::uint32_t ground = p.rgb(200, rowY);
    EXPECT_GT(p.count(5, rowY - 8, 150, rowY + 8,
                      [&](int r, int g, int b) {
                        return std::abs(r - int(ground >> 16)) + std::abs(g - int(ground >> 8 & 0xFF)) +
                                   std::abs(b - int(ground & 0xFF)) >
                               60;
                      }),
              20)
        << "no project row on screen";
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return state()["alert"].empty(); }, 10)) << e2e::readAll(dir / "state");
  }
  ASSERT_TRUE(e2e::execSql(project, "UPDATE ProjectConfiguration SET defaultCloudSystemId = 3"));
  openRow("Samples", "project");
}

}  // namespace

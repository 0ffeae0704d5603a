#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "busy/Busy.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "ui/UiTestSupport.h"
#include "ui/window/Box.h"
#include "view/ProjectTestSupport.h"
#include "support/ViewProbe.h"
#include "view/ProjectView.h"

namespace projecttest {

// A headless screen over a real project file: the project is opened as the
// project list opens it and the project screen is built on the stage. What
// the screen asks of its two callbacks is recorded.
class ProjectViewTest : public uitest::UiTest {
 protected:
  ProjectViewTest() : dir_("projectview") {
    file = dir_.path("Test.quarnel");
    createProject(file);
    record = view::ProjectHelper::openProject(file);
    view::ProjectView::projectSource = [this] { return record; };
    opener = rt::makeFunction(
        [this](rt::DynamicArgs args) {
          opened.push_back(rt::arg(args, 0).asInt());
          return rt::Dynamic();
        },
        4);
    closer = rt::makeFunction(
        [this](rt::DynamicArgs) {
          ++closed;
          return rt::Dynamic();
        },
        0);
    view = std::make_shared<view::ProjectView>(opener, closer);
  }
  ~ProjectViewTest() override {
    if (view->isBuilt()) view->clearProjectView();
    if (auto c = connection()) c->close();
    view::ProjectView::projectSource = nullptr;
    hlua::DefaultLuaVars::set_connection(nullptr);
  }

  void build() {
    view->switchToProjectView();
    app.stepFrames(1);
  }

  std::shared_ptr<db::SqliteConnection> connection() {
    return record.get("connection").as<db::SqliteConnection>();
  }
  std::vector<rt::Dynamic> rows(const std::string& sql) { return connection()->request(sql)->results(); }
  int scalar(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? -1 : r[0].get("n").asInt();
  }
  int idOf(const std::string& name) { return scalar("SELECT id AS n FROM ProjectStructure WHERE name='" + name + "'"); }

  // Items made straight in the database, as another program would.
  int addFolder(const std::string& name, int parent = -1) {
    connection()->request("INSERT INTO ProjectStructure (parentId, type, name) VALUES (?, 0, ?)", {parent, name});
    return connection()->lastInsertId();
  }
  int addFile(const std::string& name, const rt::Dynamic& extension, int parent = -1, const std::string& content = "") {
    connection()->request(
        "INSERT INTO ProjectStructure (parentId, type, name, extension, content_type, flag) VALUES (?, 1, ?, ?, "
        "'text/plain', 0)",
        {parent, name, extension});
    int id = connection()->lastInsertId();
    connection()->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (?, ?)", {id, content});
    return id;
  }

  // Pointer input on a display object's centre.
  nme::geom::PointPtr centre(const nme::display::DisplayObjectPtr& o) {
    return o->localToGlobal(std::make_shared<nme::geom::Point>(o->get_width() / 2, o->get_height() / 2));
  }
  void clickOn(const nme::display::DisplayObjectPtr& o) {
    auto p = centre(o);
    click(p->x, p->y);
  }
  // Held until the long press completes (past 1000 ms), then released.
  void holdOn(const nme::display::DisplayObjectPtr& o, double ms = 1100) {
    auto p = centre(o);
    app.mouseMove(p->x, p->y);
    app.mouseDown(p->x, p->y);
    double until = app.time() + ms / 1000;
    while (app.time() < until) app.stepFrames(1);
    app.mouseUp(p->x, p->y);
    app.stepFrames(1);
  }

  ui::list::ListItemPtr row(const std::string& text) {
    auto list = widgets(view).list("projectItemList");
    for (int i = 0; i < list->numItems(); ++i)
      if (list->getItemAtIndex(i)->getLabel()->get_text() == text) return list->getItemAtIndex(i);
    ADD_FAILURE() << "no row " << text;
    return nullptr;
  }
  std::vector<std::string> rowTexts(const ui::list::ListPtr& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->numItems(); ++i) out.push_back(list->getItemAtIndex(i)->getLabel()->get_text());
    return out;
  }
  std::vector<std::string> rowTexts() { return rowTexts(widgets(view).list("projectItemList")); }
  void select(const std::string& text) { holdOn(row(text)); }

  // Types into the name box as the user does, replacing its text, and
  // confirms with Enter.
  // Typed as a user does: the name box has the keys as it opens, its
  // offered name selected.
  void enterName(const std::string& name) {
    app.typeText(name);
    app.stepFrames(1);
    press(13);
  }

  // Frames pass until the background job behind the busy window has ended.
  void waitForJobs() {
    for (int i = 0; i < 10000 && busy::Busy::w; ++i) app.stepFrames(1);
    app.stepFrames(1);
    // A comparison runs on past the busy window, on a thread of its own.
    for (int i = 0; i < 20000 && view && view->comparing(); ++i) {
      app.stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static ui::window::Box& alertBox() { return ui::window::Alert::box(); }
  static std::string alertText() {
    auto& b = alertBox();
    return b.isOpen() ? b.titleField->get_text() + " / " + b.messageField->get_text() : "";
  }
  static void closeAlert() { ui::window::Alert::destroy(); }

  dbtest::TempDir dir_;
  std::string file;
  rt::Dynamic record;
  rt::Dynamic opener, closer;
  std::vector<int> opened;
  int closed = 0;
  std::shared_ptr<view::ProjectView> view;
};

}  // namespace projecttest

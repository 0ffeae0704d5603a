#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/DbTestSupport.h"
#include "db/SqliteConnection.h"
#include "hlua/DefaultLuaVars.h"
#include "rt/Array.h"
#include "rt/Record.h"
#include "ui/UiTestSupport.h"
#include "ui/window/Box.h"
#include "view/EditView.h"
#include "view/ProjectHelper.h"
#include "view/ProjectTestSupport.h"

namespace viewtest {

// A file of the test project.
struct File {
  int id;
  int parentId;
  int type;  // 0 folder, 1 file
  std::string name;
  std::optional<std::string> extension;
  std::optional<std::string> contentType;
  int flag;
  std::optional<std::string> content;  // no content row when null
  std::optional<std::string> markers;
};

// The project of the view tests: a runnable script with one quick-access
// entry, files of every editor kind, a folder without a content row and a
// file in it.
inline std::vector<File> projectFiles() {
  return {
      {10, -1, 1, "main", "lua", "text/x-lua", 1, "print('hello')\r\nprint('two')\r\n", std::nullopt},
      {11, -1, 1, "util", "lua", "text/x-lua", 0, "return 1\n", std::nullopt},
      {12, -1, 1, "page", "js", "text/javascript", 0, "var a = 1;\n", std::nullopt},
      {13, -1, 1, "notes", "txt", "text/plain", 0, std::nullopt, std::nullopt},
      {14, -1, 1, "data", "xml", "text/xml", 0, "<a x='1'/>\n", std::nullopt},
      {15, -1, 0, "lib", std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt},
      {16, 15, 1, "deep", "lua", "text/x-lua", 0, "-- deep\n", std::nullopt},
      {17, -1, 1, "photo", "png", "image/png", 0, "PNG", std::nullopt},
  };
}

// A headless window with a real project file opened as the program opens
// one; the edit view is made as the project list makes it.
class ViewTest : public uitest::UiTest {
 protected:
  ViewTest() : dir_("views") {
    projecttest::createProject(dir_.path("p.quarnel"));
    project = view::ProjectHelper::openProject(dir_.path("p.quarnel"));
    connection = project.get("connection").as<db::SqliteConnection>();
    for (const auto& f : projectFiles()) addFile(f);
    sql("INSERT INTO ProjectQuickAccess (projectId, projectAccessId) VALUES "
        "(10, 11)");
    view = std::make_shared<view::EditView>(
        [this](const std::string& text, bool console) {
          runs.push_back({text, console});
        },
        [this] { ++backs; });
  }
  ~ViewTest() override {
    if (view && view->isBuilt()) view->clearEditMode(true);
    view.reset();
    if (connection) connection->close();
    hlua::DefaultLuaVars::set_connection(nullptr);
  }

  void addFile(const File& f) {
    auto opt = [](const std::optional<std::string>& s) { return s ? rt::Dynamic(*s) : rt::Dynamic(); };
    connection->request(
        "INSERT INTO ProjectStructure (id, parentId, type, name, extension, "
        "content_type, flag, markers, locked) "
        "VALUES (?,?,?,?,?,?,?,?,0)",
        rt::makeArray(
            {f.id, f.parentId, f.type, f.name, opt(f.extension), opt(f.contentType), f.flag, opt(f.markers)}));
    if (f.type != 0)
      connection->request(
          "INSERT INTO ProjectStructureContent (content_id, "
          "content) VALUES (?,?)",
          rt::makeArray({f.id, opt(f.content)}));
  }

  // Runs a statement on the project's connection; the first column of the
  // first row, or null.
  rt::Dynamic sql(const std::string& text, const rt::Dynamic& params = rt::Dynamic()) {
    auto rs = connection->request(text, params);
    rt::Dynamic value;
    if (rs && rs->hasNext()) {
      rt::Dynamic row = rs->next();
      if (auto* r = row.asRecord(); r && r->size() > 0) value = r->entries().front().second;
    }
    return value;
  }
  std::string content(int id) {
    return sql("SELECT content FROM ProjectStructureContent WHERE content_id=?", rt::makeArray({id})).toString();
  }

  // Opens a file as the project view does.
  void open(int id, int flag = 0) {
    view->scriptId = id;
    view->flag = flag;
    view->switchToEditMode();
    app.stepFrames(1);
  }
  editor::Editor& ed() { return *view->currentInstance->editor; }
  // Puts the keyboard focus into the editor as a click there does.
  void focusEditor() { click(ed().get_x() + ed().get_width() / 2, ed().get_y() + 5); }
  void ctrl(char key) {
    app.pressKey(nme::app::Headless::keyOf(key).first, nme::app::Headless::CONTROL);
    app.stepFrames(1);
  }
  // Frames until the editor's worker has answered (search, highlighting).
  void settle() {
    for (int i = 0; i < 200 && view->currentInstance && view->currentInstance->editor &&
                    view->currentInstance->editor->workerBusyCounter > 0;
         ++i) {
      app.stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    app.stepFrames(10);  // matches are reported one a frame
  }
  bool alertShown(const std::string& title) {
    auto& box = ui::window::Alert::box();
    return box.isOpen() && box.titleField && box.titleField->get_text().find(title) != std::string::npos;
  }

  struct Run {
    std::string text;
    bool console;
  };

  dbtest::TempDir dir_;
  rt::Dynamic project;
  std::shared_ptr<db::SqliteConnection> connection;
  view::EditViewPtr view;
  std::vector<Run> runs;
  int backs = 0;
};

}  // namespace viewtest

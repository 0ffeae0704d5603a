// The project screen's item list: drawing a folder of 10,000 items, as a
// redraw after every change does.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "support/ViewProbe.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "view/ProjectHelper.h"
#include "view/ProjectView.h"

namespace {

std::string sourceRoot() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

// The screen over a project whose root holds 500 folders and 9,500 files,
// made once for all repetitions.
struct Screen {
  // Declared first and so destroyed last: the headless window outlives the view and the record.
  nme::app::Headless headless{1280, 800};
  std::string path;
  rt::Dynamic record;
  std::shared_ptr<view::ProjectView> projectView;
  Screen() {
    theme::Settings::makeCongigXml();
    theme::Theme::updateTheme();
    path = (std::filesystem::temp_directory_path() / ("qn-bench-view-" + std::to_string(getpid()) + ".quarnel"))
               .string();
    std::filesystem::remove(path);
    auto c = db::Sqlite::open(path);
    env::Env::runSQL(c, view::ProjectHelper::newProjectScript(), false);
    c->request("BEGIN TRANSACTION");
    // Items 0 to 499 are folders, with type 0 and a null extension; from 500 on they are files,
    // with type 1 and "lua". Parent -1 puts them all at the root.
    for (int i = 0; i < 10000; ++i)
      c->request("INSERT INTO ProjectStructure (parentId, type, name, extension) VALUES (-1, ?, ?, ?)",
                 {i < 500 ? 0 : 1, "item " + std::to_string(i), i < 500 ? rt::Dynamic() : rt::Dynamic("lua")});
    c->request("COMMIT");
    c->close();
    record = view::ProjectHelper::openProject(path);
    // The callback holds this object's address, so the screen must stay where it is, and the
    // destructor has to take the callback away.
    view::ProjectView::projectSource = [this] { return record; };
    projectView = std::make_shared<view::ProjectView>();
    projectView->switchToProjectView();
  }
  // The view is cleared while its connection is still open. Then the callback goes, the connection
  // is closed and dropped from the Lua defaults, and the file is deleted last.
  ~Screen() {
    projectView->clearProjectView();
    view::ProjectView::projectSource = nullptr;
    record.get("connection").as<db::SqliteConnection>()->close();
    hlua::DefaultLuaVars::set_connection(nullptr);
    std::filesystem::remove(path);
  }
};

Screen& screen() {
  // The asset root and the screen density must be set before the static below is built, because
  // its constructor already loads the schema script and sets up the theme.
  nme::Assets::setRoot(sourceRoot());
  env::Env::setScreenDpi(96);
  static Screen s;
  return s;
}

void BM_DrawFolderOf10000Items(benchmark::State& state) {
  // Fetched before the loop, so filling the database and opening the screen stay out of the time.
  auto& view = *screen().projectView;
  for (auto _ : state) view.drawProjectItemList(-1);
  // Reports how many items the list really holds after the draw.
  state.counters["rows"] = widgets(view).list("projectItemList")->numItems();
}
// One draw per repetition; the median of the repetitions is the figure.
BENCHMARK(BM_DrawFolderOf10000Items)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

// The edit and run views on a headless window:
//  - View_RunToFirstLine: the Run button's handler (save, teardown of the
//    edit screen, the run screen, a new session) to the script's first
//    line, beside a bare engine with the standard libraries running one
//    line (View_BareEngineFirstLine, the anchor);
//  - View_Print100k: a Lua thread printing 100,000 lines as fast as it
//    can while the run view draws; the worst frame and the peak growth of
//    resident memory;
//  - View_Keystroke: one typed character with its frame in the edit view
//    on a 10,000-line script, at its start, middle and end; the editor on
//    its own (Editor_TypeChar/10000) is the anchor.
//   system_bench --benchmark_filter=View --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <memory>
#include <string>
#include <thread>

#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "nme/ui/Keyboard.h"
#include "rt/Array.h"
#include "rt/Function.h"
#include "support/ViewProbe.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "view/EditView.h"
#include "view/ProjectHelper.h"
#include "view/RunView.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long residentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A project file with one runnable script, opened as the program opens one.
class Project {
 public:
  explicit Project(const std::string& script)
      : dir_(fs::temp_directory_path() / ("qn-viewbench-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    nme::Assets::setRoot(fs::path(QN_FIXTURES_DIR).parent_path().parent_path().string());
    std::string path = (dir_ / "bench.quarnel").string();
    fs::remove(path);
    auto c = db::Sqlite::open(path);
    env::Env::runSQL(c, view::ProjectHelper::newProjectScript(), false);
    c->request(
        "INSERT INTO ProjectStructure (id, parentId, type, name, extension, content_type, flag, locked) "
        "VALUES (1, -1, 1, 'main', 'lua', 'text/x-lua', 1, 0)");
    c->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (1, ?)", rt::makeArray({script}));
    c->close();
    record_ = view::ProjectHelper::openProject(path);
  }
  ~Project() {
    if (auto c = record_.get("connection").as<db::SqliteConnection>()) c->close();
    hlua::DefaultLuaVars::set_connection(nullptr);
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
  rt::Dynamic record_;
};

void theme() {
  env::Env::UNIT_TESTING = true;
  env::Env::setScreenDpi(72);
  theme::Settings::makeCongigXml();
  theme::Theme::updateTheme();
}

Clock::time_point marked;

int markLine(lua_State*) {
  marked = Clock::now();
  return 0;
}

void View_BareEngineFirstLine(benchmark::State& state) {
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "mark", &markLine);
    luaL_dostring(L, "mark()");
    state.SetIterationTime(std::chrono::duration<double>(marked - start).count());
    lua_close(L);
  }
}
BENCHMARK(View_BareEngineFirstLine)->UseManualTime()->Unit(benchmark::kMillisecond);

// The home screen's wiring without its 100 ms timer: Run hands the text to
// the run view at once. The first line logs; its arrival is the mark.
void View_RunToFirstLine(benchmark::State& state) {
  theme();
  nme::app::Headless app(800, 600);
  Project project("print('first')\n");
  view::EditViewPtr edit;
  auto run = std::make_shared<view::RunView>([&](int, bool, bool) { edit->switchToEditMode(); });
  edit = std::make_shared<view::EditView>(
      [&](const std::string& text, bool console) {
        run->switchToRunMode(console);
        run->runLua(text, "main");
        if (auto first = run->luaManager->logger->pop(false)) {
          run->luaManager->logger->push(*first);
          marked = Clock::now();
        }
      },
      nullptr);
  edit->scriptId = 1;
  edit->flag = 1;
  edit->switchToEditMode();
  app.stepFrames(2);
  for (auto _ : state) {
    if (state.range(0)) edit->currentInstance->editor->replaceText(0, 0, " ");  // something to save
    Clock::time_point start = Clock::now();
    marked = start;
    edit->runHandler();
    state.SetIterationTime(std::chrono::duration<double>(marked - start).count());
    run->luaExit(0, false);
    while (run->isRunning()) app.stepFrames(1);
    app.stepFrames(1);
  }
  edit->clearEditMode(true);
}
// Argument: 1 when the file has a change that Run saves first.
BENCHMARK(View_RunToFirstLine)->Arg(0)->Arg(1)->ArgName("saving")->UseManualTime()->Unit(benchmark::kMillisecond);

void View_Print100k(benchmark::State& state) {
  theme();
  nme::app::Headless app(800, 600);
  auto run = std::make_shared<view::RunView>();
  double worst = 0, frames = 0;
  long peak = 0;
  for (auto _ : state) {
    long base = residentKb();
    run->switchToRunMode(true);
    run->runLua("Lib.Sys.VM.Thread.create('for i = 1, 100000 do print(\"line \" .. i) end')", "main");
    // Frames in real time until the thread ended and the queue is empty.
    for (int idle = 0; idle < 3;) {
      Clock::time_point start = Clock::now();
      app.stepFrames(1);
      worst = std::max(worst, ms(Clock::now() - start));
      ++frames;
      peak = std::max(peak, residentKb() - base);
      bool busy = run->luaManager->totalThreads > 0 || run->queuedRecords() > 0;
      idle = busy ? 0 : idle + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto lines = widgets(run).texts("messages");
    state.counters["shown"] = double(lines.size());
    state.counters["dropped_notices"] = double(std::count_if(lines.begin(), lines.end(), [](auto& m) {
      return m->get_text().find("MESSAGES DROPPED") != std::string::npos;
    }));
    run->luaExit(0, false);
    while (run->isRunning()) app.stepFrames(1);
  }
  state.counters["worst_frame_ms"] = worst;
  state.counters["frames"] = frames / double(state.iterations());
  state.counters["peak_rss_growth_MB"] = double(peak) / 1024;
}
BENCHMARK(View_Print100k)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string luaLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += i % 3 == 0   ? "local function f" + std::to_string(i) + "(a, b) -- helper\n"
         : i % 3 == 1 ? "  return a + b * 2, 'text'\n"
                      : "end\n";
  return s;
}

// Argument: where the caret stands (0 the start, 1 the middle, 2 the end).
void View_Keystroke(benchmark::State& state) {
  theme();
  nme::app::Headless app(800, 600);
  Project project(luaLines(10000));
  auto edit = std::make_shared<view::EditView>();
  edit->scriptId = 1;
  edit->flag = 1;
  edit->switchToEditMode();
  auto& ed = *edit->currentInstance->editor;
  while (ed.workerBusyCounter > 0) app.stepFrames(1);
  app.stage()->set_focus(ed.textField);
  int where = int(state.range(0));
  int line = where == 0 ? 0 : 5000;
  int at = where == 2 ? ed.get_length() : ed.textField->getLineOffset(line);
  ed.set_scrollV(where == 2 ? ed.get_maxScrollV() : line + 1);
  ed.setSelection(at, at);
  app.stepFrames(3);
  for (auto _ : state) {
    app.keyDown(nme::ui::Keyboard::X);
    app.typeText("x");
    app.keyUp(nme::ui::Keyboard::X);
    app.stepFrames(1);
  }
  edit->clearEditMode(true);
}
BENCHMARK(View_Keystroke)->Arg(0)->Arg(1)->Arg(2)->ArgName("at")->Unit(benchmark::kMillisecond);

}  // namespace

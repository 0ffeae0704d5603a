// Start-up of the real program to the first frame of its home screen, with
// 500 projects in the documents folder, beside LÖVE (the "love" package)
// starting an empty program to its first frame in the same run, both in the
// same Xvfb; and the list rebuilt as a resize does it.
//
// The first frame of the program is the one its screenshot hook writes
// (QN_SCREENSHOT=file:1); LÖVE's empty program writes a file from its first
// love.draw. Each run is timed from the spawn to that file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../tests/e2e/E2eSupport.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "view/ProjectListView.h"

namespace {

constexpr int PROJECTS = 500;

std::filesystem::path programPath() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "quarnel";
}

// A documents folder of empty project files and a settings file of this
// version (no "What's New" box on the way).
std::filesystem::path makeWorld(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("qn-bench-") + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "documents");
  std::filesystem::create_directories(dir / "storage");
  for (int i = 0; i < PROJECTS; ++i) std::ofstream(dir / "documents" / ("Project " + std::to_string(i) + ".quarnel"));
  std::ofstream(dir / "storage" / "qn_config.xml")
      << "<conf qnversion=\"" << theme::Settings::VERSION << "\" themeid=\"0\" uiscale=\"1\" editorFontSize=\"12\"/>";
  return dir;
}

e2e::Xvfb& display() {
  static e2e::Xvfb xvfb;
  return xvfb;
}

// Seconds from the spawn until `marker` exists.
double timeToMarker(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::filesystem::path& marker) {
  std::filesystem::remove(marker);
  auto start = std::chrono::steady_clock::now();
  e2e::Child child(argv, env);
  while (!std::filesystem::exists(marker) && child.running())
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!std::filesystem::exists(marker)) return -1;
  return seconds;
}

void BM_QuarnelColdStartToFirstFrame(benchmark::State& state) {
  if (display().display().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  auto dir = makeWorld("start");
  auto shot = dir / "first.png";
  // The samples project is installed on the first start; the timed ones
  // find it in place, as every start after the first does.
  std::vector<std::string> env{"DISPLAY=" + display().display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                               "QN_STORAGE_DIR=" + (dir / "storage").string(),
                               "QN_DOCUMENTS_DIR=" + (dir / "documents").string(), "QN_SCREENSHOT=" + shot.string() + ":1"};
  timeToMarker({programPath().string()}, env, shot);
  for (auto _ : state) {
    double s = timeToMarker({programPath().string()}, env, shot);
    if (s < 0) {
      state.SkipWithError("quarnel showed no first frame");
      break;
    }
    state.SetIterationTime(s);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_QuarnelColdStartToFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_LoveEmptyProgramToFirstFrame(benchmark::State& state) {
  if (display().display().empty() || e2e::run({"sh", "-c", "command -v love >/dev/null"}) != 0) {
    state.SkipWithError("Xvfb or love missing");
    return;
  }
  auto dir = std::filesystem::temp_directory_path() / ("qn-bench-love-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "game");
  auto marker = dir / "first-frame";
  // No sound: the empty program needs none, and this machine has no device.
  std::ofstream(dir / "game" / "conf.lua") << "function love.conf(t)\n"
                                              "  t.window.width, t.window.height = 800, 600\n"
                                              "  t.modules.audio, t.modules.sound = false, false\n"
                                              "end\n";
  std::ofstream(dir / "game" / "main.lua") << "local done = false\n"
                                              "function love.draw()\n"
                                              "  if done then return end\n"
                                              "  done = true\n"
                                              "  local f = io.open(\""
                                           << marker.string()
                                           << "\", \"w\")\n"
                                              "  f:close()\n"
                                              "end\n";
  std::vector<std::string> env{"DISPLAY=" + display().display(), "SDL_AUDIODRIVER=dummy"};
  timeToMarker({"love", (dir / "game").string()}, env, marker);
  for (auto _ : state) {
    double s = timeToMarker({"love", (dir / "game").string()}, env, marker);
    if (s < 0) {
      state.SkipWithError("love showed no first frame");
      break;
    }
    state.SetIterationTime(s);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoveEmptyProgramToFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// What a resize costs the home screen: the list of 500 projects rebuilt.
void BM_ProjectListRebuildOnResize(benchmark::State& state) {
  auto dir = makeWorld("resize");
  ::setenv("QN_DOCUMENTS_DIR", (dir / "documents").c_str(), 1);
  ::setenv("QN_STORAGE_DIR", (dir / "storage").c_str(), 1);
  // The assets beside the program.
  nme::Assets::setRoot(programPath().parent_path().string());
  env::Env::UNIT_TESTING = true;
  env::Env::setScreenDpi(72);
  {
    nme::app::Headless headless(800, 600);
    env::Env::setup();
    theme::Settings::makeCongigXml();
    theme::Theme::updateTheme();
    auto screen = std::make_shared<view::ProjectListView>();
    screen->switchToProjectListView();
    for (auto _ : state) {
      screen->drawProjectsList();
      headless.stepFrames(1);
    }
    screen->clearProjectListView();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProjectListRebuildOnResize)->Unit(benchmark::kMillisecond);

}  // namespace

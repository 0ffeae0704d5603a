// Start-up of the real program to its first frame, with no projects and with
// 500 in the documents folder, beside LÖVE (the "love" package) starting an
// empty program and a bare SDL2 window, in turn in the same run, all in the
// same Xvfb; and the list rebuilt as a resize does it.
//
// The first frame of the program is the one its screenshot hook writes
// (QN_SCREENSHOT=file:1), and its clock stops when the hook's part file
// appears, right after the frame was presented and before the picture is
// encoded; LÖVE's empty program writes a file from its first love.draw, the
// bare window once it presented its frame. Each run is timed from the spawn
// to the first of its files.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/e2e/E2eSupport.h"
#include "../Figures.h"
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

// Seconds from the spawn until one of `markers` exists, -1 when none came.
double timeToMarker(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::vector<std::filesystem::path>& markers) {
  for (const auto& m : markers) std::filesystem::remove(m);
  auto any = [&] {
    return std::any_of(markers.begin(), markers.end(), [](const auto& m) { return std::filesystem::exists(m); });
  };
  auto start = std::chrono::steady_clock::now();
  e2e::Child child(argv, env);
  while (!any() && child.running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!any()) return -1;
  return seconds;
}

// The program's first frame: presented (the part file) or already written;
// with QN_BENCH_PICTURE=1 only once its picture is written (an older build
// makes its part file only after encoding: it is timed to its picture).
std::vector<std::filesystem::path> firstFrame(const std::filesystem::path& dir) {
  const char* picture = std::getenv("QN_BENCH_PICTURE");
  if (picture && std::string(picture) == "1") return {dir / "first.png"};
  return {dir / "first.png.part", dir / "first.png"};
}

// Every program is pinned to the same core (QN_BENCH_CPU, 1 unless told).
std::vector<std::string> pinned(std::vector<std::string> argv) {
  const char* cpu = std::getenv("QN_BENCH_CPU");
  argv.insert(argv.begin(), {"taskset", "-c", cpu ? cpu : "1"});
  return argv;
}

// Start-up of the program beside its anchors, in turn within each round, all
// in the same Xvfb and pinned alike: the program to its first frame with no
// projects of the user's (the samples only), to its home screen listing 500
// projects; LÖVE starting an empty program to its first love.draw; a bare
// SDL2 window presenting one frame (bare_sdl_window beside this benchmark).
// QN_ROUNDS rounds (7 unless told); medians, spreads and ratios are printed
// and set as counters. QN_BENCH_BEFORE names an earlier build of the program
// (beside this one's assets) timed the same two ways in each round, for a
// before-and-after from one run.
void BM_StartupBesideAnchors(benchmark::State& state) {
  if (display().display().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  bool haveLove = e2e::run({"sh", "-c", "command -v love >/dev/null"}) == 0;
  auto bare = programPath().parent_path() / "bench" / "bare_sdl_window";
  bool haveBare = std::filesystem::exists(bare);
  const char* roundsText = std::getenv("QN_ROUNDS");
  int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 7;

  auto many = makeWorld("start");
  auto few = makeWorld("first");
  for (int i = 0; i < PROJECTS; ++i) std::filesystem::remove(few / "documents" / ("Project " + std::to_string(i) + ".quarnel"));
  auto quarnelEnv = [&](const std::filesystem::path& dir) {
    return std::vector<std::string>{"DISPLAY=" + display().display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                                    "QN_STORAGE_DIR=" + (dir / "storage").string(),
                                    "QN_DOCUMENTS_DIR=" + (dir / "documents").string(),
                                    "QN_SCREENSHOT=" + (dir / "first.png").string() + ":1"};
  };
  auto loveDir = std::filesystem::temp_directory_path() / ("qn-bench-love-" + std::to_string(getpid()));
  std::filesystem::create_directories(loveDir / "game");
  auto loveMarker = loveDir / "first-frame";
  // No sound: the empty program needs none, and this machine has no device.
  std::ofstream(loveDir / "game" / "conf.lua") << "function love.conf(t)\n"
                                                  "  t.window.width, t.window.height = 800, 600\n"
                                                  "  t.modules.audio, t.modules.sound = false, false\n"
                                                  "end\n";
  std::ofstream(loveDir / "game" / "main.lua") << "local done = false\n"
                                                  "function love.draw()\n"
                                                  "  if done then return end\n"
                                                  "  done = true\n"
                                                  "  local f = io.open(\""
                                               << loveMarker.string()
                                               << "\", \"w\")\n"
                                                  "  f:close()\n"
                                                  "end\n";
  std::vector<std::string> loveEnv{"DISPLAY=" + display().display(), "SDL_AUDIODRIVER=dummy"};
  auto bareMarker = loveDir / "bare-frame";
  std::vector<std::string> bareEnv{"DISPLAY=" + display().display(), "SDL_VIDEODRIVER=x11"};

  const char* beforeText = std::getenv("QN_BENCH_BEFORE");
  std::string before = beforeText && *beforeText ? beforeText : "";
  std::vector<double> first, home, love, sdl, beforeFirst, beforeHome;
  bool failed = false;
  auto time = [&](std::vector<double>& into, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::vector<std::filesystem::path>& markers) {
    double s = timeToMarker(pinned(argv), env, markers);
    if (s < 0) failed = true;
    into.push_back(s * 1000);
  };
  for (auto _ : state) {
    // The samples project is installed on the first start; the timed ones
    // find it in place, as every start after the first does.
    timeToMarker(pinned({programPath().string()}), quarnelEnv(few), firstFrame(few));
    timeToMarker(pinned({programPath().string()}), quarnelEnv(many), firstFrame(many));
    if (!before.empty()) timeToMarker(pinned({before}), quarnelEnv(many), firstFrame(many));
    for (int r = 0; r < rounds && !failed; ++r) {
      if (!before.empty()) {
        time(beforeFirst, {before}, quarnelEnv(few), firstFrame(few));
        time(beforeHome, {before}, quarnelEnv(many), firstFrame(many));
      }
      time(first, {programPath().string()}, quarnelEnv(few), firstFrame(few));
      time(home, {programPath().string()}, quarnelEnv(many), firstFrame(many));
      if (haveLove) time(love, {"love", (loveDir / "game").string()}, loveEnv, {loveMarker});
      if (haveBare) time(sdl, {bare.string(), bareMarker.string()}, bareEnv, {bareMarker});
    }
    state.SetIterationTime(1);
  }
  std::filesystem::remove_all(many);
  std::filesystem::remove_all(few);
  std::filesystem::remove_all(loveDir);
  if (failed) {
    state.SkipWithError("a program showed no first frame");
    return;
  }
  using qnbench::figures;
  qnbench::Figures f = figures(first), h = figures(home), l = figures(love), b = figures(sdl);
  std::printf("start-up, %d rounds, ms: median (lowest..highest)\n", rounds);
  std::printf("  quarnel first frame     %7.1f (%.1f..%.1f)\n", f.median, f.min, f.max);
  std::printf("  quarnel home, %d list %7.1f (%.1f..%.1f)\n", PROJECTS, h.median, h.min, h.max);
  if (haveLove) std::printf("  love empty program      %7.1f (%.1f..%.1f)\n", l.median, l.min, l.max);
  if (haveBare) std::printf("  bare SDL2 window        %7.1f (%.1f..%.1f)\n", b.median, b.min, b.max);
  if (!before.empty()) {
    qnbench::Figures bf = figures(beforeFirst), bh = figures(beforeHome);
    std::printf("  before: first frame     %7.1f (%.1f..%.1f)\n", bf.median, bf.min, bf.max);
    std::printf("  before: home, %d list %7.1f (%.1f..%.1f)\n", PROJECTS, bh.median, bh.min, bh.max);
    if (haveLove)
      std::printf("  before: first / love %.2fx, home / love %.2fx\n", bf.median / l.median, bh.median / l.median);
    if (haveBare)
      std::printf("  before: first / bare SDL2 %.2fx, home / bare SDL2 %.2fx\n", bf.median / b.median,
                  bh.median / b.median);
  }
  if (haveLove && haveBare) std::printf("  bare SDL2 / love %.2fx\n", b.median / l.median);
  state.counters["first_ms"] = f.median;
  state.counters["home_ms"] = h.median;
  if (haveLove) {
    std::printf("  first / love %.2fx, home / love %.2fx\n", f.median / l.median, h.median / l.median);
    state.counters["first_per_love"] = f.median / l.median;
    state.counters["home_per_love"] = h.median / l.median;
  }
  if (haveBare) {
    std::printf("  first / bare SDL2 %.2fx (own share beyond it %.2fx), home / bare SDL2 %.2fx\n", f.median / b.median,
                (f.median - b.median) / b.median, h.median / b.median);
    state.counters["first_per_sdl"] = f.median / b.median;
    state.counters["home_per_sdl"] = h.median / b.median;
  }
  std::fflush(stdout);
}
BENCHMARK(BM_StartupBesideAnchors)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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

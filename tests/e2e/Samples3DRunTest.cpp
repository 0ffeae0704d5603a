// Each 3D sample of the samples project, run by the real program in a real X
// window the way "quarnel -a" runs a project file: it runs without an error
// in the console, and the window's picture shows its scene, not an empty
// view. The pickable scene also lights up the cube under the pointer.
//
// The window is the program's start-up run by this test binary as a child
// (the disabled test below), which reports the console's lines in a state
// file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/ApplicationMain.h"
#include "e2e/E2eSupport.h"
#include "nme/Assets.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/text/TextField.h"
#include "nme/utils/Timer.h"
#include "sys/Sys.h"

namespace {

using e2e::Pixels;
using e2e::waitFor;

std::string env(const char* name) {
  auto v = sys::Sys::getEnv(name);
  return v ? *v : std::string();
}

// Every text field on the display list as "colour|text"; the console shows
// an error in red.
void texts(const nme::display::DisplayObjectPtr& node, std::ostream& out) {
  if (auto field = std::dynamic_pointer_cast<nme::text::TextField>(node)) {
    auto format = field->get_defaultTextFormat();
    out << "text=" << (format && format->color ? *format->color : -1) << "|" << field->get_text() << "\n";
  }
  auto container = std::dynamic_pointer_cast<nme::display::DisplayObjectContainer>(node);
  for (int i = 0; container && i < container->get_numChildren(); ++i) texts(container->getChildAt(i), out);
}

// The window's side: the program started on the sample as its command line
// would, its texts reported ten times a second.
TEST(DISABLED_Samples3DWindow, Program) {
  nme::Assets::setRoot(QN_SOURCE_DIR);
  std::vector<std::string> args = {"quarnel", "-a", env("QN_E2E_PROJECT"), env("QN_E2E_SAMPLE"), "Quarnel"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  sys::Sys::setArgs(static_cast<int>(argv.size()), argv.data());
  app::ApplicationMain::main();
  fs::path statePath = env("QN_E2E_STATE");
  auto timer = std::make_shared<nme::utils::Timer>(100);
  timer->addEventListener("timer", [&](nme::events::Event&) {
    auto current = nme::Lib::get_current();
    if (!current || !current->get_stage()) return;
    std::ostringstream out;
    texts(current->get_stage(), out);
    e2e::writeState(statePath, out.str());
  });
  timer->start();
  nme::app::Application::runMainLoop();
}

class Samples3DRunTest : public e2e::WindowTest {
 protected:
  Samples3DRunTest() : dir(fs::temp_directory_path() / ("qn-e2e-3d-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "documents");
    project = dir / "documents" / "Samples.quarnel";
    EXPECT_EQ(e2e::run({std::string(QN_SOURCE_DIR) + "/scripts/make-samples", std::string(QN_SOURCE_DIR) + "/samples",
                        std::string(QN_SOURCE_DIR) + "/assets", project.string()}),
              0);
  }
  ~Samples3DRunTest() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  // Runs the sample until its screenshot is taken; the texts on its screen.
  std::vector<std::string> runSample(const std::string& name, const fs::path& shot, bool pointAtCentre = false) {
    fs::path state = dir / (name + ".state");
    e2e::Child program(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
         "--gtest_filter=DISABLED_Samples3DWindow.Program"},
        {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
         "QN_STORAGE_DIR=" + (dir / "storage").string(), "QN_DOCUMENTS_DIR=" + (dir / "documents").string(),
         "QN_E2E_PROJECT=" + project.string(), "QN_E2E_SAMPLE=/3D/" + name + ".lua",
         "QN_E2E_STATE=" + state.string(), "QN_SCREENSHOT=" + shot.string() + ":120"});
    EXPECT_TRUE(program.started());
    EXPECT_EQ(x({"search", "--sync", "--name", "^Quarnel$"}), 0) << name;
    if (pointAtCentre) x({"search", "--name", "^Quarnel$", "mousemove", "--window", "%1", "400", "265"});
    EXPECT_TRUE(waitFor([&] { return fs::exists(shot) || !program.running(); }, 60)) << name;
    EXPECT_TRUE(program.running()) << name << " ended the program";
    // The console as it stands after the shot.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::string> lines;
    std::istringstream in(e2e::readAll(state));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("text=", 0) == 0) lines.push_back(line.substr(5));
    return lines;
  }

  fs::path dir, project;
};

TEST_F(Samples3DRunTest, EverySampleDrawsItsSceneWithoutAnError) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  struct Sample {
    const char* name;
    std::uint32_t background;
    const char* printed;  // a line the sample prints, or empty
  };
  const Sample samples[] = {
      {"LitScene", 0x1a2230, "Drag with the mouse"},
      {"AnimatedModel", 0x202830, "Loaded a model of 3 joints"},
      {"Particles", 0x101018, "A fountain of 1500 particles"},
      {"Picking", 0x283040, ""},
  };
  for (const Sample& s : samples) {
    fs::path shot = dir / (std::string(s.name) + ".png");
    bool picking = std::string(s.name) == "Picking";
    std::vector<std::string> lines = runSample(s.name, shot, picking);
    std::string console;
    for (const auto& l : lines) console += l + "\n";
    EXPECT_EQ(console.find(std::to_string(0xFF0000) + "|"), std::string::npos) << s.name << ": an error:\n" << console;
    if (*s.printed) {
      EXPECT_NE(console.find(s.printed), std::string::npos) << s.name << ":\n" << console;
    }
    ASSERT_TRUE(fs::exists(shot)) << s.name;
    Pixels image(shot);
    ASSERT_TRUE(image.ok()) << s.name;
    // The view fills the window; its background shows at the top corner,
    // the scene above the console.
    int r0 = int(s.background >> 16), g0 = int(s.background >> 8 & 0xFF), b0 = int(s.background & 0xFF);
    auto isBackground = [&](int r, int g, int b) {
      return std::abs(r - r0) <= 24 && std::abs(g - g0) <= 24 && std::abs(b - b0) <= 24;
    };
    EXPECT_GT(image.count(700, 40, 790, 60, isBackground), 1700) << s.name << ": not the view's background";
    EXPECT_GT(image.count(100, 60, 700, 390, [&](int r, int g, int b) { return !isBackground(r, g, b); }), 8000)
        << s.name << ": no scene drawn";
    if (picking) {
      EXPECT_GT(image.count(340, 200, 460, 320, [](int r, int g, int b) { return r > 150 && g > 100 && b < 90; }), 300)
          << "the cube under the pointer lights up";
    }
  }
}

}  // namespace

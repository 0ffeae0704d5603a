#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Quarnel.h"
#include "busy/Busy.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/Lib.h"
#include "nme/app/Headless.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "rt/Trace.h"
#include "support/TestUtil.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/window/Alert.h"
#include "ui/window/Confirm.h"
#include "ui/window/ConfirmPanel.h"
#include "view/ProjectListView.h"

namespace shelltest {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh settings directory and documents folder for every test, an
// 800 x 600 headless window at 72 dpi, and the program's assets from the
// source tree (the samples project from the build tree).
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    root = fs::temp_directory_path() /
           ("qn-shell-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    storage = root / "storage";
    documents = root / "documents";
    fs::create_directories(storage);
    fs::create_directories(documents);
    for (const char* name : {"QN_STORAGE_DIR", "QN_DOCUMENTS_DIR"})
      if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    ::setenv("QN_STORAGE_DIR", storage.c_str(), 1);
    ::setenv("QN_DOCUMENTS_DIR", documents.c_str(), 1);
    env::Env::UNIT_TESTING = true;
    env::Env::setScreenDpi(72);
    env::Env::SCALE = 1;
    theme::Theme::THEME_ID = 0;
    theme::Settings::EDITOR_FONT_SIZE = 12;
    nme::Assets::setRoot(QN_SOURCE_DIR);
    headless = std::make_unique<nme::app::Headless>(800, 600);
  }
  ~ShellTest() override {
    ui::window::Alert::destroy();
    ui::window::Confirm::destroy();
    ui::window::ConfirmPanel::destroy();
    busy::Busy::clear();
    view::ProjectListView::closeOpenProject();
    headless.reset();
    rt::setTraceHandler(nullptr);
    env::Env::setScreenDpi(0);
    env::Env::SCALE = 1;
    // The start-up's fonts and the theme's font size are the shell's: the
    // helpers' own tests see their defaults.
    env::Env::defaultSystemFontName = savedFont;
    env::Env::defaultSystemBoldFontName = savedBoldFont;
    env::Env::defaultSystemFontSize = savedFontSize;
    theme::Theme::THEME_ID = 0;
    theme::Settings::makeCongigXml();
    // Back to the sandbox the test driver set up.
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(root);
  }

  static double mm(double v) { return env::Env::mmToPixels(v); }

  // The main class put on the root, as the window-ready callback does.
  std::shared_ptr<app::Quarnel> start() {
    auto main = std::make_shared<app::Quarnel>();
    nme::Lib::get_current()->addChild(main);
    headless->stepFrames(1);
    return main;
  }

  // A settings file of this version, so that no "What's New" box opens.
  void writeSettings(const std::string& attributes = "themeid=\"0\" uiscale=\"1\" editorFontSize=\"12\"",
                     const std::string& inner = "") {
    writeFile(storage / "qn_config.xml",
              "<conf qnversion=\"" + theme::Settings::VERSION + "\" " + attributes + ">" + inner + "</conf>");
  }

  void click(double x, double y) {
    headless->click(x, y);
    headless->stepFrames(1);
  }
  void press(int keyCode) {
    headless->pressKey(keyCode);
    headless->stepFrames(1);
  }
  // Runs frames until ready() holds; a bounded number, so that a broken
  // run fails instead of hanging.
  template <class F>
  bool framesUntil(F ready, int frames = 600) {
    return qntest::framesUntil(*headless, ready, frames);
  }

  fs::path root, storage, documents;
  std::vector<std::pair<std::string, std::string>> saved;
  std::string savedFont = env::Env::defaultSystemFontName, savedBoldFont = env::Env::defaultSystemBoldFontName;
  double savedFontSize = env::Env::defaultSystemFontSize;
  std::unique_ptr<nme::app::Headless> headless;
};

}  // namespace shelltest

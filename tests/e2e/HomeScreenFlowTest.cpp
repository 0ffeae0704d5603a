// The real program driven by real keyboard and mouse input (xdotool) in a
// real X window: a project typed in, renamed, cloned and deleted, then the
// theme and the scale changed and still in force after a restart.
// A new project's file is made beside its place and renamed into it whole.
//
// Positions are those of the home screen at 72 dpi (1 mm = 72 / 25.4
// pixels) in the 800 x 600 window: the top bar's buttons are 7 mm squares
// from 1 mm, 1 mm apart; the list starts 10 mm down with rows of 21.67
// pixels (a 9.92-pixel font's 12-pixel lines and 2 mm of padding).
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "E2eSupport.h"

namespace {

using e2e::Child;
using e2e::queryText;
using e2e::readAll;
using e2e::waitFor;

constexpr double MM = 72 / 25.4;
// In the settings dialog, centred in the window: the UI scale field and the
// Dark theme's toggle (where the headless layout of the same dialog puts them).
constexpr double SCALE_FIELD_X = 303, SCALE_FIELD_Y = 259, FONT_FIELD_Y = 288;
constexpr double DARK_TOGGLE_X = 297, DARK_TOGGLE_Y = 335;

// How names came to be in a folder, from when the watch began: "made"
// where a file was created under the name, "moved in" where one was
// renamed to it.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::vector<std::string> ways(const std::string& name) {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len > 0) seen_.push_back({e->name, (e->mask & IN_MOVED_TO) ? "moved in" : "made"});
        p += sizeof(inotify_event) + e->len;
      }
    std::vector<std::string> out;
    for (const auto& [file, way] : seen_)
      if (file == name) out.push_back(way);
    return out;
  }

 private:
  int fd_;
  std::vector<std::pair<std::string, std::string>> seen_;
};

class HomeScreenFlowTest : public e2e::WindowTest {
 protected:
  HomeScreenFlowTest() {
    dir = fs::temp_directory_path() / ("qn-e2e-flow-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    documents = dir / "documents";
    storage = dir / "storage";
    fs::create_directories(documents);
  }
  ~HomeScreenFlowTest() override {
    program.reset();
    if (!HasFailure()) fs::remove_all(dir);
  }
  void startProgram(const std::string& screenshot = "") {
    std::vector<std::string> env{"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                                 "QN_STORAGE_DIR=" + storage.string(), "QN_DOCUMENTS_DIR=" + documents.string()};
    if (!screenshot.empty()) env.push_back("QN_SCREENSHOT=" + screenshot + ":10");
    program = std::make_unique<Child>(std::vector<std::string>{std::string(QN_BINARY_DIR) + "/quarnel"}, env);
    ASSERT_TRUE(program->started());
    // The window is there and has the keyboard.
    ASSERT_EQ(x({"search", "--sync", "--name", "^Quarnel$", "windowfocus", "--sync"}), 0);
  }

  // The centre of a top bar button, counted from 0 at the left.
  static double barButton(int i) { return MM * (1 + 8 * i + 3.5); }
  static double rowY(int i) { return 10 * MM + 21.67 * (i + 0.5); }

  fs::path dir, documents, storage;
  std::unique_ptr<Child> program;
};

TEST_F(HomeScreenFlowTest, ProjectsTypedRenamedClonedDeletedAndSettingsKeptAcrossARestart) {
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  startProgram();
  ASSERT_TRUE(waitFor([&] { return fs::exists(storage / "qn_config.xml") && fs::exists(documents / "Samples.quarnel"); }));
  key("Escape");  // closes "What's New"

  // A new project's file comes whole, by a rename into its name: it is
  // never made empty there and filled after.
  FolderWatch watch(documents);
  ASSERT_TRUE(watch.ok());
  clickAt(barButton(0), barButton(0));
  type("Alpha");
  key("Return");
  ASSERT_TRUE(waitFor([&] { return fs::exists(documents / "Alpha.quarnel"); }, 10));
  EXPECT_EQ(queryText(documents / "Alpha.quarnel", "SELECT schemaVersion FROM ProjectConfiguration"), "1.02");
  EXPECT_EQ(watch.ways("Alpha.quarnel"), std::vector<std::string>{"moved in"});
  EXPECT_EQ(queryText(documents / "Alpha.quarnel", "SELECT name FROM SupportedCloudSystem WHERE id = 2"), "OneDrive");

  // Rows: Alpha, Samples. A long press selects Alpha; the first button renames.
  longPressAt(100, rowY(0));
  clickAt(barButton(0), barButton(0));
  type("Beta");
  key("Return");
  ASSERT_TRUE(waitFor([&] { return fs::exists(documents / "Beta.quarnel"); }, 10));
  EXPECT_FALSE(fs::exists(documents / "Alpha.quarnel"));

  // Beta stays selected: the second button clones it under the name offered.
  clickAt(barButton(1), barButton(0));
  key("Return");
  ASSERT_TRUE(waitFor([&] { return fs::exists(documents / "Beta_CLONE.quarnel"); }, 10));
  EXPECT_TRUE(waitFor([&] { return readAll(documents / "Beta_CLONE.quarnel") == readAll(documents / "Beta.quarnel"); }, 10));

  // The fourth deletes it after the confirmation.
  clickAt(barButton(3), barButton(0));
  key("Return");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(documents / "Beta.quarnel"); }, 10));
  EXPECT_TRUE(fs::exists(documents / "Beta_CLONE.quarnel"));

  // Settings: the scale field, the font size field, then the Dark toggle.
  clickAt(800 - 6.7 * MM - 7 * MM + 3 * MM, 4.5 * MM);
  clickAt(SCALE_FIELD_X, SCALE_FIELD_Y);
  key("End");
  for (int i = 0; i < 4; ++i) key("BackSpace");
  type("1.2");
  // The font size typed in place of the one offered.
  clickAt(SCALE_FIELD_X, FONT_FIELD_Y);
  key("End");
  for (int i = 0; i < 5; ++i) key("BackSpace");
  type("12");
  clickAt(DARK_TOGGLE_X, DARK_TOGGLE_Y);
  key("Return");
  ASSERT_TRUE(waitFor([&] { return readAll(storage / "qn_config.xml").find("themeid=\"1\"") != std::string::npos; }, 10))
      << readAll(storage / "qn_config.xml");
  EXPECT_NE(readAll(storage / "qn_config.xml").find("uiscale=\"1.2\""), std::string::npos);
  program.reset();

  fs::path shot = dir / "restart.png";
  startProgram(shot.string());
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot); }));
  std::string conf = readAll(storage / "qn_config.xml");
  EXPECT_NE(conf.find("themeid=\"1\""), std::string::npos) << conf;
  EXPECT_NE(conf.find("uiscale=\"1.2\""), std::string::npos) << conf;
  // The top bar shows the Dark theme's background.
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(image);
  auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) + 4 * cairo_image_surface_get_stride(image));
  EXPECT_EQ(row[400] & 0xFFFFFF, 0x515658u);
  cairo_surface_destroy(image);
}

}  // namespace

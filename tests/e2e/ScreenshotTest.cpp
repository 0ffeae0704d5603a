// The real program in a real X window: Xvfb started here, quarnel run with
// the screenshot hook, the PNG checked.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A child process, ended (TERM, then KILL) when the handle goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int closeInChild = -1) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& e : extraEnv) envStrings.push_back(e);
    std::vector<char*> env;
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { stop(); }
  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0) return false;
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

// Polls until ready() holds; gives up after a generous bound so a broken
// run fails instead of hanging (the bound is not what the test checks).
template <class F>
bool waitFor(F ready, int seconds = 60) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Starts Xvfb on a display it picks itself and reports when it accepts clients.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    child_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                              "0", "1280x1024x24", "-nolisten", "tcp"},
                                     std::vector<std::string>{}, fds[0]);
    ::close(fds[1]);
    std::string number;
    char ch;
    // Xvfb writes the number once the display is ready.
    while (child_->started() && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<Child> child_;
  std::string display_;
};

TEST(ScreenshotTest, ProgramShowsAWhite800x600Window) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";

  fs::path dir = fs::temp_directory_path() / ("qn-e2e-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path shot = dir / "shot.png";
  Child program({std::string(QN_BINARY_DIR) + "/quarnel"},
                {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREENSHOT=" + shot.string() + ":5"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot) || !program.running(); }));
  ASSERT_TRUE(fs::exists(shot)) << "the program ended without a screenshot";
  EXPECT_TRUE(program.running()) << "the window stays open after the screenshot";
  program.stop();

  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  int offWhite = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      if (((p >> 16) & 0xff) < 250 || ((p >> 8) & 0xff) < 250 || (p & 0xff) < 250) ++offWhite;
    }
  }
  EXPECT_LE(offWhite, w * h / 1000) << offWhite << " pixels are not white";
  cairo_surface_destroy(image);
  fs::remove_all(dir);
}

}  // namespace

#pragma once

// The real program in a real X window: Xvfb started by the test, the
// program and the X tools run as child processes.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace e2e {

// This process's environment with the given "NAME=value" entries in place
// of any of the same names.
inline std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.compare(0, name.size(), name) == 0;
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// Starts argv[0] (looked up on PATH) with this environment and extraEnv, the
// descriptor closeInChild closed in the child and its standard error (and
// output) into the file stderrPath (stdoutPath) when one is named; its pid,
// or -1.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   int closeInChild = -1, const std::string& stderrPath = "", const std::string& stdoutPath = "") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings = environment(extraEnv);
  std::vector<char*> env;
  for (auto& e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!stdoutPath.empty())
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A child process, ended (TERM, then KILL) when the handle goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int closeInChild = -1,
        const std::string& stderrPath = "", const std::string& stdoutPath = "") {
    pid_ = spawn(argv, extraEnv, closeInChild, stderrPath, stdoutPath);
  }
  ~Child() { stop(); }
  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0) return false;
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return true;
  }
  pid_t pid() const { return pid_; }
  // The exit status once the process has ended by itself; -1 otherwise.
  int exitCode() const { return exitCode_; }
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
  int exitCode_ = -1;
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

// Runs a command to its end; its exit status, or -1 when it did not run.
inline int run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
  pid_t pid = spawn(argv, extraEnv);
  if (pid <= 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One value from a project file, read with SQL.
inline std::string queryText(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out = "(none)";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      if (const unsigned char* text = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(text);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Runs one statement on a database file; false when it could not.
inline bool execSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// A screenshot read back: its colours, and how many pixels of a rectangle
// [x0, x1) x [y0, y1) pass a test of their red, green and blue.
struct Pixels {
  cairo_surface_t* image;
  explicit Pixels(const fs::path& path) : image(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Pixels() { cairo_surface_destroy(image); }
  bool ok() const { return cairo_surface_status(image) == CAIRO_STATUS_SUCCESS; }
  std::uint32_t rgb(int x, int y) const {
    auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                       y * cairo_image_surface_get_stride(image));
    return row[x] & 0xFFFFFF;
  }
  template <class F>
  int count(int x0, int y0, int x1, int y1, F pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(int(rgb(x, y) >> 16), int(rgb(x, y) >> 8 & 0xFF), int(rgb(x, y) & 0xFF));
    return n;
  }
};

// How many pixels of a screenshot's rectangle [x0, x1) x [y0, y1) are dark
// (each channel under 100): text on a light ground; -1 when it can't be read.
inline int darkPixels(const fs::path& png, int x0, int y0, int x1, int y1) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return -1;
  }
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  y1 = std::min(y1, cairo_image_surface_get_height(image));
  x1 = std::min(x1, cairo_image_surface_get_width(image));
  int dark = 0;
  for (int y = y0; y < y1; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int px = x0; px < x1; ++px)
      if (((row[px] >> 16) & 0xff) < 100 && ((row[px] >> 8) & 0xff) < 100 && (row[px] & 0xff) < 100) ++dark;
  }
  cairo_surface_destroy(image);
  return dark;
}

// What a window program of the tests reports about its screen: key=value
// lines, the whole file replaced at once so a reader never sees half of it.
inline void writeState(const fs::path& path, const std::string& text) {
  std::ofstream(path.string() + ".part") << text;
  fs::rename(path.string() + ".part", path);
}
inline std::map<std::string, std::string> readState(const fs::path& path) {
  std::map<std::string, std::string> out;
  std::istringstream in(readAll(path));
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  return out;
}

// A test of the real program's window in its own Xvfb, driven by real
// input through xdotool; each input waits for the frames it reaches.
class WindowTest : public ::testing::Test {
 protected:
  // xdotool on the program's window ("%1" after a search names it).
  int x(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run(args, {"DISPLAY=" + xvfb.display()});
  }
  // xdotool's search for the window that input goes to.
  std::vector<std::string> onWindow(std::vector<std::string> then) {
    std::vector<std::string> args = {"search"};
    args.insert(args.end(), window.begin(), window.end());
    args.insert(args.end(), then.begin(), then.end());
    return args;
  }
  void clickAt(double px, double py) {
    x(onWindow({"mousemove", "--window", "%1", std::to_string(int(px)), std::to_string(int(py)), "click", "1"}));
    settle();
  }
  // A point as a window program reports it: "x,y".
  void clickAt(const std::string& point) {
    auto comma = point.find(',');
    ASSERT_NE(comma, std::string::npos) << "no such point: '" << point << "'";
    clickAt(std::stod(point.substr(0, comma)), std::stod(point.substr(comma + 1)));
  }
  void longPressAt(double px, double py) {
    x(onWindow({"mousemove", "--window", "%1", std::to_string(int(px)), std::to_string(int(py)), "mousedown", "1",
                "sleep", "1.5", "mouseup", "1"}));
    settle();
  }
  void key(const std::string& name) {
    x({"key", "--clearmodifiers", name});
    settle();
  }
  void type(const std::string& text) {
    x({"type", "--delay", "20", text});
    settle();
  }
  // Input reaches the program's next frames.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }

  Xvfb xvfb;
  // The program's window by its title; by its process where two run.
  std::vector<std::string> window = {"--name", "^Quarnel$"};
};

}  // namespace e2e

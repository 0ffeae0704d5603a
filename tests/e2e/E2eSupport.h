#pragma once

// The real program in a real X window: Xvfb started by the test, the
// program and the X tools run as child processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
// descriptor closeInChild closed in the child; its pid, or -1.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   int closeInChild = -1) {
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
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A child process, ended (TERM, then KILL) when the handle goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int closeInChild = -1) {
    pid_ = spawn(argv, extraEnv, closeInChild);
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

// A test of the real program's window in its own Xvfb, driven by real
// input through xdotool; each input waits for the frames it reaches.
class WindowTest : public ::testing::Test {
 protected:
  // xdotool on the program's window ("%1" after a search names it).
  int x(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run(args, {"DISPLAY=" + xvfb.display()});
  }
  void clickAt(double px, double py) {
    x({"search", "--name", "^Quarnel$", "mousemove", "--window", "%1", std::to_string(int(px)), std::to_string(int(py)),
       "click", "1"});
    settle();
  }
  void longPressAt(double px, double py) {
    x({"search", "--name", "^Quarnel$", "mousemove", "--window", "%1", std::to_string(int(px)), std::to_string(int(py)),
       "mousedown", "1", "sleep", "1.5", "mouseup", "1"});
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
};

}  // namespace e2e

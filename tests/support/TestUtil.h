#pragma once

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include "rt/Error.h"

namespace qntest {

// Removes a tree whatever its modes: a folder a test made unreadable is
// opened up first, as its owner may.
inline void removeTree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(root, ec);
  if (!ec) return;
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    fs::path dir = pending.back();
    pending.pop_back();
    if (!fs::is_directory(fs::symlink_status(dir, ec))) continue;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) pending.push_back(it->path());
  }
  fs::remove_all(root, ec);
}

// A folder of the test's own: made unique (mkdtemp) under $TMPDIR or /tmp,
// and removed with all it holds when it goes, however the test ends. No
// test writes a fixed name in a folder other users share.
class TempDir {
 public:
  explicit TempDir(const std::string& name = "test") {
    // A $TMPDIR this user cannot write in (another user's, handed down) is
    // passed over.
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base || ::access(base, W_OK | X_OK) != 0) base = "/tmp";
    std::string pattern = std::string(base) + "/qn-" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      throw std::runtime_error("cannot make a temporary folder from " + pattern + ": " +
                               std::generic_category().message(errno));
    }
    dir_ = pattern;
  }
  ~TempDir() { removeTree(dir_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The path of a file in the folder.
  std::string path(const std::string& file) const { return (dir_ / file).string(); }

 private:
  std::filesystem::path dir_;
};

// Raises the soft limit of open files towards wanted, within the hard
// limit (Debian's default soft limit is 1024): the soft limit now in force.
inline long raiseOpenFiles(long wanted) {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
  if (lim.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(wanted) > lim.rlim_cur) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(wanted)
                                                      : std::min(static_cast<rlim_t>(wanted), lim.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  return lim.rlim_cur == RLIM_INFINITY ? wanted : static_cast<long>(lim.rlim_cur);
}

// How many of wanted loopback connections the process can hold open at
// once, both ends of each in it and spare descriptors left for the rest,
// after raising its limit: a smaller figure than wanted is said in the
// test's output.
inline int loopbackConnections(int wanted, int spare = 128) {
  const long limit = raiseOpenFiles(2L * wanted + spare);
  const int n = static_cast<int>(std::min<long>(wanted, (limit - spare) / 2));
  if (n < wanted) {
    std::cout << "[   NOTE   ] " << n << " connections of " << wanted << ": this process may open no more than "
              << limit << " files\n";
  }
  return n;
}

// The text of the rt::Error that f throws, or "(no error)".
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.message();
  }
  return "(no error)";
}

// The bytes of tests/fixtures/<path>.
inline std::string readFixture(const std::string& path) {
  std::ifstream in(std::string(QN_FIXTURES_DIR) + "/" + path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Waits until the condition, which other threads make true, holds: true
// when it did within the patience, false when the time ran out.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds patience = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the headless window's frames until ready() holds: true when it did
// within the frames given, so that a broken run fails instead of hanging.
template <class Window, class Ready>
bool framesUntil(Window& window, Ready ready, int frames = 600) {
  for (int i = 0; i < frames; ++i) {
    if (ready()) return true;
    window.stepFrames(1);
    // Now and then the workers that make it true get a moment.
    if (i % 30 == 29) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ready();
}

}  // namespace qntest

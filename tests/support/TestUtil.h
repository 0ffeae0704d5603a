#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "rt/Error.h"

namespace qntest {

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

#pragma once

// How long the other threads' calls stand still while one thread makes a
// long call: a thread beside takes the turn again and again, as a script's
// calls do, and the longest gap between two of its takes is the stall.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "rt/Turn.h"

namespace qntest {

struct TurnStall {
  std::chrono::milliseconds work{0};     // how long the call took
  std::chrono::milliseconds longest{0};  // the longest the other thread stood still meanwhile
};

// Runs call() in the turn, as a call from a script runs, while another
// thread takes the turn again and again. What call() returns is let go of
// afterwards, without the turn (the freeing of a parsed tree is no part of
// the call).
template <class Call>
TurnStall measureTurnStall(Call&& call) {
  rt::shareObjects();
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> measuring{false}, done{false};
  std::atomic<long> takes{0};
  std::atomic<Clock::rep> longest{0};
  std::thread other([&] {
    auto last = Clock::now();
    while (!done.load()) {
      {
        rt::TurnUse use;
      }
      auto now = Clock::now();
      if (measuring.load()) longest = std::max(longest.load(), (now - last).count());
      last = now;
      takes.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  while (takes.load() == 0) std::this_thread::yield();
  TurnStall stall;
  std::optional<decltype(call())> result;
  {
    rt::TurnUse use;
    measuring = true;
    auto begin = Clock::now();
    result.emplace(call());
    stall.work = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
  }
  // The gap that the end of the call closes ends at the other thread's next take.
  long seen = takes.load();
  while (takes.load() == seen) std::this_thread::yield();
  done = true;
  other.join();
  stall.longest = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(longest.load()));
  result.reset();
  return stall;
}

}  // namespace qntest

#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "rt/Object.h"

namespace sys::thread {

// A one-way signal between threads: each release lets one wait through, and
// releases made before a wait are remembered.
class Lock : public rt::Object {
 public:
  // Waits for a release, at most timeout seconds when given. Returns false
  // on time-out; raises Interrupted when the calling thread is interrupted.
  bool wait(std::optional<double> timeout = std::nullopt);
  void release();

 private:
  std::mutex m_;
  std::condition_variable_any released_;
  int pending_ = 0;
};

}  // namespace sys::thread

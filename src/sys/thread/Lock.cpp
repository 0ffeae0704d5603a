/*
 * Counts releases under a mutex; a wait that succeeds uses one up, else blocks until a release,
 * the deadline or an interruption.
 */
#include "sys/thread/Lock.h"

#include <chrono>

#include "rt/Turn.h"
#include "sys/thread/Thread.h"

namespace sys::thread {

bool Lock::wait(std::optional<double> timeout) {
  std::stop_token token = Thread::interruptToken();
  // Declared before the lock, so m_ is unlocked before the turn is taken back.
  rt::Waiting waiting;
  std::unique_lock lock(m_);
  auto ready = [&] { return pending_ > 0; };
  if (timeout) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(*timeout < 0 ? 0 : *timeout);
    rt::mayBlock();
    released_.wait_until(lock, token, deadline, ready);
  } else {
    rt::mayBlock();
    released_.wait(lock, token, ready);
  }
  // Checked first, so a pending release wins over an interruption or passed deadline.
  if (pending_ > 0) {
    --pending_;
    return true;
  }
  if (token.stop_requested()) throw Interrupted();
  return false;
}

void Lock::release() {
  {
    std::lock_guard lock(m_);
    ++pending_;
  }
  released_.notify_one();
}

}  // namespace sys::thread

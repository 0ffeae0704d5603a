#include "sys/thread/Mutex.h"

#include "rt/Error.h"
#include "rt/Turn.h"

namespace sys::thread {

void Mutex::acquire() {
  auto me = std::this_thread::get_id();
  {
    std::lock_guard lock(m_);
    if (depth_ == 0 || owner_ == me) {
      owner_ = me;
      ++depth_;
      return;
    }
  }
  // Its holder may need the turn to get to its release; the turn is taken
  // back once m_ is free again.
  rt::TurnReleased waiting;
  std::unique_lock lock(m_);
  rt::mayBlock();
  free_.wait(lock, [&] { return depth_ == 0; });
  owner_ = me;
  depth_ = 1;
}

bool Mutex::tryAcquire() {
  auto me = std::this_thread::get_id();
  std::lock_guard lock(m_);
  if (depth_ > 0 && owner_ != me) return false;
  owner_ = me;
  ++depth_;
  return true;
}

void Mutex::release() {
  {
    std::lock_guard lock(m_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
      throw rt::Error("Mutex released by a thread that does not hold it");
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
  }
  free_.notify_one();
}

}  // namespace sys::thread

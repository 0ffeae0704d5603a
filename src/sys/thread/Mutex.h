#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "rt/Object.h"

namespace sys::thread {

// A recursive mutex: the holder may acquire it again and must release it as
// many times. Releasing a mutex the caller does not hold raises an error
// rather than corrupting it.
class Mutex : public rt::Object {
 public:
  void acquire();
  bool tryAcquire();
  void release();

 private:
  std::mutex m_;
  std::condition_variable free_;
  std::thread::id owner_;
  int depth_ = 0;
};

}  // namespace sys::thread

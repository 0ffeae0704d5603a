#include "sys/thread/Thread.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "rt/Turn.h"

namespace sys::thread {

namespace {

thread_local Thread::Ptr currentThread;

}  // namespace

Interrupted::Interrupted() : rt::Error("Interrupted") {}

Thread::Ptr Thread::create(std::function<void()> fn) {
  auto t = std::make_shared<Thread>(Private{});
  try {
    std::thread([t, fn = std::move(fn)]() mutable {
      currentThread = t;
      try {
        if (fn) fn();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "Uncaught exception in thread: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "Uncaught exception in thread\n");
      }
    }).detach();
  } catch (const std::system_error& e) {
    throw rt::Error(std::string("Can't create thread: ") + e.what());
  }
  return t;
}

Thread::Ptr Thread::current() {
  if (!currentThread) currentThread = std::make_shared<Thread>(Private{});
  return currentThread;
}

Thread::Ptr Thread::fromDynamic(const rt::Dynamic& value) {
  auto t = value.as<Thread>();
  if (!t) throw rt::Error("Invalid object");
  return t;
}

void Thread::sendMessage(rt::Dynamic message) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
  }
  ready_.notify_one();
}

rt::Dynamic Thread::readMessage(bool block) {
  Ptr self = current();
  auto take = [&](std::unique_lock<std::mutex>&) {
    rt::Dynamic message = std::move(self->queue_.front());
    self->queue_.pop_front();
    return message;
  };
  {
    std::unique_lock lock(self->mutex_);
    if (!self->queue_.empty()) return take(lock);
    if (!block) return {};
  }
  // The wait holds up no other thread; the turn is taken back once the
  // queue's mutex is free again, which a sender holding the turn may want.
  rt::Waiting waiting;
  std::unique_lock lock(self->mutex_);
  std::stop_token token = self->interrupt_.get_token();
  rt::mayBlock();
  self->ready_.wait(lock, token, [&] { return !self->queue_.empty(); });
  if (self->queue_.empty()) throw Interrupted();
  return take(lock);
}

bool Thread::equals(const Ptr& other) const { return this == &rt::deref(other); }

void Thread::interrupt() {
  std::stop_source source;
  {
    std::lock_guard lock(mutex_);
    source = interrupt_;
  }
  // Outside the lock: request_stop runs the wake-up callbacks of waits in progress.
  source.request_stop();
}

bool Thread::isInterrupted() const {
  std::lock_guard lock(mutex_);
  return interrupt_.stop_requested();
}

void Thread::clearInterrupt() {
  Ptr self = current();
  std::lock_guard lock(self->mutex_);
  if (self->interrupt_.stop_requested()) self->interrupt_ = std::stop_source();
}

std::stop_token Thread::interruptToken() {
  Ptr self = current();
  std::lock_guard lock(self->mutex_);
  return self->interrupt_.get_token();
}

void Thread::sleep(double seconds) {
  std::stop_token token = interruptToken();
  if (token.stop_requested()) throw Interrupted();
  if (!(seconds > 0)) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::mutex m;
  std::condition_variable_any cv;
  rt::Waiting waiting;
  std::unique_lock lock(m);
  // Waiting on a condition, not nanosleep: the deadline is absolute, so a
  // signal or spurious wake-up resumes the wait for the time that is left.
  rt::mayBlock();
  cv.wait_until(lock, token, deadline, [] { return false; });
  if (token.stop_requested()) throw Interrupted();
}

}  // namespace sys::thread

#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Object.h"

namespace sys::thread {

// Raised by a blocking wait (readMessage, Deque::pop, Lock::wait, sleep) on
// a thread that has been interrupted. Its text is "Interrupted".
class Interrupted : public rt::Error {
 public:
  Interrupted();
};

// The run time's object for one OS thread: its identity and its message
// queue. There is exactly one per OS thread, so handles compare equal by
// identity (pointer equality) exactly when they name the same OS thread.
//
// Interruption: interrupt() marks the thread; from then on every blocking
// wait on that thread raises Interrupted instead of waiting (a wait in
// progress wakes at once). Non-blocking reads still work, and messages
// already queued are still delivered. The mark stays until the thread itself
// calls clearInterrupt(). Ending a session interrupts its threads, so a
// script that ignores the null wake-up message still cannot hang.
class Thread : public rt::Object {
  struct Private {};

 public:
  using Ptr = std::shared_ptr<Thread>;

  explicit Thread(Private) {}

  // Starts an OS thread running fn. An exception escaping fn is written to
  // standard error and ends that thread only.
  static Ptr create(std::function<void()> fn);
  // The calling thread's object (made on first use for threads, such as the
  // main thread, that this class did not start).
  static Ptr current();
  // The thread object held by a value; anything else raises "Invalid object".
  static Ptr fromDynamic(const rt::Dynamic& value);

  // Appends to this thread's queue; never blocks. Null is a message like any other.
  void sendMessage(rt::Dynamic message);
  // Takes the oldest message of the caller's own queue. Without block, an
  // empty queue gives null at once.
  static rt::Dynamic readMessage(bool block);

  // A null other raises the null-reference error.
  bool equals(const Ptr& other) const;

  void interrupt();
  bool isInterrupted() const;
  static void clearInterrupt();

  // Sleeps the whole time (signals do not cut it short); interruptible.
  static void sleep(double seconds);

  // For blocking primitives: the calling thread's interruption token.
  static std::stop_token interruptToken();

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<rt::Dynamic> queue_;
  std::stop_source interrupt_;
};

}  // namespace sys::thread

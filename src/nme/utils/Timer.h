#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "nme/events/EventDispatcher.h"

namespace nme::utils {

// A timer of the main loop: every `delay` milliseconds it dispatches
// "timer", `repeatCount` times (0: without end), then "timerComplete".
// Timers fire on the main thread, on the loop's clock, at most once per
// millisecond. A running timer keeps itself alive.
//
// Session hooks: `start` of a stopped timer calls __onTimerStart(timer);
// any stop of a running timer (stop, reset, or the last tick, before that
// tick's events) calls __onTimerStop(timer). Both are null at first.
class Timer : public events::EventDispatcher {
  QN_OBJECT(Timer)
 public:
  explicit Timer(double delay = 0, int repeatCount = 0);
  ~Timer() override;

  // Calls fn once after delay milliseconds; stop() on the result cancels it.
  static std::shared_ptr<Timer> delay(std::function<void()> fn, int delayMs);

  double get_delay() const { return delay_; }
  // Restarts the count-down of a running timer.
  double set_delay(double delay);
  int repeatCount;
  int get_currentCount() const { return currentCount_; }
  bool get_running() const;

  void start();
  void stop();
  // Stops and sets currentCount back to 0.
  void reset();

  bool nmeDispatchedByMainLoop(const std::string& type) const override;

  rt::Dynamic __onTimerStart;
  rt::Dynamic __onTimerStop;

  // ---- the main loop's side
  // When the next timer is due; infinity when none runs.
  static double nmeNextDue();
  // Ticks every timer due at `now`, once each, earliest first; each tick
  // runs inside `guard`.
  static void nmeFireDue(double now, const std::function<void(const std::function<void()>&)>& guard);
  // Drops every running timer without calling hooks (the loop is gone).
  static void nmeStopAll();

 private:
  void tick(double now);
  void callHook(const rt::Dynamic& hook);
  double interval() const;

  double delay_;
  int currentCount_ = 0;
  // Guarded by the scheduler's lock.
  bool running_ = false;
  double due_ = 0;
  std::uint64_t order_ = 0;
};

using TimerPtr = std::shared_ptr<Timer>;

}  // namespace nme::utils

/*
 * Runs timers from one shared list. start() adds a timer with its due time, nmeNextDue() reports
 * the earliest one, and nmeFireDue() ticks those that are due; a tick sets the next due time,
 * counts, and dispatches the events. The scheduler's mutex guards the list and is released before
 * hooks and events run, because they may start or stop timers and the mutex isn't recursive.
 */
#include "nme/utils/Timer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "nme/app/Application.h"
#include "nme/events/TimerEvent.h"
#include "rt/Bind.h"

namespace nme::utils {
namespace {

struct Scheduler {
  std::mutex mutex;
  std::vector<TimerPtr> running;
  std::uint64_t nextOrder = 0;
};

Scheduler& scheduler() {
  static Scheduler s;
  return s;
}

// NaN, infinity and negative delays all become 0.
double validDelay(double delay) { return std::isfinite(delay) && delay > 0 ? delay : 0; }

}  // namespace

Timer::Timer(double delay, int repeatCount) : repeatCount(repeatCount), delay_(validDelay(delay)) {}

Timer::~Timer() = default;

// The caller may drop the result: from start() until the single tick stops it, the scheduler's
// list keeps the timer alive.
std::shared_ptr<Timer> Timer::delay(std::function<void()> fn, int delayMs) {
  auto timer = std::make_shared<Timer>(delayMs, 1);
  timer->addEventListener(events::TimerEvent::TIMER, [fn = std::move(fn)](events::TimerEvent&) { fn(); });
  timer->start();
  return timer;
}

bool Timer::nmeDispatchedByMainLoop(const std::string& type) const {
  return type == events::TimerEvent::TIMER || type == events::TimerEvent::TIMER_COMPLETE;
}

// Milliseconds to seconds, at least one millisecond: 250 gives 0.25 and 0 gives 0.001, so the due
// time always moves forward.
double Timer::interval() const { return std::max(delay_, 1.0) / 1000; }

double Timer::set_delay(double delay) {
  delay_ = validDelay(delay);
  std::lock_guard lock(scheduler().mutex);
  // A running timer starts a full new period from now; a stopped one gets its due time in start().
  if (running_) due_ = app::Application::nmeNow() + interval();
  return delay_;
}

bool Timer::get_running() const {
  std::lock_guard lock(scheduler().mutex);
  return running_;
}

void Timer::callHook(const rt::Dynamic& hook) {
  if (hook.isFunction()) hook(self());
}

void Timer::start() {
  {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    // Starting a running timer changes neither its due time nor its place, and the hook isn't
    // called.
    if (running_) return;
    running_ = true;
    due_ = app::Application::nmeNow() + interval();
    order_ = s.nextOrder++;
    // shared_from_this() requires that a shared_ptr already owns the timer.
    s.running.push_back(std::static_pointer_cast<Timer>(shared_from_this()));
  }
  callHook(__onTimerStart);
}

void Timer::stop() {
  // Declared outside the locked block, it keeps this object alive through the hook and lets go of
  // it after the mutex is released.
  TimerPtr keep;  // the last reference may be the scheduler's
  {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    if (!running_) return;
    running_ = false;
    auto it = std::find_if(s.running.begin(), s.running.end(), [this](const TimerPtr& t) { return t.get() == this; });
    if (it != s.running.end()) {
      keep = *it;
      s.running.erase(it);
    }
  }
  callHook(__onTimerStop);
}

void Timer::reset() {
  // The stop hook runs before the count is cleared, so it still sees the old count.
  stop();
  currentCount_ = 0;
}

void Timer::tick(double now) {
  {
    std::lock_guard lock(scheduler().mutex);
    // Checked again because a timer ticked earlier in the same round may have stopped or
    // rescheduled this one.
    if (!running_ || due_ > now) return;
    due_ += interval();
    // Behind by more than a period (a long frame): no burst of catch-up ticks.
    if (due_ <= now) due_ = now + interval();
  }
  ++currentCount_;
  bool last = repeatCount > 0 && currentCount_ >= repeatCount;
  // Stopping before the dispatch lets a listener see the timer as stopped and start it again. A
  // repeatCount of 0 or less never ends.
  if (last) stop();
  dispatchEvent(std::make_shared<events::TimerEvent>(events::TimerEvent::TIMER));
  if (last) dispatchEvent(std::make_shared<events::TimerEvent>(events::TimerEvent::TIMER_COMPLETE));
}

double Timer::nmeNextDue() {
  Scheduler& s = scheduler();
  std::lock_guard lock(s.mutex);
  // With no timer running the answer is infinity.
  double next = std::numeric_limits<double>::infinity();
  for (const TimerPtr& t : s.running) next = std::min(next, t->due_);
  return next;
}

void Timer::nmeFireDue(double now, const std::function<void(const std::function<void()>&)>& guard) {
  // Holds its own references, so a timer stopped during the round stays alive, and one started by
  // a listener waits for the next call.
  std::vector<TimerPtr> due;
  {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    for (const TimerPtr& t : s.running)
      if (t->due_ <= now) due.push_back(t);
    std::sort(due.begin(), due.end(), [](const TimerPtr& a, const TimerPtr& b) {
      // Earliest first; equal due times go in the order of starting.
      return a->due_ != b->due_ ? a->due_ < b->due_ : a->order_ < b->order_;
    });
  }
  for (const TimerPtr& t : due) guard([&] { t->tick(now); });
}

void Timer::nmeStopAll() {
  // Declared before the lock, so it is destroyed after the unlock and timers are released without
  // the mutex held. Stop hooks aren't called here.
  std::vector<TimerPtr> dropped;
  Scheduler& s = scheduler();
  std::lock_guard lock(s.mutex);
  for (const TimerPtr& t : s.running) t->running_ = false;
  dropped.swap(s.running);
}

QN_REGISTER_CLASS(Timer, "nme.utils.Timer", events::EventDispatcher) {
  c.ctor<double, int>();
  c.prop("delay", &Timer::get_delay, &Timer::set_delay);
  c.field("repeatCount", &Timer::repeatCount);
  c.prop("currentCount", &Timer::get_currentCount);
  c.prop("running", &Timer::get_running);
  c.field("__onTimerStart", &Timer::__onTimerStart);
  c.field("__onTimerStop", &Timer::__onTimerStop);
  c.method("start", &Timer::start);
  c.method("stop", &Timer::stop);
  c.method("reset", &Timer::reset);
}

}  // namespace nme::utils

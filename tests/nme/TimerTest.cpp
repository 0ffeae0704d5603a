// Timers on the main loop's virtual clock, and their session hooks.
#include "nme/utils/Timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/app/Headless.h"
#include "nme/events/TimerEvent.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Reflect.h"

using nme::app::Application;
using nme::app::Headless;
using nme::events::TimerEvent;
using nme::utils::Timer;

namespace {

// 64 frames per second and timer periods of whole binary fractions of a
// second, so every due time is exact.
constexpr double FPS = 64;

// Each test gets a fresh fixture from gtest, so it has its own Headless and starts with an empty
// log. Time moves only when a test calls app.stepFrames, which makes the expected tick times exact
// numbers rather than tolerances.
class TimerTest : public ::testing::Test {
 protected:
  TimerTest() : app(100, 100, FPS) {}

  // Records the events and hook calls of a timer, in order.
  void watch(const std::shared_ptr<Timer>& t) {
    // Events and hooks append to the same log, so one comparison checks how they interleave as
    // well as how often each occurs.
    auto note = [this](TimerEvent& e) { log.push_back(e.type); };
    t->addEventListener(TimerEvent::TIMER, note);
    t->addEventListener(TimerEvent::TIMER_COMPLETE, note);
    Timer* raw = t.get();  // the hooks live on the timer: no strong reference back
    rt::Reflect::setField(t->self(), "__onTimerStart", rt::makeFunction([this, raw](rt::DynamicArgs a) {
                            // A call without arguments compares nullptr with raw and fails the
                            // expectation instead of reading a[0].
                            EXPECT_EQ(a.empty() ? nullptr : a[0].asObject().get(), raw);
                            log.push_back("start hook");
                            return rt::Dynamic();
                          }));
    rt::Reflect::setField(t->self(), "__onTimerStop", rt::makeFunction([this, raw](rt::DynamicArgs a) {
                            EXPECT_EQ(a.empty() ? nullptr : a[0].asObject().get(), raw);
                            // The running flag must already be down when the stop hook is called,
                            // also when the timer ends by reaching its repeat count.
                            EXPECT_FALSE(raw->get_running());
                            log.push_back("stop hook");
                            return rt::Dynamic();
                          }));
  }

  Headless app;
  std::vector<std::string> log;
};

TEST_F(TimerTest, TicksKeepTheirCadenceBetweenFrames) {
  auto slow = std::make_shared<Timer>(125);        // every 8 frames
  // 1000 / 128.0 is 7.8125 ms, which a double holds exactly, so the times below can be compared
  // with EXPECT_EQ.
  auto fast = std::make_shared<Timer>(1000 / 128.0);  // twice a frame
  std::vector<double> slowAt, fastAt;
  slow->addEventListener(TimerEvent::TIMER, [&](TimerEvent&) { slowAt.push_back(Application::nmeNow()); });
  fast->addEventListener(TimerEvent::TIMER, [&](TimerEvent&) { fastAt.push_back(Application::nmeNow()); });
  slow->start();
  fast->start();
  app.stepFrames(65);  // frames at 0 .. 1 s
  ASSERT_EQ(slowAt.size(), 8u);
  // The tick due at exactly 1 s falls on the last of the 65 frames and still counts: 8 * 0.125 =
  // 1.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(slowAt[k], (k + 1) * 0.125);
  ASSERT_EQ(fastAt.size(), 128u);
  // Odd multiples of 1/128 s lie between two frames, so inside a listener nmeNow() must give the
  // tick's due time, not the frame's.
  for (int k = 0; k < 128; ++k) EXPECT_EQ(fastAt[k], (k + 1) / 128.0);
  EXPECT_EQ(slow->get_currentCount(), 8);
  EXPECT_TRUE(slow->get_running());
}

TEST_F(TimerTest, LastTickStopsBeforeItsEventsThenCompletes) {
  auto t = std::make_shared<Timer>(250, 3);
  watch(t);
  t->start();
  // Three ticks of 250 ms are done at 0.75 s; the frames after that show that nothing more is
  // logged.
  app.stepFrames(64 * 2);
  EXPECT_EQ(log, (std::vector<std::string>{"start hook", "timer", "timer", "stop hook", "timer", "timerComplete"}));
  EXPECT_FALSE(t->get_running());
  EXPECT_EQ(t->get_currentCount(), 3);
}

TEST_F(TimerTest, HooksFollowTheRunningState) {
  auto t = std::make_shared<Timer>(100);
  watch(t);
  t->start();
  t->start();  // already running: no second hook
  t->stop();
  t->stop();
  t->reset();  // not running: count only
  t->start();
  // Ten frames span about 150 ms, enough for the tick at 100 ms but not for one at 200 ms.
  app.stepFrames(10);
  EXPECT_EQ(t->get_currentCount(), 1);
  // On a running timer reset also stops it, which logs the final "stop hook"; the earlier reset on
  // a stopped timer logged nothing.
  t->reset();
  EXPECT_EQ(t->get_currentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"start hook", "stop hook", "start hook", "timer", "stop hook"}));
  // Cleared hooks are not called.
  t->__onTimerStart = rt::Dynamic();
  t->start();
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(TimerTest, RunningTimersStayAliveAndNewDelaysRestartTheCount) {
  int ticks = 0;
  std::weak_ptr<Timer> weak;
  {
    auto t = std::make_shared<Timer>(500);
    t->addEventListener(TimerEvent::TIMER, [&](TimerEvent&) { ++ticks; });
    t->start();
    weak = t;
  }
  app.stepFrames(16);  // 0.25 s
  auto t = weak.lock();
  ASSERT_NE(t, nullptr) << "a running timer keeps itself";
  // The pending tick at 0.5 s is dropped. With the old delay there would be ticks at 0.5 s and 1
  // s, so a count of 1 proves the restart.
  t->set_delay(1000);  // from now: 1.25 s
  app.stepFrames(64);  // to 1.25 s
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(t->get_currentCount(), 1);
  t->stop();
  // This clears the shared_ptr and is not Timer::reset. It has to follow stop(), since a running
  // timer holds itself and weak would not expire.
  t.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(TimerTest, DelayCallsOnceAndStopCancels) {
  int called = 0, cancelled = 0;
  // The returned timer is discarded here, yet the callback must still run.
  Timer::delay([&] { ++called; }, 100);
  auto never = Timer::delay([&] { ++cancelled; }, 100);
  never->stop();
  app.stepFrames(64);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(cancelled, 0);
}

TEST_F(TimerTest, ZeroDelayDoesNotStallTheLoop) {
  auto t = std::make_shared<Timer>();
  t->start();
  app.stepFrames(3);  // 31.25 ms: at most one tick a millisecond
  EXPECT_GE(t->get_currentCount(), 30);
  EXPECT_LE(t->get_currentCount(), 32);
}

TEST_F(TimerTest, ScriptsMakeAndDriveTimersByName) {
  const rt::ClassInfo* cls = rt::Type::resolveClass("nme.utils.Timer");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic args[] = {rt::Dynamic(100)};
  rt::Dynamic t = rt::Type::createInstance(*cls, args);
  EXPECT_EQ(rt::Reflect::field(t, "delay").asFloat(), 100);
  EXPECT_EQ(rt::Reflect::field(t, "repeatCount").asInt(), 0);
  EXPECT_TRUE(rt::Reflect::field(t, "__onTimerStart").isNull());
  // The field read yields a callable already bound to t, so it is invoked without passing the
  // timer.
  rt::Reflect::field(t, "start")();
  EXPECT_TRUE(rt::Reflect::field(t, "running").asBool());
  rt::Reflect::field(t, "stop")();
  EXPECT_FALSE(rt::Reflect::field(t, "running").asBool());
}

}  // namespace

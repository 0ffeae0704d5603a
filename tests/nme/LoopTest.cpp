// The main loop's order and cadence, on the headless window's virtual clock.
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nme/AppEnvVar.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/app/Headless.h"
#include "nme/app/MainLoop.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/utils/Timer.h"
#include "rt/Error.h"
#include "rt/Function.h"

namespace fs = std::filesystem;
using nme::Lib;
using nme::app::Application;
using nme::app::Headless;
using nme::events::Event;
using qntest::EnvVar;

namespace {

// 64 frames per second: every frame time is exact in binary.
constexpr double FPS = 64;

// The first frame falls at time 0 and the clock moves one frame length between frames, so frame k
// is stamped k * 1000 / 64 with the fraction cut off: 0, 15 (from 15.625), 31, 46 and so on.
TEST(LoopTest, FramesKeepTheStageFrameRate) {
  Headless app(100, 100, FPS);
  std::vector<int> stamps;
  app.stage()->addEventListener(Event::ENTER_FRAME, [&](Event&) { stamps.push_back(Lib::getTimer()); });
  app.stepFrames(64);
  ASSERT_EQ(stamps.size(), 64u);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(stamps[k], int(k * 1000 / FPS)) << k;
  // 64 frames have 63 gaps between them, so the clock stands at 63/64 s and not yet at a full
  // second.
  EXPECT_EQ(app.time(), 63 / FPS);
  EXPECT_EQ(Application::loop()->frameCount(), 64);

  // The next frame still comes one old frame length later, at 63/64 + 1/64 = 1 s. The new length
  // of 31.25 ms counts from there: 1031.25 and 1062.5, cut to 1031 and 1062.
  app.stage()->set_frameRate(32);
  stamps.clear();
  app.stepFrames(3);
  EXPECT_EQ(stamps, (std::vector<int>{1000, 1031, 1062}));
}

TEST(LoopTest, PostedJobsRunOnTheMainThreadBeforeTheFrame) {
  Headless app(100, 100, FPS);
  // One frame passes before the listener exists, so the order list holds only what the second step
  // does.
  app.stepFrames(1);
  std::vector<std::string> order;
  std::thread::id ranOn;
  app.stage()->addEventListener(Event::ENTER_FRAME, [&](Event&) { order.push_back("frame"); });
  std::thread worker([&] {
    Lib::postUICallback([&] {
      ranOn = std::this_thread::get_id();
      order.push_back("job 1");
    });
    Lib::postUICallback([&] { order.push_back("job 2"); });
  });
  // The join puts both jobs in the queue before the step below and lets this thread read the list
  // without a lock. Posting alone must not have run anything.
  worker.join();
  EXPECT_TRUE(order.empty());
  app.stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"job 1", "job 2", "frame"}));
  // A default thread id equals no running thread's id, so this also fails if the job never ran.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A window system whose wake-up waits, as one may on the loop's own use of
// it, until the test lets it go.
class StuckWakeWindow : public nme::backend::HeadlessWindow {
 public:
  using HeadlessWindow::HeadlessWindow;
  // The caller is counted before it blocks, so the test can see it while it is still inside. Once
  // released, later calls pass straight through, because the flag is not set back.
  void wake() override {
    ++inWake;
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return released; });
  }
  void release() {
    // The flag changes under the mutex, so a waiter that has just found it false cannot miss the
    // notification.
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
  std::atomic<int> inWake{0};

 private:
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
};

// Threads that post jobs (a thousand Lua threads ending at once) never wait
// for one another's wake-up of the window: while one post waits in a wake
// that does not return, the others return at once, and every job runs on
// the main thread at the loop's next pass.
TEST(LoopTest, PostersDoNotWaitForAWakeThatBlocks) {
  StuckWakeWindow* window = nullptr;
  // The factory hands the window's ownership on and leaves the test a plain pointer, which is used
  // only until the shutdown at the end. It captures a local by reference, so it is taken out again
  // once the window exists.
  Application::setBackendFactory([&](const nme::backend::WindowRequest& request) {
    auto w = std::make_unique<StuckWakeWindow>(request);
    window = w.get();
    return w;
  });
  Application::createWindow(nullptr, 100, 100, FPS, 0xFFFFFF, 0, "Stuck wake");
  Application::setBackendFactory(nullptr);
  ASSERT_NE(window, nullptr);
  constexpr int kThreads = 16, kJobs = 50;
  std::atomic<int> finished{0}, ran{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&] {
      for (int j = 0; j < kJobs; ++j) nme::app::MainLoop::post([&] { ++ran; });
      ++finished;
    });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // One poster is held in the wake, so 15 of the 16 are the most that can finish here. The
  // deadline turns a blocked poster into a failed expectation instead of a hang.
  while (finished < kThreads - 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(finished.load(), kThreads - 1) << "posters waited for another's wake";
  EXPECT_EQ(window->inWake.load(), 1) << "one wake for the batch";
  // Release has to come before the joins, since the held poster cannot end without it. The checks
  // above are EXPECT, not ASSERT: returning early would destroy joinable threads and terminate the
  // process.
  window->release();
  for (auto& p : posters) p.join();
  Application::loop()->runFrames(1);
  // One pass has to drain the whole queue, 16 * 50 = 800 jobs.
  EXPECT_EQ(ran.load(), kThreads * kJobs);
  Application::nmeShutdown();
}

TEST(LoopTest, AnEscapingErrorGoesToTheStageAndTheLoopGoesOn) {
  Headless app(100, 100, FPS);
  std::vector<std::string> errors;
  app.stage()->onUnhandledException = rt::makeFunction([&](rt::DynamicArgs a) {
    errors.push_back(a.empty() ? "" : a[0].toString());
    return rt::Dynamic();
  });
  bool secondRan = false;
  int frames = 0;
  // The throwing job is posted first, so the second one runs only if the queue goes on after an
  // error.
  Lib::postUICallback([] { throw rt::Error("job failed"); });
  Lib::postUICallback([&] { secondRan = true; });
  int hook = Application::loop()->addRenderHook([] { throw rt::Error("hook failed"); });
  app.stage()->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++frames; });
  app.stepFrames(2);
  Application::loop()->removeRenderHook(hook);
  app.stepFrames(1);
  EXPECT_TRUE(secondRan);
  EXPECT_EQ(frames, 3);
  // The first step reports the job and then the hook, the second step the hook again, and the
  // third nothing, as the hook is gone by then. All three frames still reach the listener.
  EXPECT_EQ(errors, (std::vector<std::string>{"job failed", "hook failed", "hook failed"}));
}

TEST(LoopTest, RenderHooksRunAfterEnterFrameAndBeforeThe2DPass) {
  // The stage is black, so green in the finished frame can only come from what the hook draws.
  Headless app(100, 100, FPS, 0x000000);
  std::vector<std::string> order;
  auto sprite = std::make_shared<nme::display::Sprite>();
  app.stage()->addChild(sprite);
  app.stage()->addEventListener(Event::ENTER_FRAME, [&](Event&) { order.push_back("enterFrame"); });
  Application::loop()->addRenderHook([&] {
    order.push_back("hook");
    // Drawn in the same frame: the 2D pass comes after the hooks.
    sprite->get_graphics()->clear();
    sprite->get_graphics()->beginFill(0x00FF00);
    sprite->get_graphics()->drawRect(0, 0, 100, 100);
  });
  app.stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"enterFrame", "hook"}));
  cairo_surface_t* frame = app.backend().lastFrame();
  ASSERT_NE(frame, nullptr);
  // Reads the top left pixel and masks off its high byte, which is alpha or unused depending on
  // the surface format.
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(frame)) & 0xFFFFFF, 0x00FF00u);
}

TEST(LoopTest, ScreenshotIsWrittenAfterTheRequestedFrame) {
  // The process id in the name keeps test runs side by side from touching each other's file.
  fs::path shot = fs::temp_directory_path() / ("qn-shot-" + std::to_string(::getpid()) + ".png");
  fs::remove(shot);
  {
    EnvVar variable("QN_SCREENSHOT", shot.string() + ":3");
    Headless app(64, 48, FPS);
    // The variable goes away before the first frame, and the picture must still come: its value is
    // taken while the application is being set up.
    variable.set(std::nullopt);
    app.stepFrames(2);
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(shot.string() + ".part"));
    app.stepFrames(1);
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(shot.string() + ".part"));
  }
  fs::remove(shot);
  // In turn: no frame number, frame zero, a frame that is not a number, and an empty path.
  for (const char* bad : {"no-frame", "x.png:0", "x.png:two", ":4"}) {
    SCOPED_TRACE(bad);
    EnvVar variable("QN_SCREENSHOT", bad);
    Headless app(64, 48, FPS);  // a bad value is reported and ignored
    variable.set(std::nullopt);
    app.stepFrames(5);
    EXPECT_FALSE(fs::exists("x.png"));
  }
}

TEST(LoopTest, QuitEndsTheLoopWithoutAnotherFrame) {
  Headless app(100, 100, FPS);
  int frames = 0;
  app.stage()->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++frames; });
  app.stepFrames(1);
  app.quit();
  // None of the ten steps may produce a frame, so the count stays at 1.
  app.stepFrames(10);
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(Application::loop()->quitting());
  Application::runMainLoop();  // returns at once: the loop has ended
}

}  // namespace

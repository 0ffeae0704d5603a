// Work on a worker thread behind the busy overlay, its messages read one a
// frame on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "busy/Busy.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "rt/Error.h"
#include "support/TestUtil.h"
#include "ui/throbber/ArcThrobber.h"
#include "ui/throbber/LoadIndicator.h"
#include "ui/window/Window.h"

namespace {

using busy::Busy;

// The overlay on an 800 x 600 headless window at 72 dpi.
class BusyTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the window already exists here; the density and
  // the asset root are set before a test's first Busy::start.
  BusyTest() {
    env::Env::setScreenDpi(72);
    nme::Assets::setRoot(QN_SOURCE_DIR);
  }
  // Busy keeps its state in statics, so an overlay left by a test that stopped early would reach
  // the next one. app is destroyed after this body, so the window still stands during the clear.
  ~BusyTest() override {
    Busy::clear();
    env::Env::setScreenDpi(0);
  }

  template <class F>
  bool framesUntil(F ready) {
    return qntest::framesUntil(app, ready);
  }
  // Until the worker has ended and posted its messages, its end the last.
  void waitForWorker(std::size_t messages) {
    ASSERT_TRUE(qntest::waitUntil([&] { return Busy::__workResult.size() >= messages; }))
        << Busy::__workResult.size() << " of " << messages << " messages came";
  }

  nme::app::Headless app{800, 600};
};

TEST_F(BusyTest, OverlayFitsTheStage) {
  std::atomic<bool> release{false};
  // A failed check below still lets the worker go, so the test ends instead of hanging.
  struct ReleaseOnExit {
    std::atomic<bool>& release;
    ~ReleaseOnExit() { release = true; }
  } releaseOnExit{release};
  Busy::start([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_NE(Busy::w, nullptr);
  EXPECT_EQ(Busy::w->get_width(), 120);
  EXPECT_EQ(Busy::w->get_height(), 90);
  EXPECT_EQ(Busy::li->_radius, 36);
  EXPECT_EQ(Busy::li->_bar_length, 11);
  EXPECT_EQ(Busy::li->_bar_height, 4);
  EXPECT_EQ(Busy::at->_outerRadius, 22);
  EXPECT_EQ(Busy::at->get_x(), 49);
  EXPECT_EQ(Busy::at->get_y(), 34);
  EXPECT_TRUE(Busy::w->isModal);
  release = true;
  // The overlay goes once a frame has read the worker's end, so by then the work no longer reads
  // the local flag.
  ASSERT_TRUE(framesUntil([] { return Busy::w == nullptr; }));
}

TEST_F(BusyTest, ProgressComesOneFrameAtATimeBeforeTheEnd) {
  int completed = 0;
  // The number changes when the arc is redrawn, which is how the test sees that a frame read a
  // progress message.
  auto version = [] { return Busy::at->get_graphics()->nmeVersion(); };
  Busy::start(
      [&] {
        for (double a : {90.0, 180.0, 270.0}) Busy::progressFromThread(0, a);
      },
      [&] {
        ++completed;
        Busy::clear();
      });
  // Three progress messages and the end make four. With all of them queued before the first frame,
  // frames 1 to 3 each take one angle and frame 4 takes the end.
  waitForWorker(4);
  for (int frame = 1; frame <= 3; ++frame) {
    auto before = version();
    app.stepFrames(1);
    EXPECT_NE(version(), before) << "frame " << frame << " redraws the arc";
    EXPECT_EQ(completed, 0) << frame;
  }
  app.stepFrames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Busy::w, nullptr);
}

TEST_F(BusyTest, ErrorRemovesTheOverlayBeforeItsCallback) {
  rt::Dynamic received;
  bool overlayDuringCallback = true;
  Busy::start([] { throw rt::Error(std::string("x")); }, [] { FAIL() << "no completion after an error"; },
              [&](const rt::Dynamic& e) {
                received = e;
                overlayDuringCallback = Busy::w != nullptr;
              });
  // The callback runs inside these frames on the main thread, so the plain locals it writes need
  // no lock.
  ASSERT_TRUE(framesUntil([&] { return !received.isNull(); }));
  EXPECT_EQ(received.toString(), "x");
  EXPECT_FALSE(overlayDuringCallback);
}

TEST_F(BusyTest, WithoutCompletionTheOverlayGoesByItselfAndLateProgressIsDropped) {
  Busy::start([] {});
  ASSERT_TRUE(framesUntil([] { return Busy::w == nullptr; }));
  Busy::progressFromThread(0, 90);
  Busy::clear();
  int completed = 0;
  Busy::start([] {}, [&] {
    ++completed;
    Busy::clear();
  });
  // With the end already queued, one frame is enough; a leftover progress message would use up
  // that frame and leave completed at 0.
  waitForWorker(1);
  app.stepFrames(1);
  EXPECT_EQ(completed, 1) << "no stale progress message stands before the end";
}

}  // namespace

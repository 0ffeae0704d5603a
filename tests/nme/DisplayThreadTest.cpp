// The display list belongs to the main thread: changing it from another
// thread fails an assert (in builds with asserts); bitmap pixels may be
// written anywhere, as images are decoded on workers.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "rt/Assert.h"
#include "rt/Turn.h"

using namespace nme::display;

namespace {

void onWorker(const std::function<void()>& fn) { std::thread(fn).join(); }

TEST(DisplayThreadTest, BitmapPixelsMayBeWrittenOnAWorker) {
  auto pixels = std::make_shared<BitmapData>(4, 4, true, 0);
  onWorker([&] { pixels->setPixel32(1, 1, 0xFF00FF00); });
  EXPECT_EQ(pixels->getPixel32(1, 1), 0xFF00FF00u);
}

// Bitmaps that a script of another thread disposes, each in the turn as a
// script's call takes it, while the main thread draws them and copies from
// them: each draw reads whole pixels or none, never freed ones.
TEST(DisplayThreadTest, BitmapsDisposedOnAWorkerWhileTheMainThreadDrawsThem) {
  rt::shareObjects();  // as the first Lua thread's start does
  constexpr int K = 200;
  std::vector<std::shared_ptr<BitmapData>> sources;
  std::vector<std::shared_ptr<Bitmap>> shown;
  for (int k = 0; k < K; ++k) {
    sources.push_back(std::make_shared<BitmapData>(32, 32, true, 0xFFFF0000));
    shown.push_back(std::make_shared<Bitmap>(sources.back()));
  }
  auto target = std::make_shared<BitmapData>(32, 32, true, 0);
  std::thread worker([&] {
    for (auto& b : sources) {
      rt::TurnUse turn;
      b->dispose();
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < K; ++k) {
      rt::TurnUse turn;
      target->draw(rt::Dynamic::fromObject(shown[k]));
    }
  }
  worker.join();
  for (const auto& b : sources) EXPECT_EQ(b->get_width(), 0);
  EXPECT_EQ(target->get_width(), 32);
}

TEST(DisplayThreadTest, ChangingTheDisplayListOffTheMainThreadFailsAnAssert) {
#if !QN_ASSERTS_ON
  GTEST_SKIP() << "asserts are off in this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<void(Sprite&)> change;
  };
  const Case cases[] = {
      {"a property", [](Sprite& s) { s.set_x(4); }},
      {"a child", [](Sprite& s) { s.addChild(std::make_shared<Shape>()); }},
      {"the drawing", [](Sprite& s) { s.get_graphics()->drawRect(0, 0, 1, 1); }},
      {"a text field", [](Sprite&) { std::make_shared<nme::text::TextField>()->set_text("x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sprite = std::make_shared<Sprite>();
    EXPECT_DEATH(onWorker([&] { c.change(*sprite); }), "isMainThread");
  }
#endif
}

}  // namespace

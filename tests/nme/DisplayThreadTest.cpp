// The display list belongs to the main thread: changing it from another
// thread fails an assert (in builds with asserts); bitmap pixels may be
// written anywhere, as images are decoded on workers.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "rt/Assert.h"

using namespace nme::display;

namespace {

void onWorker(const std::function<void()>& fn) { std::thread(fn).join(); }

TEST(DisplayThreadTest, BitmapPixelsMayBeWrittenOnAWorker) {
  auto pixels = std::make_shared<BitmapData>(4, 4, true, 0);
  onWorker([&] { pixels->setPixel32(1, 1, 0xFF00FF00); });
  EXPECT_EQ(pixels->getPixel32(1, 1), 0xFF00FF00u);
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

// A window paints and presents a frame only when what it shows changed;
// frames without a change still pass (and dispatch "enterFrame").
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "nme/app/Application.h"
#include "nme/app/Headless.h"
#include "nme/app/MainLoop.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/utils/Timer.h"
#include "rt/Array.h"

using nme::app::Application;
using nme::app::Headless;
using nme::events::Event;
namespace display = nme::display;

namespace {

// A stage with one object of each kind the tests change: drawn graphics, a bitmap and an input
// text field. Each test or case builds its own, so no change carries over.
struct Scene {
  Scene() {
    stage->addChild(sprite);
    sprite->get_graphics()->beginFill(0xFF0000, 1);
    sprite->get_graphics()->drawRect(0, 0, 20, 20);
    stage->addChild(bitmap);
    bitmap->set_x(40);
    field->set_type(nme::text::TextFieldType::INPUT);
    field->set_text("hello");
    field->set_y(50);
    stage->addChild(field);
    // Gets the first paints out of the way before a test starts to count.
    app.stepFrames(2);
  }
  // The loop's running total. Tests take it before and after some frames and compare the
  // difference.
  int paints() const { return Application::loop()->paintCount(); }

  // Members are built in this order, and later ones need earlier ones: stage comes from app, and
  // bitmap shows pixels. Keep the order when adding to them.
  Headless app{100, 100, 64};
  std::shared_ptr<display::Stage> stage = app.stage();
  display::SpritePtr sprite = std::make_shared<display::Sprite>();
  display::BitmapDataPtr pixels = std::make_shared<display::BitmapData>(8, 8, true, 0xFF00FF00);
  display::BitmapPtr bitmap = std::make_shared<display::Bitmap>(pixels);
  nme::text::TextFieldPtr field = std::make_shared<nme::text::TextField>();
};

TEST(IdleFrameTest, AnIdleWindowPaintsNothingAfterItsFirstFrames) {
  Scene s;
  int enterFrames = 0;
  s.stage->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++enterFrames; });
  int before = s.paints();
  s.app.stepFrames(60);
  EXPECT_EQ(enterFrames, 60) << "frames still pass at the frame rate";
  // One late paint is allowed in the first second or so; the next 60 frames must then paint
  // nothing at all.
  EXPECT_LE(s.paints() - before, 1);
  before = s.paints();
  s.app.stepFrames(60);
  EXPECT_EQ(s.paints(), before);
}

// Each case makes one change to a settled scene. The next frame must paint exactly once and the
// ten after it not at all, which catches both a change that goes unnoticed and one that stays
// marked as new.
TEST(IdleFrameTest, EveryKindOfChangeIsPaintedOnce) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
  };
  const Case cases[] = {
      {"x", [](Scene& s) { s.sprite->set_x(3); }},
      {"alpha", [](Scene& s) { s.sprite->set_alpha(0.5); }},
      {"visible", [](Scene& s) { s.sprite->set_visible(false); }},
      {"scale", [](Scene& s) { s.sprite->set_scaleX(2); }},
      {"rotation", [](Scene& s) { s.sprite->set_rotation(30); }},
      {"scroll rect", [](Scene& s) { s.sprite->set_scrollRect(std::make_shared<nme::geom::Rectangle>(0, 0, 5, 5)); }},
      {"filters", [](Scene& s) { s.sprite->set_filters(rt::makeArray()); }},
      {"child added", [](Scene& s) { s.sprite->addChild(std::make_shared<display::Shape>()); }},
      {"child removed", [](Scene& s) { s.stage->removeChild(s.bitmap); }},
      {"graphics", [](Scene& s) { s.sprite->get_graphics()->drawCircle(5, 5, 3); }},
      {"bitmap pixels", [](Scene& s) { s.pixels->setPixel32(1, 1, 0xFF0000FF); }},
      {"bitmap smoothing", [](Scene& s) { s.bitmap->set_smoothing(true); }},
      {"text", [](Scene& s) { s.field->set_text("world"); }},
      {"text format", [](Scene& s) {
         auto f = std::make_shared<nme::text::TextFormat>();
         f->color = 0x0000FF;
         s.field->setTextFormat(f, 0, 2);
       }},
      {"focus", [](Scene& s) { s.stage->set_focus(s.field); }},
      {"stage colour", [](Scene& s) { s.stage->color = 0x123456; }},
      {"render listener", [](Scene& s) {
         // The sprite moves while the frame is already being prepared, and that same frame must
         // show it without a second paint. The lambda holds its own shared pointer to the sprite.
         s.stage->addEventListener(Event::RENDER, [sprite = s.sprite](Event&) { sprite->set_y(7); });
         s.stage->invalidate();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.app.stepFrames(5);
    int before = s.paints();
    c.change(s);
    s.app.stepFrames(1);
    EXPECT_EQ(s.paints(), before + 1);
    s.app.stepFrames(10);
    EXPECT_EQ(s.paints(), before + 1);
  }
}

TEST(IdleFrameTest, SettingWhatIsAlreadySetPaintsNothing) {
  Scene s;
  // The setters run in every frame with the values already in place. One that marked the scene as
  // changed without comparing would raise the count by up to 30 below.
  s.stage->addEventListener(Event::ENTER_FRAME, [&](Event&) {
    s.sprite->set_x(s.sprite->get_x());
    s.sprite->set_alpha(1);
    s.sprite->set_scaleX(1);
    s.sprite->set_rotation(0);
    s.sprite->set_visible(true);
    s.bitmap->set_smoothing(false);
  });
  s.app.stepFrames(2);
  int before = s.paints();
  s.app.stepFrames(30);
  EXPECT_EQ(s.paints(), before);
}

TEST(IdleFrameTest, WhatMovesEveryFrameIsPaintedEveryFrame) {
  Scene s;
  // The move is made inside the frame's own event and still belongs to that frame's paint: 30
  // frames give 30 paints, with none left over.
  s.stage->addEventListener(Event::ENTER_FRAME, [&](Event&) { s.sprite->set_x(s.sprite->get_x() + 1); });
  int before = s.paints();
  s.app.stepFrames(30);
  EXPECT_EQ(s.paints(), before + 30);
}

TEST(IdleFrameTest, TheShownFrameIsTheLatestChangeAndStays) {
  Headless app(20, 20, 64, 0x000000);
  app.stepFrames(3);
  // Asks for the last frame on each call, so no old surface is kept. Cairo needs the flush before
  // its memory is read directly. The pixel read is the top left one, without its top byte.
  auto pixel = [&] {
    cairo_surface_t* frame = app.backend().lastFrame();
    cairo_surface_flush(frame);
    return *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(frame)) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(), 0x000000u);
  app.stage()->color = 0x00FF00;
  app.stepFrames(1);
  EXPECT_EQ(pixel(), 0x00FF00u);
  // These frames change nothing, so the surface must still hold the green painted earlier.
  app.stepFrames(5);
  EXPECT_EQ(pixel(), 0x00FF00u);
}

// Left alone, a loop sleeps: frames come at the frame rate only while an
// "enterFrame" listener wants them (a script's), and at once after input,
// jobs and timers; a screen's own listener that wants none (listenWhenActive)
// runs in the frames that come.
TEST(IdleFrameTest, TheLoopSleepsUnlessSomethingWantsFrames) {
  // The frame limits are for the whole run. Ten seconds at 60 frames a second make 600, give or
  // take 5, when each frame is wanted; a sleeping loop may pass 40 at most.
  struct Case {
    const char* what;
    bool listens, onlyWhenActive;
    int minFrames, maxFrames;
  };
  // 10 s at 60 frames a second.
  const Case cases[] = {
      {"nothing listens", false, false, 0, 40},
      {"a listener wants every frame", true, false, 595, 605},
      {"a screen's listener wants none of its own", true, true, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Headless app(100, 100, 60);
    auto* loop = Application::loop();
    auto listener = std::make_shared<display::Sprite>();
    app.stage()->addChild(listener);
    std::vector<double> frames;
    // Notes the time of each frame the listener sees, to be matched with the timer's time after
    // the run.
    if (c.listens) listener->addEventListener(Event::ENTER_FRAME, [&](Event&) { frames.push_back(app.time()); });
    if (c.onlyWhenActive) nme::app::MainLoop::listenWhenActive(listener);
    // The frames of starting up are passed before the count begins.
    app.stepFrames(2);
    int before = loop->frameCount();
    double start = app.time();
    // A job at 3 s; its frame follows at once.
    double posted = -1;
    auto job = nme::utils::Timer::delay([&] { posted = app.time(); }, 3000);
    // Ends the run: loop->run() returns once this timer has called quit. Delays are in
    // milliseconds while app.time() is in seconds, hence the 10 expected below.
    auto end = nme::utils::Timer::delay([loop] { loop->quit(); }, 10000);
    loop->run();
    int passed = loop->frameCount() - before;
    EXPECT_GE(passed, c.minFrames);
    EXPECT_LE(passed, c.maxFrames);
    EXPECT_NEAR(app.time() - start, 10, 0.1);
    ASSERT_GE(posted, 0);
    if (c.listens) {
      // Finds the first frame at or after the job. The 0.02 s allowed is a little over one frame
      // at 60 a second (0.0167 s), so even the listener that wants no frames must get one
      // promptly.
      auto after = std::find_if(frames.begin(), frames.end(), [&](double t) { return t >= posted; });
      ASSERT_NE(after, frames.end());
      EXPECT_LT(*after - posted, 0.02) << "a frame soon after the timer";
    }
  }
}

}  // namespace

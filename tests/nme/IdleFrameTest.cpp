// A window paints and presents a frame only when what it shows changed;
// frames without a change still pass (and dispatch "enterFrame").
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "nme/app/Application.h"
#include "nme/app/Headless.h"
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
#include "rt/Array.h"

using nme::app::Application;
using nme::app::Headless;
using nme::events::Event;
namespace display = nme::display;

namespace {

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
    app.stepFrames(2);
  }
  int paints() const { return Application::loop()->paintCount(); }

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
  EXPECT_LE(s.paints() - before, 1);
  before = s.paints();
  s.app.stepFrames(60);
  EXPECT_EQ(s.paints(), before);
}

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
  s.stage->addEventListener(Event::ENTER_FRAME, [&](Event&) { s.sprite->set_x(s.sprite->get_x() + 1); });
  int before = s.paints();
  s.app.stepFrames(30);
  EXPECT_EQ(s.paints(), before + 30);
}

TEST(IdleFrameTest, TheShownFrameIsTheLatestChangeAndStays) {
  Headless app(20, 20, 64, 0x000000);
  app.stepFrames(3);
  auto pixel = [&] {
    cairo_surface_t* frame = app.backend().lastFrame();
    cairo_surface_flush(frame);
    return *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(frame)) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(), 0x000000u);
  app.stage()->color = 0x00FF00;
  app.stepFrames(1);
  EXPECT_EQ(pixel(), 0x00FF00u);
  app.stepFrames(5);
  EXPECT_EQ(pixel(), 0x00FF00u);
}

}  // namespace

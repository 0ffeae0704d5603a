// The modal window frame: its drawing, its place on the stage, the mouse
// it swallows and what destroy leaves behind.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "nme/events/MouseEvent.h"
#include "ui/window/Window.h"

namespace {

using nme::display::Graphics;
using nme::events::MouseEvent;
using ui::window::Window;
using uitest::items;
using uitest::listeners;

// The base fixture supplies app, its stage and the click helper used below. The empty class gives
// these tests a suite name of their own.
class WindowTest : public uitest::UiTest {};

TEST_F(WindowTest, PlainWindowDrawsItsDefaultsOnce) {
  auto w = std::make_shared<Window>();
  EXPECT_EQ(w->get_width(), 100);
  EXPECT_EQ(w->get_height(), 70);
  EXPECT_EQ(w->get_x(), 0);
  EXPECT_EQ(w->get_y(), 0);
  EXPECT_EQ(w->modalBackground, nullptr);
  auto fills = items(*w->get_graphics(), Graphics::Item::FillItem);
  auto strokes = items(*w->get_graphics(), Graphics::Item::StrokeItem);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->paint.color, 0xFFFFFFu);
  EXPECT_EQ(fills[0]->paint.alpha, 0.5);
  EXPECT_EQ(fills[0]->bounds.width, 100);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0]->stroke.thickness, 2);
  EXPECT_EQ(strokes[0]->paint.color, 0u);

  // Each drawing replaces the one before it, so a single fill is still there after this one. A
  // thickness of 0 leaves the stroke out altogether.
  w->set_borderThick(0);
  EXPECT_TRUE(items(*w->get_graphics(), Graphics::Item::StrokeItem).empty());
  EXPECT_EQ(items(*w->get_graphics(), Graphics::Item::FillItem).size(), 1u);
}

TEST_F(WindowTest, SizesAreWholePixelsAndRedrawOnlyWhenTheyChange) {
  auto w = std::make_shared<Window>();
  struct Case {
    double set;
    double whole;
    bool redraws;
  };
  // The cases build on each other, because they set the same window. From 100 the width goes to
  // 301, 300.7 rounds to 301 again and draws nothing, 10.4 gives 10, and 10.5, a half, goes up to
  // 11.
  for (Case c : {Case{300.5, 301, true}, Case{300.7, 301, false}, Case{10.4, 10, true}, Case{10.5, 11, true}}) {
    auto version = w->get_graphics()->nmeVersion();
    EXPECT_EQ(w->set_width(c.set), c.whole) << c.set;
    EXPECT_EQ(w->get_width(), c.whole);
    EXPECT_EQ(w->get_graphics()->nmeVersion() != version, c.redraws) << c.set;
  }
}

TEST_F(WindowTest, ModalCentredWindowFollowsTheStage) {
  auto w = std::make_shared<Window>(true, true);
  ASSERT_NE(w->modalBackground, nullptr);
  // Centred on the 800 by 600 stage with the default size: (800 - 100) / 2 = 350 and (600 - 70) /
  // 2 = 265.
  EXPECT_EQ(w->get_x(), 350);
  EXPECT_EQ(w->get_y(), 265);
  auto cover = items(*w->modalBackground->get_graphics(), Graphics::Item::FillItem);
  ASSERT_EQ(cover.size(), 1u);
  EXPECT_EQ(cover[0]->paint.alpha, 0.7);
  EXPECT_EQ(cover[0]->bounds.width, 800);
  EXPECT_EQ(cover[0]->bounds.height, 600);

  w->set_width(200);
  w->set_height(100);
  w->show();
  app.stepFrames(1);
  // A resize to the same size draws nothing.
  auto version = w->get_graphics()->nmeVersion();
  app.stage()->dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::RESIZE));
  EXPECT_EQ(w->get_graphics()->nmeVersion(), version);
  // Called directly, it always draws.
  w->screenResize(nullptr);
  EXPECT_NE(w->get_graphics()->nmeVersion(), version);

  app.window()->resize(1024, 768);
  app.stepFrames(1);
  // The size set before show is the one centred: (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334.
  EXPECT_EQ(w->get_x(), 412);
  EXPECT_EQ(w->get_y(), 334);
  // Collected again, since the items taken earlier describe the cover drawn for 800 by 600.
  cover = items(*w->modalBackground->get_graphics(), Graphics::Item::FillItem);
  EXPECT_EQ(cover[0]->bounds.width, 1024);
  EXPECT_EQ(cover[0]->bounds.height, 768);
  w->destroy();
}

TEST_F(WindowTest, ModalBackgroundKeepsTheMouseFromTheStage) {
  std::vector<std::string> seen;
  for (const char* type :
       {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_WHEEL, MouseEvent::CLICK})
    app.stage()->addEventListener(type, [&](MouseEvent& e) { seen.push_back(e.type); });
  auto w = std::make_shared<Window>(true, true);
  w->show();
  for (auto [x, y] : {std::pair{400.0, 300.0}, std::pair{20.0, 20.0}}) {  // on the window, beside it
    seen.clear();
    app.mouseMove(x, y);
    app.click(x, y);
    app.wheel(2);
    app.stepFrames(1);
    // The comparison is exact: of the five types listened for, only the click gets through, and
    // once, at both points.
    EXPECT_EQ(seen, std::vector<std::string>{"click"}) << x;
  }
  w->destroy();
  seen.clear();
  // The same point now reaches the stage, which shows that the listeners work and that the silence
  // before came from the modal background.
  click(20, 20);
  EXPECT_EQ(seen, (std::vector<std::string>{"mouseMove", "mouseDown", "mouseUp", "click"}));
}

TEST_F(WindowTest, ShowTwiceKeepsOneCopyOnTop) {
  auto w = std::make_shared<Window>(true, true);
  w->show();
  auto other = std::make_shared<nme::display::Sprite>();
  app.stage()->addChild(other);
  // The second show has to lift the background above the sprite added in between, without adding
  // the window or its background again.
  w->show();
  auto stage = app.stage();
  EXPECT_EQ(stage->getChildAt(stage->get_numChildren() - 1), w->modalBackground);
  EXPECT_EQ(stage->getChildIndex(other), stage->get_numChildren() - 2);
  EXPECT_EQ(w->modalBackground->get_numChildren(), 1);
  EXPECT_EQ(w->get_parent(), w->modalBackground);

  // Without a modal background the window itself is the stage's child, so it is the one that must
  // end on top.
  auto plain = std::make_shared<Window>();
  plain->show();
  plain->show();
  EXPECT_EQ(plain->get_parent(), stage);
  EXPECT_EQ(stage->getChildAt(stage->get_numChildren() - 1), plain);
  plain->destroy();
  w->destroy();
}

TEST_F(WindowTest, DestroyLeavesNoListenerAndNothingDrawn) {
  auto stage = app.stage();
  std::size_t resizeBefore = listeners(*stage, nme::events::Event::RESIZE);
  auto w = std::make_shared<Window>(true, true);
  // The constructor already registers for the resize, before any show, so even a window never
  // shown has a listener to give back.
  EXPECT_EQ(listeners(*stage, nme::events::Event::RESIZE), resizeBefore + 1);
  w->addEventListener(MouseEvent::CLICK, [](MouseEvent&) {});
  w->show();
  w->destroy();
  EXPECT_EQ(listeners(*stage, nme::events::Event::RESIZE), resizeBefore);
  EXPECT_EQ(uitest::allListeners(*w), 0u);
  EXPECT_EQ(uitest::allListeners(*w->modalBackground), 0u);
  EXPECT_EQ(w->get_parent(), nullptr);
  EXPECT_EQ(w->modalBackground->get_parent(), nullptr);
  EXPECT_TRUE(w->get_graphics()->nmeItems().empty());

  // After destroy the setters still store their values but must not draw, or the emptied graphics
  // would fill again.
  w->set_borderThick(5);
  w->set_width(333);
  EXPECT_EQ(w->borderThick, 5);
  EXPECT_TRUE(w->get_graphics()->nmeItems().empty());
  w->destroy();

  // A window dropped without destroy leaves no listener behind either.
  { auto dropped = std::make_shared<Window>(true, true); }
  EXPECT_EQ(listeners(*stage, nme::events::Event::RESIZE), resizeBefore);
  app.window()->resize(640, 480);
  app.stepFrames(1);
}

}  // namespace

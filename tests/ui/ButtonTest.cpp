// The icon button: its frame, its icons laid out at its size and coloured
// from its template context, the toggle, and destroy.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/events/MouseEvent.h"
#include "rt/Record.h"
#include "support/TestUtil.h"
#include "ui/button/Button.h"

namespace {

using nme::display::Graphics;
using nme::events::MouseEvent;
using ui::button::Button;
using uitest::items;

// A square that fills the whole document: drawn at size s it covers s × s.
const std::string SQUARE =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='::color::'/></svg>";
// The fill is a fixed colour with no placeholder, so this icon ignores the template context.
const std::string CIRCLE =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><circle cx='5' cy='5' r='5' fill='#0000FF'/></svg>";

// Builds a template context with the single field "color", the name that the square's ::color::
// placeholder looks up.
rt::Dynamic colour(const char* c) {
  auto r = std::make_shared<rt::Record>();
  r->set("color", rt::Dynamic(c));
  return rt::Dynamic::fromObject(r);
}

// Shows a button's result on two levels: tests read the recorded drawing items and child sprites
// directly, or use pixel to see what reaches the screen. A button has to be on the stage for pixel
// or a click to find it.
class ButtonTest : public uitest::UiTest {
 protected:
  // The colour of the stage pixel at (x, y) with the button drawn.
  std::uint32_t pixel(int x, int y) {
    // Opaque and filled with white, so a pixel nothing has drawn on reads 0xFFFFFF. Both
    // coordinates have to stay below 200.
    auto image = std::make_shared<nme::display::BitmapData>(200, 200, false, 0xFFFFFFFF);
    image->draw(rt::Dynamic(app.stage()));
    return image->getPixel(x, y);
  }
};

TEST_F(ButtonTest, NewButtonIsAClickableFrameWithoutIcon) {
  auto b = std::make_shared<Button>();
  EXPECT_EQ(b->get_width(), 60);
  EXPECT_EQ(b->get_height(), 40);
  EXPECT_TRUE(b->buttonMode);
  EXPECT_FALSE(b->mouseChildren);
  EXPECT_EQ(b->get_numChildren(), 0);
  auto strokes = items(*b->get_graphics(), Graphics::Item::StrokeItem);
  auto fills = items(*b->get_graphics(), Graphics::Item::FillItem);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0]->stroke.thickness, 2);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->paint.alpha, 0);
  EXPECT_EQ(b->set_width(30.5), 30.5);
  EXPECT_EQ(b->get_width(), 30.5);

  // The invisible fill still takes the click.
  int clicks = 0;
  b->addEventListener(MouseEvent::CLICK, [&](MouseEvent&) { ++clicks; });
  app.stage()->addChild(b);
  click(10, 10);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, IconIsLaidOutAtTheButtonsSizeAndCentred) {
  auto b = std::make_shared<Button>(colour("#FF0000"));
  // Without a border the only drawing that shows is the icon, so the pixels beside it stay white.
  b->set_borderThick(0);
  b->set_svg(SQUARE);
  auto sprite = b->get_svgSprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(b->get_svgMinWidth(), 38);  // 40 less a margin of 1 on each side
  // The icon is centred in the 60 × 40 button: (60 - 38) / 2 = 11 across and (40 - 38) / 2 = 1
  // down.
  EXPECT_EQ(sprite->get_x(), 11);
  EXPECT_EQ(sprite->get_y(), 1);
  app.stage()->addChild(b);
  EXPECT_EQ(pixel(30, 20), 0xFF0000u) << "the template's colour";
  EXPECT_EQ(pixel(5, 20), 0xFFFFFFu);

  // Now the width is the smaller side: 20 - 2 = 18 for the icon, placed at x = 1 and y = (40 - 18)
  // / 2 = 11. It covers rows 11 to 28, so the pixel checked at 28 is in its last row and the one
  // at 5 lies above it.
  b->set_width(20);
  EXPECT_EQ(b->get_svgSprite(), sprite) << "laid out again in the same sprite";
  EXPECT_EQ(b->get_svgMinWidth(), 18);
  EXPECT_EQ(sprite->get_x(), 1);
  EXPECT_EQ(sprite->get_y(), 11);
  EXPECT_EQ(pixel(10, 28), 0xFF0000u);
  EXPECT_EQ(pixel(10, 5), 0xFFFFFFu);

  b->set_svg(SQUARE);  // the same text: nothing new
  EXPECT_EQ(b->get_svgSprite(), sprite);
  b->set_svg(std::nullopt);
  EXPECT_EQ(b->get_svgSprite(), nullptr);
  EXPECT_EQ(b->get_numChildren(), 0);
  EXPECT_EQ(items(*b->get_graphics(), Graphics::Item::FillItem).size(), 1u) << "the frame stays";
}

TEST_F(ButtonTest, ToggleModeFlipsAndSwapsTheIconBeforeTheScreenHearsTheClick) {
  auto b = std::make_shared<Button>(colour("#FF0000"));
  app.stage()->addChild(b);
  b->set_svg(SQUARE);
  b->toggleMode = true;
  // Both icons exist from here on as separate sprites; the toggle state only decides which one is
  // visible.
  b->set_svgToggle(CIRCLE);
  EXPECT_TRUE(b->get_svgSprite()->get_visible());
  EXPECT_FALSE(b->get_svgToggleSprite()->get_visible());
  std::vector<bool> heard;
  // The expectations sit inside the listener because the order matters: the state and the icons
  // must already have changed when a caller hears the click.
  b->addEventListener(MouseEvent::CLICK, [&](MouseEvent&) {
    heard.push_back(b->toggle);
    EXPECT_EQ(b->get_svgToggleSprite()->get_visible(), b->toggle);
    EXPECT_EQ(b->get_svgSprite()->get_visible(), !b->toggle);
  });
  click(30, 20);
  click(30, 20);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));

  // The two clicks left the state off, so a third click that still flipped it would show as true.
  b->toggleMode = false;
  click(30, 20);
  EXPECT_FALSE(b->toggle) << "clicks leave the state alone outside toggle mode";

  // Toggled on without a toggle icon: no icon shows.
  b->toggleMode = true;
  b->set_svgToggle(std::nullopt);
  b->set_toggle(true);
  EXPECT_FALSE(b->get_svgSprite()->get_visible());
}

TEST_F(ButtonTest, TextThatIsNoSvgFailsAndLeavesNoIcon) {
  auto b = std::make_shared<Button>();
  b->set_svg(SQUARE);
  // Two ways to fail: the first text is not well-formed XML, the second is, but its root is not an
  // svg element. The first one also has to clear the square set above.
  for (const std::string& bad : {std::string("<svg"), std::string("<html/>")}) {
    EXPECT_NE(qntest::errorOf([&] { b->set_svg(bad); }), "(no error)") << bad;
    EXPECT_EQ(b->get_svgSprite(), nullptr);
    EXPECT_EQ(b->get_numChildren(), 0);
    b->set_width(33);  // later layouts have nothing stale to draw
    // The state flips once per round, so a layout without an icon is tried in both directions.
    b->set_toggle(!b->toggle);
  }
}

TEST_F(ButtonTest, DestroyDropsListenersIconsAndDrawing) {
  auto b = std::make_shared<Button>();
  b->addEventListener(MouseEvent::CLICK, [](MouseEvent&) {});
  b->set_svg(SQUARE);
  b->set_svgToggle(CIRCLE);
  app.stage()->addChild(b);
  // destroy also takes the button off the stage, so the caller need not remove it.
  b->destroy();
  EXPECT_EQ(b->get_parent(), nullptr);
  EXPECT_EQ(uitest::allListeners(*b), 0u);
  EXPECT_EQ(b->get_numChildren(), 0);
  EXPECT_FALSE(b->get_svg().has_value());
  // These setters normally redraw the frame. After destroy they must leave the drawing empty,
  // which the last check confirms.
  b->set_borderThick(7);
  b->set_width(99);
  EXPECT_TRUE(b->get_graphics()->nmeItems().empty());
}

TEST_F(ButtonTest, EveryShippedIconIsAnSvgInEveryTheme) {
  for (const std::string& id : nme::Assets::list()) {
    // rfind with position 0 matches only at the start, so this skips ids that do not begin with
    // the icon folder.
    if (id.rfind("assets/icons/", 0) != 0) continue;
    // The null context stands for a button made without a colour; an icon with a placeholder still
    // has to parse then.
    for (const auto& context : {rt::Dynamic(), colour("#F4E578"), colour("#000000")}) {
      auto b = std::make_shared<Button>(context);
      EXPECT_EQ(qntest::errorOf([&] { b->set_svg(nme::Assets::getText(id)); }), "(no error)") << id;
      EXPECT_NE(b->get_svgSprite(), nullptr) << id;
      // A sprite can exist and yet be blank, so its drawing is checked too.
      EXPECT_FALSE(b->get_svgSprite()->get_graphics()->nmeItems().empty()) << id;
    }
  }
}

}  // namespace

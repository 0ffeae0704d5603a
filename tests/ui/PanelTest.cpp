// The row panel lines its visible children up and closes up when a button
// in it is hidden.
#include <gtest/gtest.h>

#include <vector>

#include "nme/events/MouseEvent.h"
#include "ui/button/Button.h"
#include "ui/panel/Panel.h"

namespace {

using ui::button::Button;
using ui::panel::Panel;

std::shared_ptr<Button> button(double width) {
  auto b = std::make_shared<Button>();
  b->set_width(width);
  return b;
}

std::vector<double> xs(const Panel& panel) {
  std::vector<double> out;
  for (const auto& child : panel.nmeChildren()) out.push_back(child->get_x());
  return out;
}

TEST(PanelTest, LinesVisibleChildrenUpAndClosesUpWhenOneHides) {
  auto panel = std::make_shared<Panel>();
  panel->left = 5;
  panel->top = 7;
  panel->gap = 3;
  std::vector<std::shared_ptr<Button>> buttons{button(40), button(40), button(40)};
  for (const auto& b : buttons) panel->addChild(b);
  EXPECT_EQ(xs(*panel), (std::vector<double>{5, 48, 91}));
  for (const auto& b : buttons) EXPECT_EQ(b->get_y(), 7);

  buttons[1]->set_visible(false);  // the button asks its panel to lay out again
  EXPECT_EQ(xs(*panel), (std::vector<double>{5, 48, 48}));
  buttons[2]->set_x(500);
  buttons[1]->set_visible(false);  // no change: no new layout
  EXPECT_EQ(buttons[2]->get_x(), 500);

  // A child added after an invisible last one follows the last visible one.
  buttons[2]->set_visible(false);
  auto late = button(10);
  panel->addChild(late);
  EXPECT_EQ(late->get_x(), 48);
  EXPECT_EQ(panel->getLastVisible(), late);
}

TEST(PanelTest, OtherArrangementsLeavePositionsAlone) {
  auto panel = std::make_shared<Panel>();
  panel->arrange = "column";
  auto a = button(40), b = button(40);
  a->set_x(11);
  b->set_x(22);
  panel->addChild(a);
  panel->addChild(b);
  panel->reArrange();
  EXPECT_EQ(xs(*panel), (std::vector<double>{11, 22}));
}

TEST(PanelTest, DestroyEmptiesThePanelAndDropsTheChildrensListeners) {
  auto panel = std::make_shared<Panel>();
  panel->destroy();  // empty: nothing to do
  auto a = button(40);
  a->addEventListener(nme::events::MouseEvent::CLICK, [](nme::events::MouseEvent&) {});
  panel->addChild(a);
  panel->destroy();
  EXPECT_EQ(panel->get_numChildren(), 0);
  EXPECT_EQ(a->get_parent(), nullptr);
  EXPECT_TRUE(a->nmeEventMap.empty() || a->nmeEventMap.begin()->second.empty());
}

}  // namespace

// The scrolling list and its rows under real mouse input on a headless
// stage: drag, wheel, select, long press, presses outside, and teardown.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "nme/events/MouseEvent.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "theme/Theme.h"
#include "ui/list/List.h"
#include "ui/window/Window.h"

namespace {

using nme::display::Graphics;
using ui::list::List;
using ui::list::ListItem;
using uitest::items;
using uitest::listeners;

constexpr double ROW = 30;

nme::text::TextFieldPtr label(const std::string& text) {
  auto label = std::make_shared<nme::text::TextField>();
  label->set_defaultTextFormat(std::make_shared<nme::text::TextFormat>(std::string("_sans"), 12.0, 0x123456));
  label->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  label->set_text(text);
  return label;
}

std::shared_ptr<ListItem> row(const std::string& text, std::shared_ptr<ui::button::Button> button = nullptr) {
  auto r = std::make_shared<ListItem>(label(text), button);
  r->set_itemHeight(ROW);
  r->data = rt::Dynamic(text);
  return r;
}

class ListTest : public uitest::UiTest {
 protected:
  // A list at (10, 10), 200 × 100, with `rows` rows of 30 pixels.
  std::shared_ptr<List> make(int rows, const rt::Dynamic& outside = rt::Dynamic(),
                             const rt::Dynamic& attempt = rt::Dynamic(), const rt::Dynamic& progress = rt::Dynamic()) {
    auto list = std::make_shared<List>(0, outside, attempt, progress);
    list->set_x(10);
    list->set_y(10);
    list->set_width(200);
    list->set_height(100);
    app.stage()->addChild(list);
    for (int i = 0; i < rows; ++i) list->addItem(row("row " + std::to_string(i)));
    list->addEventListener(nme::events::Event::SELECT, [this](nme::events::Event& e) {
      auto r = e.targetAs<ListItem>();
      selects.push_back(r->data.asString());
      highlightedAtSelect.push_back(r->get_selected());
    });
    lists.push_back(list);
    return list;
  }
  ~ListTest() override {
    for (auto& l : lists) l->destroy();
  }
  std::vector<double> ys(const List& list) {
    std::vector<double> out;
    for (const auto& c : list.itemContainer->nmeChildren()) out.push_back(c->get_y());
    return out;
  }
  // Stage y of the middle of row i while the list is unscrolled.
  static double rowY(int i) { return 10 + i * ROW + ROW / 2; }

  std::vector<std::string> selects;
  std::vector<bool> highlightedAtSelect;
  std::vector<std::shared_ptr<List>> lists;
};

TEST_F(ListTest, ShortClickSelectsWithoutHighlightLongHoldHighlightsFirst) {
  auto list = make(5);
  click(50, rowY(1));
  EXPECT_EQ(selects, std::vector<std::string>{"row 1"});
  EXPECT_EQ(highlightedAtSelect, std::vector<bool>{false});
  EXPECT_EQ(list->selected, nullptr);

  app.mouseDown(50, rowY(2));
  app.stepFrames(12);  // 200 ms: one tick
  EXPECT_TRUE(list->getItemAtIndex(2)->get_selected());
  app.mouseUp(50, rowY(2));
  app.stepFrames(1);
  EXPECT_EQ(selects, (std::vector<std::string>{"row 1", "row 2"}));
  EXPECT_EQ(highlightedAtSelect.back(), true);
  EXPECT_FALSE(list->getItemAtIndex(2)->get_selected());

  // A release anywhere ends the press: outside the list it still selects.
  app.mouseDown(50, rowY(0));
  app.mouseUp(500, 500);
  app.stepFrames(1);
  EXPECT_EQ(selects.back(), "row 0");
}

TEST_F(ListTest, ConsumedLongPressGivesNoSelect) {
  std::vector<int> progress;
  auto onProgress = rt::makeFunction(
      [&](rt::DynamicArgs a) { progress.push_back(a[1].asInt()); return rt::Dynamic(a[1].asInt() >= 1050); }, 2);
  auto list = make(3, rt::Dynamic(), rt::Dynamic(), onProgress);
  app.mouseDown(50, rowY(0));
  app.stepFrames(120);  // two seconds
  app.mouseUp(50, rowY(0));
  app.stepFrames(1);
  EXPECT_EQ(progress, (std::vector<int>{150, 300, 450, 600, 750, 900, 1050}));
  EXPECT_TRUE(selects.empty());
  EXPECT_FALSE(list->getItemAtIndex(0)->get_selected());

  // A refused long press: no clock, no highlight, still a select.
  progress.clear();
  auto refuse = rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(false); }, 1);
  auto other = make(3, rt::Dynamic(), refuse, onProgress);
  other->set_x(300);
  app.mouseDown(350, rowY(1));
  app.stepFrames(30);
  EXPECT_FALSE(other->getItemAtIndex(1)->get_selected());
  app.mouseUp(350, rowY(1));
  app.stepFrames(1);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(selects, std::vector<std::string>{"row 1"});
}

TEST_F(ListTest, ThreePointsOfTravelTurnAPressIntoADrag) {
  struct Case {
    double dpi, move;
    bool selects;
  };
  for (Case c : {Case{72, 2, true}, Case{72, 4, false}, Case{144, 5, true}, Case{144, 7, false}}) {
    env::Env::setScreenDpi(c.dpi);
    selects.clear();
    auto list = make(10);
    drag(50, rowY(2), 50, rowY(2) - c.move);
    EXPECT_EQ(ys(*list)[0], -c.move) << "rows follow from the first pixel";
    EXPECT_EQ(!selects.empty(), c.selects) << c.dpi << " dpi, " << c.move << " px";
    list->destroy();
    app.stage()->removeChild(list);
  }
}

TEST_F(ListTest, DragAndWheelStopAtTheEnds) {
  auto list = make(10);  // 300 pixels of rows in 100
  drag(50, 60, 50, 90);
  EXPECT_EQ(ys(*list)[0], 0) << "no gap above the first row";
  for (int i = 0; i < 4; ++i) drag(50, 100, 50, 10);
  EXPECT_EQ(ys(*list).back() + ROW, 0) << "up until the last row's bottom reaches the top";
  EXPECT_EQ(list->scroll, ys(*list)[0]);

  list->set_scroll(0);
  app.mouseMove(50, 50);
  app.wheel(-1);
  app.stepFrames(1);
  EXPECT_EQ(ys(*list)[0], -21) << "7 points a unit, 3 units a notch";
  app.wheel(2);
  app.stepFrames(1);
  EXPECT_EQ(ys(*list)[0], 0);
  // A drag that starts on the list's own background drags too.
  auto few = make(1);
  few->set_x(300);
  drag(350, 80, 350, 60);
  EXPECT_EQ(ys(*few)[0], -20);
}

// Rows whose content is made when they come into sight stand in with the
// height they were given; a made row taller than that pushes away the rows
// on the far side of the area, so what is in view stays in place.
TEST_F(ListTest, RowsMadeOnSightKeepTheViewInPlace) {
  auto list = make(0);
  list->set_scroll(-200);  // as a refill at a remembered place
  for (int i = 0; i < 10; ++i) {
    auto r = std::make_shared<ListItem>();
    r->set_itemHeight(ROW);
    r->setContentMaker([i](ListItem& item) {
      item.setLabel(label("row " + std::to_string(i)));
      item.set_itemHeight(i == 3 || i == 6 ? 50 : ROW);
    });
    list->addItem(r);
  }
  auto pending = [&] {
    std::vector<int> out;
    for (int i = 0; i < list->numItems(); ++i)
      if (static_cast<ListItem*>(list->itemContainer->getChildAt(i).get())->hasPendingContent()) out.push_back(i);
    return out;
  };
  // Row 3 is made above the area (the rows before it move up), row 6 inside
  // it (the rows after it move down); the first three are not in sight.
  EXPECT_EQ(ys(*list), (std::vector<double>{-220, -190, -160, -130, -80, -50, -20, 30, 60, 90}));
  EXPECT_EQ(pending(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list->scroll, -220);
  EXPECT_FALSE(list->itemContainer->getChildAt(0)->get_visible());
  // Asked for by index, a row is made where it stands.
  EXPECT_EQ(list->getItemAtIndex(1)->getLabel()->get_text(), "row 1");
  EXPECT_EQ(pending(), (std::vector<int>{0, 2}));
  // Scrolled back to the top, every row is made and they follow each other.
  drag(50, 20, 50, 100);
  drag(50, 20, 50, 100);
  drag(50, 20, 50, 100);
  EXPECT_EQ(pending(), std::vector<int>{});
  EXPECT_EQ(ys(*list), (std::vector<double>{0, 30, 60, 90, 140, 170, 200, 250, 280, 310}));
  EXPECT_EQ(list->scroll, 0);
}

TEST_F(ListTest, ScrollIsRememberedAcrossRefills) {
  auto list = make(0);
  list->set_scroll(-40);
  list->addItem(row("a"));
  list->addItem(row("b"));
  EXPECT_EQ(ys(*list), (std::vector<double>{-40, -10}));
  list->clearItems();
  EXPECT_EQ(list->numItems(), 0);
  EXPECT_EQ(list->scroll, -40);
  for (const char* t : {"c", "d", "e", "f", "g"}) list->addItem(row(t));
  EXPECT_EQ(ys(*list)[0], -40);
  list->set_scroll(-10);
  EXPECT_EQ(ys(*list)[0], -10);
  list->set_scroll(NAN);
  EXPECT_EQ(ys(*list)[0], -10) << "a scroll that is no number moves nothing";
  EXPECT_EQ(list->scroll, -10);
  // A new size lays the rows out from the top; scroll waits for the next step.
  list->set_width(150);
  EXPECT_EQ(ys(*list)[0], 0);
  EXPECT_EQ(list->scroll, -10);
}

TEST_F(ListTest, ScrollbarShowsThePositionInTheRows) {
  auto empty = make(0);
  EXPECT_TRUE(empty->scrollBar->get_graphics()->nmeItems().empty());
  EXPECT_EQ(items(*empty->get_graphics(), Graphics::Item::FillItem).size(), 1u);
  EXPECT_EQ(items(*empty->listCover->get_graphics(), Graphics::Item::StrokeItem).size(), 1u);

  auto fits = make(2);  // 60 pixels of rows: a bar as long as the rows
  auto bar = items(*fits->scrollBar->get_graphics(), Graphics::Item::StrokeItem);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0]->bounds.y, 2);
  EXPECT_EQ(bar[0]->bounds.height, 60 - 4);

  auto many = make(10);
  many->set_scroll(-100);
  bar = items(*many->scrollBar->get_graphics(), Graphics::Item::StrokeItem);
  ASSERT_EQ(bar.size(), 1u);
  // 100 of 300 visible: a bar of 100² / 300, a third of the way down.
  EXPECT_NEAR(bar[0]->bounds.height, 100.0 * 100 / 300 - 4, 1);
  EXPECT_NEAR(bar[0]->bounds.y, (100 - 100.0 / 3) * 100 / 300 + 2, 1);

  // Rows that have drawn nothing leave no position to show.
  auto flat = make(0);
  auto zero = std::make_shared<ListItem>();
  flat->addItem(zero);
  EXPECT_TRUE(items(*flat->scrollBar->get_graphics(), Graphics::Item::StrokeItem).empty());
}

TEST_F(ListTest, PressesOutsideAreReportedButNotThoseOnTheListsOwnParts) {
  std::vector<std::string> outside;
  auto onOutside = rt::makeFunction(
      [&](rt::DynamicArgs a) {
        auto o = a[0].as<nme::display::DisplayObject>();
        outside.push_back(o ? o->classInfo().name() : "null");
        return rt::Dynamic();
      },
      1);
  auto list = make(0, onOutside);
  auto button = std::make_shared<ui::button::Button>();
  button->set_width(20);
  button->set_height(20);
  button->set_x(170);
  list->addItem(row("with button", button));
  auto other = make(3);
  other->set_x(300);

  click(500, 500);          // the stage
  click(350, rowY(0));      // a row of another list
  click(180, rowY(0));      // the row's button
  click(60, rowY(0) - 5);   // the row's label
  EXPECT_EQ(outside, (std::vector<std::string>{"nme.display.Stage", "ui.list.ListItem"}));
  EXPECT_EQ(selects, (std::vector<std::string>{"row 0", "with button"}));
}

TEST_F(ListTest, ModalWindowKeepsPressesFromTheList) {
  auto list = make(5);
  auto w = std::make_shared<ui::window::Window>(true, true);
  w->show();
  drag(50, rowY(1), 50, rowY(0));
  click(50, rowY(1));
  EXPECT_TRUE(selects.empty());
  EXPECT_EQ(ys(*list)[0], 0);
  w->destroy();
}

TEST_F(ListTest, DestroyLeavesNoListenerOnTheStage) {
  auto stage = app.stage();
  auto before = uitest::allListeners(*stage);
  auto list = make(3);
  EXPECT_EQ(listeners(*stage, nme::events::MouseEvent::MOUSE_DOWN), 1u);
  app.mouseDown(50, rowY(0));
  app.stepFrames(1);
  auto timer = list->selectTextTimer;
  EXPECT_TRUE(timer->get_running());
  list->destroy();
  EXPECT_EQ(uitest::allListeners(*stage), before);
  EXPECT_FALSE(timer->get_running());
  EXPECT_EQ(uitest::allListeners(*timer), 0u);
  EXPECT_EQ(uitest::allListeners(*list), 0u);
  EXPECT_EQ(list->get_numChildren(), 0);
  app.mouseUp(50, rowY(0));
  app.stepFrames(20);
  EXPECT_TRUE(selects.empty());
  lists.clear();
}

TEST_F(ListTest, RowDestroyReleasesLabelAndButton) {
  auto button = std::make_shared<ui::button::Button>();
  auto withButton = row("a", button);
  withButton->getLabel()->addEventListener(nme::events::Event::CHANGE, [](nme::events::Event&) {});
  withButton->addEventListener(nme::events::MouseEvent::CLICK, [](nme::events::MouseEvent&) {});
  auto label = withButton->getLabel();
  withButton->destroy();
  EXPECT_EQ(uitest::allListeners(*label), 0u);
  EXPECT_EQ(uitest::allListeners(*withButton), 0u);
  EXPECT_EQ(label->get_text(), "");
  EXPECT_EQ(withButton->getLabel(), label);
  EXPECT_EQ(withButton->getButton(), nullptr);
  EXPECT_EQ(uitest::allListeners(*button), 0u) << "the button was destroyed";
  EXPECT_EQ(withButton->get_numChildren(), 0);
  EXPECT_TRUE(withButton->data.isNull());

  auto bare = std::make_shared<ListItem>();
  bare->destroy();
  EXPECT_EQ(bare->get_numChildren(), 0);
}

TEST_F(ListTest, RowDrawsItsBandAndLabelInTheSelectionColours) {
  auto loose = row("loose");
  loose->draw();
  EXPECT_TRUE(loose->get_graphics()->nmeItems().empty()) << "no list, no drawing";

  auto list = make(0);
  auto r = row("item");
  double labelHeight = r->getLabel()->get_height();
  list->addItem(r);
  EXPECT_DOUBLE_EQ(r->getLabel()->get_y(), (ROW - labelHeight) * 0.5);
  r->getLabel()->set_textColor(0xABCDEF);  // changed by the owner after the row was made
  r->set_selected(true);
  auto band = items(*r->get_graphics(), Graphics::Item::FillItem);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_EQ(band[0]->paint.color, static_cast<std::uint32_t>(theme::Theme::LIST_SELECTED_ITEM_BACKGROUND_COLOR));
  EXPECT_EQ(band[0]->bounds.width, 200);
  EXPECT_EQ(band[0]->bounds.height, ROW);
  EXPECT_EQ(r->getLabel()->get_textColor(), theme::Theme::LIST_SELECTED_TEXT_COLOR);
  auto version = r->get_graphics()->nmeVersion();
  r->set_selected(true);
  r->set_itemHeight(50);
  EXPECT_EQ(r->get_graphics()->nmeVersion(), version) << "neither redraws";
  r->set_selected(false);
  band = items(*r->get_graphics(), Graphics::Item::FillItem);
  EXPECT_EQ(band[0]->paint.alpha, 0);
  EXPECT_EQ(r->getLabel()->get_textColor(), 0x123456);

  // A label taller than its row keeps its place.
  r->getLabel()->set_y(3);
  r->set_itemHeight(labelHeight - 1);
  r->draw();
  EXPECT_EQ(r->getLabel()->get_y(), 3);
}

}  // namespace

// What the widgets look like in each theme, compared with reference images
// (QN_UPDATE_FIXTURES=1 writes them anew).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "UiTestSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Record.h"
#include "support/ImageCompare.h"
#include "theme/Theme.h"
#include "ui/button/Button.h"
#include "ui/list/List.h"
#include "ui/panel/Panel.h"
#include "ui/throbber/ArcThrobber.h"
#include "ui/throbber/LoadIndicator.h"

namespace {


// Indexed by theme id: the test parameter becomes THEME_ID and also picks the name used for the
// reference image and the test, so the order here must match the ids.
const char* const THEMES[] = {"moon", "dark", "light"};

// Names of SVG files in assets/icons without the ending. The 34 entries fill exactly two rows of
// 17; a 35th would not be drawn, and another order changes the picture.
const char* const ICONS[] = {"add_document", "bin", "checked", "circle_cancel", "circle_minus", "circle_ok",
                             "circle_plus", "clear", "clone", "cloud_diff", "cloud_download", "cloud_remove",
                             "cloud_upload", "copy", "cut", "delete_document", "download-arrow", "exit",
                             "gear_settings", "info", "move", "new_file", "new_folder", "paste",
                             "pencil", "quick_access", "redo", "restore", "run", "save",
                             "search", "trash", "undo", "upload-arrow"};

class ScreenshotTest : public uitest::UiTest, public ::testing::WithParamInterface<int> {
 protected:
  ScreenshotTest() : UiTest(GetParam(), 400, 300) {}

  // The composited frame, as the window shows it.
  std::shared_ptr<nme::display::BitmapData> shot() {
    app.stepFrames(2);
    // The process id keeps test processes running at the same time from writing to the same file.
    std::string path =
        std::filesystem::temp_directory_path() / ("qn-ui-shot-" + std::to_string(::getpid()) + ".png");
    app.capture(path);
    auto image = nme::display::BitmapData::load(path);
    std::filesystem::remove(path);
    return image;
  }
  std::string fixture(const std::string& scene) const {
    return "ui/" + scene + "-" + THEMES[GetParam()] + ".png";
  }

  // The default argument is evaluated at each call, so it gives the colour of the theme the
  // constructor has just loaded.
  static rt::Dynamic themeColour(const std::string& colour = theme::Theme::BUTTON_COLOR) {
    auto context = std::make_shared<rt::Record>();
    context->set("color", rt::Dynamic(colour));
    return rt::Dynamic::fromObject(context);
  }
};

TEST_P(ScreenshotTest, MessageBox) {
  ui::window::Alert::show("Project load error", "Can't open \"demo.lua\": <the file is missing>.\nNothing was changed.",
                          300.0, 150.0);
  EXPECT_TRUE(qntest::matchesFixture(*shot(), fixture("message")));
}

TEST_P(ScreenshotTest, ConfirmationBox) {
  ui::window::Confirm::show("Confirm", "Delete to <b>Recycle Bin</b>?", nullptr, nullptr, 300.0, 120.0);
  EXPECT_TRUE(qntest::matchesFixture(*shot(), fixture("confirm")));
}

// A list with a selected row and a row with a button, a panel of every
// icon, and the two busy indicators.
TEST_P(ScreenshotTest, ListPanelAndIndicators) {
  auto stage = app.stage();
  auto list = std::make_shared<ui::list::List>();
  list->set_x(10);
  list->set_y(10);
  list->set_width(180);
  list->set_height(150);
  stage->addChild(list);
  for (int i = 0; i < 8; ++i) {
    auto label = std::make_shared<nme::text::TextField>();
    // The format is set before the text, since a default format applies to text set after it. The
    // automatic size lets get_height() below return the height the text needs.
    label->set_defaultTextFormat(
        std::make_shared<nme::text::TextFormat>(env::Env::defaultSystemFontName, 12.0, theme::Theme::LIST_TEXT_COLOR));
    label->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
    label->mouseEnabled = false;
    label->set_text("project_" + std::to_string(i) + ".lua");
    std::shared_ptr<ui::button::Button> button;
    // The other rows hand ListItem a null button. Placed at 150 and 7 mm (19.8 pixels) wide, this
    // one ends near 170, inside the list's 180.
    if (i == 2) {
      button = std::make_shared<ui::button::Button>(themeColour(theme::Theme::POPUP_WINDOW_BUTTON_COLOR));
      button->set_borderThick(0);
      button->set_width(mm(7));
      button->set_height(mm(7));
      button->set_svg(nme::Assets::getText("assets/icons/circle_minus.svg"));
      button->set_x(150);
    }
    label->set_x(6);
    auto row = std::make_shared<ui::list::ListItem>(label, button);
    row->set_itemHeight(label->get_height() + mm(2));
    list->addItem(row);
  }
  list->getItemAtIndex(1)->set_selected(true);
  list->doscroll(-12);

  // Two rows of icon buttons, each a row panel.
  for (int row = 0; row < 2; ++row) {
    auto panel = std::make_shared<ui::panel::Panel>();
    panel->left = 4;
    panel->gap = mm(1);
    // Rows are 8 mm apart, a button of 7 plus 1 free. Across, 17 buttons and 16 gaps take 135 mm
    // or 382.7 pixels, so with the left margin of 4 they end at 386.7, inside the 400 of the
    // window.
    panel->set_y(170 + row * mm(8));
    stage->addChild(panel);
    for (std::size_t i = row * 17; i < std::min<std::size_t>(std::size(ICONS), row * 17 + 17); ++i) {
      auto button = std::make_shared<ui::button::Button>(themeColour());
      button->set_borderThick(0);
      button->set_width(mm(7));
      button->set_height(mm(7));
      button->set_svg(nme::Assets::getText(std::string("assets/icons/") + ICONS[i] + ".svg"));
      panel->addChild(button);
    }
  }

  // With a speed of 1 the wheel turns on each frame, so the picture depends on the frames shot()
  // runs; another count there needs new reference images.
  ui::throbber::LoadIndicator::create(stage, 260, 70, 30, 16, 9, 4, theme::Theme::LOAD_INDICATOR_COLOR, 1);
  // The first argument is the radius, and the centre lies at half of it in both directions, here
  // 20, 20. Subtracting 20 therefore puts the centre at 340, 70.
  auto arc = std::make_shared<ui::throbber::ArcThrobber>(40, 0, 0x008000);
  arc->set_x(340 - 20);
  arc->set_y(70 - 20);
  arc->update(-90, 135);
  stage->addChild(arc);
  auto ring = std::make_shared<ui::throbber::ArcThrobber>(40, 24, 0x0000FF);
  ring->set_x(340 - 20);
  ring->set_y(130 - 20);
  ring->update(0, 270);
  stage->addChild(ring);

  EXPECT_TRUE(qntest::matchesFixture(*shot(), fixture("widgets")));
  list->destroy();
}

// The suffix gives names such as Themes/ScreenshotTest.MessageBox/dark; Google Test accepts only
// letters, digits and underscores in it.
INSTANTIATE_TEST_SUITE_P(Themes, ScreenshotTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(THEMES[info.param]); });

}  // namespace

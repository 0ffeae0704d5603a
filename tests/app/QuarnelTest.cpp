#include "app/Quarnel.h"

#include <gtest/gtest.h>

#include "app/Env.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "rt/Xml.h"

using app::Env;
using app::Quarnel;

namespace {

class QuarnelTheme : public ::testing::Test {
 protected:
  ~QuarnelTheme() override {
    Quarnel::THEME_ID = 0;
    Quarnel::makeCongigXml();
    Env::setScreenDpi(0);
  }
  nme::app::Headless app{320, 200};
};

TEST_F(QuarnelTheme, ColoursAreAssignedTogetherFromTheThemeId) {
  struct Case {
    int id, idAfter;
    int background, listBackground, titleBackground;
    const char* button;
  };
  for (Case c : {Case{1, 1, 0x515658, 0x262626, 0x515658, "#E0E0E0"}, Case{2, 2, 0xFFFFFF, 0xFFFFFF, 0xDEDEDE, "#000000"},
                 Case{0, 0, 0x293955, 0xFFFFFF, 0x293955, "#F4E578"}, Case{7, 0, 0x293955, 0xFFFFFF, 0x293955, "#F4E578"},
                 Case{-1, 0, 0x293955, 0xFFFFFF, 0x293955, "#F4E578"}}) {
    Quarnel::THEME_ID = c.id;
    auto xml = Quarnel::makeCongigXml();
    EXPECT_EQ(Quarnel::THEME_ID, c.idAfter) << c.id;
    EXPECT_EQ(Quarnel::BACKGROUND_COLOR, c.background) << c.id;
    EXPECT_EQ(Quarnel::LIST_BACKGROUND_COLOR, c.listBackground) << c.id;
    EXPECT_EQ(Quarnel::WINDOW_TITLE_BACKGROUND_COLOR, c.titleBackground) << c.id;
    EXPECT_EQ(Quarnel::BUTTON_COLOR, c.button) << c.id;
    EXPECT_EQ(Quarnel::EDITOR_RIGHT_TEXT_TAG_COLOR, Quarnel::EDITOR_RIGHT_TEXT_KEYWORD_COLOR);
    EXPECT_EQ(xml->firstElement()->get("themeid").value_or(""), std::to_string(c.idAfter));
  }
}

TEST_F(QuarnelTheme, SettingsDocumentHoldsTheStaticsAndTheWindow) {
  Env::SCALE = 1.25;
  Quarnel::EDITOR_FONT_SIZE = 14.0;
  std::string text = Quarnel::makeCongigXml()->toString();
  Env::SCALE = 1.0;
  Quarnel::EDITOR_FONT_SIZE = 12.0;
  EXPECT_EQ(text.substr(0, text.find("<window")),
            "<conf qnversion=\"2.2.0\" themeid=\"0\" uiscale=\"1.25\" editorFontSize=\"14\">");
  EXPECT_NE(text.find("w=\"320\" h=\"200\"/></conf>"), std::string::npos) << text;
}

TEST_F(QuarnelTheme, UpdateThemeSetsTheFontSizeAndTheStageColour) {
  Env::setScreenDpi(72);
  Quarnel::THEME_ID = 1;
  Quarnel::makeCongigXml();
  Quarnel::updateTheme();
  EXPECT_DOUBLE_EQ(Env::defaultSystemFontSize, 3.5 / 25.4 * 72);
  EXPECT_EQ(app.stage()->color, 0x515658u);
  Env::defaultSystemFontSize = 12;
}

}  // namespace

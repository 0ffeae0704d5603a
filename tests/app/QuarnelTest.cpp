
#include <gtest/gtest.h>

#include "env/Env.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "rt/Xml.h"
#include "theme/Settings.h"
#include "theme/Theme.h"

using env::Env;

namespace {

class QuarnelTheme : public ::testing::Test {
 protected:
  ~QuarnelTheme() override {
    theme::Theme::THEME_ID = 0;
    theme::Settings::makeCongigXml();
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
    theme::Theme::THEME_ID = c.id;
    auto xml = theme::Settings::makeCongigXml();
    EXPECT_EQ(theme::Theme::THEME_ID, c.idAfter) << c.id;
    EXPECT_EQ(theme::Theme::BACKGROUND_COLOR, c.background) << c.id;
    EXPECT_EQ(theme::Theme::LIST_BACKGROUND_COLOR, c.listBackground) << c.id;
    EXPECT_EQ(theme::Theme::WINDOW_TITLE_BACKGROUND_COLOR, c.titleBackground) << c.id;
    EXPECT_EQ(theme::Theme::BUTTON_COLOR, c.button) << c.id;
    EXPECT_EQ(theme::Theme::EDITOR_RIGHT_TEXT_TAG_COLOR, theme::Theme::EDITOR_RIGHT_TEXT_KEYWORD_COLOR);
    EXPECT_EQ(xml->firstElement()->get("themeid").value_or(""), std::to_string(c.idAfter));
  }
}

TEST_F(QuarnelTheme, SettingsDocumentHoldsTheStaticsAndTheWindow) {
  Env::SCALE = 1.25;
  theme::Settings::EDITOR_FONT_SIZE = 14.0;
  std::string text = theme::Settings::makeCongigXml()->toString();
  Env::SCALE = 1.0;
  theme::Settings::EDITOR_FONT_SIZE = 12.0;
  EXPECT_EQ(text.substr(0, text.find("<window")),
            "<conf qnversion=\"2.2.0\" themeid=\"0\" uiscale=\"1.25\" editorFontSize=\"14\">");
  EXPECT_NE(text.find("w=\"320\" h=\"200\"/></conf>"), std::string::npos) << text;
}

TEST_F(QuarnelTheme, UpdateThemeSetsTheFontSizeAndTheStageColour) {
  Env::setScreenDpi(72);
  theme::Theme::THEME_ID = 1;
  theme::Settings::makeCongigXml();
  theme::Theme::updateTheme();
  EXPECT_DOUBLE_EQ(Env::defaultSystemFontSize, 3.5 / 25.4 * 72);
  EXPECT_EQ(app.stage()->color, 0x515658u);
  Env::defaultSystemFontSize = 12;
}

// Scripts and reflection reach the settings and colours as statics of the
// main class; they are the theme package's, which the widgets read.
TEST_F(QuarnelTheme, TheMainClassReflectsTheThemesStatics) {
  const rt::ClassInfo* main = rt::Type::resolveClass("Quarnel");
  ASSERT_TRUE(main);
  rt::Dynamic q = main->value();
  theme::Theme::THEME_ID = 1;
  rt::Reflect::field(q, "makeCongigXml")();
  EXPECT_EQ(rt::Reflect::field(q, "LIST_BORDER_COLOR").asInt(), 0xBBC2C7);
  EXPECT_EQ(rt::Reflect::field(q, "BUTTON_COLOR").asString(), "#E0E0E0");
  EXPECT_EQ(rt::Reflect::field(q, "VERSION").asString(), theme::Settings::VERSION);
  rt::Reflect::setField(q, "LIST_BORDER_COLOR", 0x123456);
  rt::Reflect::setField(q, "EDITOR_FONT_SIZE", 15.5);
  EXPECT_EQ(theme::Theme::LIST_BORDER_COLOR, 0x123456);
  EXPECT_EQ(theme::Settings::EDITOR_FONT_SIZE, 15.5);
  theme::Settings::EDITOR_FONT_SIZE = 12.0;
}

}  // namespace

// The theme's colours and the settings file that names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "env/Env.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "rt/Xml.h"
#include "theme/Settings.h"
#include "theme/Theme.h"

using env::Env;

namespace {

// Checks how the theme and settings statics depend on each other. THEME_ID is the input;
// makeCongigXml corrects it, assigns the colours from it and returns the settings document, while
// readCongigXml fills the same statics from a file. Since these statics outlive a test, the
// fixture puts the theme, colours and screen density back when it is destroyed, and tests that
// touch SCALE or a font size restore those themselves.
class ThemeSettings : public ::testing::Test {
 protected:
  // The id has to be reset before makeCongigXml runs, because that call is what brings the colours
  // back in line with it.
  ~ThemeSettings() override {
    theme::Theme::THEME_ID = 0;
    theme::Settings::makeCongigXml();
    Env::setScreenDpi(0);
  }
  nme::app::Headless app{320, 200};
};

TEST_F(ThemeSettings, ColoursAreAssignedTogetherFromTheThemeId) {
  struct Case {
    int id, idAfter;
    int background, listBackground, titleBackground;
    const char* button;
  };
  // Ids outside the known themes, here 7 and -1, fall back to theme 0. The static itself is
  // rewritten, not just the colours.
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
    // The document carries the corrected id, so 7 is written as "0".
    EXPECT_EQ(xml->firstElement()->get("themeid").value_or(""), std::to_string(c.idAfter));
  }
}

TEST_F(ThemeSettings, SettingsDocumentHoldsTheStaticsAndTheWindow) {
  Env::SCALE = 1.25;
  theme::Settings::EDITOR_FONT_SIZE = 14.0;
  std::string text = theme::Settings::makeCongigXml()->toString();
  // The text is already a separate string, so the statics can be restored before it is checked.
  // The fixture's destructor does not reset these two.
  Env::SCALE = 1.0;
  theme::Settings::EDITOR_FONT_SIZE = 12.0;
  EXPECT_EQ(text.substr(0, text.find("<window")),
            "<conf qnversion=\"2.2.0\" themeid=\"0\" uiscale=\"1.25\" editorFontSize=\"14\">");
  // The window's size is that of the 320 × 200 headless app. The attributes before it are left
  // unchecked.
  EXPECT_NE(text.find("w=\"320\" h=\"200\"/></conf>"), std::string::npos) << text;
}

TEST_F(ThemeSettings, UpdateThemeSetsTheFontSizeAndTheStageColour) {
  Env::setScreenDpi(72);
  theme::Theme::THEME_ID = 1;
  // Assigns theme 1's colours; updateTheme then carries the background colour to the stage.
  theme::Settings::makeCongigXml();
  theme::Theme::updateTheme();
  // 3.5 mm at 72 dots per inch is about 9.92 pixels. No minimum of 10 applies to this value.
  EXPECT_DOUBLE_EQ(Env::defaultSystemFontSize, 3.5 / 25.4 * 72);
  EXPECT_EQ(app.stage()->color, 0x515658u);
  Env::defaultSystemFontSize = 12;
}

// A settings file in the storage directory the test binary runs with; the
// statics it sets go back to their defaults.
class SettingsFile : public ThemeSettings {
 protected:
  // A fixed density makes sizes given in millimetres the same on every machine.
  void SetUp() override { Env::setScreenDpi(72); }
  // Runs before the base destructor. Removing a file that does not exist is no error, so it does
  // not matter which files a test left.
  void TearDown() override {
    std::filesystem::remove(theme::Settings::configPath());
    std::filesystem::remove(damaged());
    Env::SCALE = 1;
    theme::Settings::EDITOR_FONT_SIZE = 12;
  }
  // A settings file of this version.
  static void writeSettings(const std::string& attributes, const std::string& inner) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything reads it. Opening it also drops what the previous case wrote.
    std::ofstream(theme::Settings::configPath(), std::ios::binary)
        << "<conf qnversion=\"" + theme::Settings::VERSION + "\" " + attributes + ">" + inner + "</conf>";
  }
  static std::string damaged() { return theme::Settings::configPath() + ".damaged"; }
};

TEST_F(SettingsFile, ValuesAsRead) {
  struct Case {
    std::string attributes, inner;
    int theme;
    double scale;
    double fontSize;  // NaN: 3.5 mm at the scale read, 10 at least
    bool setAside;
    // Whether a stored window is found. It has to be the first element: with another element ahead
    // of it, none is reported.
    bool placed;
  };
  double nan = std::nan("");
  for (const Case& c : {
           // Theme ids are read leniently: 7 and "abc" end as 0, and " 0x2", with its leading
           // space and hex prefix, is 2.
           Case{"themeid=\"7\" uiscale=\"1\" editorFontSize=\"14\"", "", 0, 1, 14, false, false},
           Case{"themeid=\"abc\" uiscale=\"1.1\"", "", 0, 1.1, nan, false, false},
           Case{"themeid=\" 0x2\" uiscale=\"1.3\" editorFontSize=\"20\"", "", 2, 1.3, 20, false, false},
           // An unreadable value takes its default; the rest of the file is
           // used and the file stays.
           Case{"themeid=\"2\" uiscale=\"x\" editorFontSize=\"20\"", "<window w=\"300\" h=\"200\"/>", 2, 1, 20, false,
                true},
           Case{"themeid=\"1\" uiscale=\"1.2\" editorFontSize=\"big\"", "<window w=\"300\" h=\"200\"/>", 1, 1.2, nan,
                false, true},
           // A scale that would break every size is brought into range.
           Case{"uiscale=\"0\" editorFontSize=\"12\"", "", 0, 0.75, 12, false, false},
           Case{"uiscale=\"1\"", "<other/><window w=\"300\" h=\"200\"/>", 0, 1, nan, false, false},
           Case{"uiscale=\"1\"", "<window w=\"300\" h=\"200\"/>", 0, 1, nan, false, true},
       }) {
    writeSettings(c.attributes, c.inner);
    // Back to the defaults for each case, so a value missing from the file cannot pass by being
    // left over from the case before.
    theme::Theme::THEME_ID = 0;
    Env::SCALE = 1;
    theme::Settings::EDITOR_FONT_SIZE = 12;
    auto stored = theme::Settings::readCongigXml();
    theme::Settings::makeCongigXml();
    EXPECT_EQ(theme::Theme::THEME_ID, c.theme) << c.attributes;
    EXPECT_DOUBLE_EQ(Env::SCALE, c.scale) << c.attributes;
    // Has to follow the read, as the conversion uses the scale just set. At scale 1 the 9.92
    // pixels are raised to 10; at 1.1 they are 10.913, rounded to 10.91.
    double font =
        std::isnan(c.fontSize) ? std::max(10.0, std::floor(Env::mmToPixels(3.5) * 100 + 0.5) / 100) : c.fontSize;
    if (!(c.setAside && std::isnan(c.fontSize))) {
      EXPECT_DOUBLE_EQ(theme::Settings::EDITOR_FONT_SIZE, font) << c.attributes;
    }
    EXPECT_EQ(std::filesystem::exists(damaged()), c.setAside) << c.attributes;
    EXPECT_EQ(stored.window != nullptr, c.placed) << c.attributes;
    // The version stays as read before a failure.
    EXPECT_EQ(stored.version, theme::Settings::VERSION) << c.attributes;
    std::filesystem::remove(damaged());
  }
}

}  // namespace

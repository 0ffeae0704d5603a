#include <gtest/gtest.h>

#include "env/Env.h"
#include "nme/app/Headless.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "theme/Settings.h"
#include "theme/Theme.h"

namespace {

class QuarnelStatics : public ::testing::Test {
 protected:
  ~QuarnelStatics() override {
    theme::Theme::THEME_ID = 0;
    theme::Settings::makeCongigXml();
    env::Env::setScreenDpi(0);
  }
  nme::app::Headless app{320, 200};
};

// Scripts and reflection reach the settings and colours as statics of the
// main class; they are the theme package's, which the widgets read.
TEST_F(QuarnelStatics, TheMainClassReflectsTheThemesStatics) {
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

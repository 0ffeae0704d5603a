#include "app/Quarnel.h"

#include "app/Env.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"
#include "rt/Xml.h"

namespace app {

const std::string Quarnel::VERSION = "2.2.0";
double Quarnel::EDITOR_FONT_SIZE = 12.0;
int Quarnel::THEME_ID = 0;

namespace {

// One theme's colours, in the order of the statics.
struct Theme {
  int background, windowTitleBackground;
  const char* button;
  const char* popupWindowButton;
  int menuFont, loadIndicator, listBackground, listScrollbar, listBorder, listText, listSelectedText,
      listDisabledText, listSelectedItemBackground, editorSelectorBorder, editorBorder, editorLeftBackground,
      editorLeftText, editorRightBackground, editorRightText, editorRightTextComment, editorRightTextString,
      editorRightTextKeyword, editorRightTextTag, editorRightTextOperator, editorRightTextAttr, editorRightTextCdata,
      assistantbarBackground, assistantbarLine, assistantbarText;
};

constexpr Theme THEMES[] = {
    // Moon
    {0x293955, 0x293955, "#F4E578", "#000000", 0xFFFFFF, 0x000000, 0xFFFFFF, 0x293955, 0x000000, 0x000000, 0x000000,
     0x737373, 0xD6D6D6, 0x0000FF, 0x000000, 0xDEDEDE, 0xFF0000, 0xFFFFFF, 0x000000, 0x7F7F7F, 0x008000, 0x000080,
     0x000080, 0x0000FF, 0x810C79, 0x964B00, 0xFFFFFF, 0x000000, 0x000000},
    // Dark
    {0x515658, 0x515658, "#E0E0E0", "#E0E0E0", 0xBBC2C7, 0x000000, 0x262626, 0xBBC2C7, 0xBBC2C7, 0xBBC2C7, 0x262626,
     0x737373, 0xD6D6D6, 0xFFFF00, 0x989A9B, 0x202020, 0x62625E, 0x202020, 0xA2AC97, 0x616258, 0x169381, 0xDD2867,
     0xDD2867, 0xFFFFFF, 0xA2AC97, 0x964B00, 0x515658, 0xBBC2C7, 0xE0E0E0},
    // Light
    {0xFFFFFF, 0xDEDEDE, "#000000", "#000000", 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000,
     0x737373, 0xD6D6D6, 0x0000FF, 0x000000, 0xDEDEDE, 0xFF0000, 0xFFFFFF, 0x000000, 0x7F7F7F, 0x008000, 0x000080,
     0x000080, 0x0000FF, 0x810C79, 0x964B00, 0xFFFFFF, 0x000000, 0x000000},
};

constexpr const Theme& MOON = THEMES[0];

void assignTheme(const Theme& t) {
  Quarnel::BACKGROUND_COLOR = t.background;
  Quarnel::WINDOW_TITLE_BACKGROUND_COLOR = t.windowTitleBackground;
  Quarnel::BUTTON_COLOR = t.button;
  Quarnel::POPUP_WINDOW_BUTTON_COLOR = t.popupWindowButton;
  Quarnel::MENU_FONT_COLOR = t.menuFont;
  Quarnel::LOAD_INDICATOR_COLOR = t.loadIndicator;
  Quarnel::LIST_BACKGROUND_COLOR = t.listBackground;
  Quarnel::LIST_SCROLLBAR_COLOR = t.listScrollbar;
  Quarnel::LIST_BORDER_COLOR = t.listBorder;
  Quarnel::LIST_TEXT_COLOR = t.listText;
  Quarnel::LIST_SELECTED_TEXT_COLOR = t.listSelectedText;
  Quarnel::LIST_DISABLED_TEXT_COLOR = t.listDisabledText;
  Quarnel::LIST_SELECTED_ITEM_BACKGROUND_COLOR = t.listSelectedItemBackground;
  Quarnel::EDITOR_SELECTOR_BORDER_COLOR = t.editorSelectorBorder;
  Quarnel::EDITOR_BORDER_COLOR = t.editorBorder;
  Quarnel::EDITOR_LEFT_BACKGROUND_COLOR = t.editorLeftBackground;
  Quarnel::EDITOR_LEFT_TEXT_COLOR = t.editorLeftText;
  Quarnel::EDITOR_RIGHT_BACKGROUND_COLOR = t.editorRightBackground;
  Quarnel::EDITOR_RIGHT_TEXT_COLOR = t.editorRightText;
  Quarnel::EDITOR_RIGHT_TEXT_COMMENT_COLOR = t.editorRightTextComment;
  Quarnel::EDITOR_RIGHT_TEXT_STRING_COLOR = t.editorRightTextString;
  Quarnel::EDITOR_RIGHT_TEXT_KEYWORD_COLOR = t.editorRightTextKeyword;
  Quarnel::EDITOR_RIGHT_TEXT_TAG_COLOR = t.editorRightTextTag;
  Quarnel::EDITOR_RIGHT_TEXT_OPERATOR_COLOR = t.editorRightTextOperator;
  Quarnel::EDITOR_RIGHT_TEXT_ATTR_COLOR = t.editorRightTextAttr;
  Quarnel::EDITOR_RIGHT_TEXT_CDATA_COLOR = t.editorRightTextCdata;
  Quarnel::ASSISTANTBAR_BACKGROUND_COLOR = t.assistantbarBackground;
  Quarnel::ASSISTANTBAR_LINE_COLOR = t.assistantbarLine;
  Quarnel::ASSISTANTBAR_TEXT_COLOR = t.assistantbarText;
}

std::shared_ptr<nme::display::Stage> rootStage() {
  auto current = nme::Lib::get_current();
  return current ? current->get_stage() : nullptr;
}

}  // namespace

int Quarnel::BACKGROUND_COLOR = MOON.background;
int Quarnel::WINDOW_TITLE_BACKGROUND_COLOR = MOON.windowTitleBackground;
std::string Quarnel::BUTTON_COLOR = MOON.button;
std::string Quarnel::POPUP_WINDOW_BUTTON_COLOR = MOON.popupWindowButton;
int Quarnel::MENU_FONT_COLOR = MOON.menuFont;
int Quarnel::LOAD_INDICATOR_COLOR = MOON.loadIndicator;
int Quarnel::LIST_BACKGROUND_COLOR = MOON.listBackground;
int Quarnel::LIST_SCROLLBAR_COLOR = MOON.listScrollbar;
int Quarnel::LIST_BORDER_COLOR = MOON.listBorder;
int Quarnel::LIST_TEXT_COLOR = MOON.listText;
int Quarnel::LIST_SELECTED_TEXT_COLOR = MOON.listSelectedText;
int Quarnel::LIST_DISABLED_TEXT_COLOR = MOON.listDisabledText;
int Quarnel::LIST_SELECTED_ITEM_BACKGROUND_COLOR = MOON.listSelectedItemBackground;
int Quarnel::EDITOR_SELECTOR_BORDER_COLOR = MOON.editorSelectorBorder;
int Quarnel::EDITOR_BORDER_COLOR = MOON.editorBorder;
int Quarnel::EDITOR_LEFT_BACKGROUND_COLOR = MOON.editorLeftBackground;
int Quarnel::EDITOR_LEFT_TEXT_COLOR = MOON.editorLeftText;
int Quarnel::EDITOR_RIGHT_BACKGROUND_COLOR = MOON.editorRightBackground;
int Quarnel::EDITOR_RIGHT_TEXT_COLOR = MOON.editorRightText;
int Quarnel::EDITOR_RIGHT_TEXT_COMMENT_COLOR = MOON.editorRightTextComment;
int Quarnel::EDITOR_RIGHT_TEXT_STRING_COLOR = MOON.editorRightTextString;
int Quarnel::EDITOR_RIGHT_TEXT_KEYWORD_COLOR = MOON.editorRightTextKeyword;
int Quarnel::EDITOR_RIGHT_TEXT_TAG_COLOR = MOON.editorRightTextTag;
int Quarnel::EDITOR_RIGHT_TEXT_OPERATOR_COLOR = MOON.editorRightTextOperator;
int Quarnel::EDITOR_RIGHT_TEXT_ATTR_COLOR = MOON.editorRightTextAttr;
int Quarnel::EDITOR_RIGHT_TEXT_CDATA_COLOR = MOON.editorRightTextCdata;
int Quarnel::ASSISTANTBAR_BACKGROUND_COLOR = MOON.assistantbarBackground;
int Quarnel::ASSISTANTBAR_LINE_COLOR = MOON.assistantbarLine;
int Quarnel::ASSISTANTBAR_TEXT_COLOR = MOON.assistantbarText;

std::shared_ptr<rt::Xml> Quarnel::makeCongigXml() {
  if (THEME_ID < 0 || THEME_ID >= static_cast<int>(std::size(THEMES))) THEME_ID = 0;
  assignTheme(THEMES[THEME_ID]);
  int x = 0, y = 0, w = 0, h = 0;
  if (auto window = nme::app::Application::get_window()) {
    x = window->get_x();
    y = window->get_y();
    w = window->get_width();
    h = window->get_height();
  }
  std::string text = "<conf qnversion=\"" + VERSION + "\" themeid=\"" + std::to_string(THEME_ID) + "\" uiscale=\"" +
                     rt::NumberText::floatToString(Env::SCALE) + "\" editorFontSize=\"" +
                     rt::NumberText::floatToString(EDITOR_FONT_SIZE) + "\"><window x=\"" + std::to_string(x) +
                     "\" y=\"" + std::to_string(y) + "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
                     "\"/></conf>";
  return rt::Xml::parse(text);
}

void Quarnel::updateTheme() {
  Env::defaultSystemFontSize = Env::mmToPixels(3.5);
  if (auto stage = rootStage()) stage->color = static_cast<std::uint32_t>(BACKGROUND_COLOR);
}

QN_REGISTER_CLASS(Quarnel, "Quarnel", nme::display::Sprite) {
  c.staticField("VERSION", &Quarnel::VERSION);
  c.staticField("EDITOR_FONT_SIZE", &Quarnel::EDITOR_FONT_SIZE);
  c.staticField("THEME_ID", &Quarnel::THEME_ID);
  c.staticField("BACKGROUND_COLOR", &Quarnel::BACKGROUND_COLOR);
  c.staticField("WINDOW_TITLE_BACKGROUND_COLOR", &Quarnel::WINDOW_TITLE_BACKGROUND_COLOR);
  c.staticField("BUTTON_COLOR", &Quarnel::BUTTON_COLOR);
  c.staticField("POPUP_WINDOW_BUTTON_COLOR", &Quarnel::POPUP_WINDOW_BUTTON_COLOR);
  c.staticField("MENU_FONT_COLOR", &Quarnel::MENU_FONT_COLOR);
  c.staticField("LOAD_INDICATOR_COLOR", &Quarnel::LOAD_INDICATOR_COLOR);
  c.staticField("LIST_BACKGROUND_COLOR", &Quarnel::LIST_BACKGROUND_COLOR);
  c.staticField("LIST_SCROLLBAR_COLOR", &Quarnel::LIST_SCROLLBAR_COLOR);
  c.staticField("LIST_BORDER_COLOR", &Quarnel::LIST_BORDER_COLOR);
  c.staticField("LIST_TEXT_COLOR", &Quarnel::LIST_TEXT_COLOR);
  c.staticField("LIST_SELECTED_TEXT_COLOR", &Quarnel::LIST_SELECTED_TEXT_COLOR);
  c.staticField("LIST_DISABLED_TEXT_COLOR", &Quarnel::LIST_DISABLED_TEXT_COLOR);
  c.staticField("LIST_SELECTED_ITEM_BACKGROUND_COLOR", &Quarnel::LIST_SELECTED_ITEM_BACKGROUND_COLOR);
  c.staticField("EDITOR_SELECTOR_BORDER_COLOR", &Quarnel::EDITOR_SELECTOR_BORDER_COLOR);
  c.staticField("EDITOR_BORDER_COLOR", &Quarnel::EDITOR_BORDER_COLOR);
  c.staticField("EDITOR_LEFT_BACKGROUND_COLOR", &Quarnel::EDITOR_LEFT_BACKGROUND_COLOR);
  c.staticField("EDITOR_LEFT_TEXT_COLOR", &Quarnel::EDITOR_LEFT_TEXT_COLOR);
  c.staticField("EDITOR_RIGHT_BACKGROUND_COLOR", &Quarnel::EDITOR_RIGHT_BACKGROUND_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_COMMENT_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_COMMENT_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_STRING_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_STRING_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_KEYWORD_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_KEYWORD_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_TAG_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_TAG_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_OPERATOR_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_OPERATOR_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_ATTR_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_ATTR_COLOR);
  c.staticField("EDITOR_RIGHT_TEXT_CDATA_COLOR", &Quarnel::EDITOR_RIGHT_TEXT_CDATA_COLOR);
  c.staticField("ASSISTANTBAR_BACKGROUND_COLOR", &Quarnel::ASSISTANTBAR_BACKGROUND_COLOR);
  c.staticField("ASSISTANTBAR_LINE_COLOR", &Quarnel::ASSISTANTBAR_LINE_COLOR);
  c.staticField("ASSISTANTBAR_TEXT_COLOR", &Quarnel::ASSISTANTBAR_TEXT_COLOR);
  c.staticMethod("makeCongigXml", &Quarnel::makeCongigXml);
  c.staticMethod("updateTheme", &Quarnel::updateTheme);
}

}  // namespace app

#include "theme/Theme.h"

#include <cstdint>
#include <iterator>

#include "env/Env.h"
#include "nme/Lib.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"

namespace theme {

int Theme::THEME_ID = 0;

namespace {

// One theme's colours, in the order of the statics.
struct Colours {
  int background, windowTitleBackground;
  const char* button;
  const char* popupWindowButton;
  int menuFont, loadIndicator, listBackground, listScrollbar, listBorder, listText, listSelectedText,
      listDisabledText, listSelectedItemBackground, editorSelectorBorder, editorBorder, editorLeftBackground,
      editorLeftText, editorRightBackground, editorRightText, editorRightTextComment, editorRightTextString,
      editorRightTextKeyword, editorRightTextTag, editorRightTextOperator, editorRightTextAttr, editorRightTextCdata,
      assistantbarBackground, assistantbarLine, assistantbarText;
};

constexpr Colours THEMES[] = {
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

constexpr const Colours& MOON = THEMES[0];

void assignTheme(const Colours& t) {
  Theme::BACKGROUND_COLOR = t.background;
  Theme::WINDOW_TITLE_BACKGROUND_COLOR = t.windowTitleBackground;
  Theme::BUTTON_COLOR = t.button;
  Theme::POPUP_WINDOW_BUTTON_COLOR = t.popupWindowButton;
  Theme::MENU_FONT_COLOR = t.menuFont;
  Theme::LOAD_INDICATOR_COLOR = t.loadIndicator;
  Theme::LIST_BACKGROUND_COLOR = t.listBackground;
  Theme::LIST_SCROLLBAR_COLOR = t.listScrollbar;
  Theme::LIST_BORDER_COLOR = t.listBorder;
  Theme::LIST_TEXT_COLOR = t.listText;
  Theme::LIST_SELECTED_TEXT_COLOR = t.listSelectedText;
  Theme::LIST_DISABLED_TEXT_COLOR = t.listDisabledText;
  Theme::LIST_SELECTED_ITEM_BACKGROUND_COLOR = t.listSelectedItemBackground;
  Theme::EDITOR_SELECTOR_BORDER_COLOR = t.editorSelectorBorder;
  Theme::EDITOR_BORDER_COLOR = t.editorBorder;
  Theme::EDITOR_LEFT_BACKGROUND_COLOR = t.editorLeftBackground;
  Theme::EDITOR_LEFT_TEXT_COLOR = t.editorLeftText;
  Theme::EDITOR_RIGHT_BACKGROUND_COLOR = t.editorRightBackground;
  Theme::EDITOR_RIGHT_TEXT_COLOR = t.editorRightText;
  Theme::EDITOR_RIGHT_TEXT_COMMENT_COLOR = t.editorRightTextComment;
  Theme::EDITOR_RIGHT_TEXT_STRING_COLOR = t.editorRightTextString;
  Theme::EDITOR_RIGHT_TEXT_KEYWORD_COLOR = t.editorRightTextKeyword;
  Theme::EDITOR_RIGHT_TEXT_TAG_COLOR = t.editorRightTextTag;
  Theme::EDITOR_RIGHT_TEXT_OPERATOR_COLOR = t.editorRightTextOperator;
  Theme::EDITOR_RIGHT_TEXT_ATTR_COLOR = t.editorRightTextAttr;
  Theme::EDITOR_RIGHT_TEXT_CDATA_COLOR = t.editorRightTextCdata;
  Theme::ASSISTANTBAR_BACKGROUND_COLOR = t.assistantbarBackground;
  Theme::ASSISTANTBAR_LINE_COLOR = t.assistantbarLine;
  Theme::ASSISTANTBAR_TEXT_COLOR = t.assistantbarText;
}

std::shared_ptr<nme::display::Stage> rootStage() {
  auto current = nme::Lib::get_current();
  return current ? current->get_stage() : nullptr;
}

}  // namespace

int Theme::BACKGROUND_COLOR = MOON.background;
int Theme::WINDOW_TITLE_BACKGROUND_COLOR = MOON.windowTitleBackground;
std::string Theme::BUTTON_COLOR = MOON.button;
std::string Theme::POPUP_WINDOW_BUTTON_COLOR = MOON.popupWindowButton;
int Theme::MENU_FONT_COLOR = MOON.menuFont;
int Theme::LOAD_INDICATOR_COLOR = MOON.loadIndicator;
int Theme::LIST_BACKGROUND_COLOR = MOON.listBackground;
int Theme::LIST_SCROLLBAR_COLOR = MOON.listScrollbar;
int Theme::LIST_BORDER_COLOR = MOON.listBorder;
int Theme::LIST_TEXT_COLOR = MOON.listText;
int Theme::LIST_SELECTED_TEXT_COLOR = MOON.listSelectedText;
int Theme::LIST_DISABLED_TEXT_COLOR = MOON.listDisabledText;
int Theme::LIST_SELECTED_ITEM_BACKGROUND_COLOR = MOON.listSelectedItemBackground;
int Theme::EDITOR_SELECTOR_BORDER_COLOR = MOON.editorSelectorBorder;
int Theme::EDITOR_BORDER_COLOR = MOON.editorBorder;
int Theme::EDITOR_LEFT_BACKGROUND_COLOR = MOON.editorLeftBackground;
int Theme::EDITOR_LEFT_TEXT_COLOR = MOON.editorLeftText;
int Theme::EDITOR_RIGHT_BACKGROUND_COLOR = MOON.editorRightBackground;
int Theme::EDITOR_RIGHT_TEXT_COLOR = MOON.editorRightText;
int Theme::EDITOR_RIGHT_TEXT_COMMENT_COLOR = MOON.editorRightTextComment;
int Theme::EDITOR_RIGHT_TEXT_STRING_COLOR = MOON.editorRightTextString;
int Theme::EDITOR_RIGHT_TEXT_KEYWORD_COLOR = MOON.editorRightTextKeyword;
int Theme::EDITOR_RIGHT_TEXT_TAG_COLOR = MOON.editorRightTextTag;
int Theme::EDITOR_RIGHT_TEXT_OPERATOR_COLOR = MOON.editorRightTextOperator;
int Theme::EDITOR_RIGHT_TEXT_ATTR_COLOR = MOON.editorRightTextAttr;
int Theme::EDITOR_RIGHT_TEXT_CDATA_COLOR = MOON.editorRightTextCdata;
int Theme::ASSISTANTBAR_BACKGROUND_COLOR = MOON.assistantbarBackground;
int Theme::ASSISTANTBAR_LINE_COLOR = MOON.assistantbarLine;
int Theme::ASSISTANTBAR_TEXT_COLOR = MOON.assistantbarText;

void Theme::select() {
  if (THEME_ID < 0 || THEME_ID >= static_cast<int>(std::size(THEMES))) THEME_ID = 0;
  assignTheme(THEMES[THEME_ID]);
}

void Theme::updateTheme() {
  env::Env::defaultSystemFontSize = env::Env::mmToPixels(3.5);
  if (auto stage = rootStage()) stage->color = static_cast<std::uint32_t>(BACKGROUND_COLOR);
}

}  // namespace theme

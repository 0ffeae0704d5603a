#pragma once

#include <string>

namespace theme {

// The colour theme the widgets and views read when they build themselves:
// the colours of the default theme (Moon) until select assigns the ones of
// THEME_ID. Nothing is told when they change, so a new theme shows in what
// is built afterwards. The main class reflects these statics under its own
// name; the shell sets them, everything below it reads them.
class Theme {
 public:
  // 0 "Moon", 1 "Dark", 2 "Light".
  static int THEME_ID;

  // 24-bit RGB colours, except the two button colours, which are "#RRGGBB"
  // texts for the icon templates.
  static int BACKGROUND_COLOR;
  static int WINDOW_TITLE_BACKGROUND_COLOR;
  static std::string BUTTON_COLOR;
  static std::string POPUP_WINDOW_BUTTON_COLOR;
  static int MENU_FONT_COLOR;
  static int LOAD_INDICATOR_COLOR;
  static int LIST_BACKGROUND_COLOR;
  static int LIST_SCROLLBAR_COLOR;
  static int LIST_BORDER_COLOR;
  static int LIST_TEXT_COLOR;
  static int LIST_SELECTED_TEXT_COLOR;
  static int LIST_DISABLED_TEXT_COLOR;
  static int LIST_SELECTED_ITEM_BACKGROUND_COLOR;
  static int EDITOR_SELECTOR_BORDER_COLOR;
  static int EDITOR_BORDER_COLOR;
  static int EDITOR_LEFT_BACKGROUND_COLOR;
  static int EDITOR_LEFT_TEXT_COLOR;
  static int EDITOR_RIGHT_BACKGROUND_COLOR;
  static int EDITOR_RIGHT_TEXT_COLOR;
  static int EDITOR_RIGHT_TEXT_COMMENT_COLOR;
  static int EDITOR_RIGHT_TEXT_STRING_COLOR;
  static int EDITOR_RIGHT_TEXT_KEYWORD_COLOR;
  static int EDITOR_RIGHT_TEXT_TAG_COLOR;
  static int EDITOR_RIGHT_TEXT_OPERATOR_COLOR;
  static int EDITOR_RIGHT_TEXT_ATTR_COLOR;
  static int EDITOR_RIGHT_TEXT_CDATA_COLOR;
  static int ASSISTANTBAR_BACKGROUND_COLOR;
  static int ASSISTANTBAR_LINE_COLOR;
  static int ASSISTANTBAR_TEXT_COLOR;

  // Assigns the colours of THEME_ID; an unknown id becomes 0 first.
  static void select();
  // The default font size from 3.5 mm, and the stage's colour from the
  // theme; the colours are assigned before (select).
  static void updateTheme();
};

}  // namespace theme

#pragma once

#include <string>

namespace theme {

// Every colour of the theme, once, in order: a 24-bit RGB number or a text.
// The statics, the themes, their assignment and the main class's reflection
// are all made from this list.
#define QN_THEME_COLOURS(NUMBER, TEXT) \
  NUMBER(BACKGROUND_COLOR) \
  NUMBER(WINDOW_TITLE_BACKGROUND_COLOR) \
  TEXT(BUTTON_COLOR) \
  TEXT(POPUP_WINDOW_BUTTON_COLOR) \
  NUMBER(MENU_FONT_COLOR) \
  NUMBER(LOAD_INDICATOR_COLOR) \
  NUMBER(LIST_BACKGROUND_COLOR) \
  NUMBER(LIST_SCROLLBAR_COLOR) \
  NUMBER(LIST_BORDER_COLOR) \
  NUMBER(LIST_TEXT_COLOR) \
  NUMBER(LIST_SELECTED_TEXT_COLOR) \
  NUMBER(LIST_DISABLED_TEXT_COLOR) \
  NUMBER(LIST_SELECTED_ITEM_BACKGROUND_COLOR) \
  NUMBER(EDITOR_SELECTOR_BORDER_COLOR) \
  NUMBER(EDITOR_BORDER_COLOR) \
  NUMBER(EDITOR_LEFT_BACKGROUND_COLOR) \
  NUMBER(EDITOR_LEFT_TEXT_COLOR) \
  NUMBER(EDITOR_RIGHT_BACKGROUND_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_COMMENT_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_STRING_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_KEYWORD_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_TAG_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_OPERATOR_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_ATTR_COLOR) \
  NUMBER(EDITOR_RIGHT_TEXT_CDATA_COLOR) \
  NUMBER(ASSISTANTBAR_BACKGROUND_COLOR) \
  NUMBER(ASSISTANTBAR_LINE_COLOR) \
  NUMBER(ASSISTANTBAR_TEXT_COLOR)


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
#define QN_THEME_NUMBER(name) static int name;
#define QN_THEME_TEXT(name) static std::string name;
  QN_THEME_COLOURS(QN_THEME_NUMBER, QN_THEME_TEXT)
#undef QN_THEME_NUMBER
#undef QN_THEME_TEXT

  // Assigns the colours of THEME_ID; an unknown id becomes 0 first.
  static void select();
  // The default font size from 3.5 mm, and the stage's colour from the
  // theme; the colours are assigned before (select).
  static void updateTheme();
};

}  // namespace theme

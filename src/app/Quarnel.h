#pragma once

#include <memory>
#include <string>

#include "nme/display/Sprite.h"

namespace rt {
class Xml;
}

namespace app {

// The program's main class. For now it holds the settings and the theme
// colours that the widgets and the code editors read. The colours are
// those of the default theme (Moon) until makeCongigXml assigns the ones
// of THEME_ID.
class Quarnel : public nme::display::Sprite {
  QN_OBJECT(Quarnel)
 public:
  static const std::string VERSION;
  static double EDITOR_FONT_SIZE;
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

  // Assigns the theme colours of THEME_ID (an unknown id becomes 0), then
  // returns the settings as an XML document: the element conf with the
  // version, theme, UI scale and editor font size, and inside it the
  // element window with the main window's position and size.
  static std::shared_ptr<rt::Xml> makeCongigXml();
  // The default font size from 3.5 mm, and the stage's colour from the
  // theme; the colours are assigned before (makeCongigXml).
  static void updateTheme();
};

}  // namespace app

#pragma once

#include "nme/display/Sprite.h"

namespace app {

// The program's main class. For now it holds the settings and theme values
// that the code editors read; the values are those of the default theme
// (Moon) until the settings assign another.
class Quarnel : public nme::display::Sprite {
  QN_OBJECT(Quarnel)
 public:
  static double EDITOR_FONT_SIZE;
  static int THEME_ID;

  static int EDITOR_BORDER_COLOR;
  static int EDITOR_LEFT_BACKGROUND_COLOR;
  static int EDITOR_LEFT_TEXT_COLOR;
  static int EDITOR_RIGHT_BACKGROUND_COLOR;
  static int EDITOR_RIGHT_TEXT_COLOR;
  static int EDITOR_RIGHT_TEXT_COMMENT_COLOR;
  static int EDITOR_RIGHT_TEXT_STRING_COLOR;
  static int EDITOR_RIGHT_TEXT_KEYWORD_COLOR;
  static int EDITOR_RIGHT_TEXT_OPERATOR_COLOR;
  static int EDITOR_RIGHT_TEXT_TAG_COLOR;
  static int EDITOR_RIGHT_TEXT_ATTR_COLOR;
  static int EDITOR_RIGHT_TEXT_CDATA_COLOR;
};

}  // namespace app

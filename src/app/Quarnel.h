#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/display/Sprite.h"

namespace rt {
class Xml;
}
namespace nme::display {
class Stage;
}
namespace view {
class ProjectListView;
}

namespace app {

// The program's main class: put at the root of the display list once the
// window is ready, it runs the start-up (settings, theme, window placement,
// the samples project, the home screen). Its statics hold the settings and
// the theme colours that the widgets and views read when they are built;
// the colours are those of the default theme (Moon) until makeCongigXml
// assigns the ones of THEME_ID.
//
// The settings and colours are defined with app; the start-up, which builds
// the screens, lives in the layer above them (QuarnelMain.cpp).
class Quarnel : public nme::display::Sprite {
  QN_OBJECT(Quarnel)
 public:
  Quarnel();

  // The home screen; null until it is first built.
  std::shared_ptr<view::ProjectListView> projectListView;

  void addedToStage(const rt::Dynamic& event);
  // The start-up sequence, once.
  void defaultMode();
  // Builds a new home screen and shows it.
  void showProjects();

  // Blend factors of the stage's first GPU context, when it has one.
  static void setStage3D(const std::shared_ptr<nme::display::Stage>& stage);
  // Each puts a new main class on the root display object.
  static void main();
  static void create();

  static const std::string VERSION;
  // The UI scale the settings allow.
  static const double MIN_UI_SCALE;
  static const double MAX_UI_SCALE;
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
  // Writes the document compactly to "qn_config.xml" in the application
  // storage directory, which it makes when missing. A failure is logged
  // and swallowed.
  static void saveCongigXml(const std::shared_ptr<rt::Xml>& xml);
  // The default font size from 3.5 mm, and the stage's colour from the
  // theme; the colours are assigned before (makeCongigXml).
  static void updateTheme();

  // What reading the settings file found besides the statics it set.
  struct StoredSettings {
    std::optional<std::string> version;  // null when absent or unreadable
    std::shared_ptr<rt::Xml> window;     // the window element, or null
  };
  // Reads "qn_config.xml" when it exists and sets THEME_ID, Env::SCALE and
  // EDITOR_FONT_SIZE from it. A file that cannot be used is logged and set
  // aside as "qn_config.xml.damaged", so that the next save replaces it;
  // the values read before the failure stay.
  static StoredSettings readCongigXml();
  static std::string configPath();
  // A whole number of the settings file: leading blanks, a sign, decimal
  // digits or "0x" and hexadecimal ones; the rest is ignored, and no number
  // gives 0.
  static int settingInt(const std::optional<std::string>& text);
  // The size of 3.5 mm in pixels to two decimals, halves up.
  static double defaultEditorFontSize();
};

}  // namespace app

#pragma once

#include <memory>
#include <optional>
#include <string>

namespace rt {
class Xml;
}

namespace theme {

// The user's settings and the file that keeps them, "qn_config.xml" in the
// application storage directory: the theme, the UI scale, the editor font
// size, the window's place and the version that wrote it. The main class
// reflects these statics and functions under its own name.
class Settings {
 public:
  static const std::string VERSION;
  // The UI scale the settings allow.
  static const double MIN_UI_SCALE;
  static const double MAX_UI_SCALE;
  // The editor font sizes the settings dialog accepts.
  static const double MIN_EDITOR_FONT_SIZE;
  static const double MAX_EDITOR_FONT_SIZE;
  static double EDITOR_FONT_SIZE;

  // Assigns the theme colours of THEME_ID (an unknown id becomes 0), then
  // returns the settings as an XML document: the element conf with the
  // version, theme, UI scale and editor font size, and inside it the
  // element window with the main window's position and size.
  static std::shared_ptr<rt::Xml> makeCongigXml();
  // Writes the document compactly to "qn_config.xml" in the application
  // storage directory, which it makes when missing. A failure is logged
  // and swallowed. A file that start-up could not read is not replaced
  // while it stays unreadable.
  static void saveCongigXml(const std::shared_ptr<rt::Xml>& xml);

  // What reading the settings file found besides the statics it set.
  struct StoredSettings {
    std::optional<std::string> version;  // null when absent or unreadable
    std::shared_ptr<rt::Xml> window;     // the window element, or null
    // Why the file could not be read at all, for the user; null when it
    // was read or there was none.
    std::optional<std::string> unreadable;
  };
  // Reads "qn_config.xml" when it exists and sets THEME_ID, Env::SCALE and
  // EDITOR_FONT_SIZE from it. A file whose content cannot be used is logged
  // and set aside as "qn_config.xml.damaged", so that the next save
  // replaces it; the values read before the failure stay. A file that
  // cannot be read at all is logged and left where it is; the defaults
  // stay.
  static StoredSettings readCongigXml();
  static std::string configPath();
  // A whole number of the settings file: leading blanks, a sign, decimal
  // digits or "0x" and hexadecimal ones; the rest is ignored, and no number
  // gives 0.
  static int settingInt(const std::optional<std::string>& text);
  // The size of 3.5 mm in pixels to two decimals, halves up, brought into
  // the range the settings dialog takes (under 10 pixels at 72 dpi): the
  // dialog then offers the size in use as it is.
  static double defaultEditorFontSize();
};

}  // namespace theme

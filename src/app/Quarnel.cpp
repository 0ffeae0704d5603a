#include "app/Quarnel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "app/Env.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/filesystem/File.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/Std.h"
#include "rt/Trace.h"
#include "rt/Xml.h"
#include "sys/FileSystem.h"
#include "sys/io/File.h"

namespace app {

const std::string Quarnel::VERSION = "2.2.0";
const double Quarnel::MIN_UI_SCALE = 0.75;
const double Quarnel::MAX_UI_SCALE = 1.3;
double Quarnel::EDITOR_FONT_SIZE = 12.0;
int Quarnel::THEME_ID = 0;

namespace {

constexpr const char* CONFIG_FILE = "qn_config.xml";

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

std::string Quarnel::configPath() {
  return nme::filesystem::File::get_applicationStorageDirectory()->get_nativePath() + "/" + CONFIG_FILE;
}

void Quarnel::saveCongigXml(const std::shared_ptr<rt::Xml>& xml) {
  try {
    std::string dir = nme::filesystem::File::get_applicationStorageDirectory()->get_nativePath();
    if (!sys::FileSystem::exists(dir)) sys::FileSystem::createDirectory(dir);
    // A new file renamed over the old one: a failed write never leaves half
    // a settings file behind.
    std::string path = dir + "/" + CONFIG_FILE;
    std::string temporary = path + ".new";
    sys::io::File::saveContent(temporary, xml ? xml->toString() : std::string());
    sys::FileSystem::rename(temporary, path);
  } catch (const std::exception& e) {
    QN_TRACE(std::string(e.what()));
  }
}

double Quarnel::defaultEditorFontSize() { return std::floor(Env::mmToPixels(3.5) * 100 + 0.5) / 100; }

namespace {

}  // namespace

int Quarnel::settingInt(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::string_view digits = *text;
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front()))) digits.remove_prefix(1);
  rt::Dynamic value = rt::Std::parseInt(digits);
  return value.isInt() ? value.asInt() : 0;
}

namespace {

double parseSettingFloat(const std::optional<std::string>& text) {
  return text ? rt::Std::parseFloat(*text) : std::nan("");
}

}  // namespace

Quarnel::StoredSettings Quarnel::readCongigXml() {
  StoredSettings stored;
  std::string path = configPath();
  if (!sys::FileSystem::exists(path)) return stored;
  std::shared_ptr<rt::Xml> window;
  try {
    auto document = rt::Xml::parse(sys::io::File::getContent(path));
    auto conf = document->firstElement();
    if (!conf) throw rt::Error(std::string("no settings element"));
    stored.version = conf->get("qnversion");
    THEME_ID = settingInt(conf->get("themeid"));
    // One unreadable value takes its default and costs nothing else.
    auto issue = [&path](const char* what) { QN_TRACE("Ca't process " + path + " error: " + what); };
    Env::SCALE = parseSettingFloat(conf->get("uiscale"));
    if (std::isnan(Env::SCALE)) {
      Env::SCALE = 1.0;
      issue("SCALE issue!");
    }
    // The settings dialog keeps the scale in this range; a scale outside
    // it (0 above all) would make every screen unusable.
    Env::SCALE = std::clamp(Env::SCALE, MIN_UI_SCALE, MAX_UI_SCALE);
    EDITOR_FONT_SIZE = conf->exists("editorFontSize") ? parseSettingFloat(conf->get("editorFontSize")) : std::nan("");
    if (std::isnan(EDITOR_FONT_SIZE)) {
      if (conf->exists("editorFontSize")) issue("Editor font size issue!");
      EDITOR_FONT_SIZE = defaultEditorFontSize();
    }
    auto first = conf->firstElement();
    if (first && first->get_nodeName() == "window") window = first;
  } catch (const std::exception& e) {
    QN_TRACE("Ca't process " + path + " error: " + e.what());
    // Only a file that cannot be read as settings at all is set aside: the
    // damaged file is kept for the user and the next save
    // writes a sound one in its place.
    try {
      sys::FileSystem::rename(path, path + ".damaged");
    } catch (const std::exception& moveError) {
      QN_TRACE(std::string(moveError.what()));
    }
    return stored;
  }
  stored.window = window;
  return stored;
}

void Quarnel::updateTheme() {
  Env::defaultSystemFontSize = Env::mmToPixels(3.5);
  if (auto stage = rootStage()) stage->color = static_cast<std::uint32_t>(BACKGROUND_COLOR);
}

}  // namespace app

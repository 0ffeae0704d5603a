#include "theme/Settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "env/Env.h"
#include "nme/app/Application.h"
#include "nme/filesystem/File.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/Std.h"
#include "rt/Trace.h"
#include "rt/Xml.h"
#include "sys/FileSystem.h"
#include "sys/io/File.h"
#include "theme/Theme.h"

namespace theme {

using env::Env;

const std::string Settings::VERSION = "2.2.0";
const double Settings::MIN_UI_SCALE = 0.75;
const double Settings::MAX_UI_SCALE = 1.3;
const double Settings::MIN_EDITOR_FONT_SIZE = 10;
const double Settings::MAX_EDITOR_FONT_SIZE = 50;
double Settings::EDITOR_FONT_SIZE = 12.0;

namespace {

constexpr const char* CONFIG_FILE = "qn_config.xml";

// The settings file found at start-up but not readable: the user's file,
// kept as it is for as long as it stays so.
std::optional<std::string>& unreadableFile() {
  static std::optional<std::string> path;
  return path;
}

// The whole file; an error naming the cause when it cannot be read.
std::string readWhole(const std::string& path) {
  if (sys::FileSystem::isDirectory(path)) throw rt::Error("Can't read " + path + ": " + std::strerror(EISDIR));
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw rt::Error("Can't read " + path + ": " + std::strerror(errno ? errno : EIO));
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) throw rt::Error("Can't read " + path + ": " + std::strerror(errno ? errno : EIO));
  return text.str();
}

bool readable(const std::string& path) {
  try {
    readWhole(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::shared_ptr<rt::Xml> Settings::makeCongigXml() {
  Theme::select();
  int x = 0, y = 0, w = 0, h = 0;
  if (auto window = nme::app::Application::get_window()) {
    x = window->get_x();
    y = window->get_y();
    w = window->get_width();
    h = window->get_height();
  }
  std::string text = "<conf qnversion=\"" + VERSION + "\" themeid=\"" + std::to_string(Theme::THEME_ID) + "\" uiscale=\"" +
                     rt::NumberText::floatToString(Env::SCALE) + "\" editorFontSize=\"" +
                     rt::NumberText::floatToString(EDITOR_FONT_SIZE) + "\"><window x=\"" + std::to_string(x) +
                     "\" y=\"" + std::to_string(y) + "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
                     "\"/></conf>";
  return rt::Xml::parse(text);
}

std::string Settings::configPath() {
  return nme::filesystem::File::get_applicationStorageDirectory()->get_nativePath() + "/" + CONFIG_FILE;
}

void Settings::saveCongigXml(const std::shared_ptr<rt::Xml>& xml) {
  try {
    std::string dir = nme::filesystem::File::get_applicationStorageDirectory()->get_nativePath();
    if (!sys::FileSystem::exists(dir)) sys::FileSystem::createDirectory(dir);
    std::string path = dir + "/" + CONFIG_FILE;
    if (unreadableFile() == path) {
      if (!readable(path)) {
        QN_TRACE("Settings not saved: " + path + " could not be read at start-up and is left as it is");
        return;
      }
      unreadableFile().reset();
    }
    // A new file renamed over the old one: a failed write never leaves half
    // a settings file behind.
    std::string temporary = path + ".new";
    sys::io::File::saveContent(temporary, xml ? xml->toString() : std::string());
    sys::FileSystem::rename(temporary, path);
  } catch (const std::exception& e) {
    QN_TRACE(std::string(e.what()));
  }
}

double Settings::defaultEditorFontSize() {
  return std::clamp(std::floor(Env::mmToPixels(3.5) * 100 + 0.5) / 100, MIN_EDITOR_FONT_SIZE, MAX_EDITOR_FONT_SIZE);
}

int Settings::settingInt(const std::optional<std::string>& text) {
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

Settings::StoredSettings Settings::readCongigXml() {
  StoredSettings stored;
  std::string path = configPath();
  if (!sys::FileSystem::exists(path)) return stored;
  std::shared_ptr<rt::Xml> window;
  std::string text;
  // A file that cannot be read at all (its mode, a directory in its place)
  // is the user's to mend: start-up goes on with the defaults and leaves it.
  try {
    text = readWhole(path);
  } catch (const std::exception& e) {
    QN_TRACE("Ca't process " + path + " error: " + e.what());
    unreadableFile() = path;
    stored.unreadable = e.what();
    return stored;
  }
  try {
    auto document = rt::Xml::parse(text);
    auto conf = document->firstElement();
    if (!conf) throw rt::Error(std::string("no settings element"));
    stored.version = conf->get("qnversion");
    Theme::THEME_ID = settingInt(conf->get("themeid"));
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
    // damaged file is kept for the user and the next save writes a sound
    // one in its place.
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

}  // namespace theme

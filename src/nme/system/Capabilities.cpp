/*
 * Answers each query about the screen, the system and the locale afresh, from environment
 * variables, the application's window or the system layer. No result is kept, so the screen values
 * can change once a window exists.
 */
#include "nme/system/Capabilities.h"

#include <cctype>
#include <cmath>

#include "nme/app/Application.h"
#include "rt/Bind.h"
#include "rt/Std.h"
#include "sys/Sys.h"

namespace nme::system {
namespace {

constexpr double DEFAULT_DPI = 72;

// Null until the application has a window. The pointer is borrowed from that window, so callers
// use it at once.
backend::WindowBackend* window() {
  app::WindowPtr w = app::Application::get_window();
  return w ? &w->backend() : nullptr;
}

}  // namespace

double Capabilities::get_screenDPI() {
  if (auto text = sys::Sys::getEnv("QN_SCREEN_DPI")) {
    double dpi = rt::Std::parseFloat(*text);
    // Infinite, NaN, zero and negative values fall through to the window.
    if (std::isfinite(dpi) && dpi > 0) return dpi;
  }
  backend::WindowBackend* w = window();
  return w ? w->screenDpi() : DEFAULT_DPI;
}

int Capabilities::get_screenResolutionX() {
  backend::WindowBackend* w = window();
  return w ? w->screenWidth() : 0;
}

int Capabilities::get_screenResolutionY() {
  backend::WindowBackend* w = window();
  return w ? w->screenHeight() : 0;
}

std::string Capabilities::get_os() { return sys::Sys::systemName(); }

std::string Capabilities::get_language() {
  // The first of these that is set decides; "C" and "POSIX" name no language.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = sys::Sys::getEnv(name);
    if (!value || value->empty()) continue;
    std::string lang;
    for (char ch : *value) {
      // Stops at the first character that is not a letter: "de_DE.UTF-8" gives "de". "C" yields
      // one letter and "POSIX" five, so both end as "en".
      if (!std::isalpha(static_cast<unsigned char>(ch))) break;
      lang += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return lang.size() == 2 || lang.size() == 3 ? lang : "en";
  }
  return "en";
}

QN_REGISTER_CLASS(Capabilities, "nme.system.Capabilities", rt::Object) {
  c.staticProp("screenDPI", &Capabilities::get_screenDPI);
  c.staticProp("screenResolutionX", &Capabilities::get_screenResolutionX);
  c.staticProp("screenResolutionY", &Capabilities::get_screenResolutionY);
  c.staticProp("os", &Capabilities::get_os);
  c.staticProp("language", &Capabilities::get_language);
}

}  // namespace nme::system

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rt/Dynamic.h"

namespace rt {
class ClassInfo;
}
namespace nme::display {
class MovieClip;
}

namespace nme {

class Lib {
 public:
  static const rt::ClassInfo& staticClass();

  // The root display object of the main window; null before it opens.
  static std::shared_ptr<display::MovieClip> get_current();
  // Milliseconds on the loop's clock (the timers' clock), as a 32-bit integer.
  static int getTimer();
  // Opens the request's `url` in the desktop's browser. A null request
  // raises the null-reference error. Every target opens a new browser view.
  static void getURL(const rt::Dynamic& request, const std::optional<std::string>& target = std::nullopt);
  // Any thread: runs job on the main thread at the loop's next pass. Jobs
  // posted before the loop exists wait for it.
  static void postUICallback(std::function<void()> job);
  // This target has one window per program: always raises "multiple
  // windows not supported on this target".
  static rt::Dynamic createSecondaryWindow(int width, int height, const std::string& title, int flags, int color,
                                           double frameRate, const rt::Dynamic& icon);

  static void nmeSetCurrent(std::shared_ptr<display::MovieClip> current);
};

}  // namespace nme

#pragma once

#include <optional>
#include <string>

#include "nme/display/Sprite.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "rt/Dynamic.h"

namespace ui::window {

class Box;

// The confirmation box around a caller's panel, which scrolls in both
// directions when it is larger than the box. The OK button exists only
// with onConfirmed; onResize(window) runs after every layout. The panel
// stays the caller's: closing takes it out with its last scroll position
// and its listeners.
class ConfirmPanel {
 public:
  static const rt::ClassInfo& staticClass();

  static void show(const std::string& title, const nme::display::SpritePtr& panel, const rt::Dynamic& onConfirmed,
                   const rt::Dynamic& onCanceled, const rt::Dynamic& onResize, std::optional<double> maxWidth,
                   std::optional<double> maxHeight);
  static void screenResize();
  static void keyDown(nme::events::KeyboardEvent& event);
  static void okClick();
  static void cancelClick();
  static void mouseDown(nme::events::MouseEvent& event);
  static void mouseUp(nme::events::MouseEvent& event);
  static void mouseMove(nme::events::MouseEvent& event);
  static void scrollMessage(double dx, double dy);
  static void destroy();

  static Box& box();
};

}  // namespace ui::window

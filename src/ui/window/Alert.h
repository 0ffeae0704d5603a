#pragma once

#include <optional>
#include <string>

#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"

namespace ui::window {

class Box;

// The message box: a title, a message that scrolls when it is longer than
// the box, and an OK button. At most one is open; a further show while it
// is open is ignored. Escape closes it.
class Alert {
 public:
  static const rt::ClassInfo& staticClass();

  // Sizes in pixels, null for no bound; isHtml reads title and message as
  // mark-up, else they are shown as they are.
  static void show(const std::string& title, const std::string& message, std::optional<double> maxWidth = std::nullopt,
                   std::optional<double> maxHeight = std::nullopt, bool isHtml = false);
  static void screenResize();
  static void keyDown(nme::events::KeyboardEvent& event);
  static void mouseDown(nme::events::MouseEvent& event);
  static void mouseUp(nme::events::MouseEvent& event);
  static void mouseMove(nme::events::MouseEvent& event);
  static void scrollMessage(double delta);
  static void destroy();

  static Box& box();
};

}  // namespace ui::window

#pragma once

#include <optional>
#include <string>

#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "rt/Dynamic.h"

namespace ui::window {

class Box;

// The confirmation box: the message box with OK and Cancel. OK and Enter
// close it and call onConfirmed, Cancel and Escape close it and call
// onCanceled; the callback runs once the box is gone, so it may open
// another. At most one is open; a further show is ignored with its
// callbacks.
class Confirm {
 public:
  static const rt::ClassInfo& staticClass();

  // Title and message are mark-up unless isHtml is false: texts made from
  // names and paths are passed as they are with isHtml false, or escaped.
  static void show(const std::string& title, const std::string& message, const rt::Dynamic& onConfirmed,
                   const rt::Dynamic& onCanceled, std::optional<double> maxWidth, std::optional<double> maxHeight,
                   bool isHtml = true);
  static void screenResize();
  static void keyDown(nme::events::KeyboardEvent& event);
  static void okClick();
  static void cancelClick();
  static void mouseDown(nme::events::MouseEvent& event);
  static void mouseUp(nme::events::MouseEvent& event);
  static void mouseMove(nme::events::MouseEvent& event);
  static void scrollMessage(double delta);
  static void destroy();

  static Box& box();
};

}  // namespace ui::window

/*
 * Forwards the static calls to one shared Box of the Message kind, which holds the window, its
 * text and its input handling.
 */
#include "ui/window/Alert.h"

#include "rt/Bind.h"
#include "ui/window/BoxBind.h"

namespace ui::window {

Box& Alert::box() {
  // Built on first use and kept until the program ends, so the callers share one open or closed
  // state.
  static Box b(Box::Kind::Message);
  return b;
}

void Alert::show(const std::string& title, const std::string& message, std::optional<double> maxWidth,
                 std::optional<double> maxHeight, bool isHtml) {
  // Opening again would overwrite the fields of the window on show, so the first message stays
  // until it is closed.
  if (box().isOpen()) return;
  box().showMessage(title, message, isHtml, maxWidth, maxHeight);
}

void Alert::screenResize() { box().screenResize(); }
void Alert::keyDown(nme::events::KeyboardEvent& event) { box().keyDown(event); }
void Alert::mouseDown(nme::events::MouseEvent& event) { box().mouseDown(event); }
void Alert::mouseUp(nme::events::MouseEvent& event) { box().mouseUp(event); }
void Alert::mouseMove(nme::events::MouseEvent& event) { box().mouseMove(event); }
void Alert::scrollMessage(double delta) { box().scroll(0, delta); }
void Alert::destroy() { box().destroy(); }

QN_REGISTER_CLASS(Alert, "ui.window.Alert", rt::Object) {
  c.staticMethod("show", &Alert::show);
  c.staticMethod("scrollMessage", &Alert::scrollMessage);
  bindBox<Alert>(c, "messageSprite", "messageField", "messageSprite");
}

}  // namespace ui::window

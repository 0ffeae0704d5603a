/*
 * Runs the panel box through static functions over one shared Box of the Panel kind, kept apart
 * from the Box of the plain confirmation. Opening stores three callbacks and hands over the
 * caller's panel, after which input, scrolling and closing act on that Box. Scripts get the same
 * functions, plus read-only access to the box's parts and callbacks.
 */
#include "ui/window/ConfirmPanel.h"

#include "rt/Bind.h"
#include "ui/window/BoxBind.h"

namespace ui::window {

Box& ConfirmPanel::box() {
  static Box b(Box::Kind::Panel);
  return b;
}

void ConfirmPanel::show(const std::string& title, const nme::display::SpritePtr& panel, const rt::Dynamic& onConfirmed,
                        const rt::Dynamic& onCanceled, const rt::Dynamic& onResize, std::optional<double> maxWidth,
                        std::optional<double> maxHeight) {
  // While a box is open the whole call is dropped, including the new panel, so the open box keeps
  // its own callbacks.
  if (box().isOpen()) return;
  // The callbacks are in place before showPanel, so onResize is already set for the first layout.
  box().onConfirmed = onConfirmed;
  box().onCanceled = onCanceled;
  box().onResize = onResize;
  box().showPanel(title, panel, maxWidth, maxHeight);
}

void ConfirmPanel::screenResize() { box().screenResize(); }
void ConfirmPanel::keyDown(nme::events::KeyboardEvent& event) { box().keyDown(event); }
void ConfirmPanel::okClick() { box().okClick(); }
void ConfirmPanel::cancelClick() { box().cancelClick(); }
void ConfirmPanel::mouseDown(nme::events::MouseEvent& event) { box().mouseDown(event); }
void ConfirmPanel::mouseUp(nme::events::MouseEvent& event) { box().mouseUp(event); }
void ConfirmPanel::mouseMove(nme::events::MouseEvent& event) { box().mouseMove(event); }
// Takes both directions, unlike the message box, which passes 0 for dx.
void ConfirmPanel::scrollMessage(double dx, double dy) { box().scroll(dx, dy); }
void ConfirmPanel::destroy() { box().destroy(); }

QN_REGISTER_CLASS(ConfirmPanel, "ui.window.ConfirmPanel", rt::Object) {
  c.staticMethod("show", &ConfirmPanel::show);
  c.staticMethod("okClick", &ConfirmPanel::okClick);
  c.staticMethod("cancelClick", &ConfirmPanel::cancelClick);
  c.staticMethod("scrollMessage", &ConfirmPanel::scrollMessage);
  // The content name "panelSprite" makes bindBox publish the panel instead of the message field.
  bindBox<ConfirmPanel>(c, "scrollSprite", "panelSprite", "panelSprite");
  c.staticProp("_onConfirmed", +[] { return ConfirmPanel::box().onConfirmed; });
  c.staticProp("_onCanceled", +[] { return ConfirmPanel::box().onCanceled; });
  c.staticProp("_onResize", +[] { return ConfirmPanel::box().onResize; });
}

}  // namespace ui::window

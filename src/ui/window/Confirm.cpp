/*
 * Runs the confirmation box through static functions that all work on one shared Box of the
 * Confirm kind. Opening stores the two callbacks first and then builds the box, and input, clicks,
 * scrolling and closing go to that same Box. The registration at the end offers scripts these
 * functions and read-only views of the box's current state.
 */
#include "ui/window/Confirm.h"

#include "rt/Bind.h"
#include "ui/window/BoxBind.h"

namespace ui::window {

Box& Confirm::box() {
  // Created on the first call and kept from then on, so the drag fields and size limits outlast
  // each opening.
  static Box b(Box::Kind::Confirm);
  return b;
}

void Confirm::show(const std::string& title, const std::string& message, const rt::Dynamic& onConfirmed,
                   const rt::Dynamic& onCanceled, std::optional<double> maxWidth, std::optional<double> maxHeight,
                   bool isHtml) {
  // Has to precede the assignments, or a second call would swap the callbacks of the box still on
  // screen.
  if (box().isOpen()) return;
  box().onConfirmed = onConfirmed;
  box().onCanceled = onCanceled;
  box().showMessage(title, message, isHtml, maxWidth, maxHeight);
}

void Confirm::screenResize() { box().screenResize(); }
void Confirm::keyDown(nme::events::KeyboardEvent& event) { box().keyDown(event); }
void Confirm::okClick() { box().okClick(); }
void Confirm::cancelClick() { box().cancelClick(); }
void Confirm::mouseDown(nme::events::MouseEvent& event) { box().mouseDown(event); }
void Confirm::mouseUp(nme::events::MouseEvent& event) { box().mouseUp(event); }
void Confirm::mouseMove(nme::events::MouseEvent& event) { box().mouseMove(event); }
void Confirm::scrollMessage(double delta) { box().scroll(0, delta); }
void Confirm::destroy() { box().destroy(); }

QN_REGISTER_CLASS(Confirm, "ui.window.Confirm", rt::Object) {
  // A lambda fills in omitted arguments, since a function pointer carries no defaults; isHtml
  // falls back to true as in the C++ declaration.
  c.staticFn("show", 7, [](rt::DynamicArgs args) {
    Confirm::show(rt::argOr(args, 0, std::string()), rt::argOr(args, 1, std::string()), rt::argOr(args, 2, rt::Dynamic()),
                  rt::argOr(args, 3, rt::Dynamic()), rt::argOr(args, 4, std::optional<double>()),
                  rt::argOr(args, 5, std::optional<double>()), rt::argOr(args, 6, true));
    return rt::Dynamic();
  });
  c.staticMethod("okClick", &Confirm::okClick);
  c.staticMethod("cancelClick", &Confirm::cancelClick);
  c.staticMethod("scrollMessage", &Confirm::scrollMessage);
  // The last name is a prefix: the drag flag becomes messageSpriteIsMouseDown.
  bindBox<Confirm>(c, "messageSprite", "messageField", "messageSprite");
  c.staticProp("_onConfirmed", +[] { return Confirm::box().onConfirmed; });
  c.staticProp("_onCanceled", +[] { return Confirm::box().onCanceled; });
}

}  // namespace ui::window

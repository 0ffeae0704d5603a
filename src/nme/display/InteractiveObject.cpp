/*
 * Binds the mouse, tab and focus settings to scripts as bare fields, so setting one runs no
 * further code; no constructor is registered, and requestSoftKeyboard answers false.
 */
#include "nme/display/InteractiveObject.h"

#include "rt/Bind.h"

namespace nme::display {

InteractiveObject::InteractiveObject() = default;

QN_REGISTER_CLASS(InteractiveObject, "nme.display.InteractiveObject", DisplayObject) {
  c.field("mouseEnabled", &InteractiveObject::mouseEnabled);
  c.field("doubleClickEnabled", &InteractiveObject::doubleClickEnabled);
  c.field("tabEnabled", &InteractiveObject::tabEnabled);
  c.field("tabIndex", &InteractiveObject::tabIndex);
  c.field("focusRect", &InteractiveObject::focusRect);
  c.field("needsSoftKeyboard", &InteractiveObject::needsSoftKeyboard);
  c.method("requestSoftKeyboard", &InteractiveObject::requestSoftKeyboard);
}

}  // namespace nme::display

#pragma once

#include "nme/display/DisplayObject.h"

namespace nme::events {
class KeyboardEvent;
class MouseEvent;
class TextEvent;
}  // namespace nme::events

namespace nme::display {

// A display object that takes mouse, keyboard and focus events. The nmeOn*
// hooks run after the event's dispatch, for objects that act on input
// themselves (an input text field edits, scrolls and selects there).
class InteractiveObject : public DisplayObject {
  QN_OBJECT(InteractiveObject)
 public:
  InteractiveObject();

  bool mouseEnabled = true;
  bool doubleClickEnabled = false;
  bool tabEnabled = false;
  int tabIndex = -1;
  rt::Dynamic focusRect;
  bool needsSoftKeyboard = false;

  bool requestSoftKeyboard() { return false; }

  virtual void nmeOnKeyDown(events::KeyboardEvent& e) {}
  virtual void nmeOnKeyUp(events::KeyboardEvent& e) {}
  // After "textInput" when it was not cancelled.
  virtual void nmeOnTextInput(events::TextEvent& e) {}
  // Mouse down, move, up and wheel of which this object is the target; a
  // move or up also reaches the object that took the last press.
  virtual void nmeOnMouse(events::MouseEvent& e) {}
  // Focus gained (true) or lost.
  virtual void nmeOnFocus(bool gained) {}
  // Whether a press on the object gives it the keyboard focus.
  virtual bool nmeTakesFocusOnPress() { return true; }
};

using InteractiveObjectPtr = std::shared_ptr<InteractiveObject>;

}  // namespace nme::display

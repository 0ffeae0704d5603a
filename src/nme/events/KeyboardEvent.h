#pragma once

#include "nme/events/Event.h"

namespace nme::events {

// Key codes are the platform's; on this desktop Control also sets commandKey.
class KeyboardEvent : public Event {
  QN_OBJECT(KeyboardEvent)
 public:
  static constexpr const char* KEY_DOWN = "keyDown";
  static constexpr const char* KEY_UP = "keyUp";

  explicit KeyboardEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                         int charCode = 0, int keyCode = 0, int keyLocation = 0, bool ctrlKey = false,
                         bool altKey = false, bool shiftKey = false, bool controlKey = false, bool commandKey = false);

  int charCode;
  int keyCode;
  int keyLocation;
  bool ctrlKey;
  bool altKey;
  bool shiftKey;
  bool controlKey;
  bool commandKey;

  EventPtr clone() const override;
};

using KeyboardEventPtr = std::shared_ptr<KeyboardEvent>;

}  // namespace nme::events

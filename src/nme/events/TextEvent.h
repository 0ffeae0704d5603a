#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class TextEvent : public Event {
  QN_OBJECT(TextEvent)
 public:
  static constexpr const char* LINK = "link";
  static constexpr const char* TEXT_INPUT = "textInput";

  explicit TextEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                     std::string text = std::string());

  std::string text;

  EventPtr clone() const override;
};

using TextEventPtr = std::shared_ptr<TextEvent>;

}  // namespace nme::events

#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::events {

// A lens's projection matrix was replaced or became invalid.
class LensEvent : public nme::events::Event {
  QN_OBJECT(LensEvent)
 public:
  static constexpr const char* MATRIX_CHANGED = "matrixChanged";

  // The object concerned; its class belongs to the part of the engine
  // that sends the event.
  explicit LensEvent(std::string type = std::string(), rt::ObjectPtr lens = nullptr, bool bubbles = false,
                  bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable), _lens(std::move(lens)) {}

  const rt::ObjectPtr& get_lens() const { return _lens; }
  nme::events::EventPtr clone() const override;

 private:
  rt::ObjectPtr _lens;
};

}  // namespace q3d::events

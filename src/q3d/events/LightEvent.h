/*
 * Defines an event that carries only its type, so a handler must find the light and its new
 * setting elsewhere.
 */
#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::events {

// A light's shadow-casting setting changed.
class LightEvent : public nme::events::Event {
  QN_OBJECT(LightEvent)
 public:
  static constexpr const char* CASTS_SHADOW_CHANGE = "castsShadowChange";

  explicit LightEvent(std::string type = std::string()) : Event(std::move(type)) {}
  nme::events::EventPtr clone() const override;
};

}  // namespace q3d::events

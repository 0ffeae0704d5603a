#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::events {

// A shading method's generated shader code is no longer valid.
class ShadingMethodEvent : public nme::events::Event {
  QN_OBJECT(ShadingMethodEvent)
 public:
  static constexpr const char* SHADER_INVALIDATED = "ShaderInvalidated";

  explicit ShadingMethodEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable) {}
};

}  // namespace q3d::events

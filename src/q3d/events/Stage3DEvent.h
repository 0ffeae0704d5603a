#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::events {

// The GPU context of a proxy was created, disposed or made anew, or its
// viewport changed.
class Stage3DEvent : public nme::events::Event {
  QN_OBJECT(Stage3DEvent)
 public:
  static constexpr const char* CONTEXT3D_CREATED = "Context3DCreated";
  static constexpr const char* CONTEXT3D_DISPOSED = "Context3DDisposed";
  static constexpr const char* CONTEXT3D_RECREATED = "Context3DRecreated";
  static constexpr const char* VIEWPORT_UPDATED = "ViewportUpdated";

  explicit Stage3DEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable) {}
};

}  // namespace q3d::events

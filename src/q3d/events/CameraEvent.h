#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::events {

// A camera's lens was replaced.
class CameraEvent : public nme::events::Event {
  QN_OBJECT(CameraEvent)
 public:
  static constexpr const char* LENS_CHANGED = "lensChanged";

  // The object concerned; its class belongs to the part of the engine
  // that sends the event.
  explicit CameraEvent(std::string type = std::string(), rt::ObjectPtr camera = nullptr, bool bubbles = false,
                  bool cancelable = false)
      : Event(std::move(type), bubbles, cancelable), _camera(std::move(camera)) {}

  const rt::ObjectPtr& get_camera() const { return _camera; }
  nme::events::EventPtr clone() const override;

 private:
  rt::ObjectPtr _camera;
};

}  // namespace q3d::events

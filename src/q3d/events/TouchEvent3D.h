#pragma once

#include "q3d/events/PointerEvent3D.h"

namespace q3d::events {

// A touch event on a 3D object: bubbling and cancelable, so it runs up
// the containers to the scene. Stopping a copy also stops the event it was
// copied from, one level up only.
class TouchEvent3D : public nme::events::Event, public PointerHit3D {
  QN_OBJECT(TouchEvent3D)
 public:
  static constexpr const char* TOUCH_END = "touchEnd3d";
  static constexpr const char* TOUCH_BEGIN = "touchBegin3d";
  static constexpr const char* TOUCH_MOVE = "touchMove3d";
  static constexpr const char* TOUCH_OUT = "touchOut3d";
  static constexpr const char* TOUCH_OVER = "touchOver3d";

  explicit TouchEvent3D(std::string type = std::string()) : Event(std::move(type), true, true) {}

  nme::events::EventPtr clone() const override;
  void stopPropagation();
  void stopImmediatePropagation();
  nme::geom::Vector3DPtr get_scenePosition() const { return scenePosition(); }
  nme::geom::Vector3DPtr get_sceneNormal() const { return sceneNormal(); }

  bool _allowedToPropagate = true;
  std::shared_ptr<TouchEvent3D> _parentEvent;
  int touchPointID = 0;
};

}  // namespace q3d::events

#pragma once

#include "q3d/events/PointerEvent3D.h"

namespace q3d::events {

// A mouse event on a 3D object: bubbling and cancelable, so it runs up
// the containers to the scene. Stopping a copy also stops the event it was
// copied from, and so on up the chain.
class MouseEvent3D : public nme::events::Event, public PointerHit3D {
  QN_OBJECT(MouseEvent3D)
 public:
  static constexpr const char* MOUSE_OVER = "mouseOver3d";
  static constexpr const char* MOUSE_OUT = "mouseOut3d";
  static constexpr const char* MOUSE_UP = "mouseUp3d";
  static constexpr const char* MOUSE_DOWN = "mouseDown3d";
  static constexpr const char* MOUSE_MOVE = "mouseMove3d";
  static constexpr const char* CLICK = "click3d";
  static constexpr const char* DOUBLE_CLICK = "doubleClick3d";
  static constexpr const char* MOUSE_WHEEL = "mouseWheel3d";

  explicit MouseEvent3D(std::string type = std::string()) : Event(std::move(type), true, true) {}

  nme::events::EventPtr clone() const override;
  void stopPropagation();
  void stopImmediatePropagation();
  nme::geom::Vector3DPtr get_scenePosition() const { return scenePosition(); }
  nme::geom::Vector3DPtr get_sceneNormal() const { return sceneNormal(); }

  bool _allowedToPropagate = true;
  std::shared_ptr<MouseEvent3D> _parentEvent;
  int delta = 0;
};

}  // namespace q3d::events

#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "nme/events/TouchEvent.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/managers/IInputView.h"
#include "q3d/core/pick/IPicker.h"
#include "rt/Error.h"
#include "rt/Object.h"

namespace q3d::events {
class TouchEvent3D;
}

namespace q3d::core::managers {

// One active touch: its id and its position on the stage.
class TouchPoint : public rt::Object {
  QN_OBJECT(TouchPoint)
 public:
  TouchPoint() = default;
  int id = 0;
  double x = 0;
  double y = 0;
};

using TouchPointPtr = std::shared_ptr<TouchPoint>;

// Turns the touch events a view receives into 3D touch events on the
// picked objects, per touch: picks at most once a frame (and once per touch
// begin), queues, and dispatches the queue in fireTouchEvents. Touches are
// picked at their position in the view (events report stage positions).
// The picks of a touch are forgotten when it ends, so a new touch that
// reuses its id starts afresh.
class Touch3DManager : public rt::Object {
  QN_OBJECT(Touch3DManager)
 public:
  using ViewPtr = IInputViewPtr;
  using CollisionPtr = std::shared_ptr<pick::PickingCollisionVO>;

  Touch3DManager();
  ~Touch3DManager() override;

  void updateCollider();
  void fireTouchEvents();
  void enableTouchListeners(const ViewPtr& view) { enableTouchListenersOn(rt::deref(view)); }
  void enableTouchListenersOn(IInputView& view);
  void disableTouchListeners(const ViewPtr& view);
  void dispose();

  bool get_forceTouchMove() const { return _forceTouchMove; }
  bool set_forceTouchMove(bool v) { return _forceTouchMove = v; }
  const pick::IPickerPtr& get_touchPicker() const { return _touchPicker; }
  pick::IPickerPtr set_touchPicker(const pick::IPickerPtr& v) { return _touchPicker = v; }
  ViewPtr set_view(const ViewPtr& view) {
    _view = view;
    return view;
  }
  int get_numTouchPoints() const { return _numTouchPoints; }

  void queueDispatch(const std::string& type, const nme::events::TouchEvent& sourceEvent,
                     const CollisionPtr& collider, const TouchPoint& touch);
  void onTouchBegin(const std::shared_ptr<nme::events::TouchEvent>& event);
  void onTouchMove(const std::shared_ptr<nme::events::TouchEvent>& event);
  void onTouchEnd(const std::shared_ptr<nme::events::TouchEvent>& event);

  bool _updateDirty = true;
  nme::geom::Vector3DPtr _nullVector;
  int _numTouchPoints = 0;
  TouchPointPtr _touchPoint;
  CollisionPtr _collidingObject;
  CollisionPtr _previousCollidingObject;
  std::vector<TouchPointPtr> _touchPoints;
  std::unordered_map<int, TouchPointPtr> _touchPointFromId;
  std::shared_ptr<nme::events::TouchEvent> _touchMoveEvent;
  bool _forceTouchMove = false;
  pick::IPickerPtr _touchPicker;
  std::weak_ptr<IInputView> _view;

 private:
  CollisionPtr collisionOf(int id) const;
  void makeListeners();
  bool _disposed = false;
  std::unordered_map<int, CollisionPtr> _collidingObjectFromTouchId;
  std::unordered_map<int, CollisionPtr> _previousCollidingObjectFromTouchId;
  std::vector<std::shared_ptr<events::TouchEvent3D>> _queuedEvents;
  std::vector<std::pair<const char*, rt::Dynamic>> _listeners;
};

using Touch3DManagerPtr = std::shared_ptr<Touch3DManager>;

}  // namespace q3d::core::managers

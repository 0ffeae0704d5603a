/*
 * Follows each touch of a view from begin to end and turns it into 3D touch events on the object
 * picked under it. The handlers record positions and queue events against the latest pick;
 * updateCollider renews the picks, and fireTouchEvents compares them with those of its last call,
 * queues out and over events and dispatches the queue. Within a frame updateCollider has to come
 * first, because fireTouchEvents clears the dirty flag that lets it pick. A list and an id map
 * share the same TouchPoint objects, so both must gain and lose a touch together.
 */
#include "q3d/core/managers/Touch3DManager.h"

#include <algorithm>

#include "nme/display/DisplayObject.h"
#include "nme/geom/Point.h"
#include "q3d/core/managers/Mouse3DManager.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/pick/RaycastPicker.h"
#include "q3d/events/TouchEvent3D.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::managers {

using nme::events::TouchEvent;
using TouchEventPtr = std::shared_ptr<TouchEvent>;

// _touchMoveEvent starts as a blank event rather than null because fireTouchEvents dereferences it
// even when no move has arrived yet.
Touch3DManager::Touch3DManager()
    : _nullVector(std::make_shared<nme::geom::Vector3D>()),
      _touchMoveEvent(std::make_shared<TouchEvent>(TouchEvent::TOUCH_MOVE)),
      _touchPicker(pick::PickingType::get_RAYCAST_FIRST_ENCOUNTERED()) {}

Touch3DManager::~Touch3DManager() = default;

// Null means either that the id has no pick yet or that its last pick was null; callers treat both
// as touching nothing.
Touch3DManager::CollisionPtr Touch3DManager::collisionOf(int id) const {
  auto it = _collidingObjectFromTouchId.find(id);
  return it == _collidingObjectFromTouchId.end() ? nullptr : it->second;
}

void Touch3DManager::updateCollider() {
  // The dirty flag is left set here and cleared in fireTouchEvents; a forced touch move picks on
  // every call, so objects moving under a resting finger are noticed.
  if (!_forceTouchMove && !_updateDirty) return;
  if (_disposed) rt::throwNullReference();
  auto view = _view.lock();
  for (std::size_t i = 0; i < _touchPoints.size(); ++i) {
    _touchPoint = _touchPoints[i];
    // The picker takes view pixels; touches come in stage coordinates.
    double x = _touchPoint->x, y = _touchPoint->y;
    if (view) {
      auto local = view->displayObject().globalToLocal(std::make_shared<nme::geom::Point>(x, y));
      x = local->x;
      y = local->y;
    }
    _collidingObject = rt::deref(_touchPicker).getViewCollision(x, y, view);
    // A null result is stored as well, replacing the earlier hit, so that fireTouchEvents can see
    // that the touch has left its object.
    _collidingObjectFromTouchId[_touchPoint->id] = _collidingObject;
  }
}

void Touch3DManager::fireTouchEvents() {
  if (_disposed) rt::throwNullReference();
  for (std::size_t i = 0; i < _touchPoints.size(); ++i) {
    _touchPoint = _touchPoints[i];
    _collidingObject = collisionOf(_touchPoint->id);
    auto prev = _previousCollidingObjectFromTouchId.find(_touchPoint->id);
    _previousCollidingObject = prev == _previousCollidingObjectFromTouchId.end() ? nullptr : prev->second;
    // This compares pointers, so two distinct collision records count as a change whatever they
    // contain.
    if (_collidingObject != _previousCollidingObject) {
      // Out is queued before over. A touch sliding from A to B gives TOUCH_OUT on A, then
      // TOUCH_OVER on B; sliding from A to nothing gives the first alone.
      if (_previousCollidingObject)
        queueDispatch(events::TouchEvent3D::TOUCH_OUT, *_touchMoveEvent, _previousCollidingObject, *_touchPoint);
      if (_collidingObject)
        queueDispatch(events::TouchEvent3D::TOUCH_OVER, *_touchMoveEvent, _collidingObject, *_touchPoint);
    }
    // Forced moves come on top of those queued by onTouchMove, so a finger that really moved over
    // an object can yield two TOUCH_MOVE events in one call.
    if (_forceTouchMove && _collidingObject)
      queueDispatch(events::TouchEvent3D::TOUCH_MOVE, *_touchMoveEvent, _collidingObject, *_touchPoint);
  }
  std::vector<std::shared_ptr<events::TouchEvent3D>> queue;
  // Swapping first keeps the loop valid when a listener causes new events to be queued; those land
  // in the emptied member and wait for the next call.
  queue.swap(_queuedEvents);
  for (const auto& event : queue) dispatchOnMouseEnabled(event, event->object);
  _updateDirty = false;
  // Saved after the dispatch and only for touches still listed, so a touch ended by a listener
  // does not get its erased entry back.
  for (const auto& touch : _touchPoints) _previousCollidingObjectFromTouchId[touch->id] = collisionOf(touch->id);
}

// Only the modifier keys come from sourceEvent; position and id come from the touch. That lets out
// and over events borrow the last stored move event, which may belong to another finger.
void Touch3DManager::queueDispatch(const std::string& type, const TouchEvent& sourceEvent,
                                   const CollisionPtr& collider, const TouchPoint& touch) {
  auto event = std::make_shared<events::TouchEvent3D>(type);
  event->ctrlKey = sourceEvent.ctrlKey;
  event->altKey = sourceEvent.altKey;
  event->shiftKey = sourceEvent.shiftKey;
  event->screenX = touch.x;
  event->screenY = touch.y;
  event->touchPointID = touch.id;
  fillPointerHit(*event, collider.get(), _nullVector);
  _queuedEvents.push_back(std::move(event));
}

void Touch3DManager::onTouchBegin(const TouchEventPtr& event) {
  if (_disposed || !event) rt::throwNullReference();
  auto touch = std::make_shared<TouchPoint>();
  touch->id = event->touchPointID;
  touch->x = event->stageX;
  touch->y = event->stageY;
  ++_numTouchPoints;
  // List and map hold the same object, so a position written through the map in onTouchMove is
  // what updateCollider reads from the list.
  _touchPoints.push_back(touch);
  _touchPointFromId[touch->id] = touch;
  updateCollider();
  _collidingObject = collisionOf(touch->id);
  if (_collidingObject) queueDispatch(events::TouchEvent3D::TOUCH_BEGIN, *event, _collidingObject, *touch);
  _updateDirty = true;
}

void Touch3DManager::onTouchMove(const TouchEventPtr& event) {
  if (_disposed || !event) rt::throwNullReference();
  auto it = _touchPointFromId.find(event->touchPointID);
  // An id without a recorded begin is ignored, for instance a finger already down when the
  // listeners were added.
  if (it == _touchPointFromId.end()) return;
  auto& touch = *it->second;
  touch.x = event->stageX;
  touch.y = event->stageY;
  // This is the object from the last pick, not the one at the new position; the dirty flag set
  // below has the next updateCollider pick there.
  _collidingObject = collisionOf(touch.id);
  if (_collidingObject) {
    _touchMoveEvent = event;
    queueDispatch(events::TouchEvent3D::TOUCH_MOVE, *event, _collidingObject, touch);
  }
  _updateDirty = true;
}

void Touch3DManager::onTouchEnd(const TouchEventPtr& event) {
  if (_disposed || !event) rt::throwNullReference();
  auto it = _touchPointFromId.find(event->touchPointID);
  if (it == _touchPointFromId.end()) return;
  // A copy of the pointer, because erasing the map entry invalidates the iterator while the touch
  // is still needed below.
  auto touch = it->second;
  _collidingObject = collisionOf(touch->id);
  // Queued before the picks are erased, as collisionOf reads them. The touch then leaves the list,
  // so fireTouchEvents delivers this TOUCH_END without a TOUCH_OUT after it.
  if (_collidingObject) queueDispatch(events::TouchEvent3D::TOUCH_END, *event, _collidingObject, *touch);
  _touchPointFromId.erase(it);
  _collidingObjectFromTouchId.erase(touch->id);
  _previousCollidingObjectFromTouchId.erase(touch->id);
  --_numTouchPoints;
  _touchPoints.erase(std::find(_touchPoints.begin(), _touchPoints.end(), touch));
  _updateDirty = true;
}

void Touch3DManager::makeListeners() {
  // Built once and kept, since removeEventListener needs the very functions that were added.
  if (!_listeners.empty()) return;
  // The listeners hold the manager weakly: it stores them itself, so a strong pointer would form a
  // cycle and keep it alive for good. shared_from_this also requires that a shared_ptr already
  // owns the manager.
  std::weak_ptr<Touch3DManager> weak = std::static_pointer_cast<Touch3DManager>(shared_from_this());
  auto bind = [&weak](void (Touch3DManager::*handler)(const TouchEventPtr&)) {
    return rt::makeFunction(
        [weak, handler](rt::DynamicArgs args) -> rt::Dynamic {
          auto self = weak.lock();
          auto event = args.empty() ? nullptr : args[0].as<TouchEvent>();
          if (self && event) ((*self).*handler)(event);
          return rt::Dynamic();
        },
        1);
  };
  _listeners = {{TouchEvent::TOUCH_BEGIN, bind(&Touch3DManager::onTouchBegin)},
                {TouchEvent::TOUCH_MOVE, bind(&Touch3DManager::onTouchMove)},
                {TouchEvent::TOUCH_END, bind(&Touch3DManager::onTouchEnd)}};
}

void Touch3DManager::enableTouchListenersOn(IInputView& view) {
  makeListeners();
  auto& v = view.displayObject();
  for (const auto& [type, listener] : _listeners) v.addEventListener(type, listener);
}

void Touch3DManager::disableTouchListeners(const ViewPtr& view) {
  auto& v = rt::deref(view).displayObject();
  for (const auto& [type, listener] : _listeners) v.removeEventListener(type, listener);
}

// The view's listeners stay attached, and the handlers throw once the flag is set, so
// disableTouchListeners belongs before this call.
void Touch3DManager::dispose() {
  if (_touchPicker) _touchPicker->dispose();
  _touchPointFromId.clear();
  _touchPoints.clear();
  _numTouchPoints = 0;
  _disposed = true;
}

QN_REGISTER_CLASS(TouchPoint, "q3d.core.managers.TouchPoint", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("id", &TouchPoint::id);
  c.field("x", &TouchPoint::x);
  c.field("y", &TouchPoint::y);
}

QN_REGISTER_CLASS(Touch3DManager, "q3d.core.managers.Touch3DManager", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Touch3DManager;
  c.ctor<>();
  c.prop("forceTouchMove", &T::get_forceTouchMove, &T::set_forceTouchMove);
  c.prop("touchPicker", &T::get_touchPicker, &T::set_touchPicker);
  // The view is held weakly, so this property reads as null once the view is gone.
  c.propFn(
      "view", [](rt::Object* o) { return rt::Conv<T::ViewPtr>::to(static_cast<T*>(o)->_view.lock()); },
      [](rt::Object* o, const rt::Dynamic& v) {
    static_cast<T*>(o)->set_view(rt::Conv<T::ViewPtr>::from(v));
    return v;
  });
  c.field("_updateDirty", &T::_updateDirty);
  c.field("_nullVector", &T::_nullVector);
  c.field("_numTouchPoints", &T::_numTouchPoints, rt::readOnly);
  c.field("_touchPoint", &T::_touchPoint, rt::notNull);
  c.field("_collidingObject", &T::_collidingObject);
  c.field("_previousCollidingObject", &T::_previousCollidingObject);
  c.field("_touchMoveEvent", &T::_touchMoveEvent);
  c.field("_forceTouchMove", &T::_forceTouchMove);
  c.field("_touchPicker", &T::_touchPicker);
  c.method("updateCollider", &T::updateCollider);
  c.method("fireTouchEvents", &T::fireTouchEvents);
  c.method("enableTouchListeners", &T::enableTouchListeners);
  c.method("disableTouchListeners", &T::disableTouchListeners);
  c.method("dispose", &T::dispose);
  c.method("onTouchBegin", &T::onTouchBegin);
  c.method("onTouchMove", &T::onTouchMove);
  c.method("onTouchEnd", &T::onTouchEnd);
}

}  // namespace q3d::core::managers

/*
 * Carries a mouse event from the view that received it to a 3D listener. A handler copies it onto
 * a reused event object and queues it against the current pick, or passes it to lower views when
 * nothing was hit. updateCollider refreshes the pick; fireMouseEvents then settles which view's
 * pick wins, adds the out, over and forced move events, and sends the queue. Handlers raise
 * _updateDirty and the fire lowers it, which spares an unshared view from picking while the mouse
 * is idle. Layer order among shared views comes from addViewLayer, so it has to run again when the
 * stacking changes.
 */
#include "q3d/core/managers/Mouse3DManager.h"

#include <limits>

#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Stage.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/pick/RaycastPicker.h"
#include "q3d/entities/Entity.h"
#include "q3d/events/MouseEvent3D.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::managers {

using nme::events::MouseEvent;
using nme::events::MouseEventPtr;

Mouse3DManager::Shared::Shared()
    : mouseUp(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::MOUSE_UP)),
      mouseClick(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::CLICK)),
      mouseOut(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::MOUSE_OUT)),
      mouseDown(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::MOUSE_DOWN)),
      mouseMove(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::MOUSE_MOVE)),
      mouseOver(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::MOUSE_OVER)),
      mouseWheel(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::MOUSE_WHEEL)),
      mouseDoubleClick(std::make_shared<events::MouseEvent3D>(events::MouseEvent3D::DOUBLE_CLICK)) {}

// The blank move event is there because fireMouseEvents reads _mouseMoveEvent even when no real
// move has arrived yet.
Mouse3DManager::Mouse3DManager()
    : _nullVector(std::make_shared<nme::geom::Vector3D>()),
      _mouseMoveEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_MOVE)),
      _mousePicker(pick::PickingType::get_RAYCAST_FIRST_ENCOUNTERED()),
      _shared(std::make_shared<Shared>()) {}

Mouse3DManager::~Mouse3DManager() = default;

void fillPointerHit(events::PointerHit3D& hit, const pick::PickingCollisionVO* collider,
                    const nme::geom::Vector3DPtr& nullVector) {
  if (collider) {
    // A record outlives its entity only as a record of nothing.
    hit.object = collider->entity
                     ? std::static_pointer_cast<containers::ObjectContainer3D>(collider->entity->shared_from_this())
                     : nullptr;
    hit.renderable = collider->renderable;
    hit.uv = collider->uv;
    // Cloned so that a listener changing the vector does not alter the pick record, which later
    // events read again. Without a pick, nullVector itself is handed out and is therefore shared
    // between events.
    hit.localPosition = collider->localPosition ? collider->localPosition->clone() : nullptr;
    hit.localNormal = collider->localNormal ? collider->localNormal->clone() : nullptr;
    hit.index = collider->index;
    hit.subGeometryIndex = collider->subGeometryIndex;
  } else {
    hit.uv = nullptr;
    hit.object = nullptr;
    hit.localPosition = nullVector;
    hit.localNormal = nullVector;
    hit.index = 0;
    hit.subGeometryIndex = 0;
  }
}

void dispatchOnMouseEnabled(const std::shared_ptr<nme::events::Event>& event,
                            const std::shared_ptr<containers::ObjectContainer3D>& object) {
  auto dispatcher = object;
  while (dispatcher && !dispatcher->get_ancestorsAllowMouseEnabled()) dispatcher = dispatcher->get_parent();
  if (!dispatcher) return;
  // The same event object is dispatched over and over, so flags set during its last dispatch must
  // not carry into this one.
  event->nmeResetFlags();
  dispatcher->dispatchEvent(event);
}

// Reads the pointer from the display object at the time of the call, not from the mouse event that
// led to it.
Mouse3DManager::CollisionPtr Mouse3DManager::pick(const ViewPtr& view) {
  auto& d = view->displayObject();
  return rt::deref(_mousePicker).getViewCollision(d.get_mouseX(), d.get_mouseY(), view);
}

// Views on a shared context each store a pick in their own slot, to be compared in
// fireMouseEvents. An unshared view writes the single collidingObject directly.
void Mouse3DManager::updateCollider(const ViewPtr& view) {
  if (!view) return;
  auto& s = *_shared;
  const auto& proxy = view->get_stage3DProxy();
  if (proxy && proxy->get_bufferClear()) {
    // Empties the slots, so a view the pointer has left does not keep competing with its old pick.
    s.collidingViewObjects.assign(static_cast<std::size_t>(s.viewCount), nullptr);
    s.hasCollidingViewObjects = true;
  }
  if (view->get_shareContext()) {
    auto& d = view->displayObject();
    auto bounds = d.getBounds(d.get_parent());
    // The bounds are in the parent's coordinates, so the local pointer is shifted by the view's
    // position: a view at x 100 with the pointer at local 30 is tested at 130. Outside, no pick is
    // made and the slot keeps what it has.
    if (!bounds->contains(d.get_mouseX() + d.get_x(), d.get_mouseY() + d.get_y())) return;
    if (!s.hasCollidingViewObjects) {
      s.collidingViewObjects.assign(static_cast<std::size_t>(s.viewCount), nullptr);
      s.hasCollidingViewObjects = true;
    }
    int slot = 0;
    for (const auto& [v, index] : s.view3Ds)
      if (v.lock() == view) slot = index;
    auto collision = pick(view);
    // viewCount is 0 when the layers were counted without a stage, so the table may be shorter
    // than this slot needs.
    if (s.collidingViewObjects.size() < static_cast<std::size_t>(slot) + 1)
      s.collidingViewObjects.resize(static_cast<std::size_t>(slot) + 1);
    s.collidingViewObjects[static_cast<std::size_t>(slot)] = collision;
    // Provisional, but a press handler reads it straight after this call. fireMouseEvents replaces
    // it with the winner among the views.
    s.collidingObject = collision;
  } else if (_activeView.lock() == view && (_forceMouseMove || _updateDirty)) {
    // Reached only by the active view, and only if a mouse event came since the last fire or
    // _forceMouseMove is on. Otherwise the earlier pick stands.
    s.collidingObject = pick(view);
  }
}

// Run it after updateCollider has been called for the views, since it compares the picks they
// stored.
void Mouse3DManager::fireMouseEvents() {
  auto& s = *_shared;
  if (s.hasCollidingViewObjects) {
    s.collidingObject = nullptr;
    double best = std::numeric_limits<double>::infinity();
    // Goes from the top layer down. With ray distances 5, 3 and 8 for views 0, 1 and 2, view 2
    // leads with 8, view 1 takes over with 3, and view 0 fails to beat it. If view 2 is layered,
    // its pick wins at once despite the 8. The strict comparison lets the higher view keep a tie.
    for (int i = s.viewCount - 1; i >= 0; --i) {
      const auto index = static_cast<std::size_t>(i);
      auto view = index < s.view3DLookup.size() ? s.view3DLookup[index].lock() : nullptr;
      auto collision = index < s.collidingViewObjects.size() ? s.collidingViewObjects[index] : nullptr;
      if (!collision) continue;
      if (view && view->get_layeredView()) {
        s.collidingObject = collision;
        break;
      }
      if (collision->rayEntryDistance < best) {
        best = collision->rayEntryDistance;
        s.collidingObject = collision;
      }
    }
  }
  // Compares the records themselves, not their contents. Out is queued before over, and both go
  // behind the input events queued since the last fire. Their keys and position come from the last
  // stored move.
  if (s.collidingObject != s.previousCollidingObject) {
    if (s.previousCollidingObject) queueDispatch(s.mouseOut, *_mouseMoveEvent, s.previousCollidingObject);
    if (s.collidingObject) queueDispatch(s.mouseOver, *_mouseMoveEvent, s.collidingObject);
  }
  if (_forceMouseMove && s.collidingObject) queueDispatch(s.mouseMove, *_mouseMoveEvent, s.collidingObject);
  // Listeners may queue again: what they queue waits for the next fire.
  std::vector<Event3DPtr> queue;
  queue.swap(s.queuedEvents);
  for (const auto& event : queue) dispatchOnMouseEnabled(event, event->object);
  _updateDirty = false;
  // Set after the dispatch, so the next fire measures its change against the pick current at this
  // point.
  s.previousCollidingObject = s.collidingObject;
}

// Fills the event now but sends it later. The queue holds pointers to the reused objects, so
// queueing the same kind twice before a fire leaves both entries with the later values.
void Mouse3DManager::queueDispatch(const Event3DPtr& event, const MouseEvent& sourceEvent,
                                   const CollisionPtr& collider) {
  auto& e = rt::deref(event);
  e.ctrlKey = sourceEvent.ctrlKey;
  e.altKey = sourceEvent.altKey;
  e.shiftKey = sourceEvent.shiftKey;
  e.delta = sourceEvent.delta;
  e.screenX = sourceEvent.localX;
  e.screenY = sourceEvent.localY;
  // Callers that pass no collider mean the current pick. The out event has to name one, because by
  // then the current pick is already another object or none.
  const auto& c = collider ? collider : _shared->collidingObject;
  fillPointerHit(e, c.get(), _nullVector);
  _shared->queuedEvents.push_back(event);
}

// Registers the view and renumbers the layers of its shared context. The manager must be owned by
// a shared_ptr, since it may attach itself to the proxy.
void Mouse3DManager::addViewLayer(const ViewPtr& view) {
  auto& v = rt::deref(view);
  auto stage = v.displayObject().get_stage();
  auto& proxy = rt::deref(v.get_stage3DProxy());
  const auto& attached = proxy.get_mouse3DManager();
  if (!attached) proxy.set_mouse3DManager(std::static_pointer_cast<Mouse3DManager>(shared_from_this()));
  else if (attached.get() != this) _shared = attached->_shared;
  // Checked after a possible switch of _shared, so the view lands in the joined registry, and only
  // once. The 0 is a placeholder until the walk below assigns the real layer.
  if (!hasKey(view)) _shared->view3Ds.emplace_back(view, 0);
  // Numbering starts over on each call. Without a stage nothing is walked, which leaves the lookup
  // empty, viewCount at 0 and the old indices in place.
  _childDepth = 0;
  _shared->view3DLookup.clear();
  if (stage) traverseDisplayObjects(*stage);
  _shared->viewCount = _childDepth;
}

bool Mouse3DManager::hasKey(const ViewPtr& view) const {
  for (const auto& [v, index] : _shared->view3Ds)
    if (v.lock() == view) return true;
  return false;
}

// Bottom of the display first: views stacked higher get higher indices.
void Mouse3DManager::traverseDisplayObjects(nme::display::DisplayObject& object) {
  auto& s = *_shared;
  if (auto* view = dynamic_cast<IInputView*>(&object)) {
    for (auto& [v, index] : s.view3Ds) {
      if (v.lock().get() != view) continue;
      // A parent is visited before its children. A stage holding view A, then a sprite with view
      // B, then view C gives 0, 1 and 2, and view3DLookup maps those numbers back to the views.
      index = _childDepth++;
      s.view3DLookup.resize(static_cast<std::size_t>(_childDepth));
      s.view3DLookup.back() = v;
    }
  }
  if (auto* container = dynamic_cast<nme::display::DisplayObjectContainer*>(&object))
    for (int i = 0; i < container->get_numChildren(); ++i) traverseDisplayObjects(*container->getChildAt(i));
}

// Offers an event that hit nothing to the views beneath the active one. With the active view at
// layer 2, those at 1 and 0 receive it, in registration order rather than by depth. Does nothing
// without an active view or on an unshared context.
void Mouse3DManager::reThrowEvent(const MouseEventPtr& event) {
  auto active = _activeView.lock();
  if (!active || !active->get_shareContext()) return;
  int activeIndex = 0;
  for (const auto& [v, index] : _shared->view3Ds)
    if (v.lock() == active) activeIndex = index;
  // Dispatching may change the registry: walk a copy.
  auto views = _shared->view3Ds;
  for (const auto& [v, index] : views) {
    auto view = v.lock();
    if (!view || view == active || index >= activeIndex) continue;
    // The event has already been through a dispatch, and is sent again for each lower view.
    event->nmeResetFlags();
    view->displayObject().dispatchEvent(event);
  }
}

void Mouse3DManager::makeListeners() {
  // Built once and kept, since removal has to pass the same function objects that were added.
  if (!_listeners.empty()) return;
  // The listeners hold the manager weakly: they are stored in the manager itself, and a strong
  // reference would keep it alive for good. Once it is gone, a late event is ignored.
  std::weak_ptr<Mouse3DManager> weak = std::static_pointer_cast<Mouse3DManager>(shared_from_this());
  auto bind = [&weak](void (Mouse3DManager::*handler)(const MouseEventPtr&)) {
    return rt::makeFunction(
        [weak, handler](rt::DynamicArgs args) -> rt::Dynamic {
          auto self = weak.lock();
          auto event = args.empty() ? nullptr : args[0].as<MouseEvent>();
          if (self && event) ((*self).*handler)(event);
          return rt::Dynamic();
        },
        1);
  };
  _listeners = {{MouseEvent::CLICK, bind(&Mouse3DManager::onClick)},
                {MouseEvent::DOUBLE_CLICK, bind(&Mouse3DManager::onDoubleClick)},
                {MouseEvent::MOUSE_DOWN, bind(&Mouse3DManager::onMouseDown)},
                {MouseEvent::MOUSE_MOVE, bind(&Mouse3DManager::onMouseMove)},
                {MouseEvent::MOUSE_UP, bind(&Mouse3DManager::onMouseUp)},
                {MouseEvent::MOUSE_WHEEL, bind(&Mouse3DManager::onMouseWheel)},
                {MouseEvent::MOUSE_OVER, bind(&Mouse3DManager::onMouseOver)},
                {MouseEvent::MOUSE_OUT, bind(&Mouse3DManager::onMouseOut)}};
}

void Mouse3DManager::enableMouseListenersOn(IInputView& view) {
  makeListeners();
  auto& v = view.displayObject();
  for (const auto& [type, listener] : _listeners) v.addEventListener(type, listener);
}

// Leaves the remaining layer numbers and viewCount as they are; the next addViewLayer renumbers
// them.
void Mouse3DManager::disableMouseListeners(const ViewPtr& view) {
  auto& v = rt::deref(view).displayObject();
  for (const auto& [type, listener] : _listeners) v.removeEventListener(type, listener);
  auto& s = *_shared;
  for (auto it = s.view3Ds.begin(); it != s.view3Ds.end();) {
    auto other = it->first.lock();
    // Entries whose view has since been destroyed are swept out along with this one.
    if (!other || other == view) it = s.view3Ds.erase(it);
    else ++it;
  }
  // Reset rather than erased, because the position in the lookup is the layer index and the other
  // views must keep theirs.
  for (auto& entry : s.view3DLookup)
    if (entry.lock() == view) entry.reset();
  if (_activeView.lock() == view) _activeView.reset();
}

// Gives up the picker only. The views' listeners and registry entries are left to
// disableMouseListeners.
void Mouse3DManager::dispose() {
  if (_mousePicker) _mousePicker->dispose();
  _mousePicker = nullptr;
}

namespace {
// Uses the current target, the object whose listener is running, because the event's target may be
// a child of the view.
IInputViewPtr viewOf(const nme::events::MouseEvent& event) {
  auto view = event.currentTargetAs<IInputView>();
  if (!view) rt::throwInvalidCast();
  return view;
}
}  // namespace

void Mouse3DManager::onClick(const MouseEventPtr& event) {
  // No collider is passed, so the click goes to the pick of the last update instead of causing a
  // new one.
  if (_shared->collidingObject) queueDispatch(_shared->mouseClick, *event);
  else reThrowEvent(event);
  _updateDirty = true;
}

void Mouse3DManager::onDoubleClick(const MouseEventPtr& event) {
  if (_shared->collidingObject) queueDispatch(_shared->mouseDoubleClick, *event);
  else reThrowEvent(event);
  _updateDirty = true;
}

void Mouse3DManager::onMouseDown(const MouseEventPtr& event) {
  auto view = viewOf(rt::deref(event));
  // Set before updateCollider, which picks for an unshared view only if it is the active one.
  _activeView = view;
  updateCollider(view);
  auto& s = *_shared;
  if (s.collidingObject) {
    queueDispatch(s.mouseDown, *event);
    // Makes the next fire see no change, so a press that lands on a new object does not queue out
    // and over for it as well.
    s.previousCollidingObject = s.collidingObject;
  } else {
    reThrowEvent(event);
  }
  _updateDirty = true;
}

void Mouse3DManager::onMouseMove(const MouseEventPtr& event) {
  if (_shared->collidingObject) {
    // Kept as the source for the out, over and forced move events. A move that hits nothing is not
    // stored, so the previous one stays in use.
    _mouseMoveEvent = event;
    queueDispatch(_shared->mouseMove, *event);
  } else {
    reThrowEvent(event);
  }
  _updateDirty = true;
}

void Mouse3DManager::onMouseUp(const MouseEventPtr& event) {
  auto& s = *_shared;
  if (s.collidingObject) {
    queueDispatch(s.mouseUp, *event);
    // As for a press, the released object counts as already entered at the next fire.
    s.previousCollidingObject = s.collidingObject;
  } else {
    reThrowEvent(event);
  }
  _updateDirty = true;
}

void Mouse3DManager::onMouseWheel(const MouseEventPtr& event) {
  if (_shared->collidingObject) queueDispatch(_shared->mouseWheel, *event);
  else reThrowEvent(event);
  _updateDirty = true;
}

void Mouse3DManager::onMouseOver(const MouseEventPtr& event) {
  // Needed before reThrowEvent, which does nothing without an active view.
  _activeView = viewOf(rt::deref(event));
  auto& s = *_shared;
  // An object that was already current at the last fire gets no second over event; the 2D event is
  // then offered to the lower views.
  if (s.collidingObject && s.collidingObject != s.previousCollidingObject) queueDispatch(s.mouseOver, *event);
  else reThrowEvent(event);
  _updateDirty = true;
}

void Mouse3DManager::onMouseOut(const MouseEventPtr& event) {
  // With no active view, updateCollider stops picking for an unshared view until the pointer
  // enters or presses again.
  _activeView.reset();
  if (_shared->collidingObject) queueDispatch(_shared->mouseOut, *event);
  _updateDirty = true;
}

QN_REGISTER_CLASS(Mouse3DManager, "q3d.core.managers.Mouse3DManager", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Mouse3DManager;
  c.ctor<>();
  c.prop("forceMouseMove", &T::get_forceMouseMove, &T::set_forceMouseMove);
  c.prop("mousePicker", &T::get_mousePicker, &T::set_mousePicker);
  c.field("_updateDirty", &T::_updateDirty);
  c.field("_nullVector", &T::_nullVector);
  c.field("_mouseMoveEvent", &T::_mouseMoveEvent);
  c.field("_forceMouseMove", &T::_forceMouseMove);
  c.field("_mousePicker", &T::_mousePicker);
  // Read-only for scripts, because the layer walk uses it as its running counter.
  c.field("_childDepth", &T::_childDepth, rt::readOnly);
  c.method("updateCollider", &T::updateCollider);
  c.method("fireMouseEvents", &T::fireMouseEvents);
  c.method("addViewLayer", &T::addViewLayer);
  c.method("enableMouseListeners", &T::enableMouseListeners);
  c.method("disableMouseListeners", &T::disableMouseListeners);
  c.method("dispose", &T::dispose);
  c.method("reThrowEvent", &T::reThrowEvent);
  c.method("hasKey", &T::hasKey);
  c.method("onClick", &T::onClick);
  c.method("onDoubleClick", &T::onDoubleClick);
  c.method("onMouseDown", &T::onMouseDown);
  c.method("onMouseMove", &T::onMouseMove);
  c.method("onMouseUp", &T::onMouseUp);
  c.method("onMouseWheel", &T::onMouseWheel);
  c.method("onMouseOver", &T::onMouseOver);
  c.method("onMouseOut", &T::onMouseOut);
}

}  // namespace q3d::core::managers

#pragma once

#include <memory>
#include <vector>

#include "nme/events/MouseEvent.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/managers/IInputView.h"
#include "q3d/core/pick/IPicker.h"
#include "rt/Error.h"
#include "rt/Object.h"

namespace nme::display {
class DisplayObject;
}
namespace q3d::containers {
class ObjectContainer3D;
}
namespace q3d::events {
class MouseEvent3D;
struct PointerHit3D;
}  // namespace q3d::events

namespace q3d::core::managers {

// Turns the 2D mouse events a view receives into 3D mouse events on the
// objects under the mouse. The pick runs at most once a frame (and once
// more for a press); 3D events are queued and all dispatched by
// fireMouseEvents, after the frame was presented.
//
// The pick, the previous pick, the queue, the eight reused event objects
// and the registry of views sharing a context belong to one shared context:
// a manager has its own until it joins the manager attached to its view's
// proxy (addViewLayer), so views on different contexts never see each
// other's picks. A view leaves the registry when its listeners are removed.
class Mouse3DManager : public rt::Object {
  QN_OBJECT(Mouse3DManager)
 public:
  using ViewPtr = IInputViewPtr;
  using CollisionPtr = std::shared_ptr<pick::PickingCollisionVO>;
  using Event3DPtr = std::shared_ptr<events::MouseEvent3D>;

  // What the views of one shared context have in common.
  struct Shared {
    Shared();
    // Registered views with their layer index, in registration order.
    std::vector<std::pair<std::weak_ptr<IInputView>, int>> view3Ds;
    std::vector<std::weak_ptr<IInputView>> view3DLookup;
    int viewCount = 0;
    CollisionPtr collidingObject;
    CollisionPtr previousCollidingObject;
    bool hasCollidingViewObjects = false;
    std::vector<CollisionPtr> collidingViewObjects;
    std::vector<Event3DPtr> queuedEvents;
    Event3DPtr mouseUp, mouseClick, mouseOut, mouseDown, mouseMove, mouseOver, mouseWheel, mouseDoubleClick;
  };

  Mouse3DManager();
  ~Mouse3DManager() override;

  void updateCollider(const ViewPtr& view);
  void fireMouseEvents();
  void addViewLayer(const ViewPtr& view);
  void enableMouseListeners(const ViewPtr& view) { enableMouseListenersOn(rt::deref(view)); }
  // The same for a view that is not shared yet (its constructor).
  void enableMouseListenersOn(IInputView& view);
  // Also takes the view out of the registry of its shared context.
  void disableMouseListeners(const ViewPtr& view);
  void dispose();

  bool get_forceMouseMove() const { return _forceMouseMove; }
  bool set_forceMouseMove(bool v) { return _forceMouseMove = v; }
  const pick::IPickerPtr& get_mousePicker() const { return _mousePicker; }
  pick::IPickerPtr set_mousePicker(const pick::IPickerPtr& v) { return _mousePicker = v; }
  // The pick of the frame so far; none while nothing is under the mouse.
  const CollisionPtr& get_collidingObject() const { return _shared->collidingObject; }
  const std::shared_ptr<Shared>& shared() const { return _shared; }

  void queueDispatch(const Event3DPtr& event, const nme::events::MouseEvent& sourceEvent,
                     const CollisionPtr& collider = nullptr);
  void reThrowEvent(const nme::events::MouseEventPtr& event);
  bool hasKey(const ViewPtr& view) const;
  void traverseDisplayObjects(nme::display::DisplayObject& container);

  void onClick(const nme::events::MouseEventPtr& event);
  void onDoubleClick(const nme::events::MouseEventPtr& event);
  void onMouseDown(const nme::events::MouseEventPtr& event);
  void onMouseMove(const nme::events::MouseEventPtr& event);
  void onMouseUp(const nme::events::MouseEventPtr& event);
  void onMouseWheel(const nme::events::MouseEventPtr& event);
  void onMouseOver(const nme::events::MouseEventPtr& event);
  void onMouseOut(const nme::events::MouseEventPtr& event);

  std::weak_ptr<IInputView> _activeView;
  bool _updateDirty = true;
  nme::geom::Vector3DPtr _nullVector;
  nme::events::MouseEventPtr _mouseMoveEvent;
  bool _forceMouseMove = false;
  pick::IPickerPtr _mousePicker;
  int _childDepth = 0;

 private:
  CollisionPtr pick(const ViewPtr& view);
  void makeListeners();
  std::shared_ptr<Shared> _shared;
  std::vector<std::pair<const char*, rt::Dynamic>> _listeners;
};

using Mouse3DManagerPtr = std::shared_ptr<Mouse3DManager>;

// Dispatches a 3D event on the nearest object, from the event's object up
// its parents, that lets mouse events through; drops it when there is none.
void dispatchOnMouseEnabled(const std::shared_ptr<nme::events::Event>& event,
                            const std::shared_ptr<containers::ObjectContainer3D>& object);

// Fills a 3D pointer event from a pick, or from nothing (null vectors).
void fillPointerHit(events::PointerHit3D& hit, const pick::PickingCollisionVO* collider,
                    const nme::geom::Vector3DPtr& nullVector);

}  // namespace q3d::core::managers

/*
 * Defines the object passed to listeners and the rules for stopping, cancelling and reusing it.
 * The dispatcher sets target, currentTarget and eventPhase, listeners raise the private flags
 * through the stop and prevent methods, and the dispatcher reads flags back to decide whether to
 * go on and what to return. A set target marks an event as used: dispatching it again works on a
 * clone(), so a subclass with data of its own has to override that method.
 */
#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace nme::events {

class EventPhase : public rt::Object {
  QN_OBJECT(EventPhase)
 public:
  // EventDispatcher compares with this value: listeners added with useCapture run only in this
  // phase, and the others only outside it.
  static constexpr int CAPTURING_PHASE = 1;
  static constexpr int AT_TARGET = 2;
  static constexpr int BUBBLING_PHASE = 3;
};

// Base of every event. target, currentTarget and eventPhase are plain
// fields: the session hooks copy them onto replacement events.
class Event : public rt::Object {
  QN_OBJECT(Event)
 public:
  static constexpr const char* ACTIVATE = "activate";
  static constexpr const char* ADDED = "added";
  static constexpr const char* ADDED_TO_STAGE = "addedToStage";
  static constexpr const char* CANCEL = "cancel";
  static constexpr const char* CHANGE = "change";
  static constexpr const char* CLOSE = "close";
  static constexpr const char* COMPLETE = "complete";
  static constexpr const char* CONNECT = "connect";
  static constexpr const char* CONTEXT3D_CREATE = "context3DCreate";
  static constexpr const char* CONTEXT3D_LOST = "context3DLost";
  static constexpr const char* DEACTIVATE = "deactivate";
  static constexpr const char* ENTER_FRAME = "enterFrame";
  static constexpr const char* ID3 = "id3";
  static constexpr const char* INIT = "init";
  static constexpr const char* MOUSE_LEAVE = "mouseLeave";
  static constexpr const char* OPEN = "open";
  static constexpr const char* REMOVED = "removed";
  static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
  static constexpr const char* RENDER = "render";
  static constexpr const char* RESIZE = "resize";
  static constexpr const char* SCROLL = "scroll";
  static constexpr const char* SELECT = "select";
  static constexpr const char* SOUND_COMPLETE = "soundComplete";
  static constexpr const char* TAB_CHILDREN_CHANGE = "tabChildrenChange";
  static constexpr const char* TAB_ENABLED_CHANGE = "tabEnabledChange";
  static constexpr const char* TAB_INDEX_CHANGE = "tabIndexChange";
  static constexpr const char* UNLOAD = "unload";
  static constexpr const char* VIDEO_FRAME = "videoFrame";

  explicit Event(std::string type = std::string(), bool bubbles = false, bool cancelable = false);

  std::string type;
  bool bubbles;
  bool cancelable;
  rt::ObjectPtr target;
  rt::ObjectPtr currentTarget;
  int eventPhase = EventPhase::AT_TARGET;

  // A copy with the same type and data, not yet dispatched.
  virtual std::shared_ptr<Event> clone() const;
  void stopPropagation() { stopped_ = true; }
  // Also sets stopped_, so code that checks only nmeIsStopped() sees the stop as well.
  void stopImmediatePropagation() { stopped_ = stoppedNow_ = true; }
  void preventDefault() {
    // Without cancelable the call is silently ignored and does not change what a dispatch returns.
    if (cancelable) prevented_ = true;
  }
  bool isDefaultPrevented() const { return prevented_; }
  std::string toString() const override;

  bool nmeIsStopped() const { return stopped_; }
  bool nmeIsStoppedNow() const { return stoppedNow_; }
  // Before a redispatch: the propagation flags of a finished dispatch go.
  void nmeResetFlags() { stopped_ = stoppedNow_ = false; }

  template <class T>
  std::shared_ptr<T> targetAs() const {
    // Null when there is no target or it is not a T, so test the result before use.
    return std::dynamic_pointer_cast<T>(target);
  }
  template <class T>
  std::shared_ptr<T> currentTargetAs() const {
    return std::dynamic_pointer_cast<T>(currentTarget);
  }

 protected:
  // "[Name type=... bubbles=... cancelable=...]" plus the given fields.
  std::string formatToString(const std::string& className, const std::string& extra = std::string()) const;
  // A copy of a derived event as clone() gives it: no target, no flags.
  template <class T>
  std::shared_ptr<T> cloneAs() const {
    // The cast is unchecked, so T must be the real class of this object or one of its bases. The
    // copy constructor takes over the fields, including those of T, and the lines below then clear
    // what belongs to a dispatch.
    auto e = std::make_shared<T>(static_cast<const T&>(*this));
    e->target = nullptr;
    e->currentTarget = nullptr;
    e->eventPhase = EventPhase::AT_TARGET;
    // Unlike nmeResetFlags(), this clears prevented_ too, so a redispatched copy starts as not
    // prevented.
    e->stopped_ = e->stoppedNow_ = e->prevented_ = false;
    return e;
  }

 private:
  bool stopped_ = false;
  bool stoppedNow_ = false;
  bool prevented_ = false;
};

using EventPtr = std::shared_ptr<Event>;

}  // namespace nme::events

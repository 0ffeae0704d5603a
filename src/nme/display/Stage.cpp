/*
 * Runs the root of the display list: it turns backend input into events, broadcasts frame events
 * and keeps focus, hover, press, click and drag state. Input enters through nmeHandleInput, which
 * picks a handler and catches whatever that throws. Mouse handlers find the target by a hit test,
 * while keys and text go to the focused object or else to the stage. The nmeOn* hooks follow the
 * dispatch of their event. Objects are remembered by weak pointers, so this state keeps nothing
 * alive.
 */
#include "nme/display/Stage.h"

#include <chrono>
#include <mutex>

#include "nme/display/Loader.h"
#include "nme/display/Sprite.h"
#include "nme/events/FocusEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "rt/Bind.h"
#include "nme/events/TextEvent.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace nme::display {

namespace {

// Weak, so being current doesn't keep a stage alive; current() gives null after its end.
std::weak_ptr<Stage>& currentStage() {
  static std::weak_ptr<Stage> s;
  return s;
}

std::function<void(const std::string&)>& urlOpener() {
  static std::function<void(const std::string&)> f;
  return f;
}

constexpr double kDoubleClickSeconds = 0.5;

std::function<double()>& clockFn() {
  static std::function<double()> f;
  return f;
}

// Only differences between two readings matter. The steady clock is the fallback because it
// doesn't jump when the system time is changed.
double nowSeconds() {
  if (clockFn()) return clockFn()();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Button 1 is the middle and 2 the right one; any other number counts as left.
const char* downType(int button) {
  return button == 1   ? events::MouseEvent::MIDDLE_MOUSE_DOWN
         : button == 2 ? events::MouseEvent::RIGHT_MOUSE_DOWN
                       : events::MouseEvent::MOUSE_DOWN;
}
const char* upType(int button) {
  return button == 1   ? events::MouseEvent::MIDDLE_MOUSE_UP
         : button == 2 ? events::MouseEvent::RIGHT_MOUSE_UP
                       : events::MouseEvent::MOUSE_UP;
}
const char* clickType(int button) {
  return button == 1   ? events::MouseEvent::MIDDLE_CLICK
         : button == 2 ? events::MouseEvent::RIGHT_CLICK
                       : events::MouseEvent::CLICK;
}

// Gives null for a null pointer and also for an object that no shared_ptr owns, where
// shared_from_this would throw.
template <class T>
std::shared_ptr<T> sharedOf(T* o) {
  if (!o) return nullptr;
  return std::static_pointer_cast<T>(o->weak_from_this().lock());
}

// The value and stack text handed to onUnhandledException.
std::pair<rt::Dynamic, std::string> describe(std::exception_ptr error) {
  rt::Dynamic value = rt::errorValue(std::move(error), "Unknown exception");
  return {value, value.toString()};  // an Error's message is its value's text
}

}  // namespace

Stage::Stage(int width, int height) : width_(width), height_(height), graphics_(std::make_shared<Graphics>()) {
  stage3Ds_.push_back(std::make_shared<Stage3D>(this));
  DisplayObject::nmeSetStage(this);
}

Stage::~Stage() {
  // Scripts may hold a Stage3D longer than the stage, and each was built with a raw pointer to it.
  for (auto& s : stage3Ds_) s->nmeClearStage();
}

std::shared_ptr<Stage> Stage::current() { return currentStage().lock(); }

void Stage::setCurrent(const std::shared_ptr<Stage>& stage) {
  currentStage() = stage;
  // The handler looks up the current stage when an error arrives and captures none, so it still
  // works, by tracing, after the stage is gone.
  events::EventDispatcher::setDefaultErrorHandler([](std::exception_ptr e) {
    if (auto s = Stage::current()) {
      s->nmeHandleException(e);
    } else {
      auto [value, text] = describe(e);
      QN_TRACE("Uncaught exception: " + text);
    }
  });
}

double Stage::set_frameRate(double v) {
  // Negative values and NaN fail this test and leave the old rate; 0 is accepted.
  if (v >= 0) frameRate_ = v;
  return frameRate_;
}

InteractiveObjectPtr Stage::get_focus() const { return focus_.lock(); }

InteractiveObjectPtr Stage::set_focus(const InteractiveObjectPtr& focus) {
  InteractiveObjectPtr old = focus_.lock();
  if (old == focus) return focus;
  // Stored before any event, so listeners that read the focus see the new object.
  focus_ = focus;
  if (old) {
    old->dispatchEvent(std::make_shared<events::FocusEvent>(events::FocusEvent::FOCUS_OUT, true, false, focus));
    old->nmeOnFocus(false);
  }
  // A focusOut listener may have moved the focus again. If it chose C during a change from A to B,
  // B no longer holds the focus and gets no focusIn.
  if (focus && focus_.lock() == focus) {
    focus->dispatchEvent(std::make_shared<events::FocusEvent>(events::FocusEvent::FOCUS_IN, true, false, old));
    focus->nmeOnFocus(true);
  }
  return focus;
}

geom::RectanglePtr Stage::get_softKeyboardRect() const { return std::make_shared<geom::Rectangle>(); }

rt::Dynamic Stage::get_stageVideos() const { return rt::makeArray(); }

void Stage::openURLSecure(const std::string& url) {
  if (urlOpener()) urlOpener()(url);
}

void Stage::setClock(std::function<double()> clock) { clockFn() = std::move(clock); }

void Stage::setURLOpener(std::function<void(const std::string&)> opener) { urlOpener() = std::move(opener); }

void Stage::nmeHandleException(std::exception_ptr error) {
  auto [value, text] = describe(error);
  if (onUnhandledException.isFunction()) {
    try {
      // When the handler itself throws, its error is traced first and the original one after it,
      // so neither is lost.
      onUnhandledException(value, text);
      return;
    } catch (...) {
      auto [v2, t2] = describe(std::current_exception());
      QN_TRACE("Error in the unhandled-exception handler: " + t2);
    }
  }
  QN_TRACE("Uncaught exception: " + text);
}

void Stage::nmeResize(int width, int height) {
  // An unchanged size sends no event.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  nmeInvalidate();
  dispatchEvent(std::make_shared<events::Event>(events::Event::RESIZE));
}

namespace {
// The objects of the subtree that listen for `type`, each before its
// children. Runs every frame over the whole display list: nothing is copied
// on the way, and an object without listeners is passed over at once.
void collectListeners(DisplayObject& o, const std::string& type, std::vector<std::shared_ptr<DisplayObject>>& out) {
  if (!o.nmeEventMap.empty() && o.hasEventListener(type))
    if (auto p = sharedOf(&o)) out.push_back(std::move(p));
  if (auto* c = o.nmeAsContainer())
    for (const auto& child : c->nmeChildren()) collectListeners(*child, type, out);
}
}  // namespace

void Stage::nmeBroadcast(const events::EventPtr& event) {
  // The targets are gathered before the first dispatch, so listeners may change the display list
  // freely. An object removed by an earlier listener still gets this event.
  std::vector<std::shared_ptr<DisplayObject>> targets;
  collectListeners(*this, event->type, targets);
  for (auto& t : targets) t->nmeDispatchLocal(event);
}

void Stage::nmeEnterFrame() {
  // Finished loads are delivered first, so enterFrame listeners already see their content.
  Loader::nmeRunPending();
  nmeBroadcast(std::make_shared<events::Event>(events::Event::ENTER_FRAME));
}

void Stage::nmePrepareRender() {
  if (renderPending_) {
    // Cleared before the broadcast, so that a render listener can ask for another pass.
    renderPending_ = false;
    nmeBroadcast(std::make_shared<events::Event>(events::Event::RENDER));
  }
}

// ---- input

void Stage::nmeHandleInput(const backend::InputEvent& in) {
  using T = backend::InputEvent::Type;
  try {
    switch (in.type) {
      case T::MouseMove:
      case T::MouseDown:
      case T::MouseUp:
      case T::Wheel: mouseInput(in); break;
      case T::KeyDown:
      case T::KeyUp: keyInput(in); break;
      case T::TextInput: textInput(in); break;
      case T::Resize: nmeResize(in.width, in.height); break;
      case T::Activate: nmeBroadcast(std::make_shared<events::Event>(events::Event::ACTIVATE)); break;
      case T::Deactivate: nmeBroadcast(std::make_shared<events::Event>(events::Event::DEACTIVATE)); break;
      case T::Quit: {
        // Cancelable: a listener that would lose something by the end keeps
        // the window open, unless the window is gone already.
        auto close = std::make_shared<events::Event>(events::Event::CLOSE, false, !in.windowLost);
        // Reset first: if the dispatch throws, the close doesn't count as refused.
        closeRefused_ = false;
        closeRefused_ = !dispatchEvent(close);
        break;
      }
      // Window focus changes do not touch the stage's own focus object.
      case T::FocusIn:
      case T::FocusOut: break;
    }
  } catch (...) {
    nmeHandleException(std::current_exception());
  }
}

// Falls back to the stage, so the result is never null.
InteractiveObject* Stage::targetAt(double x, double y) {
  HitResult r = nmeHitTest(x, y, geom::Matrix(), true);
  return r.target ? r.target : this;
}

std::shared_ptr<events::MouseEvent> Stage::mouseEvent(const char* type, InteractiveObject& target,
                                                      const backend::InputEvent& in, int delta) {
  double lx = mouseX_, ly = mouseY_;
  // Stage coordinates go through the inverse of the target's global matrix. For a target merely
  // shifted by (100, 50), a pointer at (130, 70) gives local (30, 20).
  target.nmeGlobalMatrix().inverted().apply(lx, ly);
  auto e = std::make_shared<events::MouseEvent>(type, true, false, lx, ly, nullptr, in.ctrl, in.alt, in.shift,
                                                buttonDown_[0], delta, in.command);
  e->stageX = mouseX_;
  e->stageY = mouseY_;
  return e;
}

void Stage::dispatchMouse(const char* type, InteractiveObject& target, const backend::InputEvent& in, int delta,
                          int clickCount) {
  auto e = mouseEvent(type, target, in, delta);
  e->clickCount = clickCount;
  target.dispatchEvent(e);
}

// Sends out and over events when the object under the pointer changes. The new object is stored
// and both ancestor chains are taken before the first dispatch, so listeners that rearrange the
// display list don't alter who is told.
void Stage::updateOver(InteractiveObject* target, const backend::InputEvent& in) {
  auto old = over_.lock();
  if (old.get() == target) return;
  auto now = sharedOf(target);
  over_ = now;
  auto chainOf = [](InteractiveObject* o) {
    std::vector<std::shared_ptr<InteractiveObject>> v;
    for (DisplayObject* p = o; p; p = p->nmeParent())
      if (auto io = std::dynamic_pointer_cast<InteractiveObject>(sharedOf(p))) v.push_back(std::move(io));
    return v;
  };
  auto oldChain = chainOf(old.get()), newChain = chainOf(target);
  auto inChain = [](const std::vector<std::shared_ptr<InteractiveObject>>& v, const InteractiveObject* o) {
    for (auto& x : v)
      if (x.get() == o) return true;
    return false;
  };
  if (old) {
    auto e = mouseEvent(events::MouseEvent::MOUSE_OUT, *old, in);
    e->relatedObject = now;
    old->dispatchEvent(e);
    for (auto& o : oldChain) {
      // The chains run from the object up to the root, so everything past the first shared
      // ancestor is shared too. Moving from A to B inside one parent rolls out of A and over B,
      // and the parent gets neither.
      if (inChain(newChain, o.get())) break;
      auto r = mouseEvent(events::MouseEvent::ROLL_OUT, *o, in);
      // Each ancestor gets its own roll event, so bubbling would deliver it twice.
      r->bubbles = false;
      r->relatedObject = now;
      o->dispatchEvent(r);
    }
  }
  if (now) {
    auto e = mouseEvent(events::MouseEvent::MOUSE_OVER, *now, in);
    e->relatedObject = old;
    now->dispatchEvent(e);
    std::vector<std::shared_ptr<InteractiveObject>> entered;
    for (auto& o : newChain) {
      if (inChain(oldChain, o.get())) break;
      entered.push_back(o);
    }
    // Walks backwards so that outer containers are entered before their children.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
      auto r = mouseEvent(events::MouseEvent::ROLL_OVER, **it, in);
      r->bubbles = false;
      r->relatedObject = old;
      (*it)->dispatchEvent(r);
    }
  }
}

void Stage::mouseInput(const backend::InputEvent& in) {
  using T = backend::InputEvent::Type;
  mouseX_ = in.x;
  mouseY_ = in.y;
  // An unknown button number counts as 0, which also keeps the array index in range.
  int button = in.button >= 0 && in.button < 3 ? in.button : 0;
  // Moves the dragged sprite before the hit test, so the target is found with the sprite in its
  // new place.
  if (in.type == T::MouseMove) moveDrag(in.x, in.y);
  // Updated before any event is built: a left press reports the button as down, its release as up.
  if (in.type == T::MouseDown) buttonDown_[button] = true;
  if (in.type == T::MouseUp) buttonDown_[button] = false;

  auto target = sharedOf(targetAt(in.x, in.y));
  updateOver(target.get(), in);
  // The object that took the press also sees moves and the release.
  auto pressed = pressed_[0].lock();
  // Calls the target's hook, then reuses the event for the object that took the left press, with
  // local coordinates worked out again for it. Listeners have already run by then, so they don't
  // see the rewritten values.
  auto hook = [&](events::MouseEvent& e) {
    target->nmeOnMouse(e);
    if (pressed && pressed != target) {
      double lx = mouseX_, ly = mouseY_;
      pressed->nmeGlobalMatrix().inverted().apply(lx, ly);
      e.localX = lx;
      e.localY = ly;
      pressed->nmeOnMouse(e);
    }
  };

  switch (in.type) {
    case T::MouseMove: {
      auto e = mouseEvent(events::MouseEvent::MOUSE_MOVE, *target, in);
      target->dispatchEvent(e);
      hook(*e);
      break;
    }
    case T::MouseDown: {
      // Focus moves before the mouseDown event. A press on the bare stage clears it, and an object
      // that declines focus leaves it where it was.
      if (button == 0) {
        if (target.get() == this)
          set_focus(nullptr);
        else if (target->nmeTakesFocusOnPress())
          set_focus(target);
      }
      pressed_[button] = target;
      auto e = mouseEvent(downType(button), *target, in);
      target->dispatchEvent(e);
      if (button == 0) target->nmeOnMouse(*e);
      break;
    }
    case T::MouseUp: {
      auto down = pressed_[button].lock();
      // Cleared before the dispatch, so a listener that throws leaves no stale press behind.
      pressed_[button].reset();
      auto e = mouseEvent(upType(button), *target, in);
      target->dispatchEvent(e);
      if (button == 0) hook(*e);
      // A click needs press and release on the same object; releasing elsewhere sends only the up
      // event.
      if (down && down == target) {
        int count = 1;
        double now = nowSeconds();
        // The gap must be strictly under the limit: 0.3 s makes a double click, exactly 0.5 s does
        // not.
        if (button == 0 && lastClick_.lock() == target && now - lastClickTime_ < kDoubleClickSeconds) count = 2;
        dispatchMouse(clickType(button), *target, in, 0, count);
        if (button == 0) {
          if (count == 2 && target->doubleClickEnabled)
            dispatchMouse(events::MouseEvent::DOUBLE_CLICK, *target, in, 0, 2);
          lastClick_ = target;
          // After a double click the time is set far into the past, so a quick third click starts
          // again at 1 and a fourth can make the next pair.
          lastClickTime_ = count == 2 ? -1e9 : now;
        }
      }
      break;
    }
    case T::Wheel: {
      auto e = mouseEvent(events::MouseEvent::MOUSE_WHEEL, *target, in, in.wheelDelta);
      target->dispatchEvent(e);
      target->nmeOnMouse(*e);
      break;
    }
    default: break;
  }
}

void Stage::keyInput(const backend::InputEvent& in) {
  bool down = in.type == backend::InputEvent::Type::KeyDown;
  InteractiveObjectPtr target = focus_.lock();
  // A focused object that is no longer on a stage loses the key to this stage.
  if (!target || !target->nmeStage()) target = std::static_pointer_cast<InteractiveObject>(shared_from_this());
  auto e = std::make_shared<events::KeyboardEvent>(
      down ? events::KeyboardEvent::KEY_DOWN : events::KeyboardEvent::KEY_UP, true, true, in.charCode, in.keyCode,
      in.keyLocation, in.ctrl, in.alt, in.shift, in.ctrl, in.command);
  target->dispatchEvent(e);
  // The hook runs even if a listener cancelled the event, unlike the one for text input.
  if (down)
    target->nmeOnKeyDown(*e);
  else
    target->nmeOnKeyUp(*e);
}

void Stage::textInput(const backend::InputEvent& in) {
  InteractiveObjectPtr target = focus_.lock();
  if (!target || !target->nmeStage()) target = std::static_pointer_cast<InteractiveObject>(shared_from_this());
  auto e = std::make_shared<events::TextEvent>(events::TextEvent::TEXT_INPUT, true, true, in.text);
  target->dispatchEvent(e);
  if (!e->isDefaultPrevented()) target->nmeOnTextInput(*e);
}

// ---- dragging

void Stage::nmeSetDrag(Sprite* sprite, bool lockCenter, const geom::RectanglePtr& bounds) {
  drag_ = sharedOf(sprite);
  dragLockCenter_ = lockCenter;
  // Cloned so that later changes to the caller's rectangle don't shift the limits.
  dragBounds_ = bounds ? bounds->clone() : nullptr;
  dragOffsetX_ = dragOffsetY_ = 0;
  if (!lockCenter) {
    double px = mouseX_, py = mouseY_;
    if (DisplayObject* p = sprite->nmeParent()) p->nmeGlobalMatrix().inverted().apply(px, py);
    // Keeps the distance between sprite and pointer in parent coordinates. A sprite at x 40
    // grabbed at 55 has offset -15, so a pointer at 75 puts it at 60. With lockCenter the offset
    // stays 0.
    dragOffsetX_ = sprite->get_x() - px;
    dragOffsetY_ = sprite->get_y() - py;
  }
  // Applies the bounds, and the jump to the pointer under lockCenter, without waiting for a mouse
  // move.
  moveDrag(mouseX_, mouseY_);
}

void Stage::nmeClearDrag(Sprite* sprite) {
  if (drag_.lock().get() == sprite) drag_.reset();
}

void Stage::moveDrag(double x, double y) {
  auto s = drag_.lock();
  if (!s) return;
  double px = x, py = y;
  // Worked out on every move, so the sprite follows correctly even if its parent has moved or been
  // scaled.
  if (DisplayObject* p = s->nmeParent()) p->nmeGlobalMatrix().inverted().apply(px, py);
  px += dragOffsetX_;
  py += dragOffsetY_;
  if (dragBounds_) {
    // With x 10 and width 100, a position of 130 becomes 110. The max keeps the upper limit from
    // falling below the lower one, which std::clamp requires; a negative width pins the sprite to
    // x.
    px = std::clamp(px, dragBounds_->x, dragBounds_->x + std::max(0.0, dragBounds_->width));
    py = std::clamp(py, dragBounds_->y, dragBounds_->y + std::max(0.0, dragBounds_->height));
  }
  s->set_x(px);
  s->set_y(py);
}

// Drops each remembered link to this one object, without sending focus or mouse events. Its
// children are not looked at, so each needs a call of its own.
void Stage::nmeForget(DisplayObject* object) {
  auto same = [&](auto& weak) { return static_cast<DisplayObject*>(weak.lock().get()) == object; };
  if (same(focus_)) focus_.reset();
  if (same(over_)) over_.reset();
  if (same(lastClick_)) lastClick_.reset();
  for (auto& p : pressed_)
    if (same(p)) p.reset();
  if (same(drag_)) drag_.reset();
}

QN_REGISTER_CLASS(Stage, "nme.display.Stage", DisplayObjectContainer) {
  c.prop("stageWidth", &Stage::get_stageWidth);
  c.prop("stageHeight", &Stage::get_stageHeight);
  c.field("align", &Stage::align);
  c.field("scaleMode", &Stage::scaleMode);
  c.field("quality", &Stage::quality);
  c.field("displayState", &Stage::displayState);
  c.field("color", &Stage::color);
  // Bound with setters, so script assignments to the frame rate and the focus go through the
  // checks and events above; the bare fields have none.
  c.prop("frameRate", &Stage::get_frameRate, &Stage::set_frameRate);
  c.prop("focus", &Stage::get_focus, &Stage::set_focus);
  c.prop("softKeyboardRect", &Stage::get_softKeyboardRect);
  c.method("requestSoftKeyboard", &Stage::requestSoftKeyboard);
  c.prop("stage3Ds", &Stage::get_stage3Ds);
  c.prop("stageVideos", &Stage::get_stageVideos);
  c.prop("graphics", &Stage::get_graphics);
  c.field("onUnhandledException", &Stage::onUnhandledException);
  c.field("window", &Stage::window);
  c.method("getOrientation", &Stage::getOrientation);
  c.method("openURLSecure", &Stage::openURLSecure);
  c.method("invalidate", &Stage::invalidate);
}

}  // namespace nme::display

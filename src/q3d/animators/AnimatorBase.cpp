/*
 * Runs an animator's clock and passes each step to the active state and the owning meshes. start()
 * hooks the frame listener to the sprite; each frame then goes through update(), which scales the
 * elapsed time, and updateDeltaTime(), which advances the active state and applies its root
 * motion. States are created on demand and cached per node. Calls that reach shared_from_this() or
 * weak_from_this() need the animator to be held by a shared_ptr already.
 */
#include "q3d/animators/AnimatorBase.h"

#include <algorithm>
#include <cmath>

#include "nme/Lib.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/errors/Error.h"
#include "q3d/animators/AnimationTime.h"
#include "q3d/entities/Mesh.h"
#include "q3d/events/AnimatorEvent.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace q3d::animators {

namespace {
// The stage of the program's window; none before it opens.
std::shared_ptr<nme::display::Stage> programStage() {
  auto current = nme::Lib::get_current();
  return current ? current->get_stage() : nullptr;
}
}  // namespace

AnimatorBase::AnimatorBase(IAnimationSetPtr animationSet)
    : _broadcaster(std::make_shared<nme::display::Sprite>()), _animationSet(std::move(animationSet)) {
  if (auto stage = programStage()) stage->addChild(_broadcaster);
}

AnimatorBase::~AnimatorBase() {
  // The stage keeps its own reference to the sprite, so the sprite would stay there after the
  // animator is gone.
  if (auto parent = _broadcaster->get_parent()) parent->removeChild(_broadcaster);
}

AnimatorBase::NodePtr AnimatorBase::get_activeAnimation() const {
  if (!_activeAnimationName) return nullptr;
  return rt::deref(_animationSet).getAnimation(*_activeAnimationName);
}

bool AnimatorBase::set_autoUpdate(bool value) {
  if (value == _autoUpdate) return value;
  // The flag is stored first because start() returns at once while it is false.
  _autoUpdate = value;
  if (value)
    start();
  else
    stop();
  return value;
}

int AnimatorBase::set_time(int value) {
  // Setting the present time again does nothing, whereas a direct update() with it would still run
  // the active state with a step of 0.
  if (value != _time) update(value);
  return value;
}

void AnimatorBase::start() {
  if (_isPlaying || !_autoUpdate) return;
  // Both clocks restart at the current timer value, so the first frame counts only from here and
  // time spent stopped is not played back.
  _time = _absoluteTime = nme::Lib::getTimer();
  _isPlaying = true;
  // An animator made before the window opened joins the stage now.
  if (!_broadcaster->get_parent())
    if (auto stage = programStage()) stage->addChild(_broadcaster);
  // Made once and kept, so that stop() removes the same listener that was added. It holds the
  // animator weakly, since a strong reference would form a cycle through this field; the lock
  // keeps the animator alive for the length of one frame.
  if (_enterFrameListener.isNull()) {
    std::weak_ptr<rt::Object> alive = weak_from_this();
    _enterFrameListener = nme::events::EventDispatcher::makeListener([this, alive](nme::events::Event&) {
      if (auto keep = alive.lock()) onEnterFrame();
    });
  }
  if (!_broadcaster->hasEventListener(nme::events::Event::ENTER_FRAME))
    _broadcaster->addEventListener(nme::events::Event::ENTER_FRAME, _enterFrameListener);
  dispatchOwnEvent(_startEvent, events::AnimatorEvent::START);
}

void AnimatorBase::stop() {
  if (!_isPlaying) return;
  _isPlaying = false;
  if (_broadcaster->hasEventListener(nme::events::Event::ENTER_FRAME))
    _broadcaster->removeEventListener(nme::events::Event::ENTER_FRAME, _enterFrameListener);
  dispatchOwnEvent(_stopEvent, events::AnimatorEvent::STOP);
}

void AnimatorBase::dispatchOwnEvent(std::shared_ptr<events::AnimatorEvent>& event, const char* type) {
  if (!hasEventListener(type)) return;
  // The event is built at the first dispatch that has a listener and reused for later ones of its
  // kind.
  if (!event) event = std::make_shared<events::AnimatorEvent>(type, selfPtr());
  dispatchEvent(event);
}

void AnimatorBase::dispatchCycleEvent() { dispatchOwnEvent(_cycleEvent, events::AnimatorEvent::CYCLE_COMPLETE); }

void AnimatorBase::update(int time) {
  // From 1000 to 1033 at speed 1.5 the step is 49.5, cut to 49. A negative speed gives a negative
  // step and runs the time line backwards. `_time` changes only afterwards, so code called during
  // the step still reads the previous value.
  updateDeltaTime(truncTime(subTime(time, _time) * _playbackSpeed));
  _time = time;
}

void AnimatorBase::onEnterFrame() { update(nme::Lib::getTimer()); }

void AnimatorBase::updateDeltaTime(int dt) {
  _absoluteTime = addTime(_absoluteTime, dt);
  // Started before any play: the time line runs, there is nothing to move.
  if (!_activeState) return;
  _activeState->update(_absoluteTime);
  if (updatePosition) applyPositionDelta();
}

void AnimatorBase::applyPositionDelta() {
  const auto& delta = rt::deref(_activeState).get_positionDelta();
  const double dist = std::sqrt(delta->x * delta->x + delta->y * delta->y + delta->z * delta->z);
  // Written as a negation so that a NaN distance returns here as well as zero.
  if (!(dist > 0)) return;
  const std::size_t n = _owners.size();
  // Both bounds matter if a move changes the owner list: meshes added meanwhile wait for the next
  // step, and a shortened list is not overrun.
  for (std::size_t i = 0; i < n && i < _owners.size(); ++i) _owners[i]->translateLocal(delta, dist);
}

void AnimatorBase::phase(double value) { rt::deref(_activeState).phase(value); }

void AnimatorBase::reset(const std::string& name, int offset) {
  // At absolute time 5000 an offset of 200 gives the state 5200; the sum wraps like the other
  // times.
  rt::deref(getAnimationState(rt::deref(_animationSet).getAnimation(name))).offset(addTime(offset, _absoluteTime));
}

AnimatorBase::StatePtr AnimatorBase::getAnimationState(const NodePtr& node) {
  const auto& n = rt::deref(node);
  auto it = _animationStates.find(&n);
  if (it == _animationStates.end()) {
    StatePtr state;
    // A node without a state class gets a null state, and that result is cached too. The
    // constructor arguments are the animator, then the node.
    if (const rt::ClassInfo* cls = n.get_stateClass()) {
      const rt::Dynamic args[] = {rt::Dynamic(shared_from_this()), rt::Dynamic(node)};
      state = std::dynamic_pointer_cast<states::AnimationStateBase>(cls->createInstance(args));
    }
    it = _animationStates.emplace(&n, std::make_pair(node, std::move(state))).first;
  }
  return it->second.second;
}

AnimatorBase::StatePtr AnimatorBase::getAnimationStateByName(const std::string& name) {
  return getAnimationState(rt::deref(_animationSet).getAnimation(name));
}

// Owners are plain pointers that do not keep the mesh alive, so a mesh has to be removed before it
// is destroyed. Duplicates are kept: a mesh added twice moves twice per step and needs two
// removals.
void AnimatorBase::addOwner(entities::Mesh* mesh) { _owners.push_back(mesh); }

void AnimatorBase::removeOwner(entities::Mesh* mesh) {
  auto it = std::find(_owners.begin(), _owners.end(), mesh);
  if (it != _owners.end()) _owners.erase(it);
}

void AnimatorBase::dispose() {
  // Stopping comes first, so the listener is removed and the stop event sent while the sprite is
  // still in place. A later start() puts the sprite back on the stage.
  stop();
  if (auto parent = _broadcaster->get_parent()) parent->removeChild(_broadcaster);
}

AnimatorBase::NodePtr AnimatorBase::nodeToPlay(const std::string& name) {
  // Without an active animation the optional is empty and equals no name, so the first play always
  // goes on to the lookup.
  if (_activeAnimationName == name) return nullptr;
  auto node = rt::deref(_animationSet).getAnimation(name);
  if (!node)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Animation root node " + name + " not found!"));
  _activeAnimationName = name;
  return node;
}

void AnimatorBase::catchUpPosition() {
  if (!updatePosition || !_activeState) return;
  _activeState->update(_absoluteTime);
  // Called for its effect on the state; the delta itself is dropped, so the owners do not move.
  _activeState->get_positionDelta();
}

QN_REGISTER_CLASS(AnimatorBase, "q3d.animators.AnimatorBase", IAnimator) {
  c.prop("absoluteTime", &AnimatorBase::get_absoluteTime);
  c.prop("activeState", &AnimatorBase::get_activeState);
  c.prop("activeAnimation", &AnimatorBase::get_activeAnimation);
  c.prop("activeAnimationName", &AnimatorBase::get_activeAnimationName);
  c.prop("autoUpdate", &AnimatorBase::get_autoUpdate, &AnimatorBase::set_autoUpdate);
  c.prop("time", &AnimatorBase::get_time, &AnimatorBase::set_time);
  c.prop("playbackSpeed", &AnimatorBase::get_playbackSpeed, &AnimatorBase::set_playbackSpeed);
  c.prop("assetType", &AnimatorBase::get_assetType);
  c.field("updatePosition", &AnimatorBase::updatePosition);
  c.method("start", &AnimatorBase::start);
  c.method("stop", &AnimatorBase::stop);
  c.method("update", &AnimatorBase::update);
  c.method("phase", &AnimatorBase::phase);
  // Bound through a function because a member pointer does not carry the default argument; a
  // missing offset becomes 0 here.
  c.methodFn("reset", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<AnimatorBase*>(o)->reset(rt::Conv<std::string>::from(rt::arg(a, 0)), rt::argOr<int>(a, 1, 0));
    return rt::Dynamic();
  });
  c.method("dispatchCycleEvent", &AnimatorBase::dispatchCycleEvent);
  // Members the subclasses use, reachable by name too.
  struct Reach : AnimatorBase {
    using AnimatorBase::applyPositionDelta;
    using AnimatorBase::onEnterFrame;
    using AnimatorBase::updateDeltaTime;
  };
  // The using declarations make the protected members nameable here; the pointers still have
  // AnimatorBase's member type, so they work on any animator.
  c.method("applyPositionDelta", &Reach::applyPositionDelta);
  c.method("onEnterFrame", &Reach::onEnterFrame);
  c.method("updateDeltaTime", &Reach::updateDeltaTime);
}

}  // namespace q3d::animators

/*
 * Moves a cell index through a sprite sheet one step per updateFrames, so the position lives in
 * the index and the direction, not in the time. get_currentFrameData refreshes first, and that
 * refresh may run updateFrames, which turns or wraps the index at the ends and raises the events.
 * Setting the index by hand raises a flag that makes the next updateFrames leave it alone.
 */
#include "q3d/animators/states/SpriteSheetAnimationState.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators::states {

// Bases are initialised before members, so the base gets the pointer before the move empties it.
SpriteSheetAnimationState::SpriteSheetAnimationState(const IAnimatorPtr& animator,
                                                     nodes::SpriteSheetClipNodePtr clipNode)
    : AnimationClipState(animator, clipNode), _clipNode(std::move(clipNode)) {
  // The first cell shows until the first step.
  _framesDirty = false;
}

// Every time change steps, looping or not: the clip is paced by the
// animator's frame rate, not by a duration the time could run out of.
void SpriteSheetAnimationState::update(int time) { AnimationStateBase::update(time); }

// Switching it off leaves the direction alone, so a clip on its way back keeps running backwards.
bool SpriteSheetAnimationState::set_backAndForth(bool value) {
  if (value) _reverse = false;
  return _backAndForth = value;
}

data::SpriteSheetAnimationFrame* SpriteSheetAnimationState::get_currentFrameData() {
  refreshFrames();
  const auto& frames = rt::deref(_clipNode).get_frames();
  return _currentFrameID >= 0 && static_cast<std::size_t>(_currentFrameID) < frames.size()
             ? frames[static_cast<std::size_t>(_currentFrameID)].get()
             : nullptr;
}

// With 10 cells, a value of 12 stores 9 but returns 12. With no cells it stores -1, which
// get_currentFrameData answers with null.
int SpriteSheetAnimationState::set_currentFrameNumber(int value) {
  const int total = get_totalFrames();
  _currentFrameID = value < total ? value : total - 1;
  _forcedFrame = true;
  return value;
}

int SpriteSheetAnimationState::get_totalFrames() const { return _clipNode ? static_cast<int>(_clipNode->get_frames().size()) : 0; }

void SpriteSheetAnimationState::updateFrames() {
  if (_forcedFrame) {
    _forcedFrame = false;
    return;
  }
  _framesDirty = false;
  auto& node = rt::deref(_clipNode);
  const int last = static_cast<int>(node.get_frames().size()) - 1;
  if (!node.get_looping()) {
    // Plays once to the end in its direction and stays there.
    if (_reverse ? _currentFrameID <= 0 : _currentFrameID >= last) return;
    _currentFrameID += _reverse ? -1 : 1;
    // Only the step that arrives at the end gets past here; later steps leave at the check above.
    if (_currentFrameID != (_reverse ? 0 : last)) return;
    notifyPlaybackComplete();
  } else if (last <= 0) {
    // A single cell: every step is a whole cycle.
  } else if (_reverse) {
    if (_currentFrameID > 0) {
      --_currentFrameID;
      return;
    }
    // The turn steps off the end at once, so an end cell is not shown twice: four cells run 0 1 2
    // 3 2 1 0 1.
    if (_backAndForth) {
      _reverse = false;
      ++_currentFrameID;
    } else {
      _currentFrameID = last;
    }
  } else {
    if (_currentFrameID < last) {
      ++_currentFrameID;
      return;
    }
    if (_backAndForth) {
      _reverse = true;
      --_currentFrameID;
    } else {
      _currentFrameID = 0;
    }
  }
  // Reached on a wrap, a turn, a single looping cell and the arrival of a clip that does not loop;
  // the plain steps have already returned.
  dispatchCycleEvent();
}

QN_REGISTER_CLASS(SpriteSheetAnimationState, "q3d.animators.states.SpriteSheetAnimationState", AnimationClipState) {
  c.ctor<IAnimatorPtr, nodes::SpriteSheetClipNodePtr>(nullptr, nullptr);
  c.prop("reverse", &SpriteSheetAnimationState::get_reverse, &SpriteSheetAnimationState::set_reverse);
  c.prop("backAndForth", &SpriteSheetAnimationState::get_backAndForth, &SpriteSheetAnimationState::set_backAndForth);
  c.propFn("currentFrameData", [](rt::Object* o) {
    auto* f = static_cast<SpriteSheetAnimationState*>(o)->get_currentFrameData();
    return f ? f->self() : rt::Dynamic();
  });
  c.prop("currentFrameNumber", &SpriteSheetAnimationState::get_currentFrameNumber,
         &SpriteSheetAnimationState::set_currentFrameNumber);
  c.prop("totalFrames", &SpriteSheetAnimationState::get_totalFrames);
}

}  // namespace q3d::animators::states

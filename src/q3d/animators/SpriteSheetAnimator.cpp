/*
 * Steps a sprite-sheet clip by the wall clock and hands the current cell to the vertex program.
 * Playing a clip or jumping to a frame fetches a cell into _frame and switches the owners'
 * materials to its map; each due time step does the same, but switches only when the map differs.
 * Drawing then reads _frame alone, so it needs no access to the active state. _frame starts as a
 * default cell and is replaced only by an existing one, so it is never null.
 */
#include "q3d/animators/SpriteSheetAnimator.h"

#include "nme/Lib.h"
#include "nme/display3D/Context3D.h"
#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/states/SpriteSheetAnimationState.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/SpriteSheetMaterial.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::animators {

using nme::display3D::Context3DProgramType;

SpriteSheetAnimator::SpriteSheetAnimator(const SpriteSheetAnimationSetPtr& spriteSheetAnimationSet)
    : AnimatorBase(spriteSheetAnimationSet), _spriteSheetAnimationSet(spriteSheetAnimationSet) {}

int SpriteSheetAnimator::set_fps(int value) {
  // _ms is the least gap between two steps, compared with the timer in updateDeltaTime; 25 frames
  // per second give 1000 / 25 = 40 ms.
  _ms = truncTime(1000.0 / value);
  return _fps = value;
}

bool SpriteSheetAnimator::set_reverse(bool value) {
  // The state is not touched here, so the direction can be chosen before a clip is active;
  // updateDeltaTime hands both flags over together.
  _specsDirty = true;
  return _reverse = value;
}

bool SpriteSheetAnimator::set_backAndForth(bool value) {
  _specsDirty = true;
  return _backAndForth = value;
}

// Throws a null reference before a clip is active and an invalid cast for a state of another kind,
// so callers get a usable reference or an exception.
states::SpriteSheetAnimationState& SpriteSheetAnimator::sheetState() const {
  if (!_activeState) rt::throwNullReference();
  auto* state = dynamic_cast<states::SpriteSheetAnimationState*>(_activeState.get());
  if (!state) rt::throwInvalidCast();
  return *state;
}

int SpriteSheetAnimator::get_currentFrameNumber() const { return sheetState().get_currentFrameNumber(); }

int SpriteSheetAnimator::get_totalFrames() const { return sheetState().get_totalFrames(); }

std::shared_ptr<IAnimator> SpriteSheetAnimator::clone() {
  return std::make_shared<SpriteSheetAnimator>(_spriteSheetAnimationSet);
}

// Reads _activeSpriteSheetState unchecked, so callers set it first. Sharing ownership through
// shared_from_this keeps the cell alive even if its clip goes away.
void SpriteSheetAnimator::takeCurrentFrame() {
  if (auto* frame = _activeSpriteSheetState->get_currentFrameData())
    _frame = std::static_pointer_cast<data::SpriteSheetAnimationFrame>(frame->shared_from_this());
}

void SpriteSheetAnimator::swapOwnersMaps() {
  for (auto* owner : _owners)
    for (const auto& subMesh : owner->get_subMeshes())
      if (auto* material = dynamic_cast<materials::SpriteSheetMaterial*>(subMesh->get_material().get()))
        material->swap(_frame->mapID);
}

void SpriteSheetAnimator::play(const std::string& name, const transitions::IAnimationTransitionPtr&,
                               std::optional<double>) {
  auto node = nodeToPlay(name);
  // An absent node leaves the present clip, cell and running state as they are.
  if (!node) return;
  _activeNode = node;
  _activeState = getAnimationState(node);
  // Cleared before sheetState can throw: after a failed cast updateDeltaTime finds null and
  // returns, instead of stepping the previous clip.
  _activeSpriteSheetState = nullptr;  // a state of another kind steps nothing
  _activeSpriteSheetState = &sheetState();
  takeCurrentFrame();
  swapOwnersMaps();
  start();
}

void SpriteSheetAnimator::gotoFrame(int frameNumber, bool play) {
  if (!_activeState) return;
  auto& state = sheetState();
  _activeSpriteSheetState = &state;
  // Callers count from 1, the state from 0: 3 becomes 2, while 1, 0 and -4 all become 0.
  state.set_currentFrameNumber(frameNumber > 1 ? frameNumber - 1 : 0);
  takeCurrentFrame();
  swapOwnersMaps();
  if (play)
    start();
  else
    stop();
}

void SpriteSheetAnimator::updateDeltaTime(int dt) {
  // Started before any play: there is no clip to step.
  if (!_activeSpriteSheetState) return;
  if (_specsDirty) {
    _activeSpriteSheetState->set_reverse(_reverse);
    _activeSpriteSheetState->set_backAndForth(_backAndForth);
    _specsDirty = false;
  }
  // Time adds up on every call, even when no frame is due, so the state's next update receives the
  // full elapsed time.
  _absoluteTime = addTime(_absoluteTime, dt);
  const int now = nme::Lib::getTimer();
  // The gap must exceed _ms: at 100 ms, a call after exactly 100 ms does nothing and one after 101
  // steps. Counting restarts from now, so a late call is not made up by extra steps.
  if (subTime(now, _lastTime) <= _ms) return;
  _lastTime = now;
  _activeSpriteSheetState->update(_absoluteTime);
  // Kept before takeCurrentFrame replaces _frame, to tell whether the new cell lies on another
  // map.
  const int mapID = _frame->mapID;
  takeCurrentFrame();
  if (_frame->mapID != mapID) swapOwnersMaps();
}

void SpriteSheetAnimator::setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy,
                                         core::base::IRenderable* renderable, int vertexConstantOffset, int,
                                         const std::shared_ptr<cameras::Camera3D>&) {
  const auto material = rt::deref(renderable).get_material();
  // Other kinds of material get no constants and are skipped without an error.
  if (!dynamic_cast<materials::TextureMaterial*>(material.get())) return;
  if (!dynamic_cast<core::base::SubMesh*>(renderable)) rt::throwInvalidCast();
  // A material the owners do not reach follows from the next draw on.
  if (auto* sheet = dynamic_cast<materials::SpriteSheetMaterial*>(material.get())) sheet->swap(_frame->mapID);
  // The order matches the UV code, which adds .xy and multiplies by .zw; the four values fill
  // exactly one register.
  _vectorFrame[0] = _frame->offsetU;
  _vectorFrame[1] = _frame->offsetV;
  _vectorFrame[2] = _frame->scaleU;
  _vectorFrame[3] = _frame->scaleV;
  rt::deref(rt::deref(stage3DProxy).get_context3D())
      .setProgramConstantsFromVector(Context3DProgramType::VERTEX, vertexConstantOffset, _vectorFrame, 1);
}

QN_REGISTER_CLASS(SpriteSheetAnimator, "q3d.animators.SpriteSheetAnimator", AnimatorBase) {
  c.ctor<SpriteSheetAnimationSetPtr>(rt::declared);
  c.prop("fps", &SpriteSheetAnimator::get_fps, &SpriteSheetAnimator::set_fps);
  c.prop("reverse", &SpriteSheetAnimator::get_reverse, &SpriteSheetAnimator::set_reverse);
  c.prop("backAndForth", &SpriteSheetAnimator::get_backAndForth, &SpriteSheetAnimator::set_backAndForth);
  c.prop("currentFrameNumber", &SpriteSheetAnimator::get_currentFrameNumber);
  c.prop("totalFrames", &SpriteSheetAnimator::get_totalFrames);
  c.method("gotoAndPlay", &SpriteSheetAnimator::gotoAndPlay);
  c.method("gotoAndStop", &SpriteSheetAnimator::gotoAndStop);
  c.method("play", &SpriteSheetAnimator::play);
  // gotoFrame is protected; the using declaration makes it nameable here, and the pointer still
  // has the type of a SpriteSheetAnimator member, so it works on ordinary animators.
  struct ReachFrame : SpriteSheetAnimator {
    using SpriteSheetAnimator::gotoFrame;
  };
  c.method("gotoFrame", &ReachFrame::gotoFrame);
}

}  // namespace q3d::animators

/*
 * Blends the running clip's two key frames, adds automatic scroll and spin, and uploads the result
 * as vertex constants. play() picks the state, each time step advances it and writes the shared
 * _deltaFrame, and setRenderState() only reads that frame, so one step serves any number of draws.
 * The registers follow the layout documented at UVAnimationSet.
 */
#include "q3d/animators/UVAnimator.h"

#include "nme/display3D/Context3D.h"
#include "q3d/animators/AnimationTime.h"
#include "q3d/animators/states/IUVAnimationState.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/math/MathConsts.h"
#include "q3d/materials/TextureMaterial.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

using nme::display3D::Context3DProgramType;

UVAnimator::UVAnimator(const UVAnimationSetPtr& uvAnimationSet)
    : AnimatorBase(uvAnimationSet), _uvAnimationSet(uvAnimationSet) {}

bool UVAnimator::set_autoRotation(bool value) {
  _autoRotation = value;
  if (value) start();
  return value;
}

bool UVAnimator::set_autoTranslate(bool value) {
  _autoTranslate = value;
  if (value) {
    // The increments start at 0, so switching translation on moves nothing until
    // setTranslateIncrease() gives values; values given earlier are kept.
    if (!_translateIncrease) _translateIncrease = std::vector<double>{0, 0};
    start();
  }
  return value;
}

void UVAnimator::setTranslateIncrease(double u, double v) { _translateIncrease = std::vector<double>{u, v}; }

std::shared_ptr<IAnimator> UVAnimator::clone() { return std::make_shared<UVAnimator>(_uvAnimationSet); }

void UVAnimator::play(const std::string& name, const transitions::IAnimationTransitionPtr&, std::optional<double>) {
  auto node = nodeToPlay(name);
  if (!node) return;
  _activeNode = node;
  _activeState = getAnimationState(node);
  // A raw view of the object that _activeState holds, so the two are replaced together. It is null
  // for a state of another kind, and the time step then skips the clip.
  _activeUVState = dynamic_cast<states::IUVAnimationState*>(_activeState.get());
  start();
}

void UVAnimator::updateDeltaTime(int dt) {
  _absoluteTime = addTime(_absoluteTime, dt);
  auto& frame = *_deltaFrame;
  if (_activeUVState) {
    _activeState->update(_absoluteTime);
    const auto* cur = _activeUVState->get_currentUVFrame();
    const auto* next = _activeUVState->get_nextUVFrame();
    const double w = _activeUVState->get_blendWeight();
    if (cur && next) {
      // Linear blend: offsets 0.2 and 0.6 with w 0.25 give 0.2 + 0.4 * 0.25 = 0.3.
      frame.offsetU = cur->offsetU + (next->offsetU - cur->offsetU) * w;
      frame.offsetV = cur->offsetV + (next->offsetV - cur->offsetV) * w;
      frame.scaleU = cur->scaleU + (next->scaleU - cur->scaleU) * w;
      frame.scaleV = cur->scaleV + (next->scaleV - cur->scaleV) * w;
      frame.rotation = cur->rotation + (next->rotation - cur->rotation) * w;
    }
  }
  // Added after the blend, which sets the offsets anew at each step: over clip frames the
  // increment is a constant shift, without them it accumulates, 0.01 a step making 0.1 after ten.
  if (_autoTranslate && _translateIncrease) {
    frame.offsetU += (*_translateIncrease)[0];
    frame.offsetV += (*_translateIncrease)[1];
  }
  if (_autoRotation) frame.rotation += _rotationIncrease;
}

void UVAnimator::setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy,
                                core::base::IRenderable* renderable, int vertexConstantOffset, int,
                                const std::shared_ptr<cameras::Camera3D>&) {
  const auto material = rt::deref(renderable).get_material();
  if (material && !dynamic_cast<materials::TextureMaterial*>(material.get())) rt::throwInvalidCast();
  if (!dynamic_cast<core::base::SubMesh*>(renderable)) rt::throwInvalidCast();
  // Without a material nothing is uploaded, but the type checks above have already run.
  if (!material) return;
  const auto& frame = *_deltaFrame;
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  _translate[0] = frame.offsetU;
  _translate[1] = frame.offsetV;
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, vertexConstantOffset, _translate, 1);
  // Starts from identity for each draw because rotate() and scale() build on what the matrix
  // holds. Rotation goes in before scale; with unequal scales the order changes the result.
  _uvTransform.identity();
  if (frame.rotation != 0) _uvTransform.rotate(frame.rotation * core::math::MathConsts::DEGREES_TO_RADIANS);
  if (frame.scaleU != 1 || frame.scaleV != 1) _uvTransform.scale(frame.scaleU, frame.scaleV);
  // Elements 2 and 6 are not written here and keep their initial 0.
  _matrix2d[0] = _uvTransform.a;
  _matrix2d[1] = _uvTransform.b;
  _matrix2d[3] = _uvTransform.tx;
  _matrix2d[4] = _uvTransform.c;
  _matrix2d[5] = _uvTransform.d;
  _matrix2d[7] = _uvTransform.ty;
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, vertexConstantOffset + 4, _matrix2d, 2);
}

QN_REGISTER_CLASS(UVAnimator, "q3d.animators.UVAnimator", AnimatorBase) {
  c.ctor<UVAnimationSetPtr>(rt::declared);
  c.prop("autoRotation", &UVAnimator::get_autoRotation, &UVAnimator::set_autoRotation);
  c.prop("rotationIncrease", &UVAnimator::get_rotationIncrease, &UVAnimator::set_rotationIncrease);
  c.prop("autoTranslate", &UVAnimator::get_autoTranslate, &UVAnimator::set_autoTranslate);
  c.prop("translateIncrease", &UVAnimator::get_translateIncrease);
  c.method("setTranslateIncrease", &UVAnimator::setTranslateIncrease);
  c.method("play", &UVAnimator::play);
}

}  // namespace q3d::animators

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nme/geom/Matrix.h"
#include "q3d/animators/AnimatorBase.h"
#include "q3d/animators/UVAnimationSet.h"
#include "q3d/animators/data/UVAnimationFrame.h"
#include "q3d/animators/transitions/IAnimationTransition.h"

namespace q3d::animators {

namespace states {
class IUVAnimationState;
}

// Plays UV clips into one working frame, blended from the current and the
// next key frame at each time step, and uploads it before every draw. The
// automatic translation and rotation are added once per time step, so a
// scrolling or spinning texture needs a running animator (switching them
// on starts it).
class UVAnimator : public AnimatorBase {
  QN_OBJECT(UVAnimator)
 public:
  explicit UVAnimator(const UVAnimationSetPtr& uvAnimationSet = nullptr);

  bool get_autoRotation() const { return _autoRotation; }
  bool set_autoRotation(bool value);
  double get_rotationIncrease() const { return _rotationIncrease; }
  double set_rotationIncrease(double value) { return _rotationIncrease = value; }
  bool get_autoTranslate() const { return _autoTranslate; }
  bool set_autoTranslate(bool value);
  void setTranslateIncrease(double u, double v);
  // The u and v increments; none until translation was switched on or given.
  const std::optional<std::vector<double>>& get_translateIncrease() const { return _translateIncrease; }
  const data::UVAnimationFramePtr& get_deltaFrame() const { return _deltaFrame; }

  std::shared_ptr<IAnimator> clone() override;
  // The transition and the offset are not used: UV clips play on from
  // where their state stands.
  void play(const std::string& name, const transitions::IAnimationTransitionPtr& transition = nullptr,
            std::optional<double> offset = std::nullopt);
  void setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      int vertexConstantOffset, int vertexStreamOffset,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  void testGPUCompatibility(materials::passes::MaterialPassBase*) override {}

 protected:
  void updateDeltaTime(int dt) override;

 private:
  data::UVAnimationFramePtr _deltaFrame = std::make_shared<data::UVAnimationFrame>();
  UVAnimationSetPtr _uvAnimationSet;
  states::IUVAnimationState* _activeUVState = nullptr;
  nme::geom::Matrix _uvTransform;
  std::vector<double> _matrix2d{1, 0, 0, 0, 1, 0, 0, 0};
  std::vector<double> _translate{0, 0, 0.5, 0.5};
  bool _autoRotation = false;
  double _rotationIncrease = 1;
  bool _autoTranslate = false;
  std::optional<std::vector<double>> _translateIncrease;
};

using UVAnimatorPtr = std::shared_ptr<UVAnimator>;

}  // namespace q3d::animators

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "q3d/animators/AnimatorBase.h"
#include "q3d/animators/SpriteSheetAnimationSet.h"
#include "q3d/animators/data/SpriteSheetAnimationFrame.h"
#include "q3d/animators/transitions/IAnimationTransition.h"

namespace q3d::animators {

namespace states {
class SpriteSheetAnimationState;
}

// Plays sprite-sheet clips at a fixed frame rate of the wall clock (the
// clips' durations do not pace them), forwards, backwards or back and
// forth. When the cells lie on several maps of a sprite-sheet material the
// owners' materials switch to the current cell's map as soon as the cell
// changes, so that a draw never shows a cell of one map on another.
class SpriteSheetAnimator : public AnimatorBase {
  QN_OBJECT(SpriteSheetAnimator)
 public:
  explicit SpriteSheetAnimator(const SpriteSheetAnimationSetPtr& spriteSheetAnimationSet = nullptr);

  int get_fps() const { return _fps; }
  int set_fps(int value);
  bool get_reverse() const { return _reverse; }
  bool set_reverse(bool value);
  bool get_backAndForth() const { return _backAndForth; }
  bool set_backAndForth(bool value);
  // Frame numbers count from 1; 0 and below go to the first frame, numbers
  // past the end to the last.
  void gotoAndPlay(int frameNumber) { gotoFrame(frameNumber, true); }
  void gotoAndStop(int frameNumber) { gotoFrame(frameNumber, false); }
  // Counted from 0. Both need a clip played before.
  int get_currentFrameNumber() const;
  int get_totalFrames() const;

  std::shared_ptr<IAnimator> clone() override;
  // The transition and the offset are not used.
  void play(const std::string& name, const transitions::IAnimationTransitionPtr& transition = nullptr,
            std::optional<double> offset = std::nullopt);
  void setRenderState(const core::managers::Stage3DProxyPtr& stage3DProxy, core::base::IRenderable* renderable,
                      int vertexConstantOffset, int vertexStreamOffset,
                      const std::shared_ptr<cameras::Camera3D>& camera) override;
  void testGPUCompatibility(materials::passes::MaterialPassBase*) override {}

 protected:
  void updateDeltaTime(int dt) override;

 protected:
  void gotoFrame(int frameNumber, bool play);

 private:
  states::SpriteSheetAnimationState& sheetState() const;
  // Takes the active state's present cell; an empty clip keeps the last one.
  void takeCurrentFrame();
  void swapOwnersMaps();

  states::SpriteSheetAnimationState* _activeSpriteSheetState = nullptr;
  SpriteSheetAnimationSetPtr _spriteSheetAnimationSet;
  data::SpriteSheetAnimationFramePtr _frame = std::make_shared<data::SpriteSheetAnimationFrame>();
  std::vector<double> _vectorFrame = std::vector<double>(4);
  int _fps = 10;
  int _ms = 100;
  int _lastTime = 0;
  bool _reverse = false;
  bool _backAndForth = false;
  bool _specsDirty = false;
};

using SpriteSheetAnimatorPtr = std::shared_ptr<SpriteSheetAnimator>;

}  // namespace q3d::animators

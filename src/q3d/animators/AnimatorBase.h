#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "q3d/animators/IAnimator.h"
#include "q3d/animators/states/AnimationStateBase.h"
#include "q3d/library/assets/Asset3DType.h"
#include "q3d/library/assets/IAsset.h"
#include "rt/Dynamic.h"

namespace nme::display {
class Sprite;
}
namespace q3d::events {
class AnimatorEvent;
}

namespace q3d::animators {

// The player of one animated object: its own time line scaled by the
// playback speed, one state per node (made on first use and kept), the
// meshes it moves by the active state's root motion. A playing animator is
// driven by "enterFrame" through a sprite of its own on the stage; with
// autoUpdate off the program drives it through update or time. Each kind
// supplies its play operation and the upload before every draw.
class AnimatorBase : public IAnimator, public library::assets::IAsset {
  QN_OBJECT(AnimatorBase)
 public:
  explicit AnimatorBase(IAnimationSetPtr animationSet);
  ~AnimatorBase() override;

  int get_absoluteTime() const { return _absoluteTime; }
  const IAnimationSetPtr& get_animationSet() const override { return _animationSet; }
  const StatePtr& get_activeState() const { return _activeState; }
  NodePtr get_activeAnimation() const;
  const std::optional<std::string>& get_activeAnimationName() const { return _activeAnimationName; }
  bool get_autoUpdate() const { return _autoUpdate; }
  bool set_autoUpdate(bool value);
  int get_time() const { return _time; }
  int set_time(int value);
  double get_playbackSpeed() const { return _playbackSpeed; }
  double set_playbackSpeed(double value) { return _playbackSpeed = value; }
  bool get_isPlaying() const { return _isPlaying; }
  std::string get_assetType() const override { return library::assets::Asset3DType::ANIMATOR; }

  virtual void start();
  void stop();
  // Advances the time line by the scaled difference to the previous clock value.
  void update(int time);
  void phase(double value);
  // The named node's state counts its local time from the present point of
  // the time line plus `offset`.
  void reset(const std::string& name, int offset = 0);

  StatePtr getAnimationState(const NodePtr& node) override;
  StatePtr getAnimationStateByName(const std::string& name) override;
  void addOwner(entities::Mesh* mesh) override;
  // A mesh that is not an owner leaves the list as it is.
  void removeOwner(entities::Mesh* mesh) override;
  const std::vector<entities::Mesh*>& get_owners() const { return _owners; }
  void dispatchCycleEvent();
  // Stops and takes the frame sprite off the stage.
  void dispose() override;

  bool updatePosition = true;

 protected:
  virtual void updateDeltaTime(int dt);
  void applyPositionDelta();
  void onEnterFrame();
  std::shared_ptr<AnimatorBase> selfPtr() { return std::static_pointer_cast<AnimatorBase>(shared_from_this()); }
  // The start of every play operation: null when `name` is the active
  // animation already; otherwise the set's node of that name, stored as
  // the active animation name (a name the set lacks raises "Animation root
  // node ... not found!" and is not stored).
  NodePtr nodeToPlay(const std::string& name);
  // Brings the active state to the present time and its position delta up
  // to date, so that the next step moves the owners from here.
  void catchUpPosition();

  std::shared_ptr<nme::display::Sprite> _broadcaster;
  bool _isPlaying = false;
  bool _autoUpdate = true;
  std::shared_ptr<events::AnimatorEvent> _startEvent, _stopEvent, _cycleEvent;
  int _time = 0;
  double _playbackSpeed = 1.0;
  IAnimationSetPtr _animationSet;
  std::vector<entities::Mesh*> _owners;
  NodePtr _activeNode;
  StatePtr _activeState;
  std::optional<std::string> _activeAnimationName;
  int _absoluteTime = 0;
  // Keyed by identity; the entry keeps its node alive so that the key
  // cannot be reused by another node.
  std::unordered_map<const nodes::AnimationNodeBase*, std::pair<NodePtr, StatePtr>> _animationStates;

 private:
  void dispatchOwnEvent(std::shared_ptr<events::AnimatorEvent>& event, const char* type);
  rt::Dynamic _enterFrameListener;
};

using AnimatorBasePtr = std::shared_ptr<AnimatorBase>;

}  // namespace q3d::animators

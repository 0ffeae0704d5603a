#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/Stage.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"

namespace q3d::core::managers {

// The token without which a Stage3DManager cannot be made.
class Stage3DManagerSingletonEnforcer : public rt::Object {
  QN_OBJECT(Stage3DManagerSingletonEnforcer)
 public:
  Stage3DManagerSingletonEnforcer() = default;
};

// Hands out the proxies of one stage's Stage3D slots, one proxy per slot,
// and takes a slot back when its proxy is disposed. One manager per stage,
// through getInstance; the first disposal of one of its proxies retires
// the manager, and the stage gets a fresh one on the next request.
class Stage3DManager : public rt::Object {
  QN_OBJECT(Stage3DManager)
 public:
  static std::shared_ptr<Stage3DManager> getInstance(const std::shared_ptr<nme::display::Stage>& stage);
  // Refused without the token ("This class is a multiton ...").
  Stage3DManager(const std::shared_ptr<nme::display::Stage>& stage,
                 const std::shared_ptr<Stage3DManagerSingletonEnforcer>& enforcer);

  // The proxy of the slot, made when the slot is empty; "Null Object
  // Reference" for a slot the stage does not have.
  Stage3DProxyPtr getStage3DProxy(int index, bool forceSoftware = false, const std::string& profile = "baseline");
  // A new proxy in the first empty slot, sized to the stage; "Too many
  // Stage3D instances used!" when none is empty.
  Stage3DProxyPtr getFreeStage3DProxy(bool forceSoftware = false, const std::string& profile = "baseline");
  void removeStage3DProxy(Stage3DProxy* stage3DProxy);

  bool get_hasFreeStage3DProxy() const { return _numStageProxies < static_cast<int>(_stageProxies.size()); }
  int get_numProxySlotsFree() const { return static_cast<int>(_stageProxies.size()) - _numStageProxies; }
  int get_numProxySlotsUsed() const { return _numStageProxies; }
  int get_numProxySlotsTotal() const { return static_cast<int>(_stageProxies.size()); }

  int stage3DsLength = 1;

 private:
  // Keyed by the stage's identity; a stage that goes takes its manager
  // out with the next lookup.
  static std::map<const nme::display::Stage*, std::shared_ptr<Stage3DManager>>& instances();

  std::weak_ptr<nme::display::Stage> _stage;
  std::vector<Stage3DProxyPtr> _stageProxies;
  int _numStageProxies = 0;
};

using Stage3DManagerPtr = std::shared_ptr<Stage3DManager>;

}  // namespace q3d::core::managers

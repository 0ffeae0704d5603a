/*
 * Keeps one manager per stage in a function-local map and fills that manager's slots with proxies
 * on demand. getInstance finds or makes the manager, getStage3DProxy fills a given slot, and
 * getFreeStage3DProxy looks for an empty one and goes through getStage3DProxy to fill it. A
 * proxy's dispose comes back through removeStage3DProxy, which empties the slot and takes the
 * manager out of the map. The map owns the managers, while a manager holds its stage only weakly.
 */
#include "q3d/core/managers/Stage3DManager.h"

#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::managers {

std::map<const nme::display::Stage*, std::shared_ptr<Stage3DManager>>& Stage3DManager::instances() {
  static std::map<const nme::display::Stage*, std::shared_ptr<Stage3DManager>> map;
  return map;
}

std::shared_ptr<Stage3DManager> Stage3DManager::getInstance(const std::shared_ptr<nme::display::Stage>& stage) {
  auto& map = instances();
  const nme::display::Stage* key = &rt::deref(stage);
  // The key is a bare address, which a later stage may reuse, so a hit counts only if the
  // manager's weak reference still leads to this same stage.
  auto it = map.find(key);
  // A stage made where a gone one was gets a manager of its own.
  if (it != map.end() && it->second->_stage.lock() == stage) return it->second;
  auto manager = std::make_shared<Stage3DManager>(stage, std::make_shared<Stage3DManagerSingletonEnforcer>());
  // Assignment, not insertion: it also replaces a stale manager left under the same address.
  map[key] = manager;
  return manager;
}

Stage3DManager::Stage3DManager(const std::shared_ptr<nme::display::Stage>& stage,
                               const std::shared_ptr<Stage3DManagerSingletonEnforcer>& enforcer) {
  if (!enforcer)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "This class is a multiton and cannot be instantiated manually. Use Stage3DManager.getInstance instead."));
  _stage = stage;
  // The slots start out null, and null is what marks a slot as empty throughout this class.
  _stageProxies.assign(static_cast<std::size_t>(stage3DsLength), nullptr);
}

Stage3DProxyPtr Stage3DManager::getStage3DProxy(int index, bool forceSoftware, const std::string& profile) {
  if (index < 0 || index >= static_cast<int>(_stageProxies.size()) || !_stageProxies[static_cast<std::size_t>(index)]) {
    auto stage = _stage.lock();
    const auto& slots = rt::deref(stage).get_stage3Ds();
    if (index < 0 || index >= static_cast<int>(slots.size())) rt::throwNullReference();
    // The proxy asks for its context while it is being constructed. If that throws, the slot stays
    // empty and the count unchanged, since both are updated only afterwards.
    auto proxy = std::make_shared<Stage3DProxy>(index, slots[static_cast<std::size_t>(index)],
                                                std::static_pointer_cast<Stage3DManager>(shared_from_this()),
                                                forceSoftware, profile);
    // The stage may have more slots than were set up here: index 2 with one entry grows the list
    // to three, which raises the total and free counts too.
    if (index >= static_cast<int>(_stageProxies.size())) _stageProxies.resize(static_cast<std::size_t>(index) + 1);
    _stageProxies[static_cast<std::size_t>(index)] = proxy;
    ++_numStageProxies;
  }
  return _stageProxies[static_cast<std::size_t>(index)];
}

Stage3DProxyPtr Stage3DManager::getFreeStage3DProxy(bool forceSoftware, const std::string& profile) {
  // The search stops at stage3DsLength, so slots that getStage3DProxy added beyond it are not
  // considered.
  for (int i = 0; i < stage3DsLength; ++i) {
    if (i < static_cast<int>(_stageProxies.size()) && _stageProxies[static_cast<std::size_t>(i)]) continue;
    auto proxy = getStage3DProxy(i, forceSoftware, profile);
    auto stage = _stage.lock();
    // These sizes are only recorded by the proxy; its next clear() or a newly created context
    // applies them to the back buffer.
    proxy->set_width(static_cast<int>(rt::deref(stage).get_stageWidth()));
    proxy->set_height(static_cast<int>(stage->get_stageHeight()));
    return proxy;
  }
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Too many Stage3D instances used!"));
}

void Stage3DManager::removeStage3DProxy(Stage3DProxy* stage3DProxy) {
  const int index = rt::deref(stage3DProxy).get_stage3DIndex();
  --_numStageProxies;
  if (index >= 0 && index < static_cast<int>(_stageProxies.size())) _stageProxies[static_cast<std::size_t>(index)] = nullptr;
  auto& map = instances();
  for (auto it = map.begin(); it != map.end(); ++it)
    if (it->second.get() == this) {
      // This drops the map's reference to the running object, so the caller must hold one of its
      // own, as Stage3DProxy::dispose does. The erased iterator is invalid, hence the break.
      map.erase(it);
      break;
    }
}

QN_REGISTER_CLASS(Stage3DManagerSingletonEnforcer, "q3d.core.managers.Stage3DManagerSingletonEnforcer", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
}

QN_REGISTER_CLASS(Stage3DManager, "q3d.core.managers.Stage3DManager", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Stage3DManager;
  c.ctor<std::shared_ptr<nme::display::Stage>, std::shared_ptr<Stage3DManagerSingletonEnforcer>>();
  c.staticMethod("getInstance", &T::getInstance);
  // The defaults are spelled out again because C++ default arguments do not carry over to calls
  // made by name.
  c.methodFn("getStage3DProxy", 3, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    return static_cast<T*>(o)->getStage3DProxy(rt::argOr(a, 0, 0), rt::argOr(a, 1, false),
                                               rt::argOr<std::string>(a, 2, "baseline"));
  });
  c.methodFn("getFreeStage3DProxy", 2, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    return static_cast<T*>(o)->getFreeStage3DProxy(rt::argOr(a, 0, false), rt::argOr<std::string>(a, 1, "baseline"));
  });
  c.methodFn("removeStage3DProxy", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<T*>(o)->removeStage3DProxy(rt::argAt<Stage3DProxyPtr>(a, 0).get());
    return rt::Dynamic();
  });
  c.prop("hasFreeStage3DProxy", &T::get_hasFreeStage3DProxy);
  c.prop("numProxySlotsFree", &T::get_numProxySlotsFree);
  c.prop("numProxySlotsUsed", &T::get_numProxySlotsUsed);
  c.prop("numProxySlotsTotal", &T::get_numProxySlotsTotal);
  c.field("stage3DsLength", &T::stage3DsLength, rt::readOnly);
}

}  // namespace q3d::core::managers

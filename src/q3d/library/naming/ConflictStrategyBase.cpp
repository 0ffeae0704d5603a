#include "q3d/library/naming/ConflictStrategyBase.h"

#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/library/naming/ConflictPrecedence.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"

namespace q3d::library::naming {

void ConflictStrategyBase::resolveConflict(const assets::NamedAssetBasePtr&, const assets::NamedAssetBasePtr&,
                                           AssetMap&, const std::optional<std::string>&) {
  errors::AbstractMethodError::raise();
}

std::shared_ptr<ConflictStrategyBase> ConflictStrategyBase::create() { errors::AbstractMethodError::raise(); }

void ConflictStrategyBase::updateNames(const std::optional<std::string>& ns, const std::string& nonConflictingName,
                                       const assets::NamedAssetBasePtr& oldAsset,
                                       const assets::NamedAssetBasePtr& newAsset, AssetMap& assetsDictionary,
                                       const std::optional<std::string>& precedence) {
  bool favorNew = precedence == std::optional<std::string>(ConflictPrecedence::FAVOR_NEW);
  const assets::NamedAssetBasePtr& winner = favorNew ? newAsset : oldAsset;
  const assets::NamedAssetBasePtr& loser = favorNew ? oldAsset : newAsset;
  std::string loserPrevName = rt::deref(loser).get_name();
  assetsDictionary[rt::deref(winner).get_name()] = winner;
  assetsDictionary[nonConflictingName] = loser;
  loser->resetAssetPath(nonConflictingName, ns, false);
  loser->dispatchEvent(
      std::make_shared<events::Asset3DEvent>(events::Asset3DEvent::ASSET_CONFLICT_RESOLVED, loser, loserPrevName));
}

QN_REGISTER_CLASS(ConflictStrategyBase, "q3d.library.naming.ConflictStrategyBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = ConflictStrategyBase;
  c.ctor<>();
  c.method("create", &T::create);
  // By name the asset map is a record, written back after the call.
  c.methodFn("resolveConflict", 4, [](rt::Object* o, rt::DynamicArgs args) {
    AssetMap map;
    rt::Record* record = args.size() > 2 ? const_cast<rt::Record*>(args[2].asRecord()) : nullptr;
    if (record)
      for (const auto& [name, asset] : record->entries()) map[name] = rt::Conv<assets::NamedAssetBasePtr>::from(asset);
    static_cast<T*>(o)->resolveConflict(rt::argAt<assets::NamedAssetBasePtr>(args, 0),
                                        rt::argAt<assets::NamedAssetBasePtr>(args, 1), map,
                                        rt::argAt<std::optional<std::string>>(args, 3));
    if (record)
      for (const auto& [name, asset] : map) record->set(name, rt::Dynamic::fromObject(asset));
    return rt::Dynamic();
  });
}

}  // namespace q3d::library::naming

/*
 * Stores named assets and runs the loads that deliver them. A load gets its own AssetLoader, kept
 * in _loadingSessions until it completes, fails or is stopped; finished assets arrive in
 * onAssetComplete, go through addAsset and are then announced to the bundle's listeners. The list
 * _assets is the authority on what the bundle holds, while _assetDictionary is an index by
 * namespace and name that is rebuilt from it when marked dirty. Name clashes, on adding or
 * renaming, go to the conflict strategy. A bundle must be owned by a shared_ptr, because loading
 * and iterating call shared_from_this.
 */
#include "q3d/library/Asset3DLibraryBundle.h"

#include <algorithm>

#include "nme/errors/Error.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/events/LoaderEvent.h"
#include "q3d/events/ParserEvent.h"
#include "q3d/library/Asset3DLibrary.h"
#include "q3d/library/naming/ConflictStrategy.h"
#include "q3d/library/utils/Asset3DLibraryIterator.h"
#include "q3d/library/utils/IDUtil.h"
#include "q3d/loaders/AssetLoader.h"
#include "q3d/loaders/misc/BoundListener.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::library {

using assets::NamedAssetBase;
using events::Asset3DEvent;
using events::LoaderEvent;
using events::ParserEvent;
using loaders::AssetLoader;
using loaders::AssetLoaderPtr;

namespace {

// Maps an absent namespace to the default one, so both spellings share one index entry. The result
// refers into the argument or to the constant, so it must not outlive the argument.
const std::string& nsOf(const std::optional<std::string>& ns) { return ns ? *ns : NamedAssetBase::DEFAULT_NAMESPACE; }

}  // namespace

// Installs a strategy at once, since addAsset and onAssetRename call through _strategy without a
// null check.
Asset3DLibraryBundle::Asset3DLibraryBundle() : _loadingSessions(std::vector<AssetLoaderPtr>()) {
  set_conflictStrategy(naming::ConflictStrategy::IGNORE->create());
  _strategyPreference = "favorNew";
}

Asset3DLibraryBundle::~Asset3DLibraryBundle() = default;

std::shared_ptr<Asset3DLibraryBundle> Asset3DLibraryBundle::getInstance(const std::optional<std::string>& key) {
  auto& instances = Asset3DLibrary::_instances;
  std::string k = key.value_or("default");
  auto it = instances.find(k);
  // The first request for a key creates its bundle; emplace returns the iterator to the new entry,
  // so both paths end at the same return.
  if (it == instances.end()) it = instances.emplace(k, std::make_shared<Asset3DLibraryBundle>()).first;
  return it->second;
}

void Asset3DLibraryBundle::enableParser(loaders::parsers::ParserClass parserClass) {
  loaders::misc::SingleFileLoader::enableParser(parserClass);
}

void Asset3DLibraryBundle::enableParsers(const std::vector<loaders::parsers::ParserClass>& parserClasses) {
  loaders::misc::SingleFileLoader::enableParsers(parserClasses);
}

naming::ConflictStrategyBasePtr Asset3DLibraryBundle::set_conflictStrategy(const naming::ConflictStrategyBasePtr& value) {
  if (!value)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "namingStrategy must not be null. To ignore naming, use Asset3DLibrary.IGNORE", 0));
  // The bundle keeps what create() returns, and that object, not necessarily the argument, is what
  // the caller gets back.
  _strategy = value->create();
  return _strategy;
}

std::shared_ptr<utils::Asset3DLibraryIterator> Asset3DLibraryBundle::createIterator(
    const std::optional<std::string>& assetTypeFilter, const std::optional<std::string>& namespaceFilter,
    const rt::Dynamic& filterFunc) {
  // The iterator receives a shared pointer to the bundle, which is why a bundle built on the stack
  // can't be iterated.
  return std::make_shared<utils::Asset3DLibraryIterator>(
      std::static_pointer_cast<Asset3DLibraryBundle>(shared_from_this()), assetTypeFilter, namespaceFilter, filterFunc);
}

loaders::misc::AssetLoaderTokenPtr Asset3DLibraryBundle::load(const nme::net::URLRequestPtr& req,
                                                              const loaders::misc::AssetLoaderContextPtr& context,
                                                              const std::optional<std::string>& ns,
                                                              const loaders::parsers::ParserBasePtr& parser) {
  rt::deref(req);  // without a request the load would start from data, of which there is none
  return startLoad(req, rt::Dynamic(), context, ns, parser);
}

loaders::misc::AssetLoaderTokenPtr Asset3DLibraryBundle::loadData(const rt::Dynamic& data,
                                                                  const loaders::misc::AssetLoaderContextPtr& context,
                                                                  const std::optional<std::string>& ns,
                                                                  const loaders::parsers::ParserBasePtr& parser) {
  // The null request is what tells startLoad to take the data path.
  return startLoad(nullptr, data, context, ns, parser);
}

loaders::misc::AssetLoaderTokenPtr Asset3DLibraryBundle::startLoad(const nme::net::URLRequestPtr& request,
                                                                   const rt::Dynamic& data,
                                                                   const loaders::misc::AssetLoaderContextPtr& context,
                                                                   const std::optional<std::string>& ns,
                                                                   const loaders::parsers::ParserBasePtr& parser) {
  auto loader = std::make_shared<AssetLoader>();
  // stopAllLoadingSessions leaves the list absent, so the first load after it has to make a new
  // one.
  if (!_loadingSessions) _loadingSessions.emplace();
  // Listed before the load starts, so that handlers running inside the call can already find the
  // loader and drop it.
  _loadingSessions->push_back(loader);
  // The bound listeners are stored in members and shared by the bundle's loaders; detachLoader
  // later needs the very same objects to remove them.
  loader->addEventListener(LoaderEvent::RESOURCE_COMPLETE,
                           loaders::misc::boundListener(_onResource, this, &Asset3DLibraryBundle::onResourceRetrieved));
  loader->addEventListener(LoaderEvent::DEPENDENCY_COMPLETE,
                           loaders::misc::boundListener(_onDependency, this, &Asset3DLibraryBundle::onDependencyRetrieved));
  loader->addEventListener(Asset3DEvent::TEXTURE_SIZE_ERROR,
                           loaders::misc::boundListener(_onSizeError, this, &Asset3DLibraryBundle::onTextureSizeError));
  const rt::Dynamic& onAsset = loaders::misc::boundListener(_onAsset, this, &Asset3DLibraryBundle::onAssetComplete);
  // One listener serves the whole table of asset event types; detachLoader walks the same table,
  // so both stay in step when it changes.
  for (const char* type : Asset3DEvent::FORWARDED_TYPES) loader->addEventListener(type, onAsset);

  // The handlers know their loader, so that an error that ends the load
  // also takes it off the list.
  std::weak_ptr<Asset3DLibraryBundle> self = std::static_pointer_cast<Asset3DLibraryBundle>(shared_from_this());
  // The bundle owns the loader and the loader owns its handlers, so strong pointers captured in
  // them would form a cycle and keep both alive.
  std::weak_ptr<AssetLoader> weakLoader = loader;
  loader->addErrorHandler(rt::makeFunction(
      [self, weakLoader](rt::DynamicArgs args) -> rt::Dynamic {
        auto bundle = self.lock();
        // With the bundle gone the error counts as not handled, and the loader deals with it by
        // its own rules.
        if (!bundle || args.empty()) return rt::Dynamic(false);
        bool handled = bundle->onDependencyRetrievingError(args[0]);
        auto event = args[0].as<LoaderEvent>();
        // An error in a dependency leaves the loader listed, since the main load may go on; only
        // an error of the main resource ends the session here.
        if (handled && event && !event->get_isDependency()) bundle->dropLoader(weakLoader.lock());
        return rt::Dynamic(handled);
      },
      1));
  loader->addParseErrorHandler(rt::makeFunction(
      [self, weakLoader](rt::DynamicArgs args) -> rt::Dynamic {
        auto bundle = self.lock();
        if (!bundle || args.empty()) return rt::Dynamic(false);
        bool handled = bundle->onDependencyRetrievingParseError(args[0]);
        // A handled parse error ends the session without asking whether a dependency caused it.
        if (handled) bundle->dropLoader(weakLoader.lock());
        return rt::Dynamic(handled);
      },
      1));
  // A load that ends inside the call, by a raised error or a handled one,
  // is not kept.
  loaders::misc::AssetLoaderTokenPtr token;
  try {
    // The request decides the path: with one the data is ignored, without one the data is loaded
    // under an empty string argument.
    token = request ? loader->load(request, context, ns, parser) : loader->loadData(data, "", context, ns, parser);
  } catch (...) {
    // The caller gets no token to stop this loader with, so it is taken off the list before the
    // error travels on.
    dropLoader(loader);
    throw;
  }
  if (!token) dropLoader(loader);
  return token;
}

// Can be called twice for one loader, as when an error handler has dropped it and startLoad then
// sees a null token: the second call finds nothing in the list and returns.
void Asset3DLibraryBundle::dropLoader(const AssetLoaderPtr& loader) {
  if (!loader || !_loadingSessions) return;
  auto& list = *_loadingSessions;
  auto it = std::find(list.begin(), list.end(), loader);
  if (it == list.end()) return;
  detachLoader(*loader);
  list.erase(it);
}

void Asset3DLibraryBundle::detachLoader(AssetLoader& l) {
  // A null member means that listener was never made, so there is nothing to remove.
  if (!_onResource.isNull()) l.removeEventListener(LoaderEvent::RESOURCE_COMPLETE, _onResource);
  if (!_onDependency.isNull()) l.removeEventListener(LoaderEvent::DEPENDENCY_COMPLETE, _onDependency);
  if (!_onSizeError.isNull()) l.removeEventListener(Asset3DEvent::TEXTURE_SIZE_ERROR, _onSizeError);
  if (!_onAsset.isNull())
    for (const char* type : Asset3DEvent::FORWARDED_TYPES) l.removeEventListener(type, _onAsset);
}

AssetPtr Asset3DLibraryBundle::getAsset(const std::string& name, const std::optional<std::string>& ns) {
  // Direct lookups in _assetDictionary are valid only after this check, which is why other methods
  // call getAsset or repeat it first.
  if (_assetDictDirty) rehashAssetDict();
  auto space = _assetDictionary.find(nsOf(ns));
  if (space == _assetDictionary.end()) return nullptr;
  auto it = space->second.find(name);
  return it == space->second.end() ? nullptr : it->second;
}

void Asset3DLibraryBundle::rehashAssetDict() {
  _assetDictionary.clear();
  // If two assets share namespace and name, the later one in _assets wins: with A and then B both
  // called "tree", a lookup of "tree" finds B. The earlier one stays in the list but can't be
  // found by name.
  for (const AssetPtr& asset : _assets) _assetDictionary[nsOf(asset->get_assetNamespace())][asset->get_name()] = asset;
  _assetDictDirty = false;
}

void Asset3DLibraryBundle::addAsset(const AssetPtr& asset) {
  NamedAssetBase& a = rt::deref(asset);
  // Tested by identity, so the same object is not listed or given listeners twice; a different
  // object with an equal name goes on to the conflict check.
  if (std::find(_assets.begin(), _assets.end(), asset) != _assets.end()) return;
  // This lookup also rebuilds a dirty index, so the dictionary handed to the strategy below is
  // current.
  AssetPtr old = getAsset(a.get_name(), a.get_assetNamespace());
  std::string ns = nsOf(a.get_assetNamespace());
  if (old) _strategy->resolveConflict(asset, old, _assetDictionary[ns], _strategyPreference);
  a.set_id(utils::IDUtil::createUID());
  _assets.push_back(asset);
  // The name is read again here because the strategy may have renamed the asset. If it was added
  // as "tree" and became "tree.1", the entry is made under "tree.1".
  _assetDictionary[ns][a.get_name()] = asset;
  // Attached after the conflict is settled, so a rename of the new asset during that step does not
  // run onAssetRename before the asset is indexed.
  a.addEventListener(Asset3DEvent::ASSET_RENAME, loaders::misc::boundListener(_onRename, this, &Asset3DLibraryBundle::onAssetRename));
  a.addEventListener(Asset3DEvent::ASSET_CONFLICT_RESOLVED,
                     loaders::misc::boundListener(_onConflict, this, &Asset3DLibraryBundle::onAssetConflictResolved));
}

void Asset3DLibraryBundle::removeAssetFromDict(const AssetPtr& asset, bool autoRemoveEmptyNamespace) {
  NamedAssetBase& a = rt::deref(asset);
  if (_assetDictDirty) rehashAssetDict();
  auto space = _assetDictionary.find(nsOf(a.get_assetNamespace()));
  if (space == _assetDictionary.end()) return;
  // Only the entry that holds this asset goes: another asset indexed under
  // the same name stays findable.
  auto it = space->second.find(a.get_name());
  if (it != space->second.end() && it->second == asset) space->second.erase(it);
  // removeNamespaceAssets passes false and erases the namespace once at its end; other removals
  // drop it as soon as it is empty, so no empty maps pile up.
  if (autoRemoveEmptyNamespace && space->second.empty()) _assetDictionary.erase(space);
}

void Asset3DLibraryBundle::detachAsset(NamedAssetBase& asset) {
  if (!_onRename.isNull()) asset.removeEventListener(Asset3DEvent::ASSET_RENAME, _onRename);
  if (!_onConflict.isNull()) asset.removeEventListener(Asset3DEvent::ASSET_CONFLICT_RESOLVED, _onConflict);
}

void Asset3DLibraryBundle::removeAsset(const AssetPtr& asset, bool dispose) {
  // The index entry goes first, as it is found through the asset's present name and namespace.
  // Disposal comes last, when the bundle no longer lists the asset or listens to it.
  removeAssetFromDict(asset, true);
  detachAsset(*asset);
  auto it = std::find(_assets.begin(), _assets.end(), asset);
  if (it != _assets.end()) _assets.erase(it);
  if (dispose) asset->dispose();
}

AssetPtr Asset3DLibraryBundle::removeAssetByName(const std::string& name, const std::optional<std::string>& ns,
                                                 bool dispose) {
  AssetPtr asset = getAsset(name, ns);
  // The local pointer keeps the asset alive through the removal, so it can still be returned.
  if (asset) removeAsset(asset, dispose);
  return asset;
}

void Asset3DLibraryBundle::removeAllAssets(bool dispose) {
  std::vector<AssetPtr> removed;
  // Swapping empties the member before disposal runs foreign code, so a callback that adds or
  // removes assets can't disturb this loop.
  removed.swap(_assets);
  for (const AssetPtr& asset : removed) {
    if (dispose) asset->dispose();
    detachAsset(*asset);
  }
  // Rebuilds from the member list, which clears the index but keeps an asset that was added while
  // the loop ran.
  rehashAssetDict();
}

void Asset3DLibraryBundle::removeNamespaceAssets(const std::optional<std::string>& ns, bool dispose) {
  std::vector<AssetPtr> old;
  // The list is taken away whole and the survivors are put back in their old order: removing "x"
  // from a(x), b(y), c(x) leaves just b.
  old.swap(_assets);
  const std::string& space = nsOf(ns);
  for (const AssetPtr& asset : old) {
    if (nsOf(asset->get_assetNamespace()) == space) {
      if (dispose) asset->dispose();
      removeAssetFromDict(asset, false);
      detachAsset(*asset);
    } else {
      _assets.push_back(asset);
    }
  }
  // Drops the namespace's map in one go, along with whatever entries are left in it.
  _assetDictionary.erase(space);
}

void Asset3DLibraryBundle::stopAllLoadingSessions() {
  if (!_loadingSessions) _loadingSessions.emplace();
  // A copy is walked because stopping a loader may run handlers that take entries off the member
  // list.
  std::vector<AssetLoaderPtr> loaders = *_loadingSessions;
  for (const AssetLoaderPtr& loader : loaders) killLoadingSession(loader);
  // The list becomes absent, not just empty; code that reads it has to test for that, as
  // dropLoader does.
  _loadingSessions.reset();
}

void Asset3DLibraryBundle::killLoadingSession(const AssetLoaderPtr& loader) {
  AssetLoader& l = rt::deref(loader);
  // Detached before stop(), so events raised while stopping no longer reach these listeners. The
  // loader stays listed, and removing it is left to the caller.
  detachLoader(l);
  l.stop();
}

void Asset3DLibraryBundle::onResourceRetrieved(nme::events::Event& event) {
  // The target has to be the loader itself; anything else raises an invalid cast. The shared
  // pointer keeps the loader alive once it leaves the list.
  auto loader = std::dynamic_pointer_cast<AssetLoader>(event.target);
  if (!loader) rt::throwInvalidCast();
  killLoadingSession(loader);
  if (_loadingSessions) {
    auto& list = *_loadingSessions;
    list.erase(std::remove(list.begin(), list.end(), loader), list.end());
  }
  // Sent after the cleanup, so a listener sees the session already gone and may start another
  // load. The clone leaves the event still being dispatched by the loader untouched.
  dispatchEvent(event.clone());
}

void Asset3DLibraryBundle::onDependencyRetrieved(nme::events::Event& event) {
  // Forwards the same event object, not a clone, and does so only if somebody listens.
  if (hasEventListener(LoaderEvent::DEPENDENCY_COMPLETE))
    dispatchEvent(std::static_pointer_cast<nme::events::Event>(event.shared_from_this()));
}

bool Asset3DLibraryBundle::onDependencyRetrievingError(const rt::Dynamic& event) {
  // The result tells the loader whether the error was taken care of. Without a listener it is
  // false, and the session is then not dropped by the handler in startLoad.
  if (!hasEventListener(LoaderEvent::LOAD_ERROR)) return false;
  dispatchEvent(event.as<nme::events::Event>());
  return true;
}

bool Asset3DLibraryBundle::onDependencyRetrievingParseError(const rt::Dynamic& event) {
  // Follows the same rule for parse errors, with its own event type: a listener for load errors
  // alone does not count.
  if (!hasEventListener(ParserEvent::PARSE_ERROR)) return false;
  dispatchEvent(event.as<nme::events::Event>());
  return true;
}

void Asset3DLibraryBundle::onAssetComplete(nme::events::Event& event) {
  auto* assetEvent = dynamic_cast<Asset3DEvent*>(&event);
  if (!assetEvent) return;
  // Stored before the event is passed on, so a listener can already find the asset with getAsset.
  // Other forwarded types are announced without touching the store.
  if (event.type == Asset3DEvent::ASSET_COMPLETE) addAsset(assetEvent->get_asset());
  dispatchEvent(event.clone());
}

void Asset3DLibraryBundle::onTextureSizeError(nme::events::Event& event) { dispatchEvent(event.clone()); }

void Asset3DLibraryBundle::onAssetConflictResolved(nme::events::Event& event) { dispatchEvent(event.clone()); }

void Asset3DLibraryBundle::onAssetRename(nme::events::Event& event) {
  auto* renamed = dynamic_cast<Asset3DEvent*>(&event);
  // The listener sits on the asset, so the current target is the renamed asset, already carrying
  // its new name.
  auto asset = event.currentTargetAs<NamedAssetBase>();
  if (!renamed || !asset) return;
  // Looks up the new name. A dirty index is rebuilt by this call and then holds the asset under
  // that name, in which case old == asset and nothing is left to move.
  AssetPtr old = getAsset(asset->get_name(), asset->get_assetNamespace());
  std::string ns = nsOf(asset->get_assetNamespace());
  if (old) {
    if (old != asset) _strategy->resolveConflict(asset, old, _assetDictionary[ns], _strategyPreference);
    return;
  }
  auto space = _assetDictionary.find(ns);
  if (space == _assetDictionary.end()) return;
  auto prev = space->second.find(renamed->get_assetPrevName().value_or("null"));
  // Moves the entry: for "rock" renamed to "stone", "rock" is erased and "stone" added. The
  // identity test spares another asset that is indexed under the old name.
  if (prev != space->second.end() && prev->second == asset) space->second.erase(prev);
  space->second[asset->get_name()] = asset;
}

QN_REGISTER_CLASS(Asset3DLibraryBundle, "q3d.library.Asset3DLibraryBundle", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Asset3DLibraryBundle;
  c.ctor<>();
  c.staticFn("getInstance", 1, [](rt::DynamicArgs args) {
    return rt::Dynamic::fromObject(
        T::getInstance(args.empty() ? std::optional<std::string>("default") : rt::argAt<std::optional<std::string>>(args, 0)));
  });
  c.staticMethod("enableParser", &T::enableParser);
  c.staticMethod("enableParsers", &T::enableParsers);
  c.field("_loadingSessions", &T::_loadingSessions, rt::readOnly);
  c.field("_strategy", &T::_strategy, rt::notNull);
  c.field("_strategyPreference", &T::_strategyPreference);
  c.field("_assets", &T::_assets, rt::readOnly);
  c.field("_assetDictionary", &T::_assetDictionary, rt::readOnly);
  c.field("_assetDictDirty", &T::_assetDictDirty);
  c.prop("conflictStrategy", &T::get_conflictStrategy, &T::set_conflictStrategy);
  c.prop("conflictPrecedence", &T::get_conflictPrecedence, &T::set_conflictPrecedence);
  c.method("createIterator", &T::createIterator);
  c.method("load", &T::load);
  c.method("loadData", &T::loadData);
  c.method("getAsset", &T::getAsset);
  c.method("addAsset", &T::addAsset);
  c.methodFn("removeAsset", 2, [](rt::Object* o, rt::DynamicArgs args) {
    // As in the C++ declaration of the static library, an omitted dispose argument counts as true.
    static_cast<T*>(o)->removeAsset(rt::argAt<AssetPtr>(args, 0), rt::argOr(args, 1, true));
    return rt::Dynamic();
  });
  c.methodFn("removeAssetByName", 3, [](rt::Object* o, rt::DynamicArgs args) {
    return rt::Dynamic::fromObject(static_cast<T*>(o)->removeAssetByName(
        rt::argAt<std::string>(args, 0), rt::argAt<std::optional<std::string>>(args, 1), rt::argOr(args, 2, true)));
  });
  c.methodFn("removeAllAssets", 1, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->removeAllAssets(rt::argOr(args, 0, true));
    return rt::Dynamic();
  });
  c.methodFn("removeNamespaceAssets", 2, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->removeNamespaceAssets(rt::argAt<std::optional<std::string>>(args, 0), rt::argOr(args, 1, true));
    return rt::Dynamic();
  });
  c.methodFn("removeAssetFromDict", 2, [](rt::Object* o, rt::DynamicArgs args) {
    // Omitting the second argument also removes a namespace that becomes empty. The asset stays in
    // _assets, so a later rehash indexes it again.
    static_cast<T*>(o)->removeAssetFromDict(rt::argAt<AssetPtr>(args, 0), rt::argOr(args, 1, true));
    return rt::Dynamic();
  });
  c.method("stopAllLoadingSessions", &T::stopAllLoadingSessions);
  c.method("rehashAssetDict", &T::rehashAssetDict);
  c.method("killLoadingSession", &T::killLoadingSession);
  c.method("onDependencyRetrievingError", &T::onDependencyRetrievingError);
  c.method("onDependencyRetrievingParseError", &T::onDependencyRetrievingParseError);
}

}  // namespace q3d::library

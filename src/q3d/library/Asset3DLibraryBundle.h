#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "nme/net/URLRequest.h"
#include "q3d/library/naming/ConflictStrategyBase.h"

namespace rt {
class ClassInfo;
}
namespace q3d::loaders {
class AssetLoader;
using AssetLoaderPtr = std::shared_ptr<AssetLoader>;
}
namespace q3d::loaders::misc {
class AssetLoaderContext;
class AssetLoaderToken;
using AssetLoaderContextPtr = std::shared_ptr<AssetLoaderContext>;
using AssetLoaderTokenPtr = std::shared_ptr<AssetLoaderToken>;
}
namespace q3d::loaders::parsers {
class ParserBase;
using ParserBasePtr = std::shared_ptr<ParserBase>;
// As loaders/parsers/ParserClass.h names it.
using ParserClass = const rt::ClassInfo*;
}

namespace q3d::library::utils {
class Asset3DLibraryIterator;
}

namespace q3d::library {

using AssetPtr = assets::NamedAssetBasePtr;

// One collection of assets, indexed by namespace and name (a null namespace
// is DEFAULT_NAMESPACE), with the loads that fill it. Every asset a load
// completes is added, given a fresh id, and its name clashes settled by the
// conflict strategy; the loads' and assets' events are passed on.
//
// A load leaves the bundle's list when it completes, and also when a handled
// error ends it. Removing an asset drops only the index entry that holds
// that asset, and every removal detaches the bundle from the asset.
class Asset3DLibraryBundle : public nme::events::EventDispatcher {
  QN_OBJECT(Asset3DLibraryBundle)
 public:
  Asset3DLibraryBundle();
  ~Asset3DLibraryBundle() override;

  static std::shared_ptr<Asset3DLibraryBundle> getInstance(const std::optional<std::string>& key = std::string("default"));

  static void enableParser(loaders::parsers::ParserClass parserClass);
  static void enableParsers(const std::vector<loaders::parsers::ParserClass>& parserClasses);

  const naming::ConflictStrategyBasePtr& get_conflictStrategy() const { return _strategy; }
  naming::ConflictStrategyBasePtr set_conflictStrategy(const naming::ConflictStrategyBasePtr& value);
  const std::string& get_conflictPrecedence() const { return _strategyPreference; }
  std::string set_conflictPrecedence(const std::string& value) { return _strategyPreference = value; }

  std::shared_ptr<utils::Asset3DLibraryIterator> createIterator(const std::optional<std::string>& assetTypeFilter = std::nullopt,
                                                                const std::optional<std::string>& namespaceFilter = std::nullopt,
                                                                const rt::Dynamic& filterFunc = rt::Dynamic());
  loaders::misc::AssetLoaderTokenPtr load(const nme::net::URLRequestPtr& req,
                                          const loaders::misc::AssetLoaderContextPtr& context = nullptr,
                                          const std::optional<std::string>& ns = std::nullopt,
                                          const loaders::parsers::ParserBasePtr& parser = nullptr);
  loaders::misc::AssetLoaderTokenPtr loadData(const rt::Dynamic& data,
                                              const loaders::misc::AssetLoaderContextPtr& context = nullptr,
                                              const std::optional<std::string>& ns = std::nullopt,
                                              const loaders::parsers::ParserBasePtr& parser = nullptr);
  AssetPtr getAsset(const std::string& name, const std::optional<std::string>& ns = std::nullopt);
  void addAsset(const AssetPtr& asset);
  void removeAsset(const AssetPtr& asset, bool dispose = true);
  AssetPtr removeAssetByName(const std::string& name, const std::optional<std::string>& ns = std::nullopt,
                             bool dispose = true);
  void removeAllAssets(bool dispose = true);
  void removeNamespaceAssets(const std::optional<std::string>& ns = std::nullopt, bool dispose = true);
  void stopAllLoadingSessions();

  // Internal steps, reachable by name.
  void rehashAssetDict();
  void removeAssetFromDict(const AssetPtr& asset, bool autoRemoveEmptyNamespace = true);
  void killLoadingSession(const loaders::AssetLoaderPtr& loader);
  bool onDependencyRetrievingError(const rt::Dynamic& event);
  bool onDependencyRetrievingParseError(const rt::Dynamic& event);

  // Fields reachable by name.
  std::optional<std::vector<loaders::AssetLoaderPtr>> _loadingSessions;
  naming::ConflictStrategyBasePtr _strategy;
  std::string _strategyPreference;
  std::vector<AssetPtr> _assets;
  std::map<std::string, naming::AssetMap> _assetDictionary;
  bool _assetDictDirty = false;

 private:
  // With a request a load of its URL, else of the data.
  loaders::misc::AssetLoaderTokenPtr startLoad(const nme::net::URLRequestPtr& request, const rt::Dynamic& data,
                                               const loaders::misc::AssetLoaderContextPtr& context,
                                               const std::optional<std::string>& ns,
                                               const loaders::parsers::ParserBasePtr& parser);
  void dropLoader(const loaders::AssetLoaderPtr& loader);
  void detachLoader(loaders::AssetLoader& loader);
  void detachAsset(assets::NamedAssetBase& asset);
  void onResourceRetrieved(nme::events::Event& event);
  void onDependencyRetrieved(nme::events::Event& event);
  void onAssetComplete(nme::events::Event& event);
  void onTextureSizeError(nme::events::Event& event);
  void onAssetRename(nme::events::Event& event);
  void onAssetConflictResolved(nme::events::Event& event);

  rt::Dynamic _onResource, _onDependency, _onSizeError, _onAsset, _onRename, _onConflict;
};

using Asset3DLibraryBundlePtr = std::shared_ptr<Asset3DLibraryBundle>;

}  // namespace q3d::library

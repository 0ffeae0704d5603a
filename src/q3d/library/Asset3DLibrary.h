/*
 * Declares the static face of the asset library, through which code can load, find and remove
 * assets without holding a bundle. Its single piece of data is the map from key to bundle; the
 * remaining state belongs to the bundles. Callers that need separate sets of assets take their own
 * bundle with getBundle and work on that instead.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/library/Asset3DLibraryBundle.h"

namespace q3d::library {

// The library as one static object: the registry of bundles, and every
// bundle operation forwarded to the bundle of the key "default".
class Asset3DLibrary : public rt::Object {
  QN_OBJECT(Asset3DLibrary)
 public:
  // Bundles are added on first request and shared by key, so two requests for one key give the
  // same object.
  static std::map<std::string, Asset3DLibraryBundlePtr> _instances;

  static Asset3DLibraryBundlePtr getBundle(const std::optional<std::string>& key = std::string("default"));
  // Parsers have to be enabled before the load that relies on them, and they apply across bundles.
  static void enableParser(loaders::parsers::ParserClass parserClass);
  static void enableParsers(const std::vector<loaders::parsers::ParserClass>& parserClasses);
  static naming::ConflictStrategyBasePtr get_conflictStrategy();
  // Must not be null. Conflicts are settled when an asset is added or renamed, so a new strategy
  // leaves existing names alone.
  static naming::ConflictStrategyBasePtr set_conflictStrategy(const naming::ConflictStrategyBasePtr& value);
  static std::string get_conflictPrecedence();
  static std::string set_conflictPrecedence(const std::string& value);
  static std::shared_ptr<utils::Asset3DLibraryIterator> createIterator(
      const std::optional<std::string>& assetTypeFilter = std::nullopt,
      const std::optional<std::string>& namespaceFilter = std::nullopt, const rt::Dynamic& filterFunc = rt::Dynamic());
  // Events of the load are passed on by the default bundle, so listeners belong there or on this
  // class; the token may be null when the load failed at once and the error was handled.
  static loaders::misc::AssetLoaderTokenPtr load(const nme::net::URLRequestPtr& req,
                                                 const loaders::misc::AssetLoaderContextPtr& context = nullptr,
                                                 const std::optional<std::string>& ns = std::nullopt,
                                                 const loaders::parsers::ParserBasePtr& parser = nullptr);
  // Takes data already in memory in place of a request, and otherwise follows the same path as
  // load.
  static loaders::misc::AssetLoaderTokenPtr loadData(const rt::Dynamic& data,
                                                     const loaders::misc::AssetLoaderContextPtr& context = nullptr,
                                                     const std::optional<std::string>& ns = std::nullopt,
                                                     const loaders::parsers::ParserBasePtr& parser = nullptr);
  static void stopLoad();
  static AssetPtr getAsset(const std::string& name, const std::optional<std::string>& ns = std::nullopt);
  static void addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false,
                               int priority = 0, bool useWeakReference = false);
  static void removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false);
  static bool hasEventListener(const std::string& type);
  static bool willTrigger(const std::string& type);
  // Adding an asset that is already in the bundle does nothing.
  static void addAsset(const AssetPtr& asset);
  // Disposal is the default in the whole remove family; pass false to keep the asset usable.
  static void removeAsset(const AssetPtr& asset, bool dispose = true);
  static AssetPtr removeAssetByName(const std::string& name, const std::optional<std::string>& ns = std::nullopt,
                                    bool dispose = true);
  static void removeAllAssets(bool dispose = true);
  static void removeNamespaceAssets(const std::optional<std::string>& ns = std::nullopt, bool dispose = true);
};

}  // namespace q3d::library

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/loaders/AssetLoader.h"

namespace q3d::loaders {

// A scene container that loads a model (through a library bundle, or through
// private asset loaders) and adopts the top of every scene hierarchy the
// model produces as its child; all asset and loader events of its loads are
// passed on. Load and parse errors go to its "loadError" and "parseError"
// listeners when it has them. A private loader leaves the list when its load
// completes or a handled error ends it.
class Loader3D : public containers::ObjectContainer3D {
  QN_OBJECT(Loader3D)
 public:
  static constexpr bool DEFAULT_USE_ASSET_LIBRARY = true;

  explicit Loader3D(bool useAssetLibrary = DEFAULT_USE_ASSET_LIBRARY,
                    const std::optional<std::string>& assetLibraryId = std::nullopt);
  ~Loader3D() override;

  misc::AssetLoaderTokenPtr load(const nme::net::URLRequestPtr& req, const misc::AssetLoaderContextPtr& context = nullptr,
                                 const std::optional<std::string>& ns = std::nullopt,
                                 const parsers::ParserBasePtr& parser = nullptr);
  misc::AssetLoaderTokenPtr loadData(const rt::Dynamic& data, const misc::AssetLoaderContextPtr& context = nullptr,
                                     const std::optional<std::string>& ns = std::nullopt,
                                     const parsers::ParserBasePtr& parser = nullptr);
  void stopLoad();
  static void enableParser(parsers::ParserClass parserClass);
  static void enableParsers(const std::vector<parsers::ParserClass>& parserClasses);

  void removeListeners(nme::events::EventDispatcher& dispatcher);
  bool onLoadError(const rt::Dynamic& event);
  bool onParseError(const rt::Dynamic& event);

  std::vector<AssetLoaderPtr> _loadingSessions;
  bool _useAssetLib = true;
  std::optional<std::string> _assetLibId;

 private:
  misc::AssetLoaderTokenPtr attach(misc::AssetLoaderTokenPtr token);
  misc::AssetLoaderTokenPtr started(const AssetLoaderPtr& loader,
                                    const std::function<misc::AssetLoaderTokenPtr()>& start);
  AssetLoaderPtr privateLoader();
  void forget(const AssetLoaderPtr& loader);
  void onAssetComplete(nme::events::Event& event);
  void onResourceComplete(nme::events::Event& event);

  rt::Dynamic _onAsset, _onResource;
};

using Loader3DPtr = std::shared_ptr<Loader3D>;

}  // namespace q3d::loaders

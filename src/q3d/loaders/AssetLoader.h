#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "nme/net/URLRequest.h"
#include "q3d/loaders/misc/AssetLoaderContext.h"
#include "q3d/loaders/misc/AssetLoaderToken.h"
#include "q3d/loaders/misc/ResourceDependency.h"
#include "q3d/loaders/misc/SingleFileLoader.h"
#include "q3d/loaders/parsers/ParserBase.h"

namespace q3d::loaders {

// Loads one resource (from a URL or from data in memory) with the whole
// tree of files its parsers ask for, one file at a time through a
// single-file loader each, depth first, the last asked first. Each finished
// dependency goes back to the parser that asked for it; every asset of the
// load is moved into the load's namespace and its events passed on; the
// end is "resourceComplete".
//
// Failures: a failed fetch becomes a "loadError" for this loader's own
// listeners, else for its error handlers; when handled, a failed dependency
// is reported to its parser and the load goes on, a failed base resource
// ends the load. A parse error, handled, ends the whole load. Unhandled,
// either raises an nme.errors.Error with the message.
//
// Dependency URLs stay where the document put them: relative ones are
// joined to the document's folder (or the context's base) and may not climb
// out of it; absolute paths and URLs with a scheme are refused unless the
// context rebases them or maps them explicitly; a document fetched from a
// remote host never reaches a local file. A refused URL fails like a fetch.
// Every file but the base resource is parsed as an image or not at all, so
// no dependency can start another model parse.
class AssetLoader : public nme::events::EventDispatcher {
  QN_OBJECT(AssetLoader)
 public:
  AssetLoader();
  ~AssetLoader() override;

  // Null while a load is in progress or finished, or when the load ended
  // inside the call.
  misc::AssetLoaderTokenPtr load(const nme::net::URLRequestPtr& req, const misc::AssetLoaderContextPtr& context = nullptr,
                                 const std::optional<std::string>& ns = std::nullopt,
                                 const parsers::ParserBasePtr& parser = nullptr);
  misc::AssetLoaderTokenPtr loadData(const rt::Dynamic& data, const std::string& id,
                                     const misc::AssetLoaderContextPtr& context = nullptr,
                                     const std::optional<std::string>& ns = std::nullopt,
                                     const parsers::ParserBasePtr& parser = nullptr);
  // Ends the load: nothing more of it is fetched, parsed or reported.
  void stop();
  void dispose() { stop(); }
  // A function of a LoaderEvent (ParserEvent) answering whether it handled the error.
  void addErrorHandler(const rt::Dynamic& handler);
  void addParseErrorHandler(const rt::Dynamic& handler);
  const misc::ResourceDependencyPtr& get_baseDependency() const { return _baseDependency; }
  // Whether a load was started and has not been stopped.
  bool isActive() const { return _tokenSet; }
  std::shared_ptr<misc::AssetLoaderToken> get_token() const { return _token.lock(); }

  static void enableParser(parsers::ParserClass parserClass) { misc::SingleFileLoader::enableParser(parserClass); }
  static void enableParsers(const std::vector<parsers::ParserClass>& parserClasses) {
    misc::SingleFileLoader::enableParsers(parserClasses);
  }

  void retrieveDependency(const misc::ResourceDependencyPtr& dependency, const parsers::ParserBasePtr& parser = nullptr);
  void retrieveNext(const parsers::ParserBasePtr& parser = nullptr);
  void retrieveLoaderDependencies(const misc::SingleFileLoaderPtr& loader);
  // The URL a dependency is fetched from; none when it is refused.
  std::optional<std::string> resolveDependencyUrl(const misc::ResourceDependencyPtr& dependency);
  static std::string joinUrl(const std::string& base, const std::string& path);
  void addEventListeners(misc::SingleFileLoader& loader);
  void removeEventListeners(misc::SingleFileLoader& loader);
  void removeFlowListeners(misc::SingleFileLoader& loader);

  // Fields reachable by name.
  misc::AssetLoaderContextPtr _context;
  std::string _uri;
  std::vector<rt::Dynamic> _errorHandlers;
  std::vector<rt::Dynamic> _parseErrorHandlers;
  std::vector<misc::ResourceDependencyPtr> _stack;
  misc::ResourceDependencyPtr _baseDependency;
  misc::ResourceDependencyPtr _loadingDependency;
  std::optional<std::string> _namespace;

 private:
  misc::AssetLoaderTokenPtr start(const misc::ResourceDependencyPtr& base, const parsers::ParserBasePtr& parser);
  void retrievalFailed(misc::SingleFileLoader& loader, const std::optional<std::string>& message);
  void onRetrievalComplete(nme::events::Event& event);
  void onRetrievalFailed(nme::events::Event& event);
  void onTextureSizeError(nme::events::Event& event);
  void onAssetComplete(nme::events::Event& event);
  void onReadyForDependencies(nme::events::Event& event);
  void onParserError(nme::events::Event& event);
  // Raises the error, or keeps it for the synchronous call that caused it.
  void raise(const std::string& message);

  // The token refers to this loader; this loader only notes that one was handed out.
  std::weak_ptr<misc::AssetLoaderToken> _token;
  bool _tokenSet = false;
  int _syncDepth = 0;
  std::optional<std::string> _pendingError;
  // Loaders whose parsing is done, still passing on late assets.
  std::vector<misc::SingleFileLoaderPtr> _finishedLoaders;
  void releaseFinishedLoaders();
  rt::Dynamic _onComplete, _onFailed, _onSizeError, _onAsset, _onReady, _onParseError;
};

using AssetLoaderPtr = std::shared_ptr<AssetLoader>;

}  // namespace q3d::loaders

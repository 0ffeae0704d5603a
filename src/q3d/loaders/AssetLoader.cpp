/*
 * Loads a file or a block of data and then, depth first, the files it depends on, handing the
 * resulting assets on as events. load and loadData set up a base dependency; retrieveDependency
 * gives each dependency its own file loader, whose events come back to the on... methods, and
 * retrieveNext picks what follows. _loadingDependency is the one being worked on and _stack holds
 * those waiting for their children. One load runs at a time, and a listener may stop it during any
 * event, so the steps after a dispatch have to cope with a null _loadingDependency.
 */
#include "q3d/loaders/AssetLoader.h"

#include <algorithm>
#include <cctype>

#include "nme/errors/Error.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/events/LoaderEvent.h"
#include "q3d/events/ParserEvent.h"
#include "q3d/loaders/misc/BoundListener.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::loaders {

using events::Asset3DEvent;
using events::LoaderEvent;
using events::ParserEvent;
using misc::ResourceDependencyPtr;
using misc::SingleFileLoader;

namespace {

// The cast is needed because isalpha is undefined for a negative char other than EOF, which bytes
// above 127 can be.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// "^[a-zA-Z]{3,4}://": the schemes the loader rebases or leaves alone.
std::size_t shortSchemeLength(const std::string& url) {
  std::size_t n = 0;
  while (n < url.size() && n < 5 && isLetter(url[n])) ++n;
  return (n == 3 || n == 4) && url.compare(n, 3, "://") == 0 ? n + 3 : 0;
}

// Any scheme but file: the document came from another host.
bool isRemote(const std::string& url) {
  std::size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0 || !isLetter(url[0])) return false;
  for (std::size_t i = 0; i < sep; ++i) {
    char c = url[i];
    if (!isLetter(c) && !std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  std::string scheme = url.substr(0, sep);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme != "file";
}

// Whether ".." segments lead above the start of the path.
bool climbsOut(const std::string& path) {
  // Depth is tested at each segment and not just at the end: "a/../b" runs 1, 0, 1 and stays
  // inside, while "../a" falls to -1 at once, although it would end at 0.
  int depth = 0;
  std::size_t start = 0;
  // Runs one step past the last character, so that a final segment without a slash behind it is
  // counted too.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    std::string_view segment(path.data() + start, i - start);
    if (segment == "..") {
      if (--depth < 0) return true;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = i + 1;
  }
  return false;
}

}  // namespace

AssetLoader::AssetLoader() = default;

AssetLoader::~AssetLoader() {
  // Cancels the file loader still at work, as nobody is left to take its result.
  if (_loadingDependency && _loadingDependency->loader) _loadingDependency->loader->cancel();
}

// Gives null when a load is already on or when this one was stopped before the call returned. The
// loader must be held by a shared_ptr, as shared_from_this is used for the token.
misc::AssetLoaderTokenPtr AssetLoader::load(const nme::net::URLRequestPtr& req, const misc::AssetLoaderContextPtr& context,
                                            const std::optional<std::string>& ns, const parsers::ParserBasePtr& parser) {
  if (_tokenSet) return nullptr;
  nme::net::URLRequest& request = rt::deref(req);
  auto token = std::make_shared<misc::AssetLoaderToken>(std::static_pointer_cast<AssetLoader>(shared_from_this()));
  _token = token;
  // A flag of its own says that a load is on, because _token is weak and empties as soon as the
  // caller drops the token.
  _tokenSet = true;
  // Changes the caller's request itself. _uri thus has only forward slashes, which
  // resolveDependencyUrl relies on when it cuts off the folder and when it compares a URL with
  // _uri.
  std::replace(request.url.begin(), request.url.end(), '\\', '/');
  _uri = request.url;
  _context = context;
  _namespace = ns;
  _baseDependency = std::make_shared<misc::ResourceDependency>("", req, rt::Dynamic(), nullptr, false, false);
  return start(_baseDependency, parser) ? token : nullptr;
}

misc::AssetLoaderTokenPtr AssetLoader::loadData(const rt::Dynamic& data, const std::string& id,
                                                const misc::AssetLoaderContextPtr& context,
                                                const std::optional<std::string>& ns,
                                                const parsers::ParserBasePtr& parser) {
  if (_tokenSet) return nullptr;
  // Without data the load would turn to the file named by the empty id and
  // fail later, out of the script's reach: the call itself fails.
  if (data.isNull()) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("loadData needs the data to load", 0));
  auto token = std::make_shared<misc::AssetLoaderToken>(std::static_pointer_cast<AssetLoader>(shared_from_this()));
  _token = token;
  _tokenSet = true;
  // The id stands in for the address: relative dependencies are looked up beside it, so
  // "models/car.obj" as id leads "wood.png" to "models/wood.png" when no base URL is set.
  _uri = id;
  _context = context;
  _namespace = ns;
  _baseDependency = std::make_shared<misc::ResourceDependency>(id, nullptr, data, nullptr, false, false);
  return start(_baseDependency, parser) ? token : nullptr;
}

misc::AssetLoaderTokenPtr AssetLoader::start(const ResourceDependencyPtr& base, const parsers::ParserBasePtr& parser) {
  retrieveDependency(base, parser);
  // The load may have run, and been stopped by a listener, inside the call above; stop clears
  // _tokenSet, and the caller then gets null.
  return _tokenSet ? _token.lock() : nullptr;
}

void AssetLoader::addErrorHandler(const rt::Dynamic& handler) {
  // A handler added twice is kept once. Handlers are asked in the order they were added, and only
  // when nobody listens for the error event.
  if (std::find(_errorHandlers.begin(), _errorHandlers.end(), handler) == _errorHandlers.end())
    _errorHandlers.push_back(handler);
}

void AssetLoader::addParseErrorHandler(const rt::Dynamic& handler) {
  if (std::find(_parseErrorHandlers.begin(), _parseErrorHandlers.end(), handler) == _parseErrorHandlers.end())
    _parseErrorHandlers.push_back(handler);
}

void AssetLoader::retrieveDependency(const ResourceDependencyPtr& dependency, const parsers::ParserBasePtr& parser) {
  misc::ResourceDependency& dep = rt::deref(dependency);
  int materialMode = _context ? _context->get_materialMode() : 0;
  // Set before anything starts, because loading or parsing can send events at once and their
  // handlers work on _loadingDependency.
  _loadingDependency = dependency;
  auto loader = std::make_shared<SingleFileLoader>(materialMode);
  if (dependency != _baseDependency) loader->restrictToImages();
  dep.loader = loader;
  addEventListeners(*loader);

  rt::Dynamic data = dep.get_data();
  const std::string& url = dep.get_request()->url;
  // Data the context holds for this URL takes precedence over the dependency's own data and saves
  // the load.
  if (_context && _context->hasDataForUrl(url)) data = _context->getDataForUrl(url);

  // Counts the nested calls under way. While it is above 0, raise stores its message instead of
  // throwing through the dispatch in progress, and the outermost call throws it at the end.
  ++_syncDepth;
  try {
    // Raw data needs no parser and no file loader: it is stored, the dependency is resolved and
    // the next one follows directly.
    if (!data.isNull() && dep.get_retrieveAsRawData()) {
      dispatchEvent(std::make_shared<LoaderEvent>(LoaderEvent::DEPENDENCY_COMPLETE, url, true));
      dep.setData(data);
      dep.resolve();
      retrieveNext();
    } else if (!data.isNull()) {
      loader->parseData(data, parser, dep.get_request());
    } else if (std::optional<std::string> resolved = resolveDependencyUrl(dependency)) {
      dep.get_request()->url = *resolved;
      loader->load(dep.get_request(), parser, dep.get_retrieveAsRawData());
    } else {
      // A refused address takes the same way as a failed download, so listeners and handlers get
      // to decide about it too.
      retrievalFailed(*loader, "Dependency URL refused: " + url);
    }
  } catch (...) {
    // Without this the count would stay above 0 after an exception, and raise would store later
    // errors instead of throwing them.
    --_syncDepth;
    throw;
  }
  --_syncDepth;
  if (_syncDepth == 0 && _pendingError) {
    std::string message = *_pendingError;
    // Emptied before the throw, or the next load would raise the same message again.
    _pendingError.reset();
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message, 0));
  }
}

void AssetLoader::retrieveLoaderDependencies(const misc::SingleFileLoaderPtr& loader) {
  if (!_loadingDependency) return;
  std::vector<ResourceDependencyPtr> taken = rt::deref(loader).get_dependencies();
  auto& own = _loadingDependency->get_dependencies();
  if (own.size() < taken.size()) own.resize(taken.size());
  std::copy(taken.begin(), taken.end(), own.begin());
  // The loader's list is emptied once taken over; otherwise onRetrievalComplete would find it
  // filled and fetch the same files again.
  loader->set_dependencies({});
  // retrieveNext puts the same dependency on the stack once more for the child it starts. That
  // second entry is used up when the child is done; this one remains until a paused parser
  // resumes, or leads back to the dependency after its file was complete.
  _stack.push_back(_loadingDependency);
  retrieveNext();
}

// Takes the first step that applies: fetch a pending child, resume a parser that waited for its
// children, go back up to the parent, or end the load.
void AssetLoader::retrieveNext(const parsers::ParserBasePtr& parser) {
  ResourceDependencyPtr current = _loadingDependency;
  if (!current) return;  // stopped by a listener on the way
  auto& pending = current->get_dependencies();
  if (!pending.empty()) {
    // Children are taken from the back, so the one listed last is fetched first.
    ResourceDependencyPtr next = pending.back();
    pending.pop_back();
    _stack.push_back(current);
    retrieveDependency(next);
    return;
  }
  parsers::ParserBasePtr paused = current->loader ? current->loader->get_parser() : nullptr;
  if (paused && paused->get_parsingPaused()) {
    paused->resumeParsingAfterDependencies();
    // Removes the entry that retrieveLoaderDependencies pushed. The resumed parser may send events
    // at once and these may empty the stack, hence the test.
    if (!_stack.empty()) _stack.pop_back();
    return;
  }
  if (!_stack.empty()) {
    _loadingDependency = _stack.back();
    _stack.pop_back();
    // Only a success is reported here; retrievalFailed has already called resolveFailure for the
    // others.
    if (current->success) current->resolve();
    retrieveNext(parser);
    return;
  }
  releaseFinishedLoaders();
  dispatchEvent(std::make_shared<LoaderEvent>(LoaderEvent::RESOURCE_COMPLETE, _uri, false));
}

// Tries the rules from the most specific to the most general and gives nothing when the address is
// refused, which retrieveDependency treats as a failed load.
std::optional<std::string> AssetLoader::resolveDependencyUrl(const ResourceDependencyPtr& dependency) {
  std::string url = rt::deref(dependency).get_request()->url;
  // A mapping set in the context is used as it stands, ahead of the rules on the form of the URL.
  if (_context && _context->hasMappingForUrl(url)) return _context->getRemappedUrl(url);
  if (url == _uri) return url;
  std::optional<std::string> base = _context ? _context->get_dependencyBaseUrl() : std::optional<std::string>("");
  bool rebase = _context && !base->empty();
  if (!url.empty() && url[0] == '/') {
    // With the override on, an absolute path is placed under the base: "/tex/a.png" with the base
    // "assets" becomes "assets/tex/a.png". Without it, absolute paths are refused.
    if (_context && _context->get_overrideAbsolutePaths() && !climbsOut(url)) return joinUrl(base.value_or(""), url);
    return std::nullopt;
  }
  if (std::size_t scheme = shortSchemeLength(url)) {
    std::string rest = url.substr(scheme);
    if (_context && _context->get_overrideFullURLs() && !climbsOut(rest)) return joinUrl(base.value_or(""), rest);
    return std::nullopt;
  }
  if (climbsOut(url)) return std::nullopt;
  if (!base) return isRemote(_uri) ? std::nullopt : std::optional<std::string>(url);
  if (rebase) return joinUrl(*base, url);
  // Without a base URL a dependency is looked up beside the main file: "models/car.obj" and
  // "wood.png" give "models/wood.png". A _uri without a slash leaves the path as it is.
  std::size_t slash = _uri.rfind('/');
  return joinUrl(slash == std::string::npos ? std::string() : _uri.substr(0, slash + 1), url);
}

// Drops one slash on each side of the joint, so "a/" and "/b" give "a/b". An empty base yields a
// relative path, not one that starts at the root.
std::string AssetLoader::joinUrl(const std::string& base, const std::string& path) {
  std::string p = !path.empty() && path[0] == '/' ? path.substr(1) : path;
  if (base.empty()) return p;
  std::string b = base.back() == '/' ? base.substr(0, base.size() - 1) : base;
  return b + "/" + p;
}

void AssetLoader::addEventListeners(SingleFileLoader& loader) {
  using misc::boundListener;
  // Each listener is kept in a member, because removing it later takes the same listener that was
  // added.
  loader.addEventListener(LoaderEvent::DEPENDENCY_COMPLETE, boundListener(_onComplete, this, &AssetLoader::onRetrievalComplete));
  loader.addEventListener(LoaderEvent::LOAD_ERROR, boundListener(_onFailed, this, &AssetLoader::onRetrievalFailed));
  loader.addEventListener(Asset3DEvent::TEXTURE_SIZE_ERROR, boundListener(_onSizeError, this, &AssetLoader::onTextureSizeError));
  for (const char* type : Asset3DEvent::FORWARDED_TYPES)
    loader.addEventListener(type, boundListener(_onAsset, this, &AssetLoader::onAssetComplete));
  loader.addEventListener(ParserEvent::READY_FOR_DEPENDENCIES, boundListener(_onReady, this, &AssetLoader::onReadyForDependencies));
  loader.addEventListener(ParserEvent::PARSE_ERROR, boundListener(_onParseError, this, &AssetLoader::onParserError));
}

// Takes off what steers the load but leaves the asset and texture size listeners on;
// releaseFinishedLoaders removes those at the end.
void AssetLoader::removeFlowListeners(SingleFileLoader& loader) {
  loader.removeEventListener(LoaderEvent::DEPENDENCY_COMPLETE, _onComplete);
  loader.removeEventListener(LoaderEvent::LOAD_ERROR, _onFailed);
  loader.removeEventListener(ParserEvent::READY_FOR_DEPENDENCIES, _onReady);
  loader.removeEventListener(ParserEvent::PARSE_ERROR, _onParseError);
}

void AssetLoader::releaseFinishedLoaders() {
  std::vector<misc::SingleFileLoaderPtr> loaders;
  // Swapped into a local list first, so that _finishedLoaders is already empty should releasing a
  // parser lead back into this class.
  loaders.swap(_finishedLoaders);
  for (const auto& loader : loaders) {
    removeEventListeners(*loader);
    loader->releaseParser();
  }
}

// The counterpart of addEventListeners: an event type added there has to be removed here as well.
void AssetLoader::removeEventListeners(SingleFileLoader& loader) {
  loader.removeEventListener(LoaderEvent::DEPENDENCY_COMPLETE, _onComplete);
  loader.removeEventListener(LoaderEvent::LOAD_ERROR, _onFailed);
  loader.removeEventListener(Asset3DEvent::TEXTURE_SIZE_ERROR, _onSizeError);
  for (const char* type : Asset3DEvent::FORWARDED_TYPES) loader.removeEventListener(type, _onAsset);
  loader.removeEventListener(ParserEvent::READY_FOR_DEPENDENCIES, _onReady);
  loader.removeEventListener(ParserEvent::PARSE_ERROR, _onParseError);
}

void AssetLoader::stop() {
  // Allows the next load or loadData call, which is refused while the flag is set.
  _tokenSet = false;
  _token.reset();
  _context = nullptr;
  _errorHandlers.clear();
  _parseErrorHandlers.clear();
  _stack.clear();
  releaseFinishedLoaders();
  if (_loadingDependency && _loadingDependency->loader) {
    // The listeners go before the cancel, so that events it may cause no longer reach this object.
    removeEventListeners(*_loadingDependency->loader);
    _loadingDependency->loader->cancel();
  }
  // Tells the steps still running further up the call stack that the load is over; retrieveNext
  // returns on null.
  _loadingDependency = nullptr;
}

void AssetLoader::raise(const std::string& message) {
  if (_syncDepth > 0) {
    // A later message replaces an earlier one, so the outermost retrieveDependency throws the
    // last.
    _pendingError = message;
    return;
  }
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message, 0));
}

// Called when a parser has stopped to wait for its files. Either they are fetched and retrieveNext
// resumes the parser, or it is resumed here without them.
void AssetLoader::onReadyForDependencies(nme::events::Event& event) {
  auto loader = event.currentTargetAs<SingleFileLoader>();
  if (!loader) return;
  if (!_context || _context->get_includeDependencies()) {
    retrieveLoaderDependencies(loader);
  } else if (loader->get_parser()) {
    // Dependencies not fetched count as failed for the parser, so that one
    // waiting for them (an OBJ file for its material library) goes on.
    std::vector<ResourceDependencyPtr> skipped = loader->get_dependencies();
    loader->set_dependencies({});
    for (const auto& dependency : skipped) dependency->resolveFailure();
    loader->get_parser()->resumeParsingAfterDependencies();
  }
}

void AssetLoader::onRetrievalComplete(nme::events::Event& event) {
  auto* completed = dynamic_cast<LoaderEvent*>(&event);
  auto loader = event.currentTargetAs<SingleFileLoader>();
  if (!completed || !loader || !_loadingDependency) return;
  _loadingDependency->setData(loader->get_data());
  // Marks the dependency for retrieveNext, which resolves it only after its own children are done.
  _loadingDependency->success = true;
  dispatchEvent(std::make_shared<LoaderEvent>(LoaderEvent::DEPENDENCY_COMPLETE, completed->get_url(), false));
  // Its parser may still finish assets while its dependencies resolve (an
  // OBJ material once its texture arrives): those events are heard until
  // the load ends.
  removeFlowListeners(*loader);
  _finishedLoaders.push_back(loader);
  // Covers dependencies the parser named without pausing for them; those fetched during a pause
  // are no longer in the list.
  if (!loader->get_dependencies().empty() && (!_context || _context->get_includeDependencies()))
    retrieveLoaderDependencies(loader);
  else
    retrieveNext();
}

void AssetLoader::onRetrievalFailed(nme::events::Event& event) {
  auto* failed = dynamic_cast<LoaderEvent*>(&event);
  auto loader = event.currentTargetAs<SingleFileLoader>();
  if (failed && loader) retrievalFailed(*loader, failed->get_message());
}

void AssetLoader::retrievalFailed(SingleFileLoader& loader, const std::optional<std::string>& message) {
  // Worked out before listeners and handlers run, since one that stops the load sets
  // _loadingDependency to null.
  bool isDependency = _loadingDependency != _baseDependency;
  removeEventListeners(loader);
  auto error = std::make_shared<LoaderEvent>(LoaderEvent::LOAD_ERROR, _uri, isDependency, message);
  bool handled = false;
  if (hasEventListener(LoaderEvent::LOAD_ERROR)) {
    dispatchEvent(error);
    // A listener counts as having handled the error whatever it does; a handler has to return
    // true.
    handled = true;
  } else {
    std::vector<rt::Dynamic> handlers = _errorHandlers;  // a handler may stop the load
    for (const rt::Dynamic& handler : handlers)
      if (handler(error).asBool()) {
        handled = true;
        break;
      }
  }
  if (!handled) {
    raise(message.value_or(""));
  } else if (isDependency && _loadingDependency) {
    _loadingDependency->resolveFailure();
    retrieveNext();
  } else {
    dispose();
  }
}

// Unlike a failed download, a parse error ends the whole load once handled, even when it arose in
// a dependency.
void AssetLoader::onParserError(nme::events::Event& event) {
  auto* failed = dynamic_cast<ParserEvent*>(&event);
  if (auto loader = event.currentTargetAs<SingleFileLoader>()) removeEventListeners(*loader);
  auto error = std::make_shared<ParserEvent>(ParserEvent::PARSE_ERROR, failed ? failed->get_message() : std::string());
  bool handled = false;
  if (hasEventListener(ParserEvent::PARSE_ERROR)) {
    dispatchEvent(error);
    handled = true;
  } else {
    // Works on a copy, because a handler that calls stop clears the member list during the loop.
    std::vector<rt::Dynamic> handlers = _parseErrorHandlers;
    for (const rt::Dynamic& handler : handlers)
      if (handler(error).asBool()) {
        handled = true;
        break;
      }
  }
  if (handled)
    dispose();
  else
    raise(error->get_message());
}

void AssetLoader::onAssetComplete(nme::events::Event& event) {
  auto* assetEvent = dynamic_cast<Asset3DEvent*>(&event);
  if (!assetEvent) return;
  if (event.type == Asset3DEvent::ASSET_COMPLETE) {
    const auto& asset = assetEvent->get_asset();
    if (_loadingDependency) _loadingDependency->get_assets().push_back(asset);
    auto& a = rt::deref(asset);
    // The namespace is applied before the event goes on, so listeners already see the asset under
    // its final path.
    a.resetAssetPath(a.get_name(), _namespace);
  }
  // A clone is sent on, as the original event is still being dispatched by the file loader.
  if (!_loadingDependency || !_loadingDependency->get_suppresAsset3DEvents()) dispatchEvent(event.clone());
}

void AssetLoader::onTextureSizeError(nme::events::Event& event) {
  auto* assetEvent = dynamic_cast<Asset3DEvent*>(&event);
  if (!assetEvent || !_loadingDependency) return;
  // Named before the event is passed on, so that a listener can tell which texture has the wrong
  // size.
  rt::deref(assetEvent->get_asset()).set_name(_loadingDependency->resolveName(assetEvent->get_asset()));
  dispatchEvent(std::static_pointer_cast<nme::events::Event>(event.shared_from_this()));
}

QN_REGISTER_CLASS(AssetLoader, "q3d.loaders.AssetLoader", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = AssetLoader;
  c.ctor<>();
  c.field("_context", &T::_context, rt::notNull);
  c.field("_uri", &T::_uri);
  c.field("_errorHandlers", &T::_errorHandlers);
  c.field("_parseErrorHandlers", &T::_parseErrorHandlers);
  c.field("_stack", &T::_stack);
  c.field("_baseDependency", &T::_baseDependency);
  c.field("_loadingDependency", &T::_loadingDependency, rt::notNull);
  c.field("_namespace", &T::_namespace);
  // Offered for reading only: load and loadData set the token together with _tokenSet, and the two
  // have to agree.
  c.prop("_token", &T::get_token);
  c.prop("baseDependency", &T::get_baseDependency);
  c.method("load", &T::load);
  c.method("loadData", &T::loadData);
  c.method("stop", &T::stop);
  c.method("dispose", &T::dispose);
  c.method("addErrorHandler", &T::addErrorHandler);
  c.method("addParseErrorHandler", &T::addParseErrorHandler);
  c.staticMethod("enableParser", &T::enableParser);
  c.staticMethod("enableParsers", &T::enableParsers);
  c.method("retrieveDependency", &T::retrieveDependency);
  c.method("retrieveNext", &T::retrieveNext);
  c.method("retrieveLoaderDependencies", &T::retrieveLoaderDependencies);
  c.method("resolveDependencyUrl", &T::resolveDependencyUrl);
  c.staticMethod("joinUrl", &T::joinUrl);
}

}  // namespace q3d::loaders

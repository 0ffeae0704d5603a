/*
 * Takes one resource from URL or memory to a running parser and relays what the parser reports.
 * load fetches the bytes and handleUrlLoaderComplete passes them to parse, unless raw data was
 * asked for; parseData enters at parse directly. The listener values are made once and kept in
 * members, because removal needs the same value that was added. A parser is chosen from one static
 * registry shared by all loaders. After the parse completes the asset events stay connected until
 * releaseParser or cancel.
 */
#include "q3d/loaders/misc/SingleFileLoader.h"

#include <algorithm>
#include <cctype>

#include "nme/events/IOErrorEvent.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/events/LoaderEvent.h"
#include "q3d/events/ParserEvent.h"
#include "q3d/loaders/misc/BoundListener.h"
#include "q3d/loaders/misc/ResourceDependency.h"
#include "q3d/loaders/parsers/ImageParser.h"
#include "q3d/loaders/parsers/ParserDataFormat.h"
#include "nme/errors/Error.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::loaders::misc {

using events::Asset3DEvent;
using events::LoaderEvent;
using events::ParserEvent;

SingleFileLoader::SingleFileLoader(int materialMode) : _materialMode(materialMode) {}

// Cancelling here closes a fetch still under way and stops a parser that may outlive this object
// through another owner.
SingleFileLoader::~SingleFileLoader() { cancel(); }

// The list is built on the first call, so registering a parser during static initialisation
// elsewhere still finds it ready.
std::vector<parsers::ParserClass>& SingleFileLoader::parsers() {
  static std::vector<parsers::ParserClass> registry{&parsers::ImageParser::staticClass()};
  return registry;
}

void SingleFileLoader::enableParser(parsers::ParserClass parser) {
  // Only parser classes: detection must never meet a class without the two tests.
  if (!parsers::isParserClass(parser)) return;
  auto& list = parsers();
  // A class already listed keeps its place: enabling it again does not move it to the front of
  // detection.
  if (std::find(list.begin(), list.end(), parser) == list.end()) list.push_back(parser);
}

void SingleFileLoader::enableParsers(const std::vector<parsers::ParserClass>& parserClasses) {
  for (parsers::ParserClass c : parserClasses) enableParser(c);
}

std::vector<parsers::ResourceDependencyPtr> SingleFileLoader::get_dependencies() const {
  return _parser ? _parser->get_dependencies() : std::vector<parsers::ResourceDependencyPtr>();
}

// Returns the given list even when there is no parser to store it in.
std::vector<parsers::ResourceDependencyPtr> SingleFileLoader::set_dependencies(
    std::vector<parsers::ResourceDependencyPtr> v) {
  if (_parser) _parser->set_dependencies(v);
  return v;
}

// Splits off the query, then cuts at the last dot: "models/Hero.MD2?v=3" gives extension "md2" and
// name "models/Hero". Without a dot the whole lower-cased text becomes the extension and the name
// is empty. A question mark in first place is not treated as the start of a query.
void SingleFileLoader::decomposeFilename(const std::string& url) {
  std::size_t query = url.find('?');
  std::string base = query != std::string::npos && query > 0 ? url.substr(0, query) : url;
  std::size_t dot = base.rfind('.');
  std::string ext = dot == std::string::npos ? base : base.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  _fileExtension = ext;
  _fileName = dot == std::string::npos ? std::string() : base.substr(0, dot);
}

// Asks the enabled classes the named static test and creates the first that accepts, with no
// constructor arguments. Walking backwards lets a class enabled later win over an earlier one.
// Null means that none accepted.
parsers::ParserBasePtr SingleFileLoader::detect(const char* test, const rt::Dynamic& value) {
  const auto& list = parsers();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    parsers::ParserClass c = *it;
    if (_imagesOnly && !c->isSubclassOf(parsers::ImageParser::staticClass())) continue;
    if (parsers::parserClassAccepts(c, test, value))
      return std::dynamic_pointer_cast<parsers::ParserBase>(c->createInstance({}));
  }
  return nullptr;
}

parsers::ParserBasePtr SingleFileLoader::getParserFromSuffix() { return detect("supportsType", _fileExtension); }

parsers::ParserBasePtr SingleFileLoader::getParserFromData(const rt::Dynamic& data) {
  return detect("supportsData", data);
}

void SingleFileLoader::load(const nme::net::URLRequestPtr& urlRequest, const parsers::ParserBasePtr& parser,
                            bool loadAsRawData) {
  const nme::net::URLRequest& req = rt::deref(urlRequest);
  _loadAsRawData = loadAsRawData;
  _req = urlRequest;
  decomposeFilename(req.url);
  std::string format = nme::net::URLLoaderDataFormat::BINARY;
  if (!loadAsRawData) {
    if (parser) _parser = parser;
    // A parser given now or kept from before goes ahead of the suffix. If this finds none, the
    // choice waits for parse, which looks at the content.
    if (!_parser) _parser = getParserFromSuffix();
    // The transfer format must be settled before the fetch starts. Raw loads and loads whose
    // parser is still unknown stay binary.
    if (_parser && _parser->get_dataFormat() == parsers::ParserDataFormat::PLAIN_TEXT)
      format = nme::net::URLLoaderDataFormat::TEXT;
  }
  // Late events of an earlier fetch must not be taken for those of the new one.
  if (_urlLoader) removeListeners(*_urlLoader);
  _urlLoader = std::make_shared<nme::net::URLLoader>();
  _urlLoader->dataFormat = format;
  _urlLoader->addEventListener("complete", boundListener(_onUrlComplete, this, &SingleFileLoader::handleUrlLoaderComplete));
  _urlLoader->addEventListener("ioError", boundListener(_onUrlError, this, &SingleFileLoader::handleUrlLoaderError));
  _urlLoader->load(urlRequest);
}

void SingleFileLoader::removeListeners(nme::net::URLLoader& urlLoader) {
  urlLoader.removeEventListener("complete", _onUrlComplete);
  urlLoader.removeEventListener("ioError", _onUrlError);
}

void SingleFileLoader::handleUrlLoaderComplete(nme::events::Event& event) {
  auto urlLoader = event.currentTargetAs<nme::net::URLLoader>();
  if (!urlLoader) rt::throwInvalidCast();
  removeListeners(*urlLoader);
  // The local pointer keeps the loader alive for the read of its data; clearing the member first
  // leaves cancel nothing to close.
  _urlLoader = nullptr;
  _data = urlLoader->data;
  if (_loadAsRawData)
    dispatchEvent(std::make_shared<LoaderEvent>(LoaderEvent::DEPENDENCY_COMPLETE));
  else
    parse(_data);
}

void SingleFileLoader::handleUrlLoaderError(nme::events::Event& event) {
  auto urlLoader = event.currentTargetAs<nme::net::URLLoader>();
  if (!urlLoader) rt::throwInvalidCast();
  removeListeners(*urlLoader);
  _urlLoader = nullptr;
  auto* io = dynamic_cast<nme::events::IOErrorEvent*>(&event);
  // An event that is no IOErrorEvent gives an empty message. With no listener for the load error,
  // none is sent.
  if (hasEventListener(LoaderEvent::LOAD_ERROR))
    dispatchEvent(std::make_shared<LoaderEvent>(LoaderEvent::LOAD_ERROR, get_url(), true,
                                                io ? io->text : std::string()));
}

void SingleFileLoader::parseData(const rt::Dynamic& data, const parsers::ParserBasePtr& parser,
                                 const nme::net::URLRequestPtr& req) {
  rt::Dynamic value = data;
  // A class in place of data, such as an embedded asset, is replaced by a new instance of it; one
  // that cannot be created becomes null.
  if (value.isClass()) {
    const rt::ClassInfo* c = value.asClass();
    value = c && c->canCreate() ? rt::Dynamic::fromObject(c->createInstance({})) : rt::Dynamic();
  }
  if (parser) _parser = parser;
  // Replaced even by null, after which get_url returns an empty string.
  _req = req;
  parse(value);
}

// Common end of load and parseData. Without a parser the failure goes to a load-error listener if
// there is one, and is raised as an error otherwise.
void SingleFileLoader::parse(const rt::Dynamic& data) {
  if (!_parser) _parser = getParserFromData(data);
  if (!_parser) {
    if (hasEventListener(LoaderEvent::LOAD_ERROR)) {
      dispatchEvent(std::make_shared<LoaderEvent>(LoaderEvent::LOAD_ERROR, std::string(), true, NO_PARSER_MESSAGE));
      return;
    }
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(NO_PARSER_MESSAGE, 0));
  }
  // Listeners, file name and material mode must be in place before parseAsync, since parsing may
  // report events and name assets from then on.
  listenToParser(true);
  if (_req) _parser->_fileName = _req->url;
  _parser->set_materialMode(_materialMode);
  _parser->parseAsync(data);
}

// Adds or removes the same set of listeners, so the two directions cannot drift apart.
// boundListener fills each slot on the first pass and returns the stored value later, which is how
// removal finds its match. One slot serves all the forwarded asset types.
void SingleFileLoader::listenToParser(bool on) {
  parsers::ParserBase& p = *_parser;
  auto hook = [&](const std::string& type, const rt::Dynamic& listener) {
    if (on)
      p.addEventListener(type, listener);
    else
      p.removeEventListener(type, listener);
  };
  hook(ParserEvent::READY_FOR_DEPENDENCIES, boundListener(_onReady, this, &SingleFileLoader::onReadyForDependencies));
  hook(ParserEvent::PARSE_ERROR, boundListener(_onError, this, &SingleFileLoader::onParseError));
  hook(ParserEvent::PARSE_COMPLETE, boundListener(_onComplete, this, &SingleFileLoader::onParseComplete));
  hook(Asset3DEvent::TEXTURE_SIZE_ERROR, boundListener(_onSizeError, this, &SingleFileLoader::onTextureSizeError));
  for (const char* type : Asset3DEvent::FORWARDED_TYPES)
    hook(type, boundListener(_onAsset, this, &SingleFileLoader::onAssetComplete));
}

void SingleFileLoader::cancel() {
  if (_urlLoader) {
    removeListeners(*_urlLoader);
    _urlLoader->close();
    _urlLoader = nullptr;
  }
  // A filled _onReady shows that listenToParser has run. The check keeps the destructor from
  // making new listeners for an object that is no longer shared.
  if (_parser && !_onReady.isNull()) {
    listenToParser(false);
    _parser->cancelParsing();
  }
}

// A clone is sent on, so the parser's event, still being dispatched, keeps its own target.
void SingleFileLoader::onReadyForDependencies(nme::events::Event& event) { dispatchEvent(event.clone()); }

void SingleFileLoader::onParseError(nme::events::Event& event) {
  if (hasEventListener(ParserEvent::PARSE_ERROR)) dispatchEvent(event.clone());
}

void SingleFileLoader::onParseComplete(nme::events::Event&) {
  // The asset events stay heard: a parser finishes assets while its
  // dependencies resolve, after its parse. releaseParser ends them.
  if (_parser) {
    _parser->removeEventListener(ParserEvent::READY_FOR_DEPENDENCIES, _onReady);
    _parser->removeEventListener(ParserEvent::PARSE_ERROR, _onError);
    _parser->removeEventListener(ParserEvent::PARSE_COMPLETE, _onComplete);
  }
  dispatchEvent(std::make_shared<LoaderEvent>(LoaderEvent::DEPENDENCY_COMPLETE, get_url()));
}

void SingleFileLoader::releaseParser() {
  if (_parser && !_onReady.isNull()) listenToParser(false);
}

void SingleFileLoader::onTextureSizeError(nme::events::Event& event) { dispatchEvent(event.clone()); }

void SingleFileLoader::onAssetComplete(nme::events::Event& event) { dispatchEvent(event.clone()); }

QN_REGISTER_CLASS(SingleFileLoader, "q3d.loaders.misc.SingleFileLoader", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = SingleFileLoader;
  c.ctor<int>(rt::declared);
  c.field("_parser", &T::_parser, rt::notNull);
  c.field("_req", &T::_req, rt::notNull);
  c.field("_fileExtension", &T::_fileExtension);
  c.field("_fileName", &T::_fileName);
  c.field("_loadAsRawData", &T::_loadAsRawData);
  c.field("_materialMode", &T::_materialMode);
  c.field("_data", &T::_data);
  c.staticProp("_parsers", +[] { return T::parsers(); },
               +[](std::vector<parsers::ParserClass> v) {
                 // The argument is a copy, so clearing the registry cannot empty it. Refilling
                 // through enableParsers applies the class check and drops duplicates.
                 T::parsers().clear();
                 T::enableParsers(v);
               });
  c.prop("url", &T::get_url);
  c.prop("data", &T::get_data);
  c.prop("loadAsRawData", &T::get_loadAsRawData);
  c.prop("parser", &T::get_parser);
  c.prop("dependencies", &T::get_dependencies, &T::set_dependencies);
  c.method("load", &T::load);
  c.method("parseData", &T::parseData);
  c.method("getParserFromSuffix", &T::getParserFromSuffix);
  c.method("getParserFromData", &T::getParserFromData);
  c.method("decomposeFilename", &T::decomposeFilename);
  c.staticMethod("enableParser", &T::enableParser);
  c.staticMethod("enableParsers", &T::enableParsers);
}

}  // namespace q3d::loaders::misc

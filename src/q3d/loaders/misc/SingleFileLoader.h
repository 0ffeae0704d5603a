#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "nme/net/URLLoader.h"
#include "nme/net/URLRequest.h"
#include "q3d/loaders/parsers/ParserBase.h"
#include "q3d/loaders/parsers/ParserClass.h"

namespace q3d::loaders::misc {

// Turns one resource into assets: fetches a URL (or takes data already in
// memory), chooses the parser (the one given, else one found by the URL's
// suffix, else by content among the enabled parser classes, the latest
// enabled asked first), runs it and passes its events on.
//
// It also keeps the process-wide registry of enabled parser classes, which
// starts with the image parser and only grows.
class SingleFileLoader : public nme::events::EventDispatcher {
  QN_OBJECT(SingleFileLoader)
 public:
  static constexpr const char* NO_PARSER_MESSAGE =
      "No parser defined. To enable all parsers for auto-detection, use Parsers.enableAllBundled()";

  explicit SingleFileLoader(int materialMode = 0);
  ~SingleFileLoader() override;

  std::string get_url() const { return _req ? _req->url : std::string(); }
  const rt::Dynamic& get_data() const { return _data; }
  bool get_loadAsRawData() const { return _loadAsRawData; }
  const parsers::ParserBasePtr& get_parser() const { return _parser; }
  // The parser's dependency list; a new empty one while there is no parser.
  std::vector<parsers::ResourceDependencyPtr> get_dependencies() const;
  std::vector<parsers::ResourceDependencyPtr> set_dependencies(std::vector<parsers::ResourceDependencyPtr> v);

  void load(const nme::net::URLRequestPtr& urlRequest, const parsers::ParserBasePtr& parser = nullptr,
            bool loadAsRawData = false);
  void parseData(const rt::Dynamic& data, const parsers::ParserBasePtr& parser = nullptr,
                 const nme::net::URLRequestPtr& req = nullptr);
  parsers::ParserBasePtr getParserFromSuffix();
  parsers::ParserBasePtr getParserFromData(const rt::Dynamic& data);
  void decomposeFilename(const std::string& url);

  // Detection considers only parsers of images (the loaders use this for
  // the dependencies of a model, which are textures).
  void restrictToImages() { _imagesOnly = true; }
  // Ends the fetch or parse under way without a word of it.
  void cancel();
  // Stops passing on the parser's asset events (the load has ended).
  void releaseParser();

  static std::vector<parsers::ParserClass>& parsers();
  static void enableParser(parsers::ParserClass parser);
  static void enableParsers(const std::vector<parsers::ParserClass>& parserClasses);

  // Fields reachable by name.
  parsers::ParserBasePtr _parser;
  nme::net::URLRequestPtr _req;
  std::string _fileExtension;
  std::string _fileName;
  bool _loadAsRawData = false;
  int _materialMode;
  rt::Dynamic _data;

 private:
  void parse(const rt::Dynamic& data);
  parsers::ParserBasePtr detect(const char* test, const rt::Dynamic& value);
  void listenToParser(bool on);
  void removeListeners(nme::net::URLLoader& urlLoader);
  void handleUrlLoaderComplete(nme::events::Event& event);
  void handleUrlLoaderError(nme::events::Event& event);
  void onReadyForDependencies(nme::events::Event& event);
  void onParseError(nme::events::Event& event);
  void onParseComplete(nme::events::Event& event);
  void onTextureSizeError(nme::events::Event& event);
  void onAssetComplete(nme::events::Event& event);

  std::shared_ptr<nme::net::URLLoader> _urlLoader;
  bool _imagesOnly = false;
  rt::Dynamic _onUrlComplete, _onUrlError, _onReady, _onError, _onComplete, _onSizeError, _onAsset;
};

using SingleFileLoaderPtr = std::shared_ptr<SingleFileLoader>;

}  // namespace q3d::loaders::misc

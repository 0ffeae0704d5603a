#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/events/EventDispatcher.h"
#include "nme/net/URLRequest.h"
#include "nme/utils/ByteArray.h"
#include "nme/utils/Timer.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::loaders::misc {
class ResourceDependency;
}

namespace q3d::loaders::parsers {

using ResourceDependencyPtr = std::shared_ptr<misc::ResourceDependency>;
using AssetPtr = library::assets::NamedAssetBasePtr;

// Base of every model and image parser. The input is handed over once
// (parseAsync); from then on a timer gives the concrete parser slices of
// `frame limit` milliseconds, spaced by the same interval, in which its
// proceedParsing advances its own state while hasTime answers true.
//
// A parser asks for external files with addDependency and pauses with
// pauseAndRetrieveDependencies; the asset loader fetches them, hands each
// back through resolveDependency or resolveDependencyFailure and resumes
// the slices. Each finished asset is announced by finalizeAsset with
// "assetComplete" and its kind's event; the parse ends with "parseComplete",
// or once with "parseError" when the parse step throws or calls
// dieWithError, after which no slice runs and nothing completes.
class ParserBase : public nme::events::EventDispatcher {
  QN_OBJECT(ParserBase)
 public:
  static constexpr bool PARSING_DONE = true;
  static constexpr bool MORE_TO_PARSE = false;

  explicit ParserBase(std::string format = std::string());
  ~ParserBase() override;

  const std::string& get_dataFormat() const { return _dataFormat; }
  bool get_parsingPaused() const { return _parsingPaused; }
  bool get_parsingComplete() const { return _parsingComplete; }
  bool get_parsingFailure() const { return _parsingFailure; }
  bool set_parsingFailure(bool v) { return _parsingFailure = v; }
  int get_materialMode() const { return _materialMode; }
  int set_materialMode(int v) { return _materialMode = v; }
  const std::vector<ResourceDependencyPtr>& get_dependencies() const { return _dependencies; }
  std::vector<ResourceDependencyPtr> set_dependencies(std::vector<ResourceDependencyPtr> v) { return _dependencies = std::move(v); }

  void parseAsync(const rt::Dynamic& data, std::optional<std::uint32_t> frameLimit = std::nullopt);

  // Abstract: every parser that adds dependencies overrides both callbacks.
  virtual void resolveDependency(const ResourceDependencyPtr& resourceDependency);
  virtual void resolveDependencyFailure(const ResourceDependencyPtr& resourceDependency);
  // The name an asset of a dependency is to carry: its own.
  virtual std::string resolveDependencyName(const ResourceDependencyPtr& resourceDependency, const AssetPtr& asset);
  void resumeParsingAfterDependencies();
  // Stops the slices for good, announcing nothing (a load that was stopped).
  void cancelParsing();

  bool isBitmapDataValid(const nme::display::BitmapDataPtr& bitmapData);

  // ---- for the concrete parsers
  // The parse step: PARSING_DONE when the whole input is done.
  virtual bool proceedParsing();
  // One step of the parse: proceedParsing, unless an earlier step raised or
  // the parse was cancelled, which raises. A step that raises ends the parse.
  bool parseStep();
  void startParsing(std::uint32_t frameLimit);
  bool hasTime();
  // The input as text ("" for data without one), anew on each call.
  std::string getTextData();
  nme::utils::ByteArrayPtr getByteData();
  void finishParsing();
  void dieWithError(const std::optional<std::string>& message = std::nullopt);
  void addDependency(const std::string& id, const nme::net::URLRequestPtr& req, bool retrieveAsRawData = false,
                     const rt::Dynamic& data = rt::Dynamic(), bool suppressAsset3DEvents = false);
  void pauseAndRetrieveDependencies();
  void finalizeAsset(const AssetPtr& asset, const std::optional<std::string>& name = std::nullopt);

  // Fields reachable by name.
  std::optional<std::string> _fileName;
  std::string _dataFormat;
  rt::Dynamic _data;
  std::uint32_t _frameLimit = 0;
  std::uint32_t _lastFrameTime = 0;
  std::vector<ResourceDependencyPtr> _dependencies;
  bool _parsingPaused = false;
  bool _parsingComplete = false;
  bool _parsingFailure = false;
  nme::utils::TimerPtr _timer;
  int _materialMode = 0;
  // Traces every hasTime call.
  bool bazinga = false;

 protected:
  void onInterval(nme::events::Event& event);

 private:
  void dropTimer();

  rt::Dynamic _intervalListener;
  // Set by a failure: the parse is over, whatever later steps return.
  bool _ended = false;
  // Set once finishParsing has run: a later step has nothing to do.
  bool _finished = false;
  // While a step runs: a step asked for from within it (a listener of an
  // event the step dispatches) does nothing.
  bool _inStep = false;
};

using ParserBasePtr = std::shared_ptr<ParserBase>;

}  // namespace q3d::loaders::parsers

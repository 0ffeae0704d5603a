/*
 * Runs a parse in short slices on a timer. parseAsync stores the input and starts the timer; each
 * tick goes through onInterval to parseStep, which guards the subclass's proceedParsing, and the
 * parse closes in finishParsing or dieWithError. The flags _ended, _finished and _inStep decide
 * whether a step may run at all. A parser that needs other resources queues them with
 * addDependency, then pauses, and the timer restarts on resume. Finished assets are announced
 * through finalizeAsset, and the registration at the end exposes the class by name.
 */
#include "q3d/loaders/parsers/ParserBase.h"

#include <exception>

#include "nme/Lib.h"
#include "nme/events/Event.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/events/ParserEvent.h"
#include "q3d/loaders/misc/BoundListener.h"
#include "q3d/loaders/misc/ResourceDependency.h"
#include "q3d/loaders/parsers/utils/ParserUtil.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace q3d::loaders::parsers {

namespace {

struct AssetKind {
  const char* type;
  const char* defaultName;
  const char* event;
};

using E = events::Asset3DEvent;
// finalizeAsset raises an error for a type without a row here, so a new asset type needs one. The
// default name can't be derived from the type: "skeletonPose" gives "skelpose", and
// "shadowMapMethod" shares "effectsMethod".
const AssetKind KINDS[] = {
    {"mesh", "mesh", E::MESH_COMPLETE},
    {"light", "light", E::LIGHT_COMPLETE},
    {"camera", "camera", E::CAMERA_COMPLETE},
    {"entity", "entity", E::ENTITY_COMPLETE},
    {"skybox", "skybox", E::SKYBOX_COMPLETE},
    {"texture", "texture", E::TEXTURE_COMPLETE},
    {"animator", "animator", E::ANIMATOR_COMPLETE},
    {"geometry", "geometry", E::GEOMETRY_COMPLETE},
    {"material", "material", E::MATERIAL_COMPLETE},
    {"skeleton", "skeleton", E::SKELETON_COMPLETE},
    {"container", "container", E::CONTAINER_COMPLETE},
    {"segmentSet", "segmentSet", E::SEGMENT_SET_COMPLETE},
    {"lightPicker", "lightPicker", E::LIGHTPICKER_COMPLETE},
    {"animationSet", "animationSet", E::ANIMATION_SET_COMPLETE},
    {"skeletonPose", "skelpose", E::SKELETON_POSE_COMPLETE},
    {"animationNode", "animationNode", E::ANIMATION_NODE_COMPLETE},
    {"effectsMethod", "effectsMethod", E::EFFECTMETHOD_COMPLETE},
    {"animationState", "animationState", E::ANIMATION_STATE_COMPLETE},
    {"shadowMapMethod", "effectsMethod", E::SHADOWMAPMETHOD_COMPLETE},
    {"stateTransition", "stateTransition", E::STATE_TRANSITION_COMPLETE},
    {"textureProjector", "textureProjector", E::TEXTURE_PROJECTOR_COMPLETE},
};

// Rethrows the stored exception to get its type back. Anything not derived from std::exception
// carries no readable text and gets the fixed message.
std::string messageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown parsing error";
  }
}

}  // namespace

ParserBase::ParserBase(std::string format) : _dataFormat(std::move(format)) {}

// Dispatches nothing, so a parser destroyed midway announces neither completion nor an error.
ParserBase::~ParserBase() {
  if (_timer && !_intervalListener.isNull()) _timer->removeEventListener("timer", _intervalListener);
  if (_timer) _timer->stop();
}

// Returns before any parsing is done; the first step runs on a timer tick. Without a limit, 30 is
// used.
void ParserBase::parseAsync(const rt::Dynamic& data, std::optional<std::uint32_t> frameLimit) {
  _data = data;
  startParsing(frameLimit.value_or(30));
}

// frameLimit serves twice: as the timer's interval and as the time budget hasTime allows a step.
// With 30, a tick comes every 30 ms and hasTime turns false 30 ms after the tick began.
void ParserBase::startParsing(std::uint32_t frameLimit) {
  _frameLimit = frameLimit;
  _timer = std::make_shared<nme::utils::Timer>(static_cast<double>(frameLimit), 0);
  _timer->addEventListener("timer", misc::boundListener(_intervalListener, this, &ParserBase::onInterval));
  _timer->start();
}

void ParserBase::onInterval(nme::events::Event&) {
  if (_ended || _finished || _inStep) return;
  // Must be set before the step, since hasTime measures from it.
  _lastFrameTime = static_cast<std::uint32_t>(nme::Lib::getTimer());
  bool done;
  try {
    done = parseStep();
  } catch (...) {
    // Every parser reports malformed input by throwing; the parse ends here
    // with one error event instead of running on from a broken state.
    dieWithError(messageOf(std::current_exception()));
    return;
  }
  // A step may call dieWithError or cancelParsing and still return true; the _ended test keeps
  // PARSE_COMPLETE from following.
  if (done && !_parsingFailure && !_ended) finishParsing();
}

// Unlike onInterval, this neither finishes the parse nor dispatches an error: a direct caller gets
// the result or the exception itself. _ended is tested first, so a parser cancelled after
// finishing throws too.
bool ParserBase::parseStep() {
  if (_ended) throw rt::Error("The parse has ended: it failed or was cancelled");
  // The whole input is done: nothing is left to step through.
  if (_finished) return PARSING_DONE;
  // The step under way has its state part-way: a second one inside it
  // would work on that state, so it does nothing.
  if (_inStep) return MORE_TO_PARSE;
  // The destructor clears the flag on return and on throw alike; left set, it would make each
  // later step return MORE_TO_PARSE without working.
  struct InStep {
    bool& flag;
    explicit InStep(bool& f) : flag(f) { flag = true; }
    ~InStep() { flag = false; }
  } inStep(_inStep);
  try {
    return proceedParsing();
  } catch (...) {
    // The parser's state is part-way through a step it cannot finish.
    _ended = true;
    throw;
  }
}

bool ParserBase::hasTime() {
  if (bazinga)
    QN_TRACE("hasTime: getTimer=" + std::to_string(static_cast<std::uint32_t>(nme::Lib::getTimer())) +
             " last=" + std::to_string(_lastFrameTime) + " limit=" + std::to_string(_frameLimit));
  std::uint32_t now = static_cast<std::uint32_t>(nme::Lib::getTimer());
  // Unsigned subtraction stays right when the counter wraps: with last = 4294967290 and now = 10
  // the difference is 16, still under a limit of 30. A limit of 0 never leaves time.
  return static_cast<std::uint32_t>(now - _lastFrameTime) < _frameLimit;
}

// Data that can't be converted gives an empty string, so the caller can't tell it from empty text.
std::string ParserBase::getTextData() { return utils::ParserUtil::toString(_data).value_or(std::string()); }

nme::utils::ByteArrayPtr ParserBase::getByteData() { return utils::ParserUtil::toByteArray(_data); }

// Clearing _timer makes a second call do nothing and keeps resumeParsingAfterDependencies from
// restarting a closed parse.
void ParserBase::dropTimer() {
  if (!_timer) return;
  _timer->removeEventListener("timer", _intervalListener);
  _timer->stop();
  _timer = nullptr;
}

// The flags are set before the event, so a listener that asks for another step gets PARSING_DONE.
void ParserBase::finishParsing() {
  dropTimer();
  _finished = true;
  _parsingComplete = true;
  dispatchEvent(std::make_shared<events::ParserEvent>(events::ParserEvent::PARSE_COMPLETE, ""));
}

// Marks the parse as ended but leaves _parsingFailure alone.
void ParserBase::dieWithError(const std::optional<std::string>& message) {
  dropTimer();
  _ended = true;
  dispatchEvent(
      std::make_shared<events::ParserEvent>(events::ParserEvent::PARSE_ERROR, message.value_or("Unknown parsing error")));
}

// Ends the parse without an event; a later parseStep throws.
void ParserBase::cancelParsing() {
  dropTimer();
  _ended = true;
}

// Only queues the request. shared_from_this needs the parser to be owned by a shared_ptr already,
// so this can't be called from a constructor.
void ParserBase::addDependency(const std::string& id, const nme::net::URLRequestPtr& req, bool retrieveAsRawData,
                               const rt::Dynamic& data, bool suppressAsset3DEvents) {
  auto self = std::static_pointer_cast<ParserBase>(shared_from_this());
  _dependencies.push_back(
      std::make_shared<misc::ResourceDependency>(id, req, data, self, retrieveAsRawData, suppressAsset3DEvents));
}

// Stops the ticks but keeps the timer for the resume. The event comes last because a listener may
// resume at once, and a later stop would undo that. The step that calls this runs on until it
// returns, and should return MORE_TO_PARSE, or onInterval would finish the parse.
void ParserBase::pauseAndRetrieveDependencies() {
  if (_timer) _timer->stop();
  _parsingPaused = true;
  dispatchEvent(std::make_shared<events::ParserEvent>(events::ParserEvent::READY_FOR_DEPENDENCIES, ""));
}

void ParserBase::resumeParsingAfterDependencies() {
  _parsingPaused = false;
  if (_timer && !_ended) _timer->start();
}

void ParserBase::resolveDependency(const ResourceDependencyPtr&) { errors::AbstractMethodError::raise(); }

void ParserBase::resolveDependencyFailure(const ResourceDependencyPtr&) { errors::AbstractMethodError::raise(); }

// By default the asset's own name is used, whatever the dependency.
std::string ParserBase::resolveDependencyName(const ResourceDependencyPtr&, const AssetPtr& asset) {
  return rt::deref(asset).get_name();
}

bool ParserBase::proceedParsing() { errors::AbstractMethodError::raise(); }

// An unnamed "skeletonPose" asset is named "skelpose", then announced by ASSET_COMPLETE and after
// it by SKELETON_POSE_COMPLETE. The name is settled before both events, so listeners can rely on
// it.
void ParserBase::finalizeAsset(const AssetPtr& asset, const std::optional<std::string>& name) {
  library::assets::NamedAssetBase& a = rt::deref(asset);
  if (name) a.set_name(*name);
  std::string type = a.get_assetType();
  const AssetKind* kind = nullptr;
  for (const AssetKind& k : KINDS)
    if (type == k.type) kind = &k;
  if (!kind)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "Unhandled asset type " + (type.empty() ? std::string("null") : type) + ". Report as bug!", 0));
  // Also covers a name passed in as an empty string.
  if (a.get_name().empty()) a.set_name(std::string(kind->defaultName));
  dispatchEvent(std::make_shared<events::Asset3DEvent>(events::Asset3DEvent::ASSET_COMPLETE, asset));
  dispatchEvent(std::make_shared<events::Asset3DEvent>(kind->event, asset));
}

bool ParserBase::isBitmapDataValid(const nme::display::BitmapDataPtr& bitmapData) {
  bool valid = tools::utils::TextureUtils::isBitmapDataValid(bitmapData);
  if (!valid) QN_TRACE(">> Bitmap loaded is not having power of 2 dimensions or is higher than 2048");
  return valid;
}

QN_REGISTER_CLASS(ParserBase, "q3d.loaders.parsers.ParserBase", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = ParserBase;
  c.ctor<std::string>(rt::declared);
  c.staticField("PARSING_DONE", &T::PARSING_DONE);
  c.staticField("MORE_TO_PARSE", &T::MORE_TO_PARSE);
  c.field("_fileName", &T::_fileName);
  c.field("_dataFormat", &T::_dataFormat);
  c.field("_data", &T::_data);
  c.field("_frameLimit", &T::_frameLimit);
  c.field("_lastFrameTime", &T::_lastFrameTime);
  c.field("_dependencies", &T::_dependencies);
  c.field("_parsingPaused", &T::_parsingPaused);
  c.field("_parsingComplete", &T::_parsingComplete);
  c.field("_parsingFailure", &T::_parsingFailure);
  c.field("_timer", &T::_timer);
  c.field("_materialMode", &T::_materialMode);
  c.field("bazinga", &T::bazinga);
  c.prop("dataFormat", &T::get_dataFormat);
  c.prop("parsingPaused", &T::get_parsingPaused);
  c.prop("parsingComplete", &T::get_parsingComplete);
  c.prop("parsingFailure", &T::get_parsingFailure, &T::set_parsingFailure);
  c.prop("materialMode", &T::get_materialMode, &T::set_materialMode);
  c.prop("dependencies", &T::get_dependencies, &T::set_dependencies);
  c.methodFn("parseAsync", 2, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->parseAsync(rt::arg(args, 0), rt::argAt<std::optional<std::uint32_t>>(args, 1));
    return rt::Dynamic();
  });
  c.method("startParsing", &T::startParsing);
  c.method("hasTime", &T::hasTime);
  c.method("getTextData", &T::getTextData);
  c.method("getByteData", &T::getByteData);
  c.method("finishParsing", &T::finishParsing);
  c.method("dieWithError", &T::dieWithError);
  c.methodFn("addDependency", 5, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->addDependency(rt::argAt<std::string>(args, 0), rt::argAt<nme::net::URLRequestPtr>(args, 1),
                                      rt::argOr(args, 2, false), rt::arg(args, 3), rt::argOr(args, 4, false));
    return rt::Dynamic();
  });
  c.method("pauseAndRetrieveDependencies", &T::pauseAndRetrieveDependencies);
  c.method("resumeParsingAfterDependencies", &T::resumeParsingAfterDependencies);
  c.method("resolveDependency", &T::resolveDependency);
  c.method("resolveDependencyFailure", &T::resolveDependencyFailure);
  c.method("resolveDependencyName", &T::resolveDependencyName);
  // Every parser's step, as callers outside it make it.
  c.method("proceedParsing", &T::parseStep);
  c.method("finalizeAsset", &T::finalizeAsset);
  c.method("isBitmapDataValid", &T::isBitmapDataValid);
  // The using declaration makes onInterval public under this type, so its address can be taken
  // here. The pointer is still to a ParserBase member, and no ReachInterval is created.
  struct ReachInterval : ParserBase {
    using ParserBase::onInterval;
  };
  rt::bindMethod(c, "onInterval", &ReachInterval::onInterval);
}

}  // namespace q3d::loaders::parsers

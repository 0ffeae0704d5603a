/*
 * Starts loads either through a library bundle or through a private AssetLoader, and both ways end
 * in attach, which hooks this container to the returned token and to that token's loader. From
 * then on asset events arrive at onAssetComplete, which adopts parentless scene objects before
 * passing the event on, and failures arrive at two error handlers whose boolean answer tells the
 * loader whether the error was dealt with. _loadingSessions lists private loaders, so that
 * stopLoad can reach them until completion, a load-ending error or a failed start takes them off.
 */
#include "q3d/loaders/Loader3D.h"

#include <algorithm>
#include <functional>

#include "q3d/events/Asset3DEvent.h"
#include "q3d/events/LoaderEvent.h"
#include "q3d/events/ParserEvent.h"
#include "q3d/library/Asset3DLibraryBundle.h"
#include "q3d/loaders/misc/BoundListener.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::loaders {

using events::Asset3DEvent;
using events::LoaderEvent;
using events::ParserEvent;

Loader3D::Loader3D(bool useAssetLibrary, const std::optional<std::string>& assetLibraryId)
    : _useAssetLib(useAssetLibrary), _assetLibId(assetLibraryId) {}

Loader3D::~Loader3D() = default;

void Loader3D::enableParser(parsers::ParserClass parserClass) { misc::SingleFileLoader::enableParser(parserClass); }

void Loader3D::enableParsers(const std::vector<parsers::ParserClass>& parserClasses) {
  misc::SingleFileLoader::enableParsers(parserClasses);
}

AssetLoaderPtr Loader3D::privateLoader() {
  auto loader = std::make_shared<AssetLoader>();
  _loadingSessions.push_back(loader);
  return loader;
}

misc::AssetLoaderTokenPtr Loader3D::load(const nme::net::URLRequestPtr& req, const misc::AssetLoaderContextPtr& context,
                                         const std::optional<std::string>& ns, const parsers::ParserBasePtr& parser) {
  // A library load is not entered in _loadingSessions, so the forget calls made for it later find
  // no match and do nothing.
  if (_useAssetLib) return attach(library::Asset3DLibraryBundle::getInstance(_assetLibId)->load(req, context, ns, parser));
  auto loader = privateLoader();
  // The lambda can capture the arguments by reference because started runs it before returning and
  // does not keep it.
  return started(loader, [&] { return loader->load(req, context, ns, parser); });
}

misc::AssetLoaderTokenPtr Loader3D::loadData(const rt::Dynamic& data, const misc::AssetLoaderContextPtr& context,
                                             const std::optional<std::string>& ns, const parsers::ParserBasePtr& parser) {
  if (_useAssetLib)
    return attach(library::Asset3DLibraryBundle::getInstance(_assetLibId)->loadData(data, context, ns, parser));
  auto loader = privateLoader();
  return started(loader, [&] { return loader->loadData(data, "", context, ns, parser); });
}

// A null token means the load ended inside the call, so no later event would take the loader off
// the list. That is done here, as it is when start throws, before the exception goes on to the
// caller.
misc::AssetLoaderTokenPtr Loader3D::started(const AssetLoaderPtr& loader,
                                            const std::function<misc::AssetLoaderTokenPtr()>& start) {
  misc::AssetLoaderTokenPtr token;
  try {
    token = attach(start());
  } catch (...) {
    forget(loader);
    throw;
  }
  if (!token) forget(loader);
  return token;
}

misc::AssetLoaderTokenPtr Loader3D::attach(misc::AssetLoaderTokenPtr token) {
  if (!token) return nullptr;
  token->addEventListener(LoaderEvent::RESOURCE_COMPLETE, misc::boundListener(_onResource, this, &Loader3D::onResourceComplete));
  const rt::Dynamic& onAsset = misc::boundListener(_onAsset, this, &Loader3D::onAssetComplete);
  for (const char* type : Asset3DEvent::FORWARDED_TYPES) token->addEventListener(type, onAsset);
  // The handlers know their loader, so that an error that ends the load
  // also takes it off the list.
  std::weak_ptr<Loader3D> self = std::static_pointer_cast<Loader3D>(shared_from_this());
  // Both handlers below are stored in the loader, so a strong pointer to it would make the loader
  // keep itself alive, and one to this container would close a cycle through _loadingSessions.
  // Taking the weak pointer to this container needs it to be owned by a shared_ptr already.
  std::weak_ptr<AssetLoader> weakLoader = token->get_loader();
  AssetLoader& loader = rt::deref(token->get_loader());
  loader.addErrorHandler(rt::makeFunction(
      [self, weakLoader](rt::DynamicArgs args) -> rt::Dynamic {
        auto me = self.lock();
        // Answering false leaves the error unhandled, and the loader then raises it. This is also
        // the answer once the container is gone.
        if (!me || args.empty() || !me->onLoadError(args[0])) return rt::Dynamic(false);
        auto e = args[0].as<LoaderEvent>();
        // After a failed dependency the load goes on, so its loader must stay listed for stopLoad;
        // a failed base resource ends the load.
        if (e && !e->get_isDependency()) me->forget(weakLoader.lock());
        return rt::Dynamic(true);
      },
      1));
  loader.addParseErrorHandler(rt::makeFunction(
      [self, weakLoader](rt::DynamicArgs args) -> rt::Dynamic {
        auto me = self.lock();
        if (!me || args.empty() || !me->onParseError(args[0])) return rt::Dynamic(false);
        // A handled parse error ends the whole load whichever file it came from, so there is no
        // dependency test here.
        me->forget(weakLoader.lock());
        return rt::Dynamic(true);
      },
      1));
  return token;
}

// Does nothing for a null pointer or a loader already removed, so the paths that end a load may
// overlap.
void Loader3D::forget(const AssetLoaderPtr& loader) {
  auto it = std::find(_loadingSessions.begin(), _loadingSessions.end(), loader);
  if (it != _loadingSessions.end()) _loadingSessions.erase(it);
}

void Loader3D::onAssetComplete(nme::events::Event& event) {
  auto* assetEvent = dynamic_cast<Asset3DEvent*>(&event);
  if (!assetEvent) return;
  if (event.type == Asset3DEvent::ASSET_COMPLETE && assetEvent->get_asset()) {
    static const char* const SCENE_TYPES[] = {"container", "mesh", "skybox", "light", "camera", "segmentSet",
                                              "textureProjector"};
    std::string type = assetEvent->get_asset()->get_assetType();
    if (std::find_if(std::begin(SCENE_TYPES), std::end(SCENE_TYPES), [&](const char* t) { return type == t; }) !=
        std::end(SCENE_TYPES)) {
      auto object = std::dynamic_pointer_cast<containers::ObjectContainer3D>(assetEvent->get_asset());
      if (!object) rt::throwInvalidCast();
      // Only the top of a hierarchy is adopted: for a container holding a mesh, the mesh already
      // has a parent and stays there, while the container is added. Adding comes before the
      // dispatch below, so listeners find the object in place.
      if (!object->get_parent()) addChild(object);
    }
  }
  dispatchEvent(event.clone());
}

void Loader3D::onResourceComplete(nme::events::Event& event) {
  // This shared pointer keeps the dispatcher alive to the end of the method, even if forget drops
  // the list's reference to it.
  auto dispatcher = std::dynamic_pointer_cast<nme::events::EventDispatcher>(event.currentTarget);
  if (dispatcher) removeListeners(*dispatcher);
  if (auto loader = std::dynamic_pointer_cast<AssetLoader>(event.currentTarget)) forget(loader);
  dispatchEvent(event.clone());
}

void Loader3D::removeListeners(nme::events::EventDispatcher& dispatcher) {
  // The fields stay null until attach first fills them, and removal has to pass the same listener
  // values that were added.
  if (!_onResource.isNull()) dispatcher.removeEventListener(LoaderEvent::RESOURCE_COMPLETE, _onResource);
  if (!_onAsset.isNull())
    for (const char* type : Asset3DEvent::FORWARDED_TYPES) dispatcher.removeEventListener(type, _onAsset);
}

bool Loader3D::onLoadError(const rt::Dynamic& event) {
  // The listener test decides the answer, not what a listener does with the event.
  if (!hasEventListener(LoaderEvent::LOAD_ERROR)) return false;
  dispatchEvent(event.as<nme::events::Event>());
  return true;
}

bool Loader3D::onParseError(const rt::Dynamic& event) {
  if (!hasEventListener(ParserEvent::PARSE_ERROR)) return false;
  dispatchEvent(event.as<nme::events::Event>());
  return true;
}

void Loader3D::stopLoad() {
  if (_useAssetLib) {
    library::Asset3DLibraryBundle::getInstance(_assetLibId)->stopAllLoadingSessions();
    _loadingSessions.clear();
    return;
  }
  std::vector<AssetLoaderPtr> loaders;
  // The list is emptied before any loader is stopped, so a forget or a new load triggered
  // meanwhile changes the member and not the vector being walked.
  loaders.swap(_loadingSessions);
  for (const AssetLoaderPtr& loader : loaders) {
    // Unhooked first, so that nothing dispatched during stop reaches this container through these
    // listeners.
    removeListeners(*loader);
    loader->stop();
  }
}

QN_REGISTER_CLASS(Loader3D, "q3d.loaders.Loader3D", containers::ObjectContainer3D) {
  using T = Loader3D;
  c.ctor<bool, std::optional<std::string>>(T::DEFAULT_USE_ASSET_LIBRARY, rt::declared);
  c.field("_loadingSessions", &T::_loadingSessions);
  c.field("_useAssetLib", &T::_useAssetLib);
  c.field("_assetLibId", &T::_assetLibId);
  c.method("load", &T::load);
  c.method("loadData", &T::loadData);
  c.method("stopLoad", &T::stopLoad);
  c.staticMethod("enableParser", &T::enableParser);
  c.staticMethod("enableParsers", &T::enableParsers);
  c.method("onLoadError", &T::onLoadError);
  c.method("onParseError", &T::onParseError);
}

}  // namespace q3d::loaders

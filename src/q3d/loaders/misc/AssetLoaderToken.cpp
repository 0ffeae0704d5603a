/*
 * Forwards listener registration, removal and queries to the asset loader of a load, so a caller
 * can listen through the token without handling the loader itself. The token shares ownership of
 * that loader, and these overrides keep no listener in the token. Each call passes the pointer
 * through rt::deref, since the constructor also accepts null.
 */
#include "q3d/loaders/misc/AssetLoaderToken.h"

#include "q3d/loaders/AssetLoader.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::loaders::misc {

AssetLoaderToken::AssetLoaderToken(std::shared_ptr<AssetLoader> loader) : _loader(std::move(loader)) {}

void AssetLoaderToken::addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture,
                                        int priority, bool useWeakReference) {
  rt::deref(_loader).addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void AssetLoaderToken::removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  rt::deref(_loader).removeEventListener(type, listener, useCapture);
}

bool AssetLoaderToken::hasEventListener(const std::string& type) const {
  return rt::deref(_loader).hasEventListener(type);
}

bool AssetLoaderToken::willTrigger(const std::string& type) const { return rt::deref(_loader).willTrigger(type); }

QN_REGISTER_CLASS(AssetLoaderToken, "q3d.loaders.misc.AssetLoaderToken", nme::events::EventDispatcher) {
  // No call here takes a lock, so use of the class is bound to the main thread.
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = AssetLoaderToken;
  c.ctor<std::shared_ptr<AssetLoader>>(rt::declared);
  c.field("_loader", &T::_loader);
  // The dispatcher's own bindings reach the overrides; this one is not virtual there.
  c.method("hasEventListener", &T::hasEventListener);
}

}  // namespace q3d::loaders::misc

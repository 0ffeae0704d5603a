/*
 * Gives static access to the asset library: a call fetches the bundle of the key "default" and
 * hands its arguments on, so state such as assets, listeners and running loads lives in that
 * bundle. The map of bundles is held here but filled by Asset3DLibraryBundle::getInstance, which
 * makes a bundle the first time its key is asked for. Parser registration is the exception, as it
 * goes straight to the file loader and is not tied to a bundle. The registration at the end
 * repeats the C++ default arguments for script callers.
 */
#include "q3d/library/Asset3DLibrary.h"

#include "q3d/library/utils/Asset3DLibraryIterator.h"
#include "q3d/loaders/AssetLoader.h"
#include "rt/Bind.h"

namespace q3d::library {

// Shared by the two classes: getInstance searches and extends it, and its shared pointers keep a
// bundle alive after callers let go of theirs.
std::map<std::string, Asset3DLibraryBundlePtr> Asset3DLibrary::_instances;

namespace {
// Looked up anew on each call, so the first use of any forwarding method creates the default
// bundle. The reference stays valid as long as the map holds that bundle.
Asset3DLibraryBundle& bundle() { return *Asset3DLibraryBundle::getInstance("default"); }
}  // namespace

Asset3DLibraryBundlePtr Asset3DLibrary::getBundle(const std::optional<std::string>& key) {
  // An absent key means "default", so getBundle(std::nullopt) yields the same bundle the
  // forwarding methods use.
  return Asset3DLibraryBundle::getInstance(key.value_or("default"));
}
void Asset3DLibrary::enableParser(loaders::parsers::ParserClass parserClass) {
  // Registered with the loader class itself, so the parser serves loads started from other bundles
  // too.
  loaders::misc::SingleFileLoader::enableParser(parserClass);
}
void Asset3DLibrary::enableParsers(const std::vector<loaders::parsers::ParserClass>& parserClasses) {
  loaders::misc::SingleFileLoader::enableParsers(parserClasses);
}
naming::ConflictStrategyBasePtr Asset3DLibrary::get_conflictStrategy() { return bundle().get_conflictStrategy(); }
naming::ConflictStrategyBasePtr Asset3DLibrary::set_conflictStrategy(const naming::ConflictStrategyBasePtr& value) {
  // The result is the strategy the bundle now keeps, made by value->create(); a null value raises
  // an Error.
  return bundle().set_conflictStrategy(value);
}
std::string Asset3DLibrary::get_conflictPrecedence() { return bundle().get_conflictPrecedence(); }
std::string Asset3DLibrary::set_conflictPrecedence(const std::string& value) {
  return bundle().set_conflictPrecedence(value);
}
std::shared_ptr<utils::Asset3DLibraryIterator> Asset3DLibrary::createIterator(
    const std::optional<std::string>& assetTypeFilter, const std::optional<std::string>& namespaceFilter,
    const rt::Dynamic& filterFunc) {
  return bundle().createIterator(assetTypeFilter, namespaceFilter, filterFunc);
}
loaders::misc::AssetLoaderTokenPtr Asset3DLibrary::load(const nme::net::URLRequestPtr& req,
                                                        const loaders::misc::AssetLoaderContextPtr& context,
                                                        const std::optional<std::string>& ns,
                                                        const loaders::parsers::ParserBasePtr& parser) {
  // A null token means the load already ended inside the call with an error that a listener took.
  return bundle().load(req, context, ns, parser);
}
loaders::misc::AssetLoaderTokenPtr Asset3DLibrary::loadData(const rt::Dynamic& data,
                                                            const loaders::misc::AssetLoaderContextPtr& context,
                                                            const std::optional<std::string>& ns,
                                                            const loaders::parsers::ParserBasePtr& parser) {
  return bundle().loadData(data, context, ns, parser);
}
// Ends the default bundle's loads; those of bundles fetched by another key go on.
void Asset3DLibrary::stopLoad() { bundle().stopAllLoadingSessions(); }
AssetPtr Asset3DLibrary::getAsset(const std::string& name, const std::optional<std::string>& ns) {
  // Without a namespace the search covers the default namespace, not all of them.
  return bundle().getAsset(name, ns);
}
void Asset3DLibrary::addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture,
                                      int priority, bool useWeakReference) {
  // Listening here also changes error handling: the bundle reports a load or parse error as
  // handled only if it has a listener for it.
  bundle().addEventListener(type, listener, useCapture, priority, useWeakReference);
}
void Asset3DLibrary::removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  bundle().removeEventListener(type, listener, useCapture);
}
bool Asset3DLibrary::hasEventListener(const std::string& type) { return bundle().hasEventListener(type); }
bool Asset3DLibrary::willTrigger(const std::string& type) { return bundle().willTrigger(type); }
void Asset3DLibrary::addAsset(const AssetPtr& asset) { bundle().addAsset(asset); }
void Asset3DLibrary::removeAsset(const AssetPtr& asset, bool dispose) { bundle().removeAsset(asset, dispose); }
AssetPtr Asset3DLibrary::removeAssetByName(const std::string& name, const std::optional<std::string>& ns, bool dispose) {
  // The asset comes back even when it has been disposed; null means there was none of that name.
  return bundle().removeAssetByName(name, ns, dispose);
}
void Asset3DLibrary::removeAllAssets(bool dispose) { bundle().removeAllAssets(dispose); }
void Asset3DLibrary::removeNamespaceAssets(const std::optional<std::string>& ns, bool dispose) {
  // No namespace means the default one, so assets in other namespaces stay.
  bundle().removeNamespaceAssets(ns, dispose);
}

QN_REGISTER_CLASS(Asset3DLibrary, "q3d.library.Asset3DLibrary", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Asset3DLibrary;
  c.staticField("_instances", &T::_instances);
  c.staticProp("conflictStrategy", &T::get_conflictStrategy, &T::set_conflictStrategy);
  c.staticProp("conflictPrecedence", &T::get_conflictPrecedence, &T::set_conflictPrecedence);
  c.staticFn("getBundle", 1, [](rt::DynamicArgs args) {
    // An argument of null arrives as an empty optional and so selects "default".
    return rt::Dynamic::fromObject(T::getBundle(rt::argAt<std::optional<std::string>>(args, 0)));
  });
  c.staticMethod("enableParser", &T::enableParser);
  c.staticMethod("enableParsers", &T::enableParsers);
  c.staticMethod("createIterator", &T::createIterator);
  c.staticMethod("load", &T::load);
  c.staticMethod("loadData", &T::loadData);
  c.staticMethod("stopLoad", &T::stopLoad);
  c.staticMethod("getAsset", &T::getAsset);
  c.staticFn("addEventListener", 5, [](rt::DynamicArgs args) {
    // Omitted trailing arguments become useCapture false, priority 0 and a strong reference, as in
    // the C++ declaration.
    T::addEventListener(rt::argAt<std::string>(args, 0), rt::arg(args, 1), rt::argOr(args, 2, false),
                        rt::argOr(args, 3, 0), rt::argOr(args, 4, false));
    return rt::Dynamic();
  });
  c.staticFn("removeEventListener", 3, [](rt::DynamicArgs args) {
    T::removeEventListener(rt::argAt<std::string>(args, 0), rt::arg(args, 1), rt::argOr(args, 2, false));
    return rt::Dynamic();
  });
  c.staticMethod("hasEventListener", &T::hasEventListener);
  c.staticMethod("willTrigger", &T::willTrigger);
  c.staticMethod("addAsset", &T::addAsset);
  c.staticFn("removeAsset", 2, [](rt::DynamicArgs args) {
    // Leaving out the second argument disposes the asset; a caller that wants to go on using it
    // must pass false.
    T::removeAsset(rt::argAt<AssetPtr>(args, 0), rt::argOr(args, 1, true));
    return rt::Dynamic();
  });
  c.staticFn("removeAssetByName", 3, [](rt::DynamicArgs args) {
    // The same default holds here: without a third argument the returned asset is already
    // disposed.
    return rt::Dynamic::fromObject(T::removeAssetByName(rt::argAt<std::string>(args, 0),
                                                        rt::argAt<std::optional<std::string>>(args, 1),
                                                        rt::argOr(args, 2, true)));
  });
  c.staticFn("removeAllAssets", 1, [](rt::DynamicArgs args) {
    // Called without arguments this disposes the assets as well as removing them.
    T::removeAllAssets(rt::argOr(args, 0, true));
    return rt::Dynamic();
  });
  c.staticFn("removeNamespaceAssets", 2, [](rt::DynamicArgs args) {
    T::removeNamespaceAssets(rt::argAt<std::optional<std::string>>(args, 0), rt::argOr(args, 1, true));
    return rt::Dynamic();
  });
}

}  // namespace q3d::library

/*
 * Holds the constructor, the two URL lookups and the by-name registration of a load's options. The
 * lookups only read the maps that mapUrl and mapUrlToData fill, and an unknown URL gives an empty
 * result, not an error.
 */
#include "q3d/loaders/misc/AssetLoaderContext.h"

#include "rt/Bind.h"

namespace q3d::loaders::misc {

// Only construction turns a null base into an empty string; set_dependencyBaseUrl stores null as
// it is, so readers must cope with both.
AssetLoaderContext::AssetLoaderContext(bool includeDependencies, std::optional<std::string> dependencyBaseUrl)
    : _includeDependencies(includeDependencies), _dependencyBaseUrl(dependencyBaseUrl.value_or("")) {}

// Null can also be the stored value: after mapping "a.png" to null, hasDataForUrl answers true
// while this returns null.
rt::Dynamic AssetLoaderContext::getDataForUrl(const std::string& url) const {
  auto it = _embeddedDataByUrl.find(url);
  return it == _embeddedDataByUrl.end() ? rt::Dynamic() : it->second;
}

// Follows one step only: with "a.png" mapped to "b.png" and "b.png" to "c.png", asking for "a.png"
// gives "b.png".
std::optional<std::string> AssetLoaderContext::getRemappedUrl(const std::string& url) const {
  auto it = _remappedUrls.find(url);
  if (it == _remappedUrls.end()) return std::nullopt;
  return it->second;
}

QN_REGISTER_CLASS(AssetLoaderContext, "q3d.loaders.misc.AssetLoaderContext", rt::Object) {
  // The maps and flags have no lock of their own.
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = AssetLoaderContext;
  c.ctor<bool, std::optional<std::string>>(T::DEFAULT_INCLUDE_DEPENDENCIES, rt::declared);
  c.field("_includeDependencies", &T::_includeDependencies);
  c.field("_dependencyBaseUrl", &T::_dependencyBaseUrl);
  c.field("_embeddedDataByUrl", &T::_embeddedDataByUrl);
  c.field("_remappedUrls", &T::_remappedUrls);
  c.field("_materialMode", &T::_materialMode);
  c.field("_overrideAbsPath", &T::_overrideAbsPath);
  c.field("_overrideFullUrls", &T::_overrideFullUrls);
  c.prop("includeDependencies", &T::get_includeDependencies, &T::set_includeDependencies);
  c.prop("materialMode", &T::get_materialMode, &T::set_materialMode);
  c.prop("dependencyBaseUrl", &T::get_dependencyBaseUrl, &T::set_dependencyBaseUrl);
  c.prop("overrideAbsolutePaths", &T::get_overrideAbsolutePaths, &T::set_overrideAbsolutePaths);
  c.prop("overrideFullURLs", &T::get_overrideFullURLs, &T::set_overrideFullURLs);
  c.method("mapUrl", &T::mapUrl);
  c.method("mapUrlToData", &T::mapUrlToData);
  c.method("hasDataForUrl", &T::hasDataForUrl);
  c.method("getDataForUrl", &T::getDataForUrl);
  c.method("hasMappingForUrl", &T::hasMappingForUrl);
  c.method("getRemappedUrl", &T::getRemappedUrl);
  c.staticField("UNDEFINED", &T::UNDEFINED);
  c.staticField("SINGLEPASS_MATERIALS", &T::SINGLEPASS_MATERIALS);
  c.staticField("MULTIPASS_MATERIALS", &T::MULTIPASS_MATERIALS);
}

}  // namespace q3d::loaders::misc

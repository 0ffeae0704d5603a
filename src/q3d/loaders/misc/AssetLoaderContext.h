#pragma once

#include <map>
#include <optional>
#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace q3d::loaders::misc {

// The options of one load: whether a parser's dependencies are fetched,
// how their URLs are resolved, which material kind the parsers make, URLs
// replaced by others and URLs whose content comes from memory. URLs are
// keys exactly as given (case, slashes and queries included).
class AssetLoaderContext : public rt::Object {
  QN_OBJECT(AssetLoaderContext)
 public:
  static constexpr int UNDEFINED = 0;
  static constexpr int SINGLEPASS_MATERIALS = 1;
  static constexpr int MULTIPASS_MATERIALS = 2;

  // A null base URL becomes "".
  static constexpr bool DEFAULT_INCLUDE_DEPENDENCIES = true;

  explicit AssetLoaderContext(bool includeDependencies = DEFAULT_INCLUDE_DEPENDENCIES,
                              std::optional<std::string> dependencyBaseUrl = std::nullopt);

  bool get_includeDependencies() const { return _includeDependencies; }
  bool set_includeDependencies(bool v) { return _includeDependencies = v; }
  int get_materialMode() const { return _materialMode; }
  int set_materialMode(int v) { return _materialMode = v; }
  const std::optional<std::string>& get_dependencyBaseUrl() const { return _dependencyBaseUrl; }
  std::optional<std::string> set_dependencyBaseUrl(std::optional<std::string> v) { return _dependencyBaseUrl = std::move(v); }
  bool get_overrideAbsolutePaths() const { return _overrideAbsPath; }
  bool set_overrideAbsolutePaths(bool v) { return _overrideAbsPath = v; }
  bool get_overrideFullURLs() const { return _overrideFullUrls; }
  bool set_overrideFullURLs(bool v) { return _overrideFullUrls = v; }

  void mapUrl(const std::string& originalUrl, const std::string& newUrl) { _remappedUrls[originalUrl] = newUrl; }
  void mapUrlToData(const std::string& originalUrl, const rt::Dynamic& data) { _embeddedDataByUrl[originalUrl] = data; }
  bool hasDataForUrl(const std::string& url) const { return _embeddedDataByUrl.count(url) != 0; }
  rt::Dynamic getDataForUrl(const std::string& url) const;
  bool hasMappingForUrl(const std::string& url) const { return _remappedUrls.count(url) != 0; }
  std::optional<std::string> getRemappedUrl(const std::string& url) const;

  // Reachable by name.
  bool _includeDependencies;
  std::optional<std::string> _dependencyBaseUrl;
  std::map<std::string, rt::Dynamic> _embeddedDataByUrl;
  std::map<std::string, std::string> _remappedUrls;
  int _materialMode = UNDEFINED;
  bool _overrideAbsPath = false;
  bool _overrideFullUrls = false;
};

using AssetLoaderContextPtr = std::shared_ptr<AssetLoaderContext>;

}  // namespace q3d::loaders::misc

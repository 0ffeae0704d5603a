#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/net/URLRequest.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::loaders::parsers {
class ParserBase;
}

namespace q3d::loaders::misc {

class SingleFileLoader;

// One resource of a load: the base resource, or a file a parser asked for.
// It carries how to obtain the resource (request or data at hand, raw or
// parsed), what came of it (data, assets), its own dependencies, and the
// parser that asked for it, to which it reports success, failure and names.
class ResourceDependency : public rt::Object {
  QN_OBJECT(ResourceDependency)
 public:
  // A null request becomes a request for the empty address.
  explicit ResourceDependency(std::string id = std::string(), nme::net::URLRequestPtr req = nullptr,
                              rt::Dynamic data = rt::Dynamic(),
                              std::shared_ptr<parsers::ParserBase> parentParser = nullptr, bool retrieveAsRawData = false,
                              bool suppressAsset3DEvents = false);

  const std::string& get_id() const { return _id; }
  // The live lists: the loader appends to them.
  std::vector<library::assets::NamedAssetBasePtr>& get_assets() { return _assets; }
  std::vector<std::shared_ptr<ResourceDependency>>& get_dependencies() { return _dependencies; }
  const nme::net::URLRequestPtr& get_request() const { return _req; }
  bool get_retrieveAsRawData() const { return _retrieveAsRawData; }
  bool get_suppresAsset3DEvents() const { return _suppressAsset3DEvents; }
  const rt::Dynamic& get_data() const { return _data; }
  std::shared_ptr<parsers::ParserBase> get_parentParser() const { return _parentParser.lock(); }

  void setData(const rt::Dynamic& data) { _data = data; }
  // Hands the dependency to the parser that asked for it.
  void resolve();
  void resolveFailure();
  std::string resolveName(const library::assets::NamedAssetBasePtr& asset);

  std::shared_ptr<SingleFileLoader> loader;
  bool success = false;

  // Reachable by name.
  std::string _id;
  nme::net::URLRequestPtr _req;
  std::vector<library::assets::NamedAssetBasePtr> _assets;
  rt::Dynamic _data;
  bool _retrieveAsRawData;
  bool _suppressAsset3DEvents;
  std::vector<std::shared_ptr<ResourceDependency>> _dependencies;

 private:
  // The parser holds its dependencies until the loader takes them over.
  std::weak_ptr<parsers::ParserBase> _parentParser;
};

using ResourceDependencyPtr = std::shared_ptr<ResourceDependency>;

}  // namespace q3d::loaders::misc

/*
 * Keeps the record of one requested resource and reports its outcome to the parser that asked for
 * it. Request, data, assets and success flag gather here during a load; resolve, resolveFailure
 * and resolveName then call the matching parser method with this record as argument. The parser is
 * held weakly, so that it and its dependency list do not keep each other alive.
 */
#include "q3d/loaders/misc/ResourceDependency.h"

#include "q3d/loaders/misc/SingleFileLoader.h"
#include "q3d/loaders/parsers/ParserBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::loaders::misc {

ResourceDependency::ResourceDependency(std::string id, nme::net::URLRequestPtr req, rt::Dynamic data,
                                       std::shared_ptr<parsers::ParserBase> parentParser, bool retrieveAsRawData,
                                       bool suppressAsset3DEvents)
    : _id(std::move(id)),
      _req(req ? std::move(req) : std::make_shared<nme::net::URLRequest>(std::string())),
      _data(std::move(data)),
      _retrieveAsRawData(retrieveAsRawData),
      _suppressAsset3DEvents(suppressAsset3DEvents),
      _parentParser(parentParser) {}

// Does nothing once the parser is gone. The object must already be owned by a shared_ptr, because
// shared_from_this supplies the argument.
void ResourceDependency::resolve() {
  if (auto parser = _parentParser.lock())
    parser->resolveDependency(std::static_pointer_cast<ResourceDependency>(shared_from_this()));
}

void ResourceDependency::resolveFailure() {
  if (auto parser = _parentParser.lock())
    parser->resolveDependencyFailure(std::static_pointer_cast<ResourceDependency>(shared_from_this()));
}

std::string ResourceDependency::resolveName(const library::assets::NamedAssetBasePtr& asset) {
  if (auto parser = _parentParser.lock())
    return parser->resolveDependencyName(std::static_pointer_cast<ResourceDependency>(shared_from_this()), asset);
  // With no parser left to choose a name, the asset keeps its own.
  return rt::deref(asset).get_name();
}

QN_REGISTER_CLASS(ResourceDependency, "q3d.loaders.misc.ResourceDependency", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = ResourceDependency;
  c.ctor<std::string, nme::net::URLRequestPtr, rt::Dynamic, std::shared_ptr<parsers::ParserBase>, bool, bool>(
      rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("_id", &T::_id);
  c.field("_req", &T::_req);
  c.field("_assets", &T::_assets);
  c.field("_data", &T::_data);
  c.field("_retrieveAsRawData", &T::_retrieveAsRawData);
  c.field("_suppressAsset3DEvents", &T::_suppressAsset3DEvents);
  c.field("_dependencies", &T::_dependencies);
  c.field("loader", &T::loader);
  c.field("success", &T::success);
  c.prop("id", &T::get_id);
  c.prop("assets", &T::get_assets);
  c.prop("dependencies", &T::get_dependencies);
  c.prop("request", &T::get_request);
  c.prop("retrieveAsRawData", &T::get_retrieveAsRawData);
  c.prop("suppresAsset3DEvents", &T::get_suppresAsset3DEvents);
  c.prop("data", &T::get_data);
  c.prop("parentParser", &T::get_parentParser);
  c.method("setData", &T::setData);
  c.method("resolve", &T::resolve);
  c.method("resolveFailure", &T::resolveFailure);
  c.method("resolveName", &T::resolveName);
  // Goes through the getter because the member is a weak pointer: a reader gets a shared pointer,
  // or null after the parser has gone.
  c.prop("_parentParser", &ResourceDependency::get_parentParser);
}

}  // namespace q3d::loaders::misc

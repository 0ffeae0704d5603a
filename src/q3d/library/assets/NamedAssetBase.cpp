#include "q3d/library/assets/NamedAssetBase.h"

#include "q3d/events/Asset3DEvent.h"
#include "rt/Bind.h"

namespace q3d::library::assets {

std::string NamedAssetBase::DEFAULT_NAMESPACE = "default";

NamedAssetBase::NamedAssetBase(std::optional<std::string> name) {
  _name = name ? std::move(*name) : "null";
  _originalName = _name;
  updateFullPath();
}

std::optional<std::string> NamedAssetBase::set_name(std::optional<std::string> name) {
  std::string previous = _name;
  _name = name ? *name : "null";
  updateFullPath();
  if (hasEventListener(events::Asset3DEvent::ASSET_RENAME)) {
    auto self = std::static_pointer_cast<NamedAssetBase>(shared_from_this());
    dispatchEvent(std::make_shared<events::Asset3DEvent>(events::Asset3DEvent::ASSET_RENAME, self, previous));
  }
  return name;
}

bool NamedAssetBase::assetPathEquals(const std::optional<std::string>& name,
                                     const std::optional<std::string>& ns) const {
  return name && _name == *name && (!ns || _namespace == ns);
}

void NamedAssetBase::resetAssetPath(const std::optional<std::string>& name, const std::optional<std::string>& ns,
                                    bool replace) {
  _name = name ? *name : "null";
  _namespace = ns ? *ns : DEFAULT_NAMESPACE;
  if (replace) _originalName = _name;
  updateFullPath();
}

QN_REGISTER_CLASS(NamedAssetBase, "q3d.library.assets.NamedAssetBase", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = NamedAssetBase;
  c.ctor<std::optional<std::string>>(rt::declared);
  c.staticField("DEFAULT_NAMESPACE", &T::DEFAULT_NAMESPACE);
  c.prop("name", &T::get_name, &T::set_name);
  c.prop("originalName", &T::get_originalName);
  c.prop("assetNamespace", &T::get_assetNamespace);
  c.prop("id", &T::get_id, &T::set_id);
  c.prop("assetFullPath", &T::get_assetFullPath);
  c.prop("assetType", &T::get_assetType);
  c.method("assetPathEquals", &T::assetPathEquals);
  c.methodFn("resetAssetPath", 3, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->resetAssetPath(rt::argAt<std::optional<std::string>>(args, 0),
                                       rt::argAt<std::optional<std::string>>(args, 1), rt::argOr(args, 2, true));
    return rt::Dynamic();
  });
  c.method("dispose", &T::dispose);
  // Members the subclasses use, reachable by name too.
  struct Reach : NamedAssetBase {
    using NamedAssetBase::updateFullPath;
    using NamedAssetBase::_full_path;
    using NamedAssetBase::_id;
    using NamedAssetBase::_name;
    using NamedAssetBase::_namespace;
    using NamedAssetBase::_originalName;
  };
  c.method("updateFullPath", &Reach::updateFullPath);
  c.prop("_full_path", [](NamedAssetBase* o) { return o->*&Reach::_full_path; });
  c.prop("_id", [](NamedAssetBase* o) { return o->*&Reach::_id; });
  c.prop("_name", [](NamedAssetBase* o) { return o->*&Reach::_name; });
  c.prop("_namespace", [](NamedAssetBase* o) { return o->*&Reach::_namespace; });
  c.prop("_originalName", [](NamedAssetBase* o) { return o->*&Reach::_originalName; });
}

}  // namespace q3d::library::assets

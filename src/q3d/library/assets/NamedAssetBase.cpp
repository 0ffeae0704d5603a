#include "q3d/library/assets/NamedAssetBase.h"

#include <atomic>

#include "rt/Bind.h"

namespace q3d::library::assets {

namespace {
std::string nextId() {
  static std::atomic<unsigned long long> counter{0};
  return "asset-" + std::to_string(++counter);
}
}  // namespace

NamedAssetBase::NamedAssetBase(std::string name) : _originalName(name), _name(std::move(name)), _id(nextId()) {
  updateFullPath();
}

std::string NamedAssetBase::set_name(const std::string& name) {
  _name = name;
  updateFullPath();
  return name;
}

QN_REGISTER_CLASS(NamedAssetBase, "q3d.library.assets.NamedAssetBase", nme::events::EventDispatcher) {
  c.ctor<std::string>("null");
  c.prop("name", &NamedAssetBase::get_name, &NamedAssetBase::set_name);
  c.prop("originalName", &NamedAssetBase::get_originalName);
  c.prop("assetNamespace", &NamedAssetBase::get_assetNamespace);
  c.prop("id", &NamedAssetBase::get_id, &NamedAssetBase::set_id);
}

}  // namespace q3d::library::assets

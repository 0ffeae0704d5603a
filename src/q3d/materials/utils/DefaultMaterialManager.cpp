#include "q3d/materials/utils/DefaultMaterialManager.h"

#include "rt/Bind.h"

namespace q3d::materials::utils {

MaterialBasePtr DefaultMaterialManager::_defaultMaterial;

MaterialBasePtr DefaultMaterialManager::getDefaultMaterial(core::base::IMaterialOwner*) {
  if (!_defaultMaterial) {
    _defaultMaterial = std::make_shared<MaterialBase>();
    _defaultMaterial->set_name("defaultMaterial");
  }
  return _defaultMaterial;
}

QN_REGISTER_CLASS(DefaultMaterialManager, "q3d.materials.utils.DefaultMaterialManager", rt::Object) {
  c.staticFn("getDefaultMaterial", 1, [](rt::DynamicArgs) { return rt::Dynamic::fromObject(DefaultMaterialManager::getDefaultMaterial()); });
}

}  // namespace q3d::materials::utils

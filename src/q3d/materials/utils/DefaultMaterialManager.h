#pragma once

#include <memory>

#include "q3d/materials/MaterialBase.h"

namespace q3d::materials::utils {

// The engine's one shared material for meshes given none.
class DefaultMaterialManager : public rt::Object {
  QN_OBJECT(DefaultMaterialManager)
 public:
  static MaterialBasePtr getDefaultMaterial(core::base::IMaterialOwner* owner = nullptr);

 private:
  static MaterialBasePtr _defaultMaterial;
};

}  // namespace q3d::materials::utils

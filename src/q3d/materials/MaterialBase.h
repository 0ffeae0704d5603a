#pragma once

#include <memory>
#include <vector>

#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::core::base {
class IMaterialOwner;
}

namespace q3d::materials {

// The base of every material: the renderables and meshes that draw with
// it, and the animation set they share. Owners register and unregister
// themselves; a material serves one animation set at a time.
class MaterialBase : public library::assets::NamedAssetBase {
  QN_OBJECT(MaterialBase)
 public:
  MaterialBase();

  void addOwner(core::base::IMaterialOwner* owner);
  void removeOwner(core::base::IMaterialOwner* owner);
  const std::vector<core::base::IMaterialOwner*>& get_owners() const { return _owners; }
  const rt::ObjectPtr& get_animationSet() const { return _animationSet; }
  // The passes of a material are rebuilt when the animation set changes.
  virtual void invalidatePasses() {}

 protected:
  std::vector<core::base::IMaterialOwner*> _owners;  // owners unregister before they go
  rt::ObjectPtr _animationSet;
};

using MaterialBasePtr = std::shared_ptr<MaterialBase>;

}  // namespace q3d::materials

#pragma once

#include <memory>

namespace q3d::materials {
class MaterialBase;
}
namespace q3d::animators {
class IAnimator;
}

namespace q3d::core::base {

// What carries a material: materials register their owners through this
// view and read the owner's animator from it.
class IMaterialOwner {
 public:
  virtual ~IMaterialOwner() = default;
  virtual std::shared_ptr<materials::MaterialBase> get_material() const = 0;
  virtual std::shared_ptr<materials::MaterialBase> set_material(const std::shared_ptr<materials::MaterialBase>& m) = 0;
  virtual std::shared_ptr<animators::IAnimator> get_animator() const = 0;
};

}  // namespace q3d::core::base

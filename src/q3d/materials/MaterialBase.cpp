#include "q3d/materials/MaterialBase.h"

#include <algorithm>

#include "nme/errors/Error.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/core/base/IMaterialOwner.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials {

MaterialBase::MaterialBase() = default;

void MaterialBase::addOwner(core::base::IMaterialOwner* owner) {
  _owners.push_back(&rt::deref(owner));
  auto animator = owner->get_animator();
  if (!animator) return;
  const auto& set = animator->get_animationSet();
  if (_animationSet && set != _animationSet) {
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
        "A Material instance cannot be shared across renderables with different animator libraries"));
  }
  if (!_animationSet) {
    _animationSet = set;
    invalidatePasses();
  }
}

void MaterialBase::removeOwner(core::base::IMaterialOwner* owner) {
  auto it = std::find(_owners.begin(), _owners.end(), owner);
  if (it != _owners.end()) _owners.erase(it);
  if (_owners.empty() && _animationSet) {
    _animationSet.reset();
    invalidatePasses();
  }
}

QN_REGISTER_CLASS(MaterialBase, "q3d.materials.MaterialBase", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.prop("animationSet", &MaterialBase::get_animationSet);
  c.propFn("numOwners", [](rt::Object* o) { return rt::Dynamic(static_cast<int>(static_cast<MaterialBase*>(o)->get_owners().size())); });
}

}  // namespace q3d::materials

#pragma once

#include <memory>
#include <vector>

#include "rt/Object.h"

namespace q3d::entities {
class Mesh;
}

namespace q3d::animators {

// An animator drives the meshes registered as its owners from one
// animation set.
class IAnimator : public rt::Object {
  QN_OBJECT(IAnimator)
 public:
  virtual const rt::ObjectPtr& get_animationSet() const = 0;
  virtual void addOwner(entities::Mesh* mesh) = 0;
  virtual void removeOwner(entities::Mesh* mesh) = 0;
  virtual std::shared_ptr<IAnimator> clone() = 0;
  virtual void dispose() {}
};

using IAnimatorPtr = std::shared_ptr<IAnimator>;

}  // namespace q3d::animators

#pragma once

#include "q3d/materials/methods/EffectMethodBase.h"

namespace q3d::materials::methods {

// An effect method and its compilation record.
class MethodVOSet : public rt::Object {
  QN_OBJECT(MethodVOSet)
 public:
  // A null method is the null-reference error.
  explicit MethodVOSet(const EffectMethodBasePtr& method);

  EffectMethodBasePtr method;
  MethodVOPtr data;
};

using MethodVOSetPtr = std::shared_ptr<MethodVOSet>;

}  // namespace q3d::materials::methods

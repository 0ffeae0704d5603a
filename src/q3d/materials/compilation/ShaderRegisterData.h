#pragma once

#include <memory>

#include "q3d/materials/compilation/ShaderRegisterElement.h"

namespace q3d::materials::compilation {

// The registers every method of one program shares; the compiler fills it
// as it allocates them and hands it to each method. It owns no register.
class ShaderRegisterData : public rt::Object {
  QN_OBJECT(ShaderRegisterData)
 public:
  ShaderRegisterElementPtr normalVarying;
  ShaderRegisterElementPtr tangentVarying;
  ShaderRegisterElementPtr bitangentVarying;
  ShaderRegisterElementPtr uvVarying;
  ShaderRegisterElementPtr secondaryUVVarying;
  ShaderRegisterElementPtr viewDirVarying;
  ShaderRegisterElementPtr shadedTarget;
  ShaderRegisterElementPtr globalPositionVertex;
  ShaderRegisterElementPtr globalPositionVarying;
  ShaderRegisterElementPtr localPosition;
  ShaderRegisterElementPtr normalInput;
  ShaderRegisterElementPtr tangentInput;
  ShaderRegisterElementPtr animatedNormal;
  ShaderRegisterElementPtr animatedTangent;
  ShaderRegisterElementPtr commons;
  ShaderRegisterElementPtr projectionFragment;
  ShaderRegisterElementPtr normalFragment;
  ShaderRegisterElementPtr viewDirFragment;
  ShaderRegisterElementPtr bitangent;
};

using ShaderRegisterDataPtr = std::shared_ptr<ShaderRegisterData>;

}  // namespace q3d::materials::compilation

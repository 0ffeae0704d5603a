/*
 * Builds the vertex program text that passes positions through and fits the texture coordinates
 * into a sprite cell. The vertex step has to run before the UV step, because it stores the target
 * registers that the UV step hands to findTempReg. The cell's numbers are not part of the text:
 * SpriteSheetAnimator uploads them as one constant register at draw time.
 */
#include "q3d/animators/SpriteSheetAnimationSet.h"

#include "nme/display3D/Context3D.h"
#include "q3d/animators/UVAnimationSet.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

std::string SpriteSheetAnimationSet::getAGALVertexCode(Pass*, const Registers& sourceRegisters,
                                                       const Registers& targetRegisters, const std::string&) {
  _targetRegisters = targetRegisters;
  return positionCopyCode(sourceRegisters, targetRegisters);
}

std::string SpriteSheetAnimationSet::getAGALUVCode(Pass* pass, const std::string& UVSource,
                                                   const std::string& UVTarget) {
  const std::string temp = findTempReg(_targetRegisters, UVTarget);
  const std::string c = "vc" + std::to_string(rt::deref(pass).get_numUsedVertexConstants());
  // Scaling comes before the shift, so the offset itself is not scaled: with scaleU 0.25 and
  // offsetU 0.5, u = 1 becomes 0.25 + 0.5 = 0.75.
  return "mov " + temp + ", " + UVSource + "\n" +                   //
         "mul " + temp + ".xy, " + temp + ".xy, " + c + ".zw \n" +  //
         "add " + temp + ".xy, " + temp + ".xy, " + c + ".xy \n" +  //
         "mov " + UVTarget + ", " + temp + "\n";
}

void SpriteSheetAnimationSet::deactivate(const Stage3DProxyPtr& stage3DProxy, Pass*) {
  rt::deref(rt::deref(stage3DProxy).get_context3D()).setVertexBufferAt(0, nullptr);
}

QN_REGISTER_CLASS(SpriteSheetAnimationSet, "q3d.animators.SpriteSheetAnimationSet", AnimationSetBase) { c.ctor<>(); }

}  // namespace q3d::animators

/*
 * Builds the vertex program text that transforms texture coordinates by a matrix around a pivot,
 * leaving positions unchanged. The vertex step stores the target registers, which the UV step then
 * needs to choose its temporary, so the two run in that order. The position copy is a free
 * function that the sprite-sheet set uses as well.
 */
#include "q3d/animators/UVAnimationSet.h"

#include "nme/display3D/Context3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

std::string positionCopyCode(const IAnimationSet::Registers& sourceRegisters,
                             const IAnimationSet::Registers& targetRegisters) {
  // Either list being empty yields no code, which also guards the [0] accesses below; only the
  // first register of each list is copied.
  if (sourceRegisters.empty() || targetRegisters.empty()) return std::string();
  return "mov " + targetRegisters[0] + ", " + sourceRegisters[0] + "\n";
}

std::string UVAnimationSet::getAGALVertexCode(Pass*, const Registers& sourceRegisters, const Registers& targetRegisters,
                                              const std::string&) {
  _targetRegisters = targetRegisters;
  return positionCopyCode(sourceRegisters, targetRegisters);
}

std::string UVAnimationSet::getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) {
  const std::string temp = findTempReg(_targetRegisters, UVTarget);
  const int n = rt::deref(pass).get_numUsedVertexConstants();
  const std::string a = "vc" + std::to_string(n);
  // m44 reads four registers in a row: with n = 5 the pivot (.zw) and shift (.xy) are in vc5 and
  // the matrix in vc9 to vc12.
  const std::string b = "vc" + std::to_string(n + 4);
  return "mov " + temp + ", " + UVSource + "\n" +                         //
         "sub " + temp + ".xy, " + temp + ".xy, " + a + ".zw \n" +        //
         "m44 " + temp + ", " + temp + ", " + b + "\n" +                  //
         "add " + temp + ".xy, " + temp + ".xy, " + a + ".xy \n" +        //
         "add " + temp + ".xy, " + temp + ".xy, " + a + ".zw \n" +        //
         "mov " + UVTarget + ", " + temp + "\n";
}

void UVAnimationSet::deactivate(const Stage3DProxyPtr& stage3DProxy, Pass*) {
  // Unbinds stream 0, so the buffer does not stay bound for later draws.
  rt::deref(rt::deref(stage3DProxy).get_context3D()).setVertexBufferAt(0, nullptr);
}

QN_REGISTER_CLASS(UVAnimationSet, "q3d.animators.UVAnimationSet", AnimationSetBase) { c.ctor<>(); }

}  // namespace q3d::animators

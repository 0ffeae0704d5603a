/*
 * Writes the vertex code that skins a vertex on the GPU and releases the two streams that code
 * reads. Register numbers come from the pass's counts, so SkeletonAnimator must upload the palette
 * and bind the joint streams at the same offsets. For every source register the code adds up the
 * weighted results of the joints and moves the sum to the matching target.
 */
#include "q3d/animators/SkeletonAnimationSet.h"

#include <algorithm>

#include "nme/display3D/Context3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

std::string SkeletonAnimationSet::getAGALVertexCode(Pass* pass, const Registers& sourceRegisters,
                                                    const Registers& targetRegisters, const std::string&) {
  static const char* const COMPONENTS[] = {".x", ".y", ".z", ".w"};
  const auto& p = rt::deref(pass);
  // With 8 constants in use the rows are addressed at offsets 8, 9 and 10. Joint 2 is stored as
  // index 6, so its matrix is read from registers 14, 15 and 16.
  const std::string offset0 = std::to_string(p.get_numUsedVertexConstants());
  const std::string offset1 = std::to_string(p.get_numUsedVertexConstants() + 1);
  const std::string offset2 = std::to_string(p.get_numUsedVertexConstants() + 2);
  const std::string indexStream = "va" + std::to_string(p.get_numUsedStreams());
  const std::string weightStream = "va" + std::to_string(p.get_numUsedStreams() + 1);
  const std::string temp1 = findTempReg(targetRegisters);
  // The first temporary is passed along so that the second one differs from it: one holds a
  // joint's result, the other the sum.
  const std::string temp2 = findTempReg(targetRegisters, temp1);
  // The streams have four components: more joints a vertex cannot be skinned
  // here (the animator keeps such sets on the CPU).
  const int joints = std::min(_jointsPerVertex, 4);
  std::string dot = "dp4";
  std::string code;
  for (std::size_t i = 0; i < sourceRegisters.size(); ++i) {
    const std::string& src = sourceRegisters[i];
    for (int j = 0; j < joints; ++j) {
      const std::string idx = indexStream + COMPONENTS[j];
      const std::string wgt = weightStream + COMPONENTS[j];
      code += dot + " " + temp1 + ".x, " + src + ", vc[" + idx + "+" + offset0 + "]\t\t\n";
      code += dot + " " + temp1 + ".y, " + src + ", vc[" + idx + "+" + offset1 + "]    \t\n";
      code += dot + " " + temp1 + ".z, " + src + ", vc[" + idx + "+" + offset2 + "]\t\t\n";
      // The dot products fill x, y and z only. Taking w from the source and weighting it too gives
      // back the source's w when the weights add up to 1.
      code += "mov " + temp1 + ".w, " + src + ".w\t\t\n";
      code += "mul " + temp1 + ", " + temp1 + ", " + wgt + "\n";
      // The first joint overwrites the sum, which would otherwise still hold the previous source
      // register's result.
      if (j == 0)
        code += "mov " + temp2 + ", " + temp1 + "\n";
      else
        code += "add " + temp2 + ", " + temp2 + ", " + temp1 + "\n";
    }
    // The position is a point; normals and tangents are directions.
    dot = "dp3";
    code += "mov " + (i < targetRegisters.size() ? targetRegisters[i] : std::string()) + ", " + temp2 + "\n";
  }
  return code;
}

std::string SkeletonAnimationSet::getAGALUVCode(Pass*, const std::string& UVSource, const std::string& UVTarget) {
  // Skinning leaves texture coordinates alone, so they are just copied.
  return "mov " + UVTarget + "," + UVSource + "\n";
}

void SkeletonAnimationSet::deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) {
  const int streams = rt::deref(pass).get_numUsedStreams();
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  context.setVertexBufferAt(streams, nullptr);
  context.setVertexBufferAt(streams + 1, nullptr);
}

QN_REGISTER_CLASS(SkeletonAnimationSet, "q3d.animators.SkeletonAnimationSet", AnimationSetBase) {
  c.ctor<int>(SkeletonAnimationSet::DEFAULT_JOINTS_PER_VERTEX);
  c.prop("jointsPerVertex", &SkeletonAnimationSet::get_jointsPerVertex);
}

}  // namespace q3d::animators

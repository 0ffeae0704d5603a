/*
 * Emits the vertex code that turns and shifts each particle by angles and a position read from
 * vertex attributes. The rotation is done as three matrix products, about x, then y, then z, all
 * built in the same three temporaries. For that reason each matrix has to be applied before the
 * next one overwrites it. The position is added after the rotation, so that it is not turned
 * itself.
 */
#include "q3d/animators/nodes/ParticleFollowNode.h"

#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticleFollowState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

// Position and angles take three numbers each, so the data length is 6 for both and 3 otherwise.
// The mode is fixed here and not open to the caller.
ParticleFollowNode::ParticleFollowNode(bool usesPosition, bool usesRotation, bool smooth)
    : ParticleNodeBase("ParticleFollow", data::ParticlePropertiesMode::LOCAL_DYNAMIC, usesPosition && usesRotation ? 6 : 3,
                       ParticleAnimationSet::POST_PRIORITY),
      _usesPosition(usesPosition),
      _usesRotation(usesRotation),
      _smooth(smooth) {
  _stateClass = &states::ParticleFollowState::staticClass();
}

std::string ParticleFollowNode::getAGALVertexCode(Pass*, Cache& cache) {
  std::string code;
  const auto& srt = cache.scaleAndRotateTarget;
  if (_usesRotation) {
    const auto angles = takeRegister(cache, false, FOLLOW_ROTATION_INDEX);
    // The three rows of each m33 operand must be consecutive temporaries.
    const auto rows = cache.getFreeVertexVectorTemps(3);
    // The usages on the rows keep t4 from being given one of their registers. t4 is needed only
    // with a billboard, so only then is t3 held too. All are released once the last temporary has
    // been taken.
    const auto &t1 = rows[0], &t2 = rows[1], &t3 = rows[2];
    cache.addVertexTempUsages(t1, 1);
    cache.addVertexTempUsages(t2, 1);
    Cache::Register t4;
    if (cache.hasBillboard) {
      cache.addVertexTempUsages(t3, 1);
      t4 = cache.getFreeVertexVectorTemp();
    }
    cache.removeVertexTempUsage(t1);
    cache.removeVertexTempUsage(t2);
    if (cache.hasBillboard) cache.removeVertexTempUsage(t3);
    const auto& zero = cache.vertexZeroConst;
    const auto& one = cache.vertexOneConst;
    const auto& pt = cache.positionTarget;
    // Without a billboard the whole vertex and the pass's other vectors
    // turn; with one only the particle's offset turns, so that its quads
    // keep facing the camera.
    const auto apply = [&](int step) {
      std::string lines;
      if (!cache.hasBillboard) {
        lines += "m33 " + srt + ".xyz," + srt + ".xyz," + t1 + "\n";
        for (const auto& r : cache.rotationRegisters) lines += "m33 " + r + ".xyz," + r + "," + t1 + "\n";
        return lines;
      }
      // t4 carries the particle's offset through all three steps, starting from pt in step 1. Step
      // 3 adds only the change to the vertex: for pt (1,0,0) and 90 degrees about z, t4 ends as
      // (0,1,0) and (-1,1,0) is added. Whatever is added to pt after this code has no part in the
      // turn.
      lines += "m33 " + t4 + ".xyz," + (step == 1 ? pt : t4) + ".xyz," + t1 + "\n";
      if (step == 3) {
        lines += "sub " + t4 + ".xyz," + t4 + ".xyz," + pt + ".xyz\n";
        lines += "add " + srt + ".xyz," + t4 + ".xyz," + srt + ".xyz\n";
      }
      return lines;
    };
    // Rows for the x angle: (1,0,0), (0,cos,-sin), (0,sin,cos). Sine and cosine are computed once
    // in t3 and copied to t2. At 90 degrees (0,1,0) becomes (0,0,1).
    code += "mov " + t1 + "," + zero + "\n";
    code += "mov " + t1 + ".x," + one + "\n";
    code += "mov " + t3 + "," + zero + "\n";
    code += "sin " + t3 + ".y," + angles + ".x\n";
    code += "cos " + t3 + ".z," + angles + ".x\n";
    code += "mov " + t2 + ".x," + zero + "\n";
    code += "mov " + t2 + ".y," + t3 + ".z\n";
    code += "neg " + t2 + ".z," + t3 + ".y\n";
    code += apply(1);
    // Rows for the y angle: (cos,0,sin), (0,1,0), (-sin,0,cos). Each row is cleared first, since
    // it still holds values from the x matrix. At 90 degrees (0,0,1) becomes (1,0,0).
    code += "mov " + t1 + "," + zero + "\n";
    code += "cos " + t1 + ".x," + angles + ".y\n";
    code += "sin " + t1 + ".z," + angles + ".y\n";
    code += "mov " + t2 + "," + zero + "\n";
    code += "mov " + t2 + ".y," + one + "\n";
    code += "mov " + t3 + "," + zero + "\n";
    code += "neg " + t3 + ".x," + t1 + ".z\n";
    code += "mov " + t3 + ".z," + t1 + ".x\n";
    code += apply(2);
    // Rows for the z angle: (cos,-sin,0), (sin,cos,0), (0,0,1). t2 is filled first because t1
    // copies its sine and cosine from there. At 90 degrees (1,0,0) becomes (0,1,0).
    code += "mov " + t2 + "," + zero + "\n";
    code += "sin " + t2 + ".x," + angles + ".z\n";
    code += "cos " + t2 + ".y," + angles + ".z\n";
    code += "mov " + t1 + "," + zero + "\n";
    code += "mov " + t1 + ".x," + t2 + ".y\n";
    code += "neg " + t1 + ".y," + t2 + ".x\n";
    code += "mov " + t3 + "," + zero + "\n";
    code += "mov " + t3 + ".z," + one + "\n";
    code += apply(3);
  }
  if (_usesPosition) {
    const auto position = takeRegister(cache, false, FOLLOW_POSITION_INDEX);
    code += "add " + srt + ".xyz," + position + "," + srt + ".xyz\n";
  }
  return code;
}

std::shared_ptr<states::ParticleFollowState> ParticleFollowNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticleFollowState>(animator);
}

QN_REGISTER_CLASS(ParticleFollowNode, "q3d.animators.nodes.ParticleFollowNode", ParticleNodeBase) {
  c.ctor<bool, bool, bool>(ParticleFollowNode::DEFAULT_USES_POSITION, ParticleFollowNode::DEFAULT_USES_ROTATION,
                           rt::declared);
  c.field("_usesPosition", &ParticleFollowNode::_usesPosition);
  c.field("_usesRotation", &ParticleFollowNode::_usesRotation);
  c.field("_smooth", &ParticleFollowNode::_smooth);
  c.method("getAnimationState", &ParticleFollowNode::getAnimationState);
  c.staticField("FOLLOW_POSITION_INDEX", &ParticleFollowNode::FOLLOW_POSITION_INDEX);
  c.staticField("FOLLOW_ROTATION_INDEX", &ParticleFollowNode::FOLLOW_ROTATION_INDEX);
}

}  // namespace q3d::animators::nodes

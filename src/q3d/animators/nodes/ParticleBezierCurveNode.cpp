/*
 * Emits the vertex code that carries a particle along a quadratic Bezier curve, and fills the
 * per-particle data which that code reads. The mode decides where the control and end points come
 * from: constants for GLOBAL, vertex attributes otherwise, with generatePropertyOfOneParticle
 * supplying the values. The code adds to the cache's position and velocity targets instead of
 * overwriting them, so motion already gathered there is kept.
 */
#include "q3d/animators/nodes/ParticleBezierCurveNode.h"

#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/states/ParticleBezierCurveState.h"
#include "rt/Bind.h"

namespace q3d::animators::nodes {

using data::ParticlePropertiesMode;

namespace {
ParticleNodeBase::Register component(const ParticleNodeBase::Register& r, int c) {
  return std::make_shared<materials::compilation::ShaderRegisterElement>(r->get_regName(), r->get_index(), c);
}
}  // namespace

// The data length of 6 is two points of three numbers. withoutDynamicMode runs while the base's
// arguments are evaluated, so a refused mode raises before any part of the node is built. A null
// point is replaced by a new vector; a given one is shared with the caller, not copied.
ParticleBezierCurveNode::ParticleBezierCurveNode(int mode, const nme::geom::Vector3DPtr& controlPoint,
                                                 const nme::geom::Vector3DPtr& endPoint)
    : ParticleNodeBase("ParticleBezierCurve", withoutDynamicMode(mode, "ParticleBezierCurveNode"), 6),
      _controlPoint(controlPoint ? controlPoint : std::make_shared<nme::geom::Vector3D>()),
      _endPoint(endPoint ? endPoint : std::make_shared<nme::geom::Vector3D>()) {
  _stateClass = &states::ParticleBezierCurveState::staticClass();
}

std::string ParticleBezierCurveNode::getAGALVertexCode(Pass*, Cache& cache) {
  const bool global = _mode == ParticlePropertiesMode::GLOBAL;
  const auto control = takeRegister(cache, global, BEZIER_CONTROL_INDEX);
  const auto end = takeRegister(cache, global, BEZIER_END_INDEX);
  const auto temp = cache.getFreeVertexVectorTemp();
  const auto r = component(temp, 0), s = component(temp, 1), u = component(temp, 2);
  // The usage keeps temp, whose x, y and z serve as r, s and u, from being handed out again as d.
  // It can be dropped straight after, since no further temporary is requested here.
  cache.addVertexTempUsages(temp, 1);
  const auto d = component(cache.getFreeVertexVectorTemp(), -1);
  cache.removeVertexTempUsage(temp);
  const auto& life = cache.vertexLife;
  const auto& one = cache.vertexOneConst;
  const auto& two = cache.vertexTwoConst;
  const auto accumulate = [&](const Register& target) {
    return "add " + target + ".xyz," + d + ".xyz," + target + ".xyz\n";
  };
  // With t for life, the offset is 2t(1-t) times control plus t*t times end. At t = 0.5 that is
  // 0.5 control + 0.25 end; at t = 1 the end point alone remains.
  std::string code = "sub " + r + "," + one + "," + life + "\n";
  code += "mul " + s + "," + life + "," + life + "\n";
  code += "mul " + u + "," + life + "," + r + "\n";
  code += "mul " + u + "," + u + "," + two + "\n";
  code += "mul " + d + ".xyz," + u + "," + control + "\n";
  code += accumulate(cache.positionTarget);
  code += "mul " + d + ".xyz," + s + "," + end + "\n";
  code += accumulate(cache.positionTarget);
  // The velocity is the derivative of the curve by t: 2(1-2t) control + 2t end. It may overwrite s
  // and u because the position code above is done with them. At t = 0.5 the control term vanishes
  // and the velocity equals end.
  if (cache.needVelocity) {
    code += "mul " + s + "," + life + "," + two + "\n";
    code += "sub " + u + "," + one + "," + s + "\n";
    code += "mul " + u + "," + two + "," + u + "\n";
    code += "mul " + d + ".xyz," + control + "," + u + "\n";
    code += accumulate(cache.velocityTarget);
    code += "mul " + d + ".xyz," + end + "," + s + "\n";
    code += accumulate(cache.velocityTarget);
  }
  return code;
}

void ParticleBezierCurveNode::generatePropertyOfOneParticle(const data::ParticleProperties& param) {
  const auto control = nodeValue<nme::geom::Vector3D>(param, BEZIER_CONTROL_VECTOR3D);
  const auto end = nodeValue<nme::geom::Vector3D>(param, BEZIER_END_VECTOR3D);
  copyToOneData(0, *control);
  copyToOneData(3, *end);
}

std::shared_ptr<states::ParticleBezierCurveState> ParticleBezierCurveNode::getAnimationState(const IAnimatorPtr& animator) {
  return stateIn<states::ParticleBezierCurveState>(animator);
}

QN_REGISTER_CLASS(ParticleBezierCurveNode, "q3d.animators.nodes.ParticleBezierCurveNode", ParticleNodeBase) {
  c.ctor<int, nme::geom::Vector3DPtr, nme::geom::Vector3DPtr>(rt::declared, rt::declared);
  c.field("_controlPoint", &ParticleBezierCurveNode::_controlPoint);
  c.field("_endPoint", &ParticleBezierCurveNode::_endPoint);
  c.method("getAnimationState", &ParticleBezierCurveNode::getAnimationState);
  c.staticField("BEZIER_CONTROL_INDEX", &ParticleBezierCurveNode::BEZIER_CONTROL_INDEX);
  c.staticField("BEZIER_END_INDEX", &ParticleBezierCurveNode::BEZIER_END_INDEX);
  c.staticField("BEZIER_CONTROL_VECTOR3D", &ParticleBezierCurveNode::BEZIER_CONTROL_VECTOR3D);
  c.staticField("BEZIER_END_VECTOR3D", &ParticleBezierCurveNode::BEZIER_END_VECTOR3D);
}

}  // namespace q3d::animators::nodes

/*
 * Builds the AGAL text and uploads the constants that let a simple shadow method compare a
 * fragment with its light's depth map. getVertexCode claims the varying and the vertex constants,
 * getFragmentCode runs the subclass's sampling code and appends the alpha blend, and both leave
 * register positions in the MethodVO. initConstants fills in the fixed values, activate those that
 * follow the light, epsilon and alpha, and setRenderState the planar depth projection. These steps
 * write at the recorded positions, so they depend on the code having been generated first.
 */
#include "q3d/materials/methods/SimpleShadowMapMethodBase.h"

#include <cmath>

#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/DirectionalShadowMapper.h"
#include "q3d/textures/TextureProxyBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

// The light's kind is tested once, and _usePoint then picks the path in code generation, constants
// and activation alike, which keeps their register layouts in step.
SimpleShadowMapMethodBase::SimpleShadowMapMethodBase(const std::shared_ptr<lights::LightBase>& castingLight)
    : ShadowMapMethodBase(castingLight), _usePoint(dynamic_cast<lights::PointLight*>(castingLight.get()) != nullptr) {}

lights::shadowmaps::DirectionalShadowMapper& SimpleShadowMapMethodBase::directionalMapper() const {
  auto* mapper = dynamic_cast<lights::shadowmaps::DirectionalShadowMapper*>(&rt::deref(_shadowMapper));
  if (!mapper) rt::throwInvalidCast();
  return *mapper;
}

int SimpleShadowMapMethodBase::depthMapSize() const {
  // Asks the light rather than the stored _shadowMapper, so the size follows a change of mapper.
  return rt::deref(rt::deref(_castingLight).get_shadowMapper()).get_depthMapSize();
}

SimpleShadowMapMethodBase::MapRegisters SimpleShadowMapMethodBase::claimMapRegisters(MethodVO& vo, ShaderRegisterCache& regCache) {
  MapRegisters r;
  r.map = regCache.getFreeTextureReg();
  r.decode = regCache.getFreeFragmentConstant();
  // Must be claimed straight after the decode constant: getFragmentCode and activate reach it as
  // the next register, four floats on.
  r.data = regCache.getFreeFragmentConstant();
  vo.texturesIndex = r.map->get_index();
  vo.fragmentConstantsIndex = r.decode->get_index() * 4;
  return r;
}

void SimpleShadowMapMethodBase::initVO(MethodVO& vo) {
  vo.needsView = true;
  // Both paths measure the position in the vertex program: the fragment
  // program never sees a scene coordinate.
  vo.needsGlobalVertexPos = true;
  vo.needsGlobalFragmentPos = false;
  vo.needsNormals = vo.numLights > 0;
}

// On the planar path this sets only x, y and z of the first vertex register; w is the depth bias,
// which activate writes.
void SimpleShadowMapMethodBase::initConstants(MethodVO& vo) {
  // A dp4 with these weights turns an RGBA texel back into one depth, each channel counting 1/255
  // of the one before: (0.5, 0.5, 0, 0) gives 0.5 + 0.5/255, about 0.502.
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {1.0, 1.0 / 255, 1.0 / 65025, 1.0 / 16581375});
  // v = 0.5 − 0.5 y: clip y = +1 is row 0 of the depth map, at v = 0.
  if (!_usePoint) putConstants(vo.vertexData, vo.vertexConstantsIndex, {0.5, -0.5, 0.0});
}

void SimpleShadowMapMethodBase::cleanCompilationData() {
  ShadowMapMethodBase::cleanCompilationData();
  _depthMapCoordReg = nullptr;
}

std::string SimpleShadowMapMethodBase::getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  return _usePoint ? getPointVertexCode(vo, regCache) : getPlanarVertexCode(vo, regCache);
}

// The vector from the light, in units of sqrt(2) fall-off (the light
// register's w): its square is the distance map's d² / 2f², and it is the
// cube map's coordinate.
std::string SimpleShadowMapMethodBase::getPointVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  auto temp = regCache.getFreeVertexVectorTemp();
  auto light = regCache.getFreeVertexConstant();
  _depthMapCoordReg = regCache.getFreeVarying();
  vo.vertexConstantsIndex = light->get_index() * 4;
  const auto& position = rt::deref(_sharedRegisters).globalPositionVertex;
  // With a fall-off of 100, a vertex 100 away from the light gives a vector of length 1/sqrt(2),
  // whose square is 0.5.
  return "sub " + temp + ", " + position + ", " + light + "\n" + "mul " + _depthMapCoordReg + ", " + temp + ", " + light + ".w\n";
}

std::string SimpleShadowMapMethodBase::getPlanarVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  auto temp = regCache.getFreeVertexVectorTemp();
  auto data = regCache.getFreeVertexConstant();
  auto projection = regCache.getFreeVertexConstant();
  // m44 reads four consecutive registers from the one it names, so the other three rows are
  // reserved here; otherwise a later claim could take a register that the matrix fills.
  for (int i = 0; i < 3; ++i) regCache.getFreeVertexConstant();
  _depthMapCoordReg = regCache.getFreeVarying();
  vo.vertexConstantsIndex = data->get_index() * 4;
  const auto& position = rt::deref(_sharedRegisters).globalPositionVertex;
  // After the divide by w, xy go from clip space to map coordinates and z gains the negative bias
  // from data.w: clip x = −1 lands at u = 0, clip y = −1 at v = 1.
  return "m44 " + temp + ", " + position + ", " + projection + "\n" + "div " + temp + ", " + temp + ", " + temp + ".w\n" + "mul " +
         temp + ".xy, " + temp + ".xy, " + data + ".xy\n" + "add " + _depthMapCoordReg + ", " + temp + ", " + data + ".xxwz\n";
}

std::string SimpleShadowMapMethodBase::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& target) {
  // The sampling code has to be generated first, because it sets vo.fragmentConstantsIndex, from
  // which the name of the data register is built.
  std::string code = _usePoint ? getPointFragmentCode(vo, regCache, target) : getPlanarFragmentCode(vo, regCache, target);
  const std::string data = "fc" + std::to_string(vo.fragmentConstantsIndex / 4 + 1);
  // Adds 1 − alpha and clamps: with alpha 0.6 a shadowed 0 becomes 0.4, while a lit 1 becomes 1.4
  // and is cut back to 1.
  return code + "add " + target + ".w, " + target + ".w, " + data + ".y\n" + "sat " + target + ".w, " + target + ".w\n";
}

std::string SimpleShadowMapMethodBase::getPlanarFragmentCode(MethodVO&, ShaderRegisterCache&, const ShaderRegisterElementPtr&) {
  errors::AbstractMethodError::raise();
}

std::string SimpleShadowMapMethodBase::getPointFragmentCode(MethodVO&, ShaderRegisterCache&, const ShaderRegisterElementPtr&) {
  errors::AbstractMethodError::raise();
}

std::string SimpleShadowMapMethodBase::getCascadeFragmentCode(MethodVO&, ShaderRegisterCache&, const ShaderRegisterElementPtr&,
                                                              const ShaderRegisterElementPtr&, const ShaderRegisterElementPtr&,
                                                              const ShaderRegisterElementPtr&) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>("This shadow method is incompatible with cascade shadows"));
}

void SimpleShadowMapMethodBase::activateForCascade(MethodVO&, const core::managers::Stage3DProxyPtr&) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>("This shadow method is incompatible with cascade shadows"));
}

void SimpleShadowMapMethodBase::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  const int i = vo.fragmentConstantsIndex;
  if (_usePoint) {
    const auto& light = static_cast<lights::PointLight&>(*_castingLight);
    const double f = light.get_fallOff();
    // Epsilon divides, so a larger epsilon means a smaller bias. Fall-off 1000 and epsilon 0.02
    // give 1/20 = 0.05, stored as −0.0025 because the point path works with squared distances.
    const double bias = 1 / (f * _epsilon);
    putConstants(vo.fragmentData, i, {-bias * bias}, 4);
  } else {
    // Float 3 is w of the first vertex register, so the planar bias is applied in the vertex
    // program: depth 5000 and epsilon 0.02 give −0.01.
    putConstants(vo.vertexData, vo.vertexConstantsIndex, {-1 / (directionalMapper().get_depth() * _epsilon)}, 3);
  }
  putConstants(vo.fragmentData, i, {1 - _alpha}, 5);
  if (_usePoint) {
    const auto& light = static_cast<lights::PointLight&>(*_castingLight);
    const auto& p = rt::deref(_castingLight->get_scenePosition());
    putConstants(vo.vertexData, vo.vertexConstantsIndex, {p.x, p.y, p.z, 1 / (std::sqrt(2.0) * light.get_fallOff())});
  }
  // A method activated for a cascade has no sampler of its own: the cascade
  // binds the shared map.
  if (vo.texturesIndex < 0) return;
  // The mapper is asked for its map at each activation, so a replaced depth map is bound without a
  // rebuild.
  auto& mapper = rt::deref(_castingLight->get_shadowMapper());
  rt::deref(rt::deref(stage3DProxy).get_context3D())
      .setTextureAt(vo.texturesIndex, rt::deref(mapper.get_depthMap()).getTextureForStage3D(stage3DProxy));
}

void SimpleShadowMapMethodBase::setRenderState(MethodVO& vo, core::base::IRenderable*, const core::managers::Stage3DProxyPtr&,
                                               const std::shared_ptr<cameras::Camera3D>&) {
  // Point shadows have no projection matrix, and a negative index means that no vertex constants
  // were claimed.
  if (_usePoint || vo.vertexConstantsIndex < 0) return;
  auto& data = rt::deref(vo.vertexData);
  // The matrix starts one register after the data: a recorded index of 20 puts it in floats 24 to
  // 39.
  const auto at = static_cast<std::size_t>(vo.vertexConstantsIndex + 4);
  if (data.size() < at + 16) data.resize(at + 16, 0.0);
  // Transposed so that each register holds one row, since m44 takes the dot product of the
  // position with each register in turn.
  rt::deref(directionalMapper().get_depthProjection()).copyRawDataTo(data, static_cast<int>(at), true);
}

QN_REGISTER_CLASS(SimpleShadowMapMethodBase, "q3d.materials.methods.SimpleShadowMapMethodBase", ShadowMapMethodBase) {
  using M = SimpleShadowMapMethodBase;
  c.ctor<std::shared_ptr<lights::LightBase>>();
  c.prop("depthMapCoordReg", &M::get_depthMapCoordReg, &M::set_depthMapCoordReg);
  using compilation::ShaderRegisterCachePtr;
  c.methodFn("getCascadeFragmentCode", 6, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getCascadeFragmentCode(
        rt::deref(rt::argAt<MethodVOPtr>(a, 0)), rt::deref(rt::argAt<ShaderRegisterCachePtr>(a, 1)), rt::argAt<ShaderRegisterElementPtr>(a, 2),
        rt::argAt<ShaderRegisterElementPtr>(a, 3), rt::argAt<ShaderRegisterElementPtr>(a, 4), rt::argAt<ShaderRegisterElementPtr>(a, 5)));
  });
  c.methodFn("activateForCascade", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<M*>(o)->activateForCascade(rt::deref(rt::argAt<MethodVOPtr>(a, 0)), rt::argAt<core::managers::Stage3DProxyPtr>(a, 1));
    return rt::Dynamic();
  });
  // Members the subclasses use, reachable by name too.
  struct Reach : SimpleShadowMapMethodBase {
    using SimpleShadowMapMethodBase::_depthMapCoordReg;
    using SimpleShadowMapMethodBase::_usePoint;
  };
  c.prop("_depthMapCoordReg", [](SimpleShadowMapMethodBase* o) { return o->*&Reach::_depthMapCoordReg; });
  c.prop("_usePoint", [](SimpleShadowMapMethodBase* o) { return o->*&Reach::_usePoint; });
  using SM = SimpleShadowMapMethodBase;
  // This one is virtual, so the call by name reaches a subclass's planar code; the two vertex
  // methods below are not.
  rt::bindMethod(c, "getPlanarFragmentCode", &SM::getPlanarFragmentCode);
  rt::bindMethod(c, "getPlanarVertexCode", &SM::getPlanarVertexCode);
  rt::bindMethod(c, "getPointVertexCode", &SM::getPointVertexCode);
}

}  // namespace q3d::materials::methods

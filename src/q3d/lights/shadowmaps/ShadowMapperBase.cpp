/*
 * Keeps a light's depth map and runs one render of it, leaving the projection, the drawing and the
 * kind of texture to overrides. The map is made on first need and dropped when its size changes,
 * so the next use makes a new one. _explicitDepthMap tells whose map it is: one handed in is
 * neither disposed nor resized here. A null collector marks a disposed mapper.
 */
#include "q3d/core/traverse/ShadowCasterCollector.h"
#include "q3d/lights/shadowmaps/ShadowMapperBase.h"

#include "nme/errors/Error.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/render/DepthRenderer.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/lights/LightBase.h"
#include "q3d/textures/RenderTexture.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::lights::shadowmaps {

ShadowMapperBase::ShadowMapperBase() : _casterCollector(createCasterCollector()) {}

ShadowMapperBase::~ShadowMapperBase() {
  if (_depthMap && !_explicitDepthMap) _depthMap->dispose();
}

std::shared_ptr<core::traverse::ShadowCasterCollector> ShadowMapperBase::createCasterCollector() {
  return std::make_shared<core::traverse::ShadowCasterCollector>();
}

void ShadowMapperBase::setDepthMap(const TextureProxyPtr& depthMap) {
  // Returning early also protects the mapper's own map: handed back in, it would otherwise be
  // disposed and then kept as a foreign one.
  if (depthMap == _depthMap) return;
  // Has to come before the flag changes, since the flag still describes the old map here.
  if (_depthMap && !_explicitDepthMap) _depthMap->dispose();
  _depthMap = depthMap;
  _explicitDepthMap = depthMap != nullptr;
  // The size outlives the map: after a map 1024 wide and then null, the mapper makes its next own
  // map at 1024.
  if (depthMap) _depthMapSize = depthMap->get_width();
}

const ShadowMapperBase::TextureProxyPtr& ShadowMapperBase::get_depthMap() {
  if (!_depthMap) _depthMap = createDepthTexture();
  return _depthMap;
}

int ShadowMapperBase::set_depthMapSize(int value) {
  // Setting the present size again is accepted even with a map that was handed in; only a real
  // change raises.
  if (value == _depthMapSize) return value;
  if (_explicitDepthMap)
    nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Cannot set depth map size for the current renderer."));
  _depthMapSize = value;
  if (_depthMap) {
    _depthMap->dispose();
    _depthMap = nullptr;
  }
  return value;
}

void ShadowMapperBase::dispose() {
  // This is what get_disposed reads. A second call finds both pointers null and does nothing, and
  // so does the destructor.
  _casterCollector = nullptr;
  if (_depthMap && !_explicitDepthMap) _depthMap->dispose();
  _depthMap = nullptr;
}

void ShadowMapperBase::renderDepthMap(const core::managers::Stage3DProxyPtr& stage3DProxy,
                                      core::traverse::EntityCollector& entityCollector, core::render::DepthRenderer& renderer) {
  // Cleared before the work, so that an updateShadows call made during the render still counts for
  // the next one. Neither update flag is tested here; deciding whether to render is up to the
  // caller.
  _shadowsInvalid = false;
  updateDepthProjection(entityCollector.get_camera());
  if (!_depthMap) _depthMap = createDepthTexture();
  drawDepthMap(_depthMap->getTextureForStage3D(stage3DProxy), rt::deref(entityCollector.scene), renderer);
}

ShadowMapperBase::TextureProxyPtr ShadowMapperBase::createDepthTexture() {
  return std::make_shared<textures::RenderTexture>(_depthMapSize, _depthMapSize);
}

// A subclass has to override both this and drawDepthMap, as renderDepthMap calls the two in every
// run; createDepthTexture has a usable default, a square map.
void ShadowMapperBase::updateDepthProjection(const Camera3DPtr&) { errors::AbstractMethodError::raise(); }

void ShadowMapperBase::drawDepthMap(const nme::display3D::textures::TextureBasePtr&, containers::Scene3D&,
                                    core::render::DepthRenderer&) {
  errors::AbstractMethodError::raise();
}

QN_REGISTER_CLASS(ShadowMapperBase, "q3d.lights.shadowmaps.ShadowMapperBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = ShadowMapperBase;
  c.ctor<>();
  c.prop("autoUpdateShadows", &T::get_autoUpdateShadows, &T::set_autoUpdateShadows);
  c.prop("light", &T::get_light, &T::set_light);
  c.prop("depthMap", &T::get_depthMap);
  c.prop("depthMapSize", &T::get_depthMapSize, &T::set_depthMapSize);
  c.prop("disposed", &T::get_disposed);
  c.field("_casterCollector", &T::_casterCollector);
  c.field("_depthMap", &T::_depthMap, rt::notNull);
  c.field("_depthMapSize", &T::_depthMapSize);
  c.field("_explicitDepthMap", &T::_explicitDepthMap);
  c.field("_autoUpdateShadows", &T::_autoUpdateShadows);
  c.field("_shadowsInvalid", &T::_shadowsInvalid);
  c.method("createCasterCollector", &T::createCasterCollector);
  c.method("updateShadows", &T::updateShadows);
  c.method("setDepthMap", &T::setDepthMap);
  c.method("createDepthTexture", &T::createDepthTexture);
  c.method("updateDepthProjection", &T::updateDepthProjection);
  c.method("dispose", &T::dispose);
  rt::bindMethod(c, "drawDepthMap", &ShadowMapperBase::drawDepthMap);
  rt::bindMethod(c, "renderDepthMap", &ShadowMapperBase::renderDepthMap);
  // _light is protected, and the using-declaration makes it nameable here. The member pointer
  // still belongs to ShadowMapperBase, so it works on a mapper of any subclass.
  struct ReachLight : ShadowMapperBase {
    using ShadowMapperBase::_light;
  };
  c.prop("_light", [](ShadowMapperBase* o) { return (o->*&ReachLight::_light).lock(); });
}

}  // namespace q3d::lights::shadowmaps

/*
 * Draws a point light's depth into the six faces of a cube texture, with one 90-degree camera per
 * face. updateDepthProjection moves the cameras to the light and marks the faces; drawDepthMap
 * then collects and renders the casters of each marked face, so it has to run second. Cameras,
 * lenses and marks share one index, which is also the face number handed to the renderer.
 */
#include "q3d/lights/shadowmaps/CubeMapShadowMapper.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/render/DepthRenderer.h"
#include "q3d/core/traverse/ShadowCasterCollector.h"
#include "q3d/lights/PointLight.h"
#include "q3d/textures/RenderCubeTexture.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::lights::shadowmaps {

CubeMapShadowMapper::CubeMapShadowMapper() : _needsRender(6, false) {
  _depthMapSize = 512;
  initCameras();
}

void CubeMapShadowMapper::initCameras() {
  _depthCameras.clear();
  _lenses.clear();
  // The order of these calls decides which face each camera draws, so reordering them would swap
  // faces of the map.
  addCamera(0, 90, 0);
  addCamera(0, -90, 0);
  addCamera(-90, 0, 0);
  addCamera(90, 0, 0);
  addCamera(0, 0, 0);
  addCamera(0, 180, 0);
}

void CubeMapShadowMapper::addCamera(double rotationX, double rotationY, double rotationZ) {
  auto camera = std::make_shared<cameras::Camera3D>();
  camera->set_rotationX(rotationX);
  camera->set_rotationY(rotationY);
  camera->set_rotationZ(rotationZ);
  auto lens = std::static_pointer_cast<cameras::lenses::PerspectiveLens>(camera->get_lens());
  lens->set_near(0.01);
  // Together with the aspect ratio of 1, 90 degrees each way makes the six views meet at their
  // edges without gap or overlap.
  lens->set_fieldOfView(90);
  _lenses.push_back(lens);
  lens->set_aspectRatio(1);
  _depthCameras.push_back(camera);
}

CubeMapShadowMapper::TextureProxyPtr CubeMapShadowMapper::createDepthTexture() {
  return std::make_shared<textures::RenderCubeTexture>(_depthMapSize);
}

void CubeMapShadowMapper::updateDepthProjection(const Camera3DPtr&) {
  auto light = lightAs<PointLight>();
  const double far = light->get_fallOff();
  const auto& pos = light->get_scenePosition();
  for (std::size_t i = 0; i < _depthCameras.size(); ++i) {
    // The light has faded to nothing at its fall-off distance, so casters past it need no depth.
    rt::deref(_lenses.at(i)).set_far(far);
    rt::deref(_depthCameras[i]).set_position(pos);
    if (i < _needsRender.size()) _needsRender[i] = true;
  }
}

void CubeMapShadowMapper::drawDepthMap(const nme::display3D::textures::TextureBasePtr& target,
                                       containers::Scene3D& scene, core::render::DepthRenderer& renderer) {
  auto& collector = rt::deref(_casterCollector);
  for (std::size_t i = 0; i < _depthCameras.size() && i < _needsRender.size(); ++i) {
    if (!_needsRender[i]) continue;
    collector.set_camera(_depthCameras[i]);
    // One collector serves all the faces in turn, so it is cleared for each camera before the
    // scene is walked again.
    collector.clear();
    scene.traversePartitions(&collector);
    renderer.render(collector, target, nullptr, static_cast<int>(i));
    collector.cleanUp();
  }
}

QN_REGISTER_CLASS(CubeMapShadowMapper, "q3d.lights.shadowmaps.CubeMapShadowMapper", ShadowMapperBase) {
  using T = CubeMapShadowMapper;
  c.ctor<>();
  c.field("_depthCameras", &T::_depthCameras);
  c.field("_lenses", &T::_lenses);
  c.field("_needsRender", &T::_needsRender);
  c.method("initCameras", &T::initCameras);
  c.method("addCamera", &T::addCamera);
}

}  // namespace q3d::lights::shadowmaps

/*
 * Renders a collected scene: shadow maps first, then material passes that go to textures, then the
 * sky box, opaque and blended objects. executeRender() and draw() split the passes between them
 * through the RTT_PASSES and SCREEN_PASSES masks, and drawRenderables() runs those that match.
 * _activeMaterial carries the material in use from one step to the next, and draw() deactivates it
 * at the end. The sky box gets a projection of its own, derived from _rttViewProjectionMatrix.
 */
#include "q3d/core/render/DefaultRenderer.h"

#include <algorithm>
#include <cmath>

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/ShadowMapperBase.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::render {

using nme::display3D::Context3DBlendFactor;
using nme::display3D::Context3DCompareMode;

// The two depth renderers differ in use: _distanceRenderer draws the shadow maps of point lights,
// _depthRenderer those of directional lights.
DefaultRenderer::DefaultRenderer()
    : _distanceRenderer(std::make_shared<DepthRenderer>(false, true)),
      _depthRenderer(std::make_shared<DepthRenderer>()),
      _skyboxProjection(std::make_shared<nme::geom::Matrix3D>()),
      _tempSkyboxMatrix(std::make_shared<nme::geom::Matrix3D>()),
      _skyboxTempVector(std::make_shared<nme::geom::Vector3D>()) {}

void DefaultRenderer::executeRender(traverse::EntityCollector& entityCollector, const TextureBasePtr& target,
                                    const RectanglePtr& scissorRect, int surfaceSelector) {
  // Shadow maps are brought up to date before any material pass of this frame runs.
  updateLights(entityCollector);
  // With a target, the passes that render to textures run here and draw() keeps to SCREEN_PASSES.
  // Without one this step is skipped and draw() takes ALL_PASSES, so no pass is drawn twice.
  if (target) {
    drawRenderables(entityCollector.get_opaqueRenderableHead(), entityCollector, RTT_PASSES);
    drawRenderables(entityCollector.get_blendedRenderableHead(), entityCollector, RTT_PASSES);
  }
  RendererBase::executeRender(entityCollector, target, scissorRect, surfaceSelector);
}

namespace {
template <class Light>
void renderShadows(const std::vector<Light*>& lights, const managers::Stage3DProxyPtr& proxy,
                   traverse::EntityCollector& collector, DepthRenderer& renderer) {
  for (Light* light : lights) {
    const auto& mapper = light->get_shadowMapper();
    // A mapper that does not update by itself is drawn only while its shadows are marked invalid.
    if (light->get_castsShadows() && mapper && (mapper->get_autoUpdateShadows() || mapper->_shadowsInvalid))
      mapper->renderDepthMap(proxy, collector, renderer);
  }
}
}  // namespace

void DefaultRenderer::updateLights(traverse::EntityCollector& entityCollector) {
  renderShadows(entityCollector.get_directionalLights(), _stage3DProxy, entityCollector, *_depthRenderer);
  renderShadows(entityCollector.get_pointLights(), _stage3DProxy, entityCollector, *_distanceRenderer);
}

void DefaultRenderer::draw(traverse::EntityCollector& entityCollector, const TextureBasePtr& target) {
  _context->setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
  if (entityCollector.get_skyBox()) {
    // A material left active by earlier passes is closed first, because the sky box activates a
    // material of its own.
    if (_activeMaterial) _activeMaterial->deactivate(_stage3DProxy);
    _activeMaterial = nullptr;
    // The sky box is drawn without a depth test and without writing depth, so everything drawn
    // after it covers it.
    _context->setDepthTest(false, Context3DCompareMode::ALWAYS);
    drawSkyBox(entityCollector);
  }
  // LESS_EQUAL lets a later pass of the same geometry, which has equal depth, draw over the
  // earlier one.
  _context->setDepthTest(true, Context3DCompareMode::LESS_EQUAL);
  const int which = target ? SCREEN_PASSES : ALL_PASSES;
  drawRenderables(entityCollector.get_opaqueRenderableHead(), entityCollector, which);
  // Blended objects come after the opaque ones, so they mix with a finished picture behind them.
  drawRenderables(entityCollector.get_blendedRenderableHead(), entityCollector, which);
  _context->setDepthTest(false, Context3DCompareMode::LESS_EQUAL);
  if (_activeMaterial) _activeMaterial->deactivate(_stage3DProxy);
  _activeMaterial = nullptr;
}

namespace {
// The pointer serves to tell whether neighbours in the list share a material; it owns nothing.
materials::MaterialBase* materialOf(const traverse::RenderableListItem& item) {
  return rt::deref(item.renderable).get_material().get();
}
}  // namespace

// Handles neighbours with the same material as one run and draws each pass over the whole run
// before the next pass. For A, A, B with two passes in A, pass 0 draws both A items, pass 1 draws
// both again, and then B follows. This keeps the number of pass changes low.
void DefaultRenderer::drawRenderables(traverse::RenderableListItem* item, traverse::EntityCollector& entityCollector,
                                      int which) {
  const auto& camera = entityCollector.get_camera();
  while (item) {
    _activeMaterial = &rt::deref(materialOf(*item));
    // Comes before the pass count is read, so the count reflects the updated material.
    _activeMaterial->updateMaterial(_context);
    const int numPasses = _activeMaterial->get_numPasses();
    traverse::RenderableListItem* next = item;
    // A material without passes draws nothing; its run is passed over.
    for (int j = 0; j < numPasses; ++j) {
      // Every pass starts again at the head of the run.
      next = item;
      const int mask = _activeMaterial->passRendersToTexture(j) ? RTT_PASSES : SCREEN_PASSES;
      if (mask & which) {
        _activeMaterial->activatePass(j, _stage3DProxy, camera);
        do {
          _activeMaterial->renderPass(j, next->renderable, _stage3DProxy, &entityCollector, _rttViewProjectionMatrix);
          next = next->next;
        } while (next && materialOf(*next) == _activeMaterial);
        _activeMaterial->deactivatePass(j, _stage3DProxy);
      } else {
        // A pass that is left out must still walk to the end of the run. Otherwise next would stay
        // at item, and the outer loop would never move on.
        do next = next->next;
        while (next && materialOf(*next) == _activeMaterial);
      }
    }
    if (numPasses == 0) {
      do next = next->next;
      while (next && materialOf(*next) == _activeMaterial);
    }
    item = next;
  }
}

void DefaultRenderer::drawSkyBox(traverse::EntityCollector& entityCollector) {
  base::IRenderable* skyBox = entityCollector.get_skyBox();
  auto material = rt::deref(skyBox).get_material();
  const auto& camera = entityCollector.get_camera();
  updateSkyBoxProjection(rt::deref(camera));
  rt::deref(material).activatePass(0, _stage3DProxy, camera);
  material->renderPass(0, skyBox, _stage3DProxy, &entityCollector, _skyboxProjection);
  material->deactivatePass(0, _stage3DProxy);
}

// Fills _skyboxProjection with the view projection and, if its depth row points along the camera's
// forward direction, replaces that row so that the near plane lies one unit in front of the
// camera. _rttViewProjectionMatrix must be current for the frame.
void DefaultRenderer::updateSkyBoxProjection(cameras::Camera3D& camera) {
  nme::geom::Vector3D& v = *_skyboxTempVector;
  _skyboxProjection->copyFrom(_rttViewProjectionMatrix);
  _skyboxProjection->copyRowTo(2, _skyboxTempVector);
  // Copied out because _skyboxTempVector is used again for row 3 further down.
  const double cx = v.x, cy = v.y, cz = v.z;
  const double length = std::sqrt(cx * cx + cy * cy + cz * cz);
  const nme::geom::Vector3D& camPos = *camera.get_scenePosition();
  // The camera's forward direction in scene space.
  const double* m = camera.sceneMatrix();
  double fx = m[8], fy = m[9], fz = m[10];
  const double fl = std::sqrt(fx * fx + fy * fy + fz * fz);
  // A zero axis cannot be normalized and is left as it is.
  if (fl > 0) {
    fx /= fl;
    fy /= fl;
    fz /= fl;
  }
  // acos is ill-conditioned near 1: the clamp keeps rounding from giving NaN.
  const double cosine = std::clamp((fx * cx + fy * cy + fz * cz) / length, -1.0, 1.0);
  // When the directions differ, the plane built below would not face along the view, so the plain
  // copy of the projection is kept.
  if (std::abs(std::acos(cosine)) > 0.000001) return;
  // Places the plane at distance 1. With the camera at the origin and a depth row of (0, 0, 1.2),
  // cw = -1.2, and 1.2 * z - 1.2 is zero at z = 1.
  const double cw = -(cx * camPos.x + cy * camPos.y + cz * camPos.z + length);
  const double sx = cx >= 0 ? 1 : -1, sy = cy >= 0 ? 1 : -1;
  // The inverse is taken from a copy, since the projection itself is still needed for row 3 and
  // for the result.
  _tempSkyboxMatrix->copyFrom(_skyboxProjection);
  _tempSkyboxMatrix->invert();
  const auto& t = _tempSkyboxMatrix->raw();
  // q = inverse · (sx, sy, 1, 1)
  const double qx = t[0] * sx + t[4] * sy + t[8] + t[12];
  const double qy = t[1] * sx + t[5] * sy + t[9] + t[13];
  const double qz = t[2] * sx + t[6] * sy + t[10] + t[14];
  const double qw = t[3] * sx + t[7] * sy + t[11] + t[15];
  _skyboxProjection->copyRowTo(3, _skyboxTempVector);
  // Scales the plane so that depth equals w at q, the far corner of the view on the side the plane
  // faces. Without this factor the new row would put the far limit in the wrong place.
  const double a = (qx * v.x + qy * v.y + qz * v.z + qw * v.w) / (cx * qx + cy * qy + cz * qz + cw * qw);
  v.x = cx * a;
  v.y = cy * a;
  v.z = cz * a;
  v.w = cw * a;
  _skyboxProjection->copyRowFrom(2, _skyboxTempVector);
}

managers::Stage3DProxyPtr DefaultRenderer::set_stage3DProxy(const managers::Stage3DProxyPtr& value) {
  // The base and both depth renderers must work on the same proxy. The depth renderers are
  // dereferenced here, so they must not have been released by dispose().
  RendererBase::set_stage3DProxy(value);
  rt::deref(_depthRenderer).set_stage3DProxy(value);
  rt::deref(_distanceRenderer).set_stage3DProxy(value);
  return value;
}

void DefaultRenderer::dispose() {
  // A null _depthRenderer marks a renderer already disposed, so a second call does nothing.
  if (!_depthRenderer) return;
  // The base goes first, while both depth renderers still exist, because set_stage3DProxy()
  // dereferences them.
  RendererBase::dispose();
  _depthRenderer->dispose();
  _distanceRenderer->dispose();
  _depthRenderer = nullptr;
  _distanceRenderer = nullptr;
}

QN_REGISTER_CLASS(DefaultRenderer, "q3d.core.render.DefaultRenderer", RendererBase) {
  using T = DefaultRenderer;
  c.ctor<>();
  // The pass constants are used as bit masks: drawRenderables() runs a pass when its mask and the
  // requested one share a bit.
  c.staticField("RTT_PASSES", &T::RTT_PASSES);
  c.staticField("SCREEN_PASSES", &T::SCREEN_PASSES);
  c.staticField("ALL_PASSES", &T::ALL_PASSES);
  c.field("_skyboxProjection", &T::_skyboxProjection, rt::notNull);
  c.field("_depthRenderer", &T::_depthRenderer, rt::notNull);
  c.field("_distanceRenderer", &T::_distanceRenderer, rt::notNull);
  c.prop("_skyboxTempVector", [](const DefaultRenderer* o) -> const auto& { return o->_skyboxTempVector; });
  c.prop("_tempSkyboxMatrix", [](const DefaultRenderer* o) -> const auto& { return o->_tempSkyboxMatrix; });
  using D = DefaultRenderer;
  rt::bindMethod(c, "executeRender", &D::executeRender);
  rt::bindMethod(c, "draw", &D::draw);
  rt::bindMethod(c, "updateLights", &D::updateLights);
  rt::bindMethod(c, "drawRenderables", &D::drawRenderables);
  rt::bindMethod(c, "drawSkyBox", &D::drawSkyBox);
  rt::bindMethod(c, "updateSkyBoxProjection", &D::updateSkyBoxProjection);
  // A plain pointer without ownership, null again once draw() has finished.
  c.prop("_activeMaterial", [](D* o) { return o->_activeMaterial; });
}

}  // namespace q3d::core::render

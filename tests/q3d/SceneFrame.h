#pragma once

// One frame of a 3D scene drawn through the default renderer on a fresh
// headless context, at a chosen fragment precision.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "q3d/Q3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/render/DefaultRenderer.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/MaterialBase.h"

namespace scenetest {

constexpr int S = 64;

// One frame drawn from scratch on a fresh context at the given precision:
// the program cache does not key on precision, so nothing is kept.
class Frame {
 public:
  explicit Frame(bool high) {
    q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH = high;
    context = std::make_shared<nme::display3D::Context3D>();
    context->configureBackBuffer(S, S, 0, true);
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, context);
    camera = std::make_shared<q3d::cameras::Camera3D>();
    scene = q3d::containers::Scene3D::create();
    renderer = std::make_shared<q3d::core::render::DefaultRenderer>();
    renderer->set_stage3DProxy(proxy);
    renderer->set_viewWidth(S);
    renderer->set_viewHeight(S);
    collector = renderer->createEntityCollector();
    collector->set_camera(camera);
  }
  ~Frame() {
    renderer->dispose();
    q3d::core::managers::AGALProgram3DCache::disposeCache();
    context->dispose();
    q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH = false;
  }

  void look(double x, double y, double z) { look(x, y, z, 0, 0, 0); }
  void look(double x, double y, double z, double tx, double ty, double tz) {
    camera->moveTo(x, y, z);
    camera->lookAt(std::make_shared<nme::geom::Vector3D>(tx, ty, tz));
  }

  std::shared_ptr<q3d::entities::Mesh> add(const std::shared_ptr<q3d::core::base::Geometry>& geometry,
                                           const std::shared_ptr<q3d::materials::MaterialBase>& material) {
    auto mesh = std::make_shared<q3d::entities::Mesh>(geometry, material);
    scene->addChild(mesh);
    return mesh;
  }

  // The frame as the renderer's own snapshot takes it.
  nme::display::BitmapDataPtr draw() {
    collector->clear();
    scene->traversePartitions(collector.get());
    auto pixels = std::make_shared<nme::display::BitmapData>(S, S, true, 0);
    renderer->queueSnapshot(pixels);
    renderer->render(*collector);
    return pixels;
  }

  // The pixel that shows a scene point.
  std::pair<int, int> pixelOf(double x, double y, double z) const {
    const auto& m = camera->get_viewProjection()->raw();
    const double v[4] = {x, y, z, 1};
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
    return {static_cast<int>(std::floor((c[0] / c[3] + 1) / 2 * S)), static_cast<int>(std::floor((1 - c[1] / c[3]) / 2 * S))};
  }

  std::shared_ptr<nme::display3D::Context3D> context;
  std::shared_ptr<q3d::core::managers::Stage3DProxy> proxy;
  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::containers::Scene3D> scene;
  std::shared_ptr<q3d::core::render::DefaultRenderer> renderer;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
};

inline int channel(std::uint32_t p, int c) { return static_cast<int>(p >> (8 * c) & 0xFF); }

// Pixels where any colour channel of the two pictures differs by more than `tolerance`.
inline int differing(const nme::display::BitmapData& a, const nme::display::BitmapData& b, int tolerance) {
  int n = 0;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const std::uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
      for (int c = 0; c < 3; ++c)
        if (std::abs(channel(p, c) - channel(q, c)) > tolerance) {
          ++n;
          break;
        }
    }
  return n;
}

}  // namespace scenetest

#pragma once

// What the rendering tests share: a GPU context of a headless stage behind
// the proxy of slot 0, quads to build scenes from, and pixel reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/MaterialBase.h"

namespace rendertest {

using q3d::core::managers::Stage3DProxy;

class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 64;

  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    context = std::make_shared<nme::display3D::Context3D>();
    context->configureBackBuffer(W, H, 0, true);
    proxy = std::make_shared<Stage3DProxy>(0, context);
  }

  void TearDown() override { q3d::core::managers::AGALProgram3DCache::disposeCache(); }

  nme::display::BitmapDataPtr readBack() {
    auto out = std::make_shared<nme::display::BitmapData>(W, H, false, 0);
    context->drawToBitmapData(out);
    return out;
  }

  std::shared_ptr<nme::display3D::Context3D> context;
  std::shared_ptr<Stage3DProxy> proxy;
};

// A w x h quad in its own xy plane, facing -z (the default camera), drawn
// clockwise on screen; texture v runs down from the top edge.
inline std::shared_ptr<q3d::entities::Mesh> quad(double w, double h,
                                                 const std::shared_ptr<q3d::materials::MaterialBase>& material) {
  auto f = [](std::vector<double> v) { return std::make_shared<std::vector<double>>(std::move(v)); };
  auto sub = std::make_shared<q3d::core::base::SubGeometry>();
  const double x = w / 2, y = h / 2;
  sub->updateVertexData(f({-x, y, 0, x, y, 0, x, -y, 0, -x, -y, 0}));
  sub->updateUVData(f({0, 0, 1, 0, 1, 1, 0, 1}));
  sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  auto geometry = std::make_shared<q3d::core::base::Geometry>();
  geometry->addSubGeometry(sub);
  return std::make_shared<q3d::entities::Mesh>(geometry, material);
}

inline int red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xff); }
inline int green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xff); }
inline int blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xff); }

}  // namespace rendertest

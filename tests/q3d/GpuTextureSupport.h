#pragma once

// A headless GPU context for the texture tests, and a read-back of what a
// texture shows: a quad over the whole back buffer samples it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "q3d/core/managers/Stage3DProxy.h"

namespace q3dtest {

using nme::display3D::Context3D;
using nme::display3D::Context3DPtr;

class GpuTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    ctx = std::make_shared<Context3D>();
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, ctx);
  }

  static std::size_t live(const Context3DPtr& c) { return c->nmeRender().liveResources(); }

  // The back buffer of w x h after drawing the texture over all of it with
  // the given sampler flags; `vertex` may compute v0 otherwise.
  nme::display::BitmapDataPtr show(const nme::display3D::textures::TextureBasePtr& texture, int w, int h,
                                   const std::string& fragment = "tex oc, v0, fs0 <2d,nearest,mipnearest>\n",
                                   const std::string& vertex = "mov op, va0\nmov v0, va1\n",
                                   const std::vector<double>& vertexConstants = {}) {
    using nme::display3D::Context3DProgramType;
    using nme::display3D::shaders::AGLSLShaderUtils;
    ctx->configureBackBuffer(w, h, 0, false);
    auto vb = ctx->createVertexBuffer(4, 5);
    vb->uploadFromVector({-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1}, 0, 4);
    auto ib = ctx->createIndexBuffer(6);
    ib->uploadFromVector({0, 1, 2, 0, 2, 3}, 0, 6);
    auto program = ctx->createProgram();
    program->upload(AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, vertex),
                    AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, fragment, true));
    ctx->setProgram(program);
    ctx->setVertexBufferAt(0, vb, 0, nme::display3D::Context3DVertexBufferFormat::FLOAT_3);
    ctx->setVertexBufferAt(1, vb, 3, nme::display3D::Context3DVertexBufferFormat::FLOAT_2);
    if (!vertexConstants.empty()) ctx->setProgramConstantsFromVector(Context3DProgramType::VERTEX, 0, vertexConstants);
    ctx->setTextureAt(0, texture);
    ctx->clear(0, 0, 0, 1);
    ctx->drawTriangles(ib);
    auto out = std::make_shared<nme::display::BitmapData>(w, h, true, 0);
    ctx->drawToBitmapData(out);
    ctx->setTextureAt(0, nullptr);
    ctx->setProgram(nullptr);
    ctx->setVertexBufferAt(0, nullptr);
    ctx->setVertexBufferAt(1, nullptr);
    program->dispose();
    vb->dispose();
    ib->dispose();
    return out;
  }

  Context3DPtr ctx;
  std::shared_ptr<q3d::core::managers::Stage3DProxy> proxy;
};

// A bitmap of the given 0xAARRGGBB pixels, row by row.
inline nme::display::BitmapDataPtr bitmapOf(int w, int h, const std::vector<std::uint32_t>& argb,
                                            bool transparent = true) {
  auto b = std::make_shared<nme::display::BitmapData>(w, h, transparent, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->setPixel32(x, y, argb[static_cast<std::size_t>(y * w + x)]);
  return b;
}

}  // namespace q3dtest

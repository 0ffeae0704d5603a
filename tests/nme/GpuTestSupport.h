#pragma once

// A small headless scene kit over the GL render context: a back buffer, a
// full-screen quad (position va0, texture coordinates va1) and helpers to
// read pixels back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nme/backend/gl/Buffer.h"
#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/backend/gl/GpuTexture.h"
#include "nme/backend/gl/Program.h"
#include "nme/backend/gl/Shader.h"

namespace gputest {

namespace gl = nme::backend::gl;
using Kind = gl::agal::ProgramKind;
using RGBA = std::array<int, 4>;

inline std::string show(const RGBA& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
         std::to_string(c[3]) + ")";
}

class GpuScene : public ::testing::Test {
 protected:
  static constexpr int W = 16, H = 16;

  void SetUp() override {
    if (!gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    ctx = std::make_unique<gl::GpuContext>();
    ctx->configureBackBuffer(W, H, 0, true);
    // Most scenes draw several times at one depth; the depth tests say so themselves.
    ctx->setDepthTest(false, gl::GpuContext::CompareMode::ALWAYS);
    // x, y, z, u, v: a quad over the whole target, clockwise on screen.
    quad = std::make_unique<gl::Buffer>(*ctx, false, 4, 5);
    const float v[] = {-1, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, 1, -1, 0.5f, 1, 1, -1, -1, 0.5f, 0, 1};
    quad->uploadVertices(v, 0, 4);
    quadIndices = indices({0, 1, 2, 0, 2, 3});
  }

  std::unique_ptr<gl::Buffer> indices(const std::vector<std::uint32_t>& ix) {
    auto b = std::make_unique<gl::Buffer>(*ctx, true, static_cast<int>(ix.size()), 0);
    b->uploadIndices(ix.data(), 0, static_cast<int>(ix.size()));
    return b;
  }

  std::unique_ptr<gl::Program> program(const std::string& vertex, const std::string& fragment) {
    auto p = std::make_unique<gl::Program>(*ctx);
    p->upload(gl::Shader::fromAgal(Kind::Vertex, vertex, true), gl::Shader::fromAgal(Kind::Fragment, fragment, true));
    return p;
  }

  void bindQuad() {
    ctx->setVertexBufferAt(0, quad.get(), 0, gl::GpuContext::VertexFormat::FLOAT_3);
    ctx->setVertexBufferAt(1, quad.get(), 3, gl::GpuContext::VertexFormat::FLOAT_2);
  }

  void constants(int stage, int first, const std::vector<float>& v) {
    ctx->setConstants(stage, first, v.data(), static_cast<int>(v.size() / 4));
  }

  // Clears, then draws the quad with the given programs.
  void drawQuad(gl::Program& p) {
    bindQuad();
    ctx->setProgram(&p);
    ctx->drawTriangles(*quadIndices, 0, -1);
  }

  void readBack() { pixels = ctx->readBackBuffer(); }
  RGBA at(int x, int y) const {
    const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * ctx->backBufferWidth() + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
  }
  static bool near(const RGBA& a, const RGBA& b, int tol) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) > tol) return false;
    return true;
  }

  std::unique_ptr<gl::GpuContext> ctx;
  std::unique_ptr<gl::Buffer> quad, quadIndices;
  std::vector<std::uint8_t> pixels;
};

inline const char* const PASS_UV = "mov op, va0\nmov v0, va1\n";

}  // namespace gputest

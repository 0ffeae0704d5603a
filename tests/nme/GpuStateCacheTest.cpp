// Repeated bindings, programs, constants and render states reach GL once:
// the calls are counted through the layer's GL wrapper.

#include "GpuTestSupport.h"

namespace gputest {
namespace {

using VF = gl::GpuContext::VertexFormat;

// Runs real draws on the fixture's context and compares the exact list of GL calls, so a redundant
// call fails a test just as a missing one does.
class GpuStateCache : public GpuScene {
 protected:
  // The GL calls that `f` makes.
  template <class F>
  std::vector<std::string> calls(F f) {
    std::vector<std::string> names;
    gl::glCallLog().names = &names;
    f();
    // names is a local, so the log must stop pointing at it before this function returns.
    gl::glCallLog().names = nullptr;
    return names;
  }

  // Sets a whole frame's worth of state, the way a renderer would each frame. Between calls only
  // red can vary, which changes the single register fc0.
  void frameState(gl::Program& p, gl::GpuTexture& t, float red) {
    ctx->setProgram(&p);
    bindQuad();
    ctx->setTextureAt(0, &t);
    ctx->setSamplerStateAt(0, gl::GpuContext::WrapMode::REPEAT, gl::GpuContext::Filter::LINEAR,
                           gl::GpuContext::MipFilter::MIPNONE);
    ctx->setDepthTest(true, gl::GpuContext::CompareMode::LESS_EQUAL);
    ctx->setBlendFactors(gl::GpuContext::BlendFactor::SOURCE_ALPHA, gl::GpuContext::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    ctx->setCulling(gl::GpuContext::Face::BACK);
    ctx->setColorMask(true, true, true, true);
    ctx->setScissorRectangle(gl::GpuContext::Rect{0, 0, 8, 8});
    // The identity equals its transpose, so the order of rows and columns plays no part here.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ctx->setMatrixConstants(gl::Program::VERTEX, 0, identity, true);
    constants(gl::Program::FRAGMENT, 0, {red, 0.5f, 0.5f, 1});
  }

  const std::vector<std::string> DRAW_ONLY{"glDrawElements"};
};

TEST_F(GpuStateCache, RepeatedStateMakesNoGlCall) {
  auto p = program("m44 op, va0, vc0\nmov v0, va1", "tex ft0, v0, fs0 <2d,nearest>\nmul oc, ft0, fc0");
  gl::GpuTexture tex(*ctx, 2, 2, false, false);
  frameState(*p, tex, 1);
  // This first draw may make any calls it needs; the rounds below must then add nothing but the
  // draw.
  ctx->drawTriangles(*quadIndices, 0, -1);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(calls([&] {
                frameState(*p, tex, 1);
                ctx->drawTriangles(*quadIndices, 0, -1);
              }),
              DRAW_ONLY);
  // A changed constant is one upload of the registers that changed.
  EXPECT_EQ(calls([&] {
              frameState(*p, tex, 0.25f);
              ctx->drawTriangles(*quadIndices, 0, -1);
            }),
            (std::vector<std::string>{"glUniform4fv", "glDrawElements"}));
  // Clearing twice with the same values clears twice and sets nothing.
  ctx->clear(0, 0, 0, 1, 1, 0, 0x4500);
  EXPECT_EQ(calls([&] { ctx->clear(0, 0, 0, 1, 1, 0, 0x4500); }), std::vector<std::string>{"glClear"});
}

TEST_F(GpuStateCache, ProgramsKeepTheirConstantsAcrossSwitches) {
  auto a = program("m44 op, va0, vc0\nmov v0, va1", "mov oc, fc0");
  auto b = program("m44 op, va0, vc0\nmov v0, va1", "mul oc, fc0, fc0");
  bindQuad();
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ctx->setMatrixConstants(gl::Program::VERTEX, 0, identity, true);
  constants(gl::Program::FRAGMENT, 0, {1, 0, 0, 1});
  // In GL uniform values belong to the program, so each program needs the constants once. This
  // loop gives both their first upload.
  for (gl::Program* p : {a.get(), b.get()}) {
    ctx->setProgram(p);
    ctx->drawTriangles(*quadIndices, 0, -1);
  }
  // b was drawn last, so every step here, starting with a, is a real switch. It costs the
  // glUseProgram but no new uniforms.
  for (gl::Program* p : {a.get(), b.get(), a.get()}) {
    EXPECT_EQ(calls([&] {
                ctx->setProgram(p);
                ctx->drawTriangles(*quadIndices, 0, -1);
              }),
              (std::vector<std::string>{"glUseProgram", "glDrawElements"}));
  }
}

TEST_F(GpuStateCache, ResourcesReusingDeletedNamesAreBoundAgain) {
  auto p = program("mov op, va0", "mov oc, fc0");
  constants(gl::Program::FRAGMENT, 0, {0, 1, 0, 1});
  ctx->setProgram(p.get());
  for (int i = 0; i < 2; ++i) {
    // GL hands out the deleted buffer's name again; the cache must not take it for bound.
    gl::Buffer vb(*ctx, false, 3, 3);
    const float v[] = {-1, 1, 0, 1, 1, 0, 1, -1, 0};
    vb.uploadVertices(v, 0, 3);
    auto ib = indices({0, 1, 2});
    // Attribute 0 still refers to the previous round's buffer when round 1 starts, and the new
    // buffer may carry the same GL name.
    ctx->setVertexBufferAt(0, &vb, 0, VF::FLOAT_3);
    // Clears the last round's triangle, so green has to come from the buffers of this round.
    ctx->clear(0, 0, 0, 1, 1, 0, 0x4500);
    ctx->drawTriangles(*ib, 0, -1);
    readBack();
    EXPECT_EQ(show(at(13, 2)), show(RGBA{0, 255, 0, 255})) << "round " << i;
  }
}

}  // namespace
}  // namespace gputest

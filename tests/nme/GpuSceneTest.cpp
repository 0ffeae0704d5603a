// Whole scenes through the render context, and the conventions it fixes:
// row 0 at the top, clip depth 0..1, clockwise front faces, top-left scissor.

#include <limits>

#include "GpuTestSupport.h"
#include "rt/Error.h"
#include "support/TestUtil.h"

namespace gputest {
namespace {

using VF = gl::GpuContext::VertexFormat;
using Face = gl::GpuContext::Face;
using Compare = gl::GpuContext::CompareMode;
using Blend = gl::GpuContext::BlendFactor;
using Wrap = gl::GpuContext::WrapMode;
using Filter = gl::GpuContext::Filter;
using Mip = gl::GpuContext::MipFilter;

// Channels are 0 to 255 in the order r, g, b, a, the order at() reads them in, so these compare
// directly with pixels read back.
const RGBA BLACK{0, 0, 0, 255}, RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255};

// Adds drawing in a single colour to the fixture. The helpers go through the shared context and
// leave its culling, depth, blend and scissor state as the test set it, so a test sets that state
// first and then draws.
class GpuScenes : public GpuScene {
 protected:
  // Triangles of (x, y, z) corners drawn in one colour.
  void drawTriangles(const std::vector<float>& xyz, const std::vector<float>& colour) {
    // Three floats make a vertex, so 18 floats give n = 6, two separate triangles. Nothing is
    // shared between triangles: the indices just count 0 to n - 1, and callers repeat the common
    // corners.
    int n = static_cast<int>(xyz.size() / 3);
    gl::Buffer vb(*ctx, false, n, 3);
    vb.uploadVertices(xyz.data(), 0, n);
    std::vector<std::uint32_t> ix;
    for (int i = 0; i < n; ++i) ix.push_back(static_cast<std::uint32_t>(i));
    auto ib = indices(ix);
    // Built on the first draw of a test and kept. The colour comes from fc0 at each call, so one
    // program serves all colours.
    if (!flat) flat = program("mov op, va0", "mov oc, fc0");
    ctx->setVertexBufferAt(0, &vb, 0, VF::FLOAT_3);
    // A quad drawn earlier may have left its texture coordinates here; the flat program reads va0
    // alone.
    ctx->setVertexBufferAt(1, nullptr, 0, VF::FLOAT_2);
    ctx->setProgram(flat.get());
    constants(gl::Program::FRAGMENT, 0, colour);
    ctx->drawTriangles(*ib, 0, -1);
    // vb is destroyed when this function returns, so the attribute has to let go of it first.
    ctx->setVertexBufferAt(0, nullptr, 0, VF::FLOAT_3);
  }
  // The mask joins the GL bits for colour (0x4000), stencil (0x400) and depth (0x100). Depth goes
  // to 1, the far end, so that a LESS test afterwards accepts nearer geometry.
  void clearBlack() { ctx->clear(0, 0, 0, 1, 1, 0, 0x4500); }

  // As a member of the derived class it is destroyed before the base's ctx, which it was created
  // from.
  std::unique_ptr<gl::Program> flat;
};

TEST_F(GpuScenes, ClipTopIsRowZeroAndScissorCountsFromTheTop) {
  clearBlack();
  // The upper half of clip space, clockwise.
  drawTriangles({-1, 1, 0.5f, 1, 1, 0.5f, 1, 0, 0.5f, -1, 1, 0.5f, 1, 0, 0.5f, -1, 0, 0.5f}, {1, 0, 0, 1});
  // x 1, y 12, width 3, height 2: columns 1 to 3 and rows 12 to 13 from the top. Counted from the
  // bottom, the same rectangle would land on rows 2 and 3. The clear that follows is confined to
  // it.
  ctx->setScissorRectangle(gl::GpuContext::Rect{1, 12, 3, 2});
  ctx->clear(0, 0, 1, 1, 1, 0, 0x4500);
  ctx->setScissorRectangle(std::nullopt);
  readBack();
  // Clip y from 1 down to 0 covers rows 0 to 7 of the 16, so row 7 is the last red one and row 8
  // the first black one.
  EXPECT_EQ(show(at(8, 0)), show(RED));
  EXPECT_EQ(show(at(8, 7)), show(RED));
  EXPECT_EQ(show(at(8, 8)), show(BLACK));
  // Two opposite corners inside the scissor, then one pixel just outside it on the right, above
  // and on the left.
  EXPECT_EQ(show(at(1, 12)), show(BLUE));
  EXPECT_EQ(show(at(3, 13)), show(BLUE));
  EXPECT_EQ(show(at(4, 13)), show(BLACK));
  EXPECT_EQ(show(at(1, 11)), show(BLACK));
  EXPECT_EQ(show(at(0, 12)), show(BLACK));
}

TEST_F(GpuScenes, DepthRunsFromZeroToOne) {
  clearBlack();
  const std::vector<float> full = {-1, 1, 0, 1, 1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, -1, -1, 0};
  // Copies the full-target pair of triangles and replaces every third float, the z. The name hides
  // the fixture's at(x, y), which is why the pixel checks below say this->at.
  auto at = [&](float z) {
    std::vector<float> v = full;
    for (std::size_t i = 2; i < v.size(); i += 3) v[i] = z;
    return v;
  };
  ctx->setDepthTest(true, Compare::LESS);
  // In a clip range of -1 to 1 this depth would be visible, so a black pixel shows that the range
  // starts at 0.
  drawTriangles(at(-0.5f), {1, 1, 1, 1});  // in front of the near plane: clipped
  readBack();
  EXPECT_EQ(show(this->at(8, 8)), show(BLACK));
  // 0.3 is less than the cleared 1, so green is drawn and 0.3 is stored for the draws that follow.
  drawTriangles(at(0.3f), {0, 1, 0, 1});
  drawTriangles(at(0.6f), {1, 0, 0, 1});  // behind: fails LESS
  readBack();
  EXPECT_EQ(show(this->at(8, 8)), show(GREEN));
  // The flag turns depth writes off while the comparison still runs.
  ctx->setDepthTest(false, Compare::GREATER);
  drawTriangles(at(0.6f), {0, 0, 1, 1});  // passes, but leaves the depth at 0.3
  drawTriangles(at(0.4f), {1, 0, 0, 1});  // fails GREATER than 0.3? no: 0.4 > 0.3 passes
  ctx->setDepthTest(true, Compare::LESS);
  drawTriangles(at(0.35f), {1, 1, 0, 1});  // 0.35 is not less than 0.3
  readBack();
  // Red remains only if 0.3 stayed stored. Had the blue draw written 0.6, red at 0.4 would have
  // failed GREATER, and yellow at 0.35 would then have passed LESS.
  EXPECT_EQ(show(this->at(8, 8)), show(RED));
  // Still hidden behind the stored 0.3. After the depth is cleared to 1, the cyan draw at the very
  // same z passes.
  drawTriangles(at(0.99f), {0, 0, 1, 1});
  ctx->clear(0, 0, 0, 1, 1, 0, 256);  // depth only: the colour stays
  drawTriangles(at(0.99f), {0, 1, 1, 1});
  readBack();
  EXPECT_EQ(show(this->at(8, 8)), show(RGBA{0, 255, 255, 255}));
}

TEST_F(GpuScenes, ClockwiseOnScreenIsTheFrontFace) {
  // Both lists hold the same three corners, covering the upper right half of the target. Only the
  // order differs, so a difference in the result can come from the winding alone.
  const std::vector<float> clockwise = {-1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f};
  const std::vector<float> counter = {-1, 1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f};
  struct Case {
    Face cull;
    bool clockwiseShown, counterShown;
  };
  // Each case pairs a culled face with whether the clockwise and the counter-clockwise triangle
  // should still appear: culling BACK keeps the clockwise one, culling FRONT the other.
  for (Case c : {Case{Face::NONE, true, true}, Case{Face::BACK, true, false}, Case{Face::FRONT, false, true},
                 Case{Face::FRONT_AND_BACK, false, false}}) {
    ctx->setCulling(c.cull);
    for (bool cw : {true, false}) {
      clearBlack();
      drawTriangles(cw ? clockwise : counter, {1, 0, 0, 1});
      readBack();
      // Pixel (12, 3) lies well inside the triangle, and the clear before each draw makes a culled
      // triangle read as black, not as the red of the previous round.
      bool shown = at(12, 3) == RED;
      EXPECT_EQ(shown, cw ? c.clockwiseShown : c.counterShown) << "culling " << static_cast<int>(c.cull) << (cw ? " cw" : " ccw");
    }
  }
}

TEST_F(GpuScenes, BlendsWithGlFactorsAndMasksColour) {
  ctx->clear(0, 0, 1, 1, 1, 0, 0x4500);
  ctx->setDepthTest(false, Compare::ALWAYS);
  // Red at alpha 0.6 over opaque blue: red 0.6 * 255 = 153, blue 0.4 * 255 = 102. The factors
  // apply to alpha too: 0.6 * 0.6 + 1 * 0.4 = 0.76, which is 194.
  ctx->setBlendFactors(Blend::SOURCE_ALPHA, Blend::ONE_MINUS_SOURCE_ALPHA);
  drawTriangles({-1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f, -1, -1, 0.5f}, {1, 0, 0, 0.6f});
  readBack();
  EXPECT_TRUE(near(at(8, 8), RGBA{153, 0, 102, 194}, 1)) << show(at(8, 8));
  // ONE and ZERO replace the target outright, so the mask alone decides what changes: white raises
  // green to 255 and the other three channels keep their blended values.
  ctx->setBlendFactors(Blend::ONE, Blend::ZERO);
  ctx->setColorMask(false, true, false, false);
  drawTriangles({-1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f, -1, -1, 0.5f}, {1, 1, 1, 1});
  readBack();
  EXPECT_TRUE(near(at(8, 8), RGBA{153, 255, 102, 194}, 1)) << show(at(8, 8));
  // The mask still lets only green through at this point and is restored afterwards, so four zero
  // channels show that the clear got past it.
  ctx->clear(0, 0, 0, 0, 1, 0, 0x4500);  // clears ignore the colour mask
  ctx->setColorMask(true, true, true, true);
  readBack();
  EXPECT_EQ(show(at(8, 8)), show(RGBA{0, 0, 0, 0}));
  // The cast yields a value that names no factor. Only part of the message is searched for, so the
  // text around it may vary.
  EXPECT_NE(qntest::errorOf([&] { ctx->setBlendFactors(static_cast<Blend>(5), Blend::ONE); }).find("Unknown blend factor 5"),
            std::string::npos);
}

// A 2 x 2 texture over the whole target: its first row lands at the top.
TEST_F(GpuScenes, TextureRowZeroIsTheTop) {
  gl::GpuTexture tex(*ctx, 2, 2, false, false);
  // Rows run from the top: red and green, then blue and white. Stretched over 16 x 16, each texel
  // covers an 8 x 8 block, and the probes at 2 and 13 sit away from the seams.
  const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  tex.uploadRGBA(0, 0, texels, 2, 2);
  auto p = program(PASS_UV, "tex oc, v0, fs0 <2d,nearest,clamp>");
  ctx->setTextureAt(0, &tex);
  clearBlack();
  drawQuad(*p);
  readBack();
  EXPECT_EQ(show(at(2, 2)), show(RED));
  EXPECT_EQ(show(at(13, 2)), show(GREEN));
  EXPECT_EQ(show(at(2, 13)), show(BLUE));
  EXPECT_EQ(show(at(13, 13)), show(RGBA{255, 255, 255, 255}));
}

TEST_F(GpuScenes, PremultipliedSurfacesUploadUnpremultiplied) {
  gl::GpuTexture tex(*ctx, 1, 1, false, false);
  // The stored red is 0x40 = 64 with alpha 0x80 = 128; dividing the alpha out gives 64 * 255 / 128
  // = 127.5, read back as 128. Uploaded unchanged it would read 64.
  const std::uint32_t px = 0x80400000;  // half-transparent, red 0x80 after unpremultiplying
  tex.uploadPremultipliedARGB(0, 0, nme::backend::PixelView{&px, 4, 1, 1});
  auto p = program(PASS_UV, "tex oc, v0, fs0 <2d,nearest>");
  ctx->setTextureAt(0, &tex);
  drawQuad(*p);
  readBack();
  EXPECT_EQ(show(at(8, 8)), show(RGBA{128, 0, 0, 128}));
}

// Mip filtering on a texture with level 0 alone samples level 0, not black.
TEST_F(GpuScenes, MipFilteringUsesOnlyTheLevelsUploaded) {
  gl::GpuTexture tex(*ctx, 64, 64, false, false);
  std::vector<std::uint8_t> green(64 * 64 * 4);
  // The vector starts as zeros, so only green and alpha need setting.
  for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = 255, green[i + 3] = 255;
  tex.uploadRGBA(0, 0, green.data(), 64, 64);
  auto p = program(PASS_UV, "tex oc, v0, fs0 <2d,linear,miplinear,repeat>");
  ctx->setTextureAt(0, &tex);
  drawQuad(*p);
  readBack();
  EXPECT_EQ(show(at(8, 8)), show(GREEN));
  // The count covers the levels uploaded so far, not the seven that a 64 x 64 texture can have.
  EXPECT_EQ(tex.levels(), 1);
  // A full chain makes the levels count; the 16 x 16 target samples level 2.
  std::vector<std::uint8_t> red(64 * 64 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  // Fills level 1 at 32 x 32 down to level 6 at 1 x 1, leaving level 0 green. The quad shrinks 64
  // texels to 16 pixels, a factor of 4 = 2^2, so level 2 is sampled and the result turns red.
  for (int level = 1, s = 32; s >= 1; ++level, s /= 2) tex.uploadRGBA(0, level, red.data(), s, s);
  EXPECT_EQ(tex.levels(), 7);
  drawQuad(*p);
  readBack();
  EXPECT_EQ(show(at(8, 8)), show(RED));
  EXPECT_NE(qntest::errorOf([&] { tex.uploadRGBA(0, 1, red.data(), 16, 16); }).find("Mip level 1 of a 64 x 64 texture is 32 x 32, not 16 x 16"),
            std::string::npos);
  // Levels 0 to 6 exist, so 7 is the first one past the end.
  EXPECT_NE(qntest::errorOf([&] { tex.uploadRGBA(0, 7, red.data(), 1, 1); }).find("does not exist"), std::string::npos);
}

// The context's sampler state wins over the program's flags until the next setProgram.
TEST_F(GpuScenes, SamplerStateOverridesTheProgramUntilTheNextProgram) {
  gl::GpuTexture tex(*ctx, 2, 1, false, false);
  const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  tex.uploadRGBA(0, 0, texels, 2, 1);
  // u runs 0..2 across the target.
  auto p = program("mov op, va0\nadd v0, va1, va1", "tex oc, v0, fs0 <2d,nearest,clamp>");
  ctx->setTextureAt(0, &tex);
  // drawQuad is not used here because it calls setProgram itself, which would drop the sampler
  // state under test.
  bindQuad();
  ctx->setProgram(p.get());
  // Must come after setProgram. Pixel 10 has u = 10.5 / 16 * 2 = 1.3125, which repeats to 0.3125,
  // the red texel, but clamps to the green one.
  ctx->setSamplerStateAt(0, Wrap::REPEAT, Filter::NEAREST, Mip::MIPNONE);
  ctx->drawTriangles(*quadIndices, 0, -1);
  readBack();
  EXPECT_EQ(show(at(10, 8)), show(RED));  // u = 1.3: repeats into the first texel
  // Setting the same program again is enough to bring its own flags back.
  ctx->setProgram(p.get());
  ctx->drawTriangles(*quadIndices, 0, -1);
  readBack();
  EXPECT_EQ(show(at(10, 8)), show(GREEN));  // the program's clamp again
}

TEST_F(GpuScenes, RenderToTextureKeepsTheOrientation) {
  gl::GpuTexture target(*ctx, 8, 8, false, true);
  ctx->setRenderToTexture(&target, true, 0, 0);
  ctx->clear(0, 0, 0, 1, 1, 0, 0x4500);
  ctx->setDepthTest(true, Compare::LESS);
  drawTriangles({-1, 1, 0.5f, 1, 1, 0.5f, 1, 0, 0.5f, -1, 1, 0.5f, 1, 0, 0.5f, -1, 0, 0.5f}, {1, 0, 0, 1});
  // Blue covers the whole target but lies at 0.7, so it fails LESS wherever red already stored 0.5
  // and shows in the lower half only.
  drawTriangles({-1, 1, 0.7f, 1, 1, 0.7f, 1, -1, 0.7f, -1, 1, 0.7f, 1, -1, 0.7f, -1, -1, 0.7f}, {0, 0, 1, 1});
  // The target has to stop being rendered into before it can be sampled.
  ctx->setRenderToBackBuffer();
  auto p = program(PASS_UV, "tex oc, v0, fs0 <2d,nearest,clamp>");
  ctx->setTextureAt(0, &target);
  // The depth test is still LESS, so clearing the back buffer's depth to 1 is what lets the quad
  // at 0.5 pass.
  clearBlack();
  drawQuad(*p);
  readBack();
  EXPECT_EQ(show(at(8, 2)), show(RED));   // the top half, drawn first and nearer
  EXPECT_EQ(show(at(8, 13)), show(BLUE));
  // Sampling the texture while rendering into it is refused.
  ctx->setRenderToTexture(&target, false, 0, 0);
  EXPECT_NE(qntest::errorOf([&] { drawQuad(*p); }).find("also the render target"), std::string::npos);
}

TEST_F(GpuScenes, CubeTexturesSampleTheFaceOfTheDirection) {
  gl::GpuTexture cube(*ctx, 1, 1, true, false);
  // Indexed like dirs below: +x, -x, +y, -y, +z, -z. The face number passed to uploadRGBA follows
  // this order.
  const std::uint8_t colours[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},
                                      {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  for (int f = 0; f < 6; ++f) cube.uploadRGBA(f, 0, colours[f], 1, 1);
  // The direction comes from a constant, not from the quad's coordinates, so the whole target
  // samples one point of one face.
  auto p = program(PASS_UV, "tex oc, fc0, fs0 <cube,linear,miplinear>");
  ctx->setTextureAt(0, &cube);
  const float dirs[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
  for (int f = 0; f < 6; ++f) {
    ctx->setConstants(gl::Program::FRAGMENT, 0, dirs[f], 1);
    drawQuad(*p);
    readBack();
    EXPECT_EQ(show(at(8, 8)), show(RGBA{colours[f][0], colours[f][1], colours[f][2], colours[f][3]})) << "face " << f;
  }
  gl::GpuTexture flat(*ctx, 1, 1, false, false);
  ctx->setTextureAt(0, &flat);
  // Program and texture are set separately, so the mismatch of kinds is reported by the draw.
  EXPECT_NE(qntest::errorOf([&] { drawQuad(*p); }).find("fs0 is sampled as a cube texture but holds a 2D texture"),
            std::string::npos);
}

TEST_F(GpuScenes, AntialiasedBackBufferReadsAndPresents) {
  ctx->configureBackBuffer(W, H, 4, true);
  clearBlack();
  // The slanted edge runs from the top left to the bottom right corner. The probes stay far from
  // it, where multisampling blends no colours.
  drawTriangles({-1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f}, {0, 1, 0, 1});
  readBack();
  EXPECT_EQ(show(at(13, 2)), show(GREEN));
  EXPECT_EQ(show(at(2, 13)), show(BLACK));
  // Reading back is not presenting: the frame stays empty until present().
  EXPECT_TRUE(ctx->presentedFrame().empty());
  ctx->present();
  const auto& frame = ctx->presentedFrame();
  // Fatal on failure, because the lookups below index the frame. It holds one 32-bit value per
  // pixel with alpha in the top byte, at y * W + x.
  ASSERT_EQ(frame.size(), static_cast<std::size_t>(W * H));
  EXPECT_EQ(frame[2 * W + 13], 0xFF00FF00u);
  EXPECT_EQ(frame[13 * W + 2], 0xFF000000u);
}

TEST_F(GpuScenes, DrawingNeedsWhatTheProgramReads) {
  // Reads registers with gaps between them, va3 and fs2, so each message has to name the register
  // itself. The steps below supply one missing piece at a time.
  auto p = program("mov op, va0\nmov v0, va3", "tex oc, v0, fs2 <2d>");
  ctx->setProgram(nullptr);
  EXPECT_EQ(qntest::errorOf([&] { ctx->drawTriangles(*quadIndices, 0, -1); }),
            "drawTriangles needs a program: set an uploaded program first");
  bindQuad();
  ctx->setProgram(p.get());
  EXPECT_EQ(qntest::errorOf([&] { ctx->drawTriangles(*quadIndices, 0, -1); }),
            "The program reads va3 but no vertex buffer is set at index 3");
  ctx->setVertexBufferAt(3, quad.get(), 3, VF::FLOAT_2);
  EXPECT_EQ(qntest::errorOf([&] { ctx->drawTriangles(*quadIndices, 0, -1); }),
            "The program samples fs2 but no texture is set there");
  // Two triangles from index 3 would need 3 + 6 = 9 indices. The texture at fs2 is still unset, so
  // the range is checked before the textures.
  EXPECT_EQ(qntest::errorOf([&] { ctx->drawTriangles(*quadIndices, 3, 2); }),
            "2 triangles from index 3 do not fit an index buffer of 6");
  // The quad has vertices 0 to 3. The texture is bound before this draw so that the bad index is
  // what stops it.
  auto far = indices({0, 1, 4});
  gl::GpuTexture tex(*ctx, 1, 1, false, false);
  ctx->setTextureAt(2, &tex);
  EXPECT_EQ(qntest::errorOf([&] { ctx->drawTriangles(*far, 0, -1); }), "Index 4 is past the 4 vertices of the buffer at va0");
  // Three values from offset 3 would end at 6, past the 5 of a vertex.
  EXPECT_EQ(qntest::errorOf([&] { ctx->setVertexBufferAt(0, quad.get(), 3, VF::FLOAT_3); }),
            "Vertex attribute 0 at offset 3 does not fit a vertex of 5 values");
  EXPECT_EQ(qntest::errorOf([&] { ctx->setVertexBufferAt(1, quadIndices.get(), 0, VF::FLOAT_1); }),
            "An index buffer cannot feed a vertex attribute");
  // The fragment program reads a varying the vertex program never writes.
  gl::Program bad(*ctx);
  // Each stage is valid alone; only upload sees both and can compare the varyings.
  EXPECT_EQ(qntest::errorOf([&] {
              bad.upload(gl::Shader::fromAgal(Kind::Vertex, "mov op, va0\nmov v0, va1", false),
                         gl::Shader::fromAgal(Kind::Fragment, "add oc, v0, v1", false));
            }),
            "The fragment program reads v1, which the vertex program never writes");
}

TEST_F(GpuScenes, HandWrittenGlslFollowsTheRegisterNames) {
  gl::Program p(*ctx);
  p.upload(gl::Shader::fromGlsl(Kind::Vertex,
                                "#version 300 es\nin vec4 va0;\nin vec4 va1;\nout vec2 uv;\n"
                                "void main() { uv = va1.xy; gl_Position = vec4(va0.x, -va0.y, 0.0, 1.0); }\n"),
           gl::Shader::fromGlsl(Kind::Fragment,
                                "#version 300 es\nprecision mediump float;\nuniform vec4 fc[2];\nin vec2 uv;\n"
                                "out vec4 colour;\nvoid main() { colour = fc[1]; }\n"));
  // Eight floats fill registers 0 and 1. The shader returns fc[1], and 0.2 * 255 = 51, 0.4 * 255 =
  // 102 and so on give the expected pixel.
  constants(gl::Program::FRAGMENT, 0, {0, 0, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f});
  drawQuad(p);
  readBack();
  EXPECT_EQ(show(at(8, 8)), show(RGBA{51, 102, 153, 204}));
  // fromGlsl takes no context or program and compiles at once, so the undeclared x is reported
  // right here.
  EXPECT_NE(qntest::errorOf([] { gl::Shader::fromGlsl(Kind::Fragment, "#version 300 es\nvoid main() { x = 1; }"); })
                .find("Fragment shader does not compile"),
            std::string::npos);
}

TEST_F(GpuScenes, DisposeFreesEverythingAndSaysSo) {
  auto p = program(PASS_UV, "mov oc, fc0");
  gl::GpuTexture tex(*ctx, 4, 4, false, false);
  EXPECT_NE(ctx->driverInfo().find("OpenGL ES"), std::string::npos);
  ctx->dispose();
  // The second call must do nothing.
  ctx->dispose();
  EXPECT_EQ(ctx->driverInfo(), "Disposed");
  // Disposing the context reaches the resources made from it. The objects themselves live on until
  // their owners release them, and have to answer calls with an error.
  EXPECT_TRUE(quad->disposed() && p->disposed() && tex.disposed());
  EXPECT_EQ(qntest::errorOf([&] { quad->uploadVertices(nullptr, 0, 0); }), "The vertex buffer has been disposed");
  EXPECT_EQ(qntest::errorOf([&] { ctx->clear(0, 0, 0, 1, 1, 0, 0x4500); }), "The Context3D has been disposed");
  EXPECT_EQ(qntest::errorOf([&] { gl::Buffer b(*ctx, false, 3, 3); }), "The Context3D has been disposed");
  // A new context works beside the disposed one.
  gl::GpuContext other;
  other.configureBackBuffer(4, 4, 0, false);
  other.clear(0, 1, 0, 1, 1, 0, 0x4500);
  EXPECT_EQ(other.readBackBuffer()[1], 255);
}

TEST_F(GpuScenes, UnconfiguredBackBufferDrawsNothing) {
  gl::GpuContext fresh;
  gl::Buffer ib(fresh, true, 3, 0);
  gl::Program p(fresh);
  p.upload(gl::Shader::fromAgal(Kind::Vertex, "mov op, va0", false), gl::Shader::fromAgal(Kind::Fragment, "mov oc, fc0", false));
  fresh.setProgram(&p);
  // Without a back buffer, clear and present pass quietly and both pixel results come back empty.
  fresh.clear(1, 1, 1, 1, 1, 0, 0x4500);
  fresh.present();
  EXPECT_TRUE(fresh.readBackBuffer().empty());
  EXPECT_TRUE(fresh.presentedFrame().empty());
  // Position 0 means that the message begins with this text.
  EXPECT_EQ(qntest::errorOf([&] { fresh.configureBackBuffer(-1, 4, 0, false); }).find("Back buffer size -1 x 4"), 0u);
}

// Ranges from scripts whose ends would overflow an int are out of range,
// not wrapped round into range (which wrote and read past the buffers).
TEST_F(GpuScenes, RangesNearTheIntLimitAreRefused) {
  constexpr int BIG = std::numeric_limits<int>::max();
  const float f[64] = {};
  const std::uint32_t ix[3] = {0, 1, 2};
  // BIG + 1 does not fit an int. Wrapped, it would be negative and slip under a check of the form
  // start + count <= size.
  EXPECT_THROW(quad->uploadVertices(f, BIG, 1), rt::Error);
  EXPECT_THROW(quadIndices->uploadIndices(ix, BIG, 1), rt::Error);
  EXPECT_THROW(quadIndices->uploadIndices(ix, 1, BIG), rt::Error);
  EXPECT_THROW(ctx->setConstants(gl::Program::VERTEX, BIG, f, 1), rt::Error);
  EXPECT_THROW(ctx->setConstants(gl::Program::FRAGMENT, 1, f, BIG), rt::Error);
  EXPECT_THROW(ctx->setVertexBufferAt(0, quad.get(), BIG, VF::FLOAT_2), rt::Error);
  auto p = program(PASS_UV, "mov oc, fc0");
  ctx->setProgram(p.get());
  ctx->setVertexBufferAt(0, quad.get(), 0, VF::FLOAT_3);
  ctx->setVertexBufferAt(1, quad.get(), 3, VF::FLOAT_2);
  // BIG / 3 + 1 triangles overflow when multiplied by 3. In the next call the product still fits,
  // at BIG - 1, and adding the start of 3 is what overflows.
  EXPECT_THROW(ctx->drawTriangles(*quadIndices, 0, BIG / 3 + 1), rt::Error);
  EXPECT_THROW(ctx->drawTriangles(*quadIndices, 3, BIG / 3), rt::Error);
  // A start past the end is refused even for zero triangles.
  EXPECT_THROW(ctx->drawTriangles(*quadIndices, 7, 0), rt::Error);
  ctx->drawTriangles(*quadIndices, 0, 2);

  gl::GpuTexture tex(*ctx, 256, 256, false, false);
  const std::uint8_t px[4] = {};
  // 256 is 2^8, so the levels are 0 to 8 and 9 is the first missing one. 40 is more than the width
  // of an int, so a size found by shifting must not be computed before the check.
  for (int level : {-1, 9, 40, BIG})
    EXPECT_EQ(qntest::errorOf([&] { tex.uploadRGBA(0, level, px, 1, 1); }),
              "Mip level " + std::to_string(level) + " does not exist in a 256 x 256 texture");
  tex.uploadRGBA(0, 8, px, 1, 1);
}

}  // namespace
}  // namespace gputest

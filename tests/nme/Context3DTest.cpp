// The Stage3D-style context as the 3D engine and Lua scripts reach it: by
// name through reflection, with the platform's bitmaps, events and stage.

#include <cairo.h>
#include <gtest/gtest.h>

#include "nme/backend/gl/Device.h"
#include "nme/backend/window/SoftwareCompositor.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/render/FramePainter.h"
#include "nme/display3D/Compositor.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "nme/events/Event.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "support/TestUtil.h"

namespace {

using namespace nme;
using rt::Dynamic;
using display3D::Context3DProgramType;

// Boxes each number separately, which gives the array the form a script would pass.
Dynamic numbers(std::vector<double> v) {
  std::vector<Dynamic> items(v.begin(), v.end());
  return rt::makeArray(std::move(items));
}

// Looks the method up by name on each call, so a name missing from the class's reflection data
// shows up in the tests.
Dynamic call(const Dynamic& o, const char* method, std::vector<Dynamic> args = {}) {
  return rt::Reflect::callMethod(o, rt::Reflect::field(o, method), args);
}

// The context takes such enum values as well as their string names, for example "vertex"; the
// tests mix both forms.
Dynamic enumValue(const char* e, const char* ctor) { return rt::EnumInfo::byName(e)->createByName(ctor); }

// Gives each test its own 64 x 48 stage with a context already requested. The tests drive the
// context by name through the Dynamic and use the typed pointer where they need C++ access.
class Context3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body, so the bodies can rely on a context. TearDown still
    // runs.
    if (!backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    // Installed before the request below, which needs a way to make a context; TearDown clears the
    // factory again.
    display3D::installGpuLayer();
    stage = std::make_shared<display::Stage>(64, 48);
    s3d = stage->get_stage3Ds().at(0);
    s3d->requestContext3D("AUTO");
    ctx = s3d->nmeContext3D();
    ASSERT_TRUE(ctx);
    // Refers to the same context as ctx, so state set through one is seen through the other.
    c = Dynamic(ctx);
  }

  // A quad over the whole back buffer (x, y, z) and its program, all by name.
  void makeQuad(const char* fragment) {
    // Four corners of three numbers, clockwise from the top left. The back buffer is left to the
    // caller to configure.
    vb = call(c, "createVertexBuffer", {4, 3});
    call(vb, "uploadFromVector", {numbers({-1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0}), 0, 4});
    ib = call(c, "createIndexBuffer", {6});
    call(ib, "uploadFromVector", {numbers({0, 1, 2, 0, 2, 3}), 0, 6});
    Dynamic utils = rt::ClassInfo::byName("nme.display3D.shaders.AGLSLShaderUtils")->value();
    // m44 multiplies the position by the matrix in vc0 to vc3, so that matrix must be set before
    // drawing, as draw does.
    Dynamic vs = call(utils, "createShader", {enumValue("nme.display3D.Context3DProgramType", "VERTEX"), "m44 op, va0, vc0\n", false});
    Dynamic fs = call(utils, "createShader", {enumValue("nme.display3D.Context3DProgramType", "FRAGMENT"), fragment, false});
    program = call(c, "createProgram");
    call(program, "upload", {vs, fs});
  }
  // Needs makeQuad first. The colour is red, green, blue and alpha from 0 to 1 and becomes fc0;
  // clearing and presenting stay with the caller.
  void draw(const std::vector<double>& colour) {
    call(c, "setProgram", {program});
    call(c, "setVertexBufferAt", {0, vb, 0, "float3"});
    // An identity matrix, so the corners at -1 and 1 land exactly on the edges of the target.
    call(c, "setProgramConstantsFromMatrix", {"vertex", 0, numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), true});
    call(c, "setProgramConstantsFromVector", {enumValue("nme.display3D.Context3DProgramType", "FRAGMENT"), 0, numbers(colour), 1});
    // Starts at index 0, and -1 stands for all triangles in the buffer.
    call(c, "drawTriangles", {ib, 0, -1});
  }

  // Other tests of this binary expect no GPU layer installed.
  void TearDown() override { display::Stage3D::setContextFactory(nullptr); }

  std::shared_ptr<display::Stage> stage;
  display::Stage3DPtr s3d;
  display3D::Context3DPtr ctx;
  Dynamic c, vb, ib, program;
};

TEST_F(Context3DTest, RequestCreatesStoresAndAnnouncesInsideTheCall) {
  EXPECT_EQ(&ctx->classInfo(), rt::ClassInfo::byName("nme.display3D.Context3D"));
  EXPECT_TRUE(ctx->classInfo().isSubclassOf(*rt::ClassInfo::byName("nme.events.EventDispatcher")));
  std::vector<display3D::Context3D*> seen;
  // Records what the stage slot holds during the event, which shows that the new context is stored
  // before it is announced.
  s3d->addEventListener(events::Event::CONTEXT3D_CREATE, [&](events::Event&) { seen.push_back(s3d->nmeContext3D().get()); });
  s3d->requestContext3D("SOFTWARE");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], s3d->nmeContext3D().get());
  // The fixture still holds the first context, so its address cannot have been reused for the
  // second.
  EXPECT_NE(seen[0], ctx.get());
  EXPECT_NE(rt::Reflect::field(c, "driverInfo").asString().find("OpenGL ES"), std::string::npos);
}

// The GPU picker's read-back: one pixel at the top left of the back buffer,
// id colours with alpha 0, into an opaque 1 x 1 bitmap.
TEST_F(Context3DTest, PicksThroughAOnePixelScissorAndBitmapReadBack) {
  call(c, "configureBackBuffer", {64, 48, 0, true});
  makeQuad("mov oc, fc0\n");
  // Set before the clear, because the scissor limits clearing as well as drawing.
  call(c, "setScissorRectangle", {Dynamic(std::make_shared<geom::Rectangle>(0, 0, 1, 1))});
  call(c, "clear", {0, 0, 0, 1});
  call(c, "setBlendFactors", {1, 0});
  call(c, "setDepthTest", {true, 4});
  // 1/255 and 7/255 are stored as the bytes 1 and 7, which gives 0x000107 below. Blending must not
  // scale them by the alpha of 0, or the id would be lost.
  draw({0, 1.0 / 255, 7.0 / 255, 0});
  auto bmd = std::make_shared<display::BitmapData>(1, 1, false, 0);
  call(c, "drawToBitmapData", {Dynamic(bmd)});
  EXPECT_EQ(bmd->getPixel(0, 0), 0x000107u);
  // Outside the scissor nothing was drawn or cleared.
  call(c, "setScissorRectangle", {Dynamic()});
  auto whole = std::make_shared<display::BitmapData>(64, 48, true, 0);
  ctx->drawToBitmapData(whole);
  // The clear had alpha 1 and would have left 0xFF000000 here; 0 shows that the neighbours to the
  // right and below were not touched.
  EXPECT_EQ(whole->getPixel32(1, 0), 0u);
  EXPECT_EQ(whole->getPixel32(0, 1), 0u);
}

TEST_F(Context3DTest, BitmapTexturesAndTranslationMatrices) {
  ctx->configureBackBuffer(16, 16, 0, false);
  auto bmd = std::make_shared<display::BitmapData>(2, 2, true, 0);
  bmd->setPixel32(0, 0, 0xFFFF0000);
  bmd->setPixel32(1, 0, 0xFF00FF00);
  bmd->setPixel32(0, 1, 0xFF0000FF);
  // The one translucent texel, whose alpha of 0x80 must come through both the upload and the
  // read-back.
  bmd->setPixel32(1, 1, 0x80FFFFFF);
  Dynamic tex = call(c, "createTexture", {2, 2, enumValue("nme.display3D.Context3DTextureFormat", "BGRA"), false});
  call(tex, "uploadFromBitmapData", {Dynamic(bmd), 0});
  vb = call(c, "createVertexBuffer", {4, 5});
  // Each vertex holds x, y, z and then u, v, which is why the second attribute below starts at
  // offset 3.
  call(vb, "uploadFromVector", {numbers({-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1}), 0, 4});
  ib = call(c, "createIndexBuffer", {6});
  call(ib, "uploadFromVector", {numbers({0, 1, 2, 0, 2, 3}), 0, 6});
  auto vs = display3D::shaders::AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, "m44 op, va0, vc0\nmov v0, va1");
  auto fs = display3D::shaders::AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, "tex oc, v0, fs0 <2d,nearest>", true);
  program = call(c, "createProgram");
  call(program, "upload", {Dynamic(vs), Dynamic(fs)});
  call(c, "setProgram", {program});
  call(c, "setVertexBufferAt", {0, vb, 0, enumValue("nme.display3D.Context3DVertexBufferFormat", "FLOAT_3")});
  call(c, "setVertexBufferAt", {1, vb, 3, enumValue("nme.display3D.Context3DVertexBufferFormat", "FLOAT_2")});
  call(c, "setTextureAt", {0, tex});
  // Column-major, translation in elements 12 to 14: moved right by half the width.
  Dynamic shift = numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1});
  // Clip space is 2 units wide, so 0.5 is 4 of the 16 pixels and the quad starts at x = 4 with its
  // texel border at x = 12. That puts x = 2 outside, x = 6 in the left texel and x = 14 in the
  // right one.
  call(c, "setProgramConstantsFromMatrix", {"vertex", 0, shift, true});
  call(c, "clear", {0, 0, 0, 1});
  call(c, "drawTriangles", {ib});
  auto out = std::make_shared<display::BitmapData>(16, 16, true, 0);
  ctx->drawToBitmapData(out);
  EXPECT_EQ(out->getPixel32(2, 2), 0xFF000000u);  // left of the moved quad: cleared
  EXPECT_EQ(out->getPixel32(6, 2), 0xFFFF0000u);
  EXPECT_EQ(out->getPixel32(14, 2), 0xFF00FF00u);
  EXPECT_EQ(out->getPixel32(6, 13), 0xFF0000FFu);
  EXPECT_EQ(out->getPixel32(14, 13) >> 24, 0x80u);
  // The same through a Matrix3D: moved left by half the width instead.
  auto left = std::make_shared<geom::Matrix3D>(std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5, 0, 0, 1});
  // Now the quad runs from x = -4 to 12 with its texel border at x = 4, so x = 2 shows the left
  // texel and x = 13 the clear colour.
  call(c, "setProgramConstantsFromMatrix", {"vertex", 0, Dynamic(left), true});
  call(c, "clear", {0, 0, 0, 1});
  call(c, "drawTriangles", {ib});
  ctx->drawToBitmapData(out);
  EXPECT_EQ(out->getPixel32(2, 2), 0xFFFF0000u);
  EXPECT_EQ(out->getPixel32(13, 2), 0xFF000000u);
  // Compressed textures take no content and still sample.
  Dynamic packed = call(c, "createTexture", {2, 2, "compressed", false});
  call(packed, "uploadCompressedTextureFromByteArray", {Dynamic(), 0});
  call(c, "setTextureAt", {0, packed});
  // No pixel is compared: the test only asks that the draw goes through without an error.
  call(c, "drawTriangles", {ib});
}

TEST_F(Context3DTest, AssemblerBytecodeUploadsAndBadTextNamesTheLine) {
  Dynamic asmb = Dynamic(rt::ClassInfo::byName("nme.utils.AGALMiniAssembler")->createInstance({}));
  Dynamic vcode = call(asmb, "assemble", {"vertex", "m44 op, va0, vc0"});
  Dynamic fcode = call(asmb, "assemble", {enumValue("nme.display3D.Context3DProgramType", "FRAGMENT"), "mov oc, fc0"});
  // The property holds the result of the latest assemble call, here the fragment code.
  EXPECT_TRUE(rt::Reflect::field(asmb, "agalcode") == fcode);
  EXPECT_EQ(call(vcode, "readUnsignedByte").asInt(), 0xA0);
  // The check above read one byte and moved the position; this puts it back to the start before
  // the upload.
  rt::Reflect::setField(vcode, "position", 0);
  ctx->configureBackBuffer(8, 8, 0, false);
  makeQuad("mov oc, fc0");
  // Replaces the program that makeQuad built from text; the buffers stay in use.
  call(program, "upload", {vcode, fcode});
  draw({0, 0.2, 0, 1});
  auto out = std::make_shared<display::BitmapData>(8, 8, false, 0);
  ctx->drawToBitmapData(out);
  // 0.2 * 255 is 51, or 0x33, in the green byte.
  EXPECT_EQ(out->getPixel(4, 4), 0x003300u);

  // The first line is valid, so the message must count to the second one and quote it.
  std::string e = qntest::errorOf([&] { call(asmb, "assemble", {"fragment", "tex ft0, v0, fs0 <2d>\nmov oc, ft9 ft1"}); });
  EXPECT_EQ(e, "AGAL fragment program, line 2 (\"mov oc, ft9 ft1\"): unexpected \"ft1\" after the operands");
  // The assembler also keeps the message it threw, for callers that look at the property instead.
  EXPECT_EQ(rt::Reflect::field(asmb, "error").asString(), e);
  EXPECT_NE(qntest::errorOf([&] {
              display3D::shaders::AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, "mov op, va0\nm44 vt0 va0");
            }).find("line 2"),
            std::string::npos);
}

TEST_F(Context3DTest, RenderMethodsRunEachFrameAndPresentedFramesCompositeAtTheirPlace) {
  ctx->configureBackBuffer(4, 3, 0, false);
  int calls = 0;
  call(c, "setRenderMethod", {rt::makeFunction(
                                  [&](rt::DynamicArgs) {
                                    ++calls;
                                    // The method runs inside renderGpuLayers and has to present,
                                    // since a layer without a presented frame is not listed.
                                    ctx->clear(1, 0, 0, 0.5);  // alpha is not shown: the layer is opaque
                                    ctx->present();
                                    return Dynamic();
                                  },
                                  1)});
  s3d->x = 2;
  s3d->y = 1;
  EXPECT_TRUE(display3D::gpuLayers(*stage).empty());  // nothing presented yet
  display3D::renderGpuLayers(*stage);
  EXPECT_EQ(calls, 1);
  stage->color = 0x0000FF;  // the stage colour goes under the GPU layer
  display::render::FramePainter painter;
  painter.paint(*stage, display3D::gpuLayers(*stage));
  backend::PixelView window = painter.frame(stage->color).pixels;
  auto px = [&](int x, int y) { return window.row(y)[x]; };
  // The 4 x 3 layer at (2, 1) covers x 2 to 5 and y 1 to 3. The probes take its first and last
  // pixel and the neighbours just outside, which show the blue stage.
  EXPECT_EQ(px(1, 1), 0xFF0000FFu);
  EXPECT_EQ(px(2, 1), 0xFFFF0000u);
  EXPECT_EQ(px(5, 3), 0xFFFF0000u);
  EXPECT_EQ(px(6, 3), 0xFF0000FFu);
  EXPECT_EQ(px(5, 4), 0xFF0000FFu);
  s3d->visible = false;
  EXPECT_TRUE(display3D::gpuLayers(*stage).empty());
  call(c, "removeRenderMethod");
  display3D::renderGpuLayers(*stage);
  EXPECT_EQ(calls, 1);
}

// As the engine's context proxy sees a lost device: the old context reads
// "Disposed", its resources are gone, and the next frame announces a new one.
// A layer as large as the stage hides the stage colour; moved off the
// corner it shows it again. Solid and translucent 2D content lies over it.
TEST_F(Context3DTest, TheDisplayListLiesOverALayerThatCoversTheStage) {
  ctx->configureBackBuffer(64, 48, 0, false);
  ctx->clear(0, 1, 0, 0.25);  // the alpha is not shown
  ctx->present();
  stage->color = 0x0000FF;
  auto box = [&](double x, double y, std::uint32_t colour, double alpha) {
    auto s = std::make_shared<display::Sprite>();
    s->get_graphics()->beginFill(colour, alpha);
    s->get_graphics()->drawRect(x, y, 8, 8);
    stage->addChild(s);
  };
  box(10, 10, 0xFF0000, 1);
  // Half white over the green layer gives 127.5 in red and blue and 255 in green; the tolerance of
  // 1.5 below allows for rounding.
  box(30, 20, 0xFFFFFF, 0.5);
  display::render::FramePainter painter;
  auto paint = [&] {
    painter.paint(*stage, display3D::gpuLayers(*stage));
    return painter.frame(stage->color).pixels;
  };
  backend::PixelView window = paint();
  // Captures window by reference, so after the second paint the same lambda reads the new picture.
  auto px = [&](int x, int y) { return window.row(y)[x]; };
  EXPECT_EQ(px(0, 0), 0xFF00FF00u);
  EXPECT_EQ(px(63, 47), 0xFF00FF00u);
  EXPECT_EQ(px(12, 12), 0xFFFF0000u);
  const std::uint32_t half = px(33, 23);
  EXPECT_EQ(half >> 24, 0xFFu);
  EXPECT_NEAR(double((half >> 16) & 0xFF), 127.5, 1.5) << std::hex << half;
  EXPECT_EQ((half >> 8) & 0xFF, 0xFFu);
  EXPECT_NEAR(double(half & 0xFF), 127.5, 1.5);

  // Only the layer moves: columns 0 to 7 now show the stage colour, while the red box stays where
  // it was.
  s3d->x = 8;
  window = paint();
  EXPECT_EQ(px(2, 2), 0xFF0000FFu);
  EXPECT_EQ(px(8, 2), 0xFF00FF00u);
  EXPECT_EQ(px(12, 12), 0xFFFF0000u);

  // The layer's alpha left nothing translucent: the window copies the frame,
  // and the copy looks like the frame blended over the stage colour.
  backend::Frame frame = painter.frame(stage->color);
  EXPECT_TRUE(frame.opaque);
  backend::SoftwareCompositor copied, blended;
  copied.composite(frame, 64, 48);
  // Clearing the flag sends the same pixels down the blending path, so the two compositors differ
  // in nothing but that.
  frame.opaque = false;
  blended.composite(frame, 64, 48);
  cairo_surface_t* a = copied.image();
  cairo_surface_t* b = blended.image();
  for (int y = 0; y < 48; ++y) {
    // Rows are found through the stride, which cairo may make longer than the width times 4 bytes.
    auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
    auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
    // The mask drops the top byte, so only the colours have to agree.
    for (int x = 0; x < 64; ++x) ASSERT_EQ(ra[x] & 0xFFFFFF, rb[x] & 0xFFFFFF) << x << "," << y;
  }
}

TEST_F(Context3DTest, LostContextIsDisposedThenReplacedOnTheNextFrame) {
  // Made before the loss, to show that losing the context also disposes what it created.
  Dynamic buffer = call(c, "createVertexBuffer", {3, 3});
  int announced = 0;
  // Added after SetUp's request, so it counts only the replacement.
  s3d->addEventListener(events::Event::CONTEXT3D_CREATE, [&](events::Event&) { ++announced; });
  s3d->nmeLoseContext();
  // The lost context stays in its slot until the next frame, so holders can still ask it for its
  // state.
  EXPECT_EQ(s3d->nmeContext3D(), ctx);
  EXPECT_EQ(rt::Reflect::field(c, "driverInfo").asString(), "Disposed");
  EXPECT_EQ(qntest::errorOf([&] { call(buffer, "uploadFromVector", {numbers({0, 0, 0}), 0, 1}); }),
            "The vertex buffer has been disposed");
  EXPECT_EQ(qntest::errorOf([&] { call(c, "clear"); }), "The Context3D has been disposed");
  call(c, "dispose");  // disposing a lost context again is quiet
  display3D::renderGpuLayers(*stage);
  EXPECT_EQ(announced, 1);
  auto fresh = s3d->nmeContext3D();
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, ctx);
  EXPECT_NE(fresh->get_driverInfo(), "Disposed");
  // A second frame finds a working context and must neither replace nor announce it again.
  display3D::renderGpuLayers(*stage);
  EXPECT_EQ(announced, 1);
}

}  // namespace

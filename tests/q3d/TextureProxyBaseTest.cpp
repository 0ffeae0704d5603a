// Texture assets on a real headless GPU context: one GPU texture per
// Stage3D slot, made and filled on first use, filled again after a content
// change, remade after a size change or a lost context, none leaked.

#include <gtest/gtest.h>

#include "GpuTextureSupport.h"
#include "nme/display3D/textures/Texture.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"
#include "q3d/textures/RenderCubeTexture.h"
#include "q3d/textures/RenderTexture.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Error.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

namespace {

using namespace q3d::textures;
using nme::display::BitmapData;
using nme::display3D::Context3D;
using q3d::core::managers::Stage3DProxy;
using q3dtest::bitmapOf;

std::string errorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.what();
  }
  return "(no error)";
}

const char* const POWER_OF_2 = "Invalid bitmapData: Width and height must be power of 2 and cannot exceed 2048";

class TextureProxyBaseTest : public q3dtest::GpuTextureTest {};

TEST_F(TextureProxyBaseTest, BitmapTextureIsMadeOnFirstUseAndShowsItsPixels) {
  auto bmd = bitmapOf(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  auto texture = std::make_shared<BitmapTexture>(bmd);
  EXPECT_EQ(texture->get_width(), 2);
  EXPECT_TRUE(texture->get_hasMipMaps());
  EXPECT_EQ(texture->get_assetType(), "texture");
  const std::size_t before = live(ctx);
  auto gpu = texture->getTextureForStage3D(proxy);
  ASSERT_TRUE(gpu);
  EXPECT_EQ(live(ctx), before + 1);
  EXPECT_EQ(texture->getTextureForStage3D(proxy), gpu);  // same context: the same texture
  EXPECT_EQ(texture->dirtyContext(0), ctx);

  // Drawing into the bitmap later reaches the GPU only when it is set again.
  bmd->setPixel32(0, 0, 0xFF000000);
  texture->invalidateContent();
  EXPECT_EQ(texture->getTextureForStage3D(proxy), gpu);  // filled again, not remade
  auto shown = show(gpu, 2, 2);
  EXPECT_EQ(shown->getPixel32(0, 0), 0xFFFF0000u);
  EXPECT_EQ(shown->getPixel32(1, 0), 0xFF00FF00u);
  EXPECT_EQ(shown->getPixel32(0, 1), 0xFF0000FFu);
  EXPECT_EQ(live(ctx), before + 1);

  // A new bitmap of the same size: the same texture, the new pixels.
  texture->set_bitmapData(bitmapOf(2, 2, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030}));
  EXPECT_EQ(texture->getTextureForStage3D(proxy), gpu);
  EXPECT_EQ(show(gpu, 2, 2)->getPixel32(1, 1), 0xFF102030u);

  // Another size: the old texture is released and a new one made.
  texture->set_bitmapData(bitmapOf(4, 2, std::vector<std::uint32_t>(8, 0xFFFFFFFF)));
  EXPECT_EQ(live(ctx), before);
  auto wider = texture->getTextureForStage3D(proxy);
  EXPECT_NE(wider, gpu);
  EXPECT_EQ(wider->nmeTexture().width(), 4);
  EXPECT_EQ(live(ctx), before + 1);

  texture->dispose();
  EXPECT_EQ(live(ctx), before);
  // A use after dispose makes a fresh texture rather than handing back the released one.
  auto again = texture->getTextureForStage3D(proxy);
  EXPECT_FALSE(again->nmeTexture().disposed());
  texture->dispose();
}

TEST_F(TextureProxyBaseTest, SlotsAndContextsEachGetTheirOwnTextureAndNoneLeaks) {
  auto texture = std::make_shared<BitmapTexture>(std::make_shared<BitmapData>(4, 4));
  auto other = std::make_shared<Context3D>();
  auto proxy1 = std::make_shared<Stage3DProxy>(1, other);
  auto t0 = texture->getTextureForStage3D(proxy);
  auto t1 = texture->getTextureForStage3D(proxy1);
  EXPECT_NE(t0, t1);
  EXPECT_EQ(t1->nmeTexture().context(), &other->nmeRender());

  // Slot 0 loses its context; a new one takes its place.
  auto replacement = std::make_shared<Context3D>();
  proxy->setContext3D(replacement);
  ctx->dispose();
  auto t0b = texture->getTextureForStage3D(proxy);
  EXPECT_NE(t0b, t0);
  EXPECT_TRUE(t0->nmeTexture().disposed());
  EXPECT_EQ(live(replacement), 1u);
  EXPECT_EQ(texture->getTextureForStage3D(proxy1), t1);  // the other slot is untouched

  // A context replaced while the old one still lives: the old texture is released in it.
  auto third = std::make_shared<Context3D>();
  proxy1->setContext3D(third);
  texture->getTextureForStage3D(proxy1);
  EXPECT_EQ(live(other), 0u);
  EXPECT_EQ(live(third), 1u);

  texture->dispose();
  EXPECT_EQ(live(replacement), 0u);
  EXPECT_EQ(live(third), 0u);
}

TEST_F(TextureProxyBaseTest, SizesThatAreRefusedLeaveTheTextureAsItWas) {
  auto first = std::make_shared<BitmapData>(256, 64);
  auto texture = std::make_shared<BitmapTexture>(first, false);  // sides need not be equal
  EXPECT_FALSE(texture->get_hasMipMaps());
  auto gpu = texture->getTextureForStage3D(proxy);
  for (auto [w, h] : {std::pair{100, 100}, {3, 4}, {8192, 4}, {4, 0}}) {
    auto bad = std::make_shared<BitmapData>(w, h);
    EXPECT_EQ(errorText([&] { texture->set_bitmapData(bad); }), POWER_OF_2) << w << " x " << h;
  }
  EXPECT_EQ(texture->get_bitmapData(), first);
  EXPECT_EQ(texture->get_width(), 256);
  EXPECT_EQ(texture->getTextureForStage3D(proxy), gpu);
  EXPECT_EQ(texture->set_bitmapData(first), nullptr);  // the same bitmap again: nothing changes
  EXPECT_THROW(texture->set_bitmapData(nullptr), rt::Error);
  EXPECT_EQ(texture->get_bitmapData(), first);
  EXPECT_THROW(BitmapTexture(nullptr), rt::Error);

  // A width set by hand is reported, the GPU texture is left alone.
  texture->set_width(512);
  EXPECT_EQ(texture->get_width(), 512);
  EXPECT_EQ(texture->getTextureForStage3D(proxy), gpu);

  // A texture kind that does not fill its textures says so.
  auto bare = std::make_shared<Texture2DBase>();
  bare->setSize(2, 2);
  EXPECT_THROW(bare->getTextureForStage3D(proxy), rt::Error);
  // No context yet: a clear error, not a crash.
  auto early = std::make_shared<Stage3DProxy>(2);
  EXPECT_THROW(texture->getTextureForStage3D(early), rt::Error);
  texture->dispose();
}

TEST_F(TextureProxyBaseTest, MipMapHoldersAreSharedBySizeAndGivenBackOnce) {
  auto a = std::make_shared<BitmapTexture>(std::make_shared<BitmapData>(128, 128));
  auto b = std::make_shared<BitmapTexture>(std::make_shared<BitmapData>(128, 128));
  a->getMipMapHolder();
  b->getMipMapHolder();
  ASSERT_EQ(a->_mipMapHolder, b->_mipMapHolder);
  auto shared = a->_mipMapHolder;
  EXPECT_EQ(BitmapTexture::_mipMapUses[128][128], 2);
  // Given back twice (by name, then by dispose): the other holder keeps its bitmap.
  a->freeMipMapHolder();
  a->dispose();
  EXPECT_EQ(BitmapTexture::_mipMapUses[128][128], 1);
  EXPECT_FALSE(shared->nmeDisposed());
  // A new size: the old holder goes back, one of the new size is taken.
  b->set_bitmapData(std::make_shared<BitmapData>(128, 64));
  b->getMipMapHolder();
  EXPECT_EQ(BitmapTexture::_mipMapUses[128][128], 0);
  EXPECT_TRUE(shared->nmeDisposed());
  EXPECT_EQ(BitmapTexture::_mipMaps[128][128], nullptr);
  EXPECT_EQ(b->_mipMapHolder->get_height(), 64);
  b->dispose();
  EXPECT_EQ(BitmapTexture::_mipMapUses[128][64], 0);
}

TEST_F(TextureProxyBaseTest, RenderTargetsAreMadeForRenderingAndResizedOnlyToValidSizes) {
  RenderTexture target(512, 512);
  auto gpu = target.getTextureForStage3D(proxy);
  EXPECT_TRUE(gpu->nmeTexture().renderTarget());
  EXPECT_EQ(target.set_width(512), 512);
  EXPECT_EQ(target.getTextureForStage3D(proxy), gpu);
  EXPECT_EQ(errorText([&] { target.set_width(300); }),
            "Invalid size: Width and height must be power of 2 and cannot exceed 2048");
  EXPECT_EQ(target.get_width(), 512);
  target.set_width(1024);
  EXPECT_TRUE(gpu->nmeTexture().disposed());
  auto wider = target.getTextureForStage3D(proxy);
  EXPECT_EQ(wider->nmeTexture().width(), 1024);
  EXPECT_EQ(wider->nmeTexture().height(), 512);

  // Rendered into, then sampled: what was drawn is what is shown.
  RenderTexture small(2, 2);
  auto rt2 = small.getTextureForStage3D(proxy);
  ctx->setRenderToTexture(rt2);
  ctx->clear(0, 1, 0, 1);
  ctx->setRenderToBackBuffer();
  EXPECT_EQ(show(rt2, 2, 2)->getPixel32(1, 1), 0xFF00FF00u);

  RenderCubeTexture cube(256);
  EXPECT_EQ(cube.get_size(), 256);
  auto cubeGpu = cube.getTextureForStage3D(proxy);
  EXPECT_TRUE(cubeGpu->nmeTexture().cube());
  EXPECT_TRUE(cubeGpu->nmeTexture().renderTarget());
  EXPECT_EQ(cube.set_size(256), 256);
  EXPECT_EQ(cube.getTextureForStage3D(proxy), cubeGpu);
  EXPECT_THROW(cube.set_size(100), rt::Error);
  cube.set_size(128);
  EXPECT_EQ(cube.getTextureForStage3D(proxy)->nmeTexture().width(), 128);
  target.dispose();
  small.dispose();
  cube.dispose();
  EXPECT_EQ(live(ctx), 0u);
}

TEST_F(TextureProxyBaseTest, CubeFacesMustBeSquarePowersOfTwoOfOneSize) {
  auto face = [](int w, int h) { return std::make_shared<BitmapData>(w, h); };
  auto f = face(4, 4);
  BitmapCubeTexture cube(f, face(4, 4), face(4, 4), face(4, 4), face(4, 4), face(4, 4));
  EXPECT_EQ(cube.get_size(), 4);
  EXPECT_TRUE(cube.get_hasMipMaps());
  EXPECT_EQ(errorText([&] { cube.set_negativeY(face(8, 4)); }), "BitmapData should have equal width and height!");
  EXPECT_EQ(errorText([&] { cube.set_negativeY(face(100, 100)); }), POWER_OF_2);
  EXPECT_EQ(errorText([&] { cube.set_negativeY(face(8, 8)); }), "All faces of a cube texture must have the same size!");
  EXPECT_EQ(cube.get_size(), 4);
  EXPECT_THROW(BitmapCubeTexture(f, f, f, f, f, face(8, 8)), rt::Error);
  EXPECT_THROW(BitmapCubeTexture(f, f, nullptr, f, f, f), rt::Error);

  // A face of the same size marks the content for a new upload.
  auto gpu = cube.getTextureForStage3D(proxy);
  auto replacement = face(4, 4);
  EXPECT_EQ(cube.set_positiveZ(replacement), replacement);
  EXPECT_EQ(cube.get_positiveZ(), replacement);
  EXPECT_EQ(cube.dirtyContext(0), nullptr);
  EXPECT_EQ(cube.getTextureForStage3D(proxy), gpu);
  EXPECT_EQ(gpu->nmeTexture().levels(), 3);
  cube.dispose();
}

TEST(TextureUtilsTest, PowersOfTwoUpToTheLimit) {
  using q3d::tools::utils::TextureUtils;
  for (auto [v, valid, best] : {std::tuple{0, false, 1}, {1, true, 1}, {2, true, 2}, {3, false, 4}, {100, false, 128},
                                {2048, true, 2048}, {2049, false, 4096}, {4096, true, 4096}, {4097, false, 4096},
                                {8192, false, 4096}, {-8, false, 1}}) {
    EXPECT_EQ(TextureUtils::isDimensionValid(v), valid) << v;
    EXPECT_EQ(TextureUtils::getBestPowerOf2(v), best) << v;
  }
  EXPECT_TRUE(TextureUtils::isBitmapDataValid(nullptr));
  EXPECT_TRUE(TextureUtils::isBitmapDataValid(std::make_shared<BitmapData>(256, 64)));
  EXPECT_FALSE(TextureUtils::isBitmapDataValid(std::make_shared<BitmapData>(256, 65)));
}

}  // namespace

namespace {

// Scripts reach the raw fields by name; what they write there gives errors
// or is absorbed, never a crash.
TEST_F(TextureProxyBaseTest, FieldsWrittenByNameCannotBreakTheSlotsOrTheCamera) {
  auto texture = std::make_shared<BitmapTexture>(std::make_shared<BitmapData>(2, 2));
  std::vector<rt::Dynamic> many(12);
  rt::Reflect::setField(rt::Dynamic::fromObject(texture), "_textures", rt::makeArray(std::move(many)));
  ASSERT_EQ(texture->_textures.size(), 12u);
  EXPECT_TRUE(texture->getTextureForStage3D(proxy));
  texture->invalidateContent();
  texture->dispose();
  EXPECT_EQ(texture->_textures.size(), 12u);
  EXPECT_EQ(live(ctx), 0u);

  BitmapTexture::_mipMapUses.clear();  // written by name: the holders still count
  auto held = std::make_shared<BitmapTexture>(std::make_shared<BitmapData>(8, 8));
  held->getMipMapHolder();
  held->dispose();

  auto camera = std::make_shared<q3d::cameras::Camera3D>();
  rt::Reflect::setField(rt::Dynamic::fromObject(camera), "_lens", rt::Dynamic());
  EXPECT_THROW(camera->get_viewProjection(), rt::Error);
}

}  // namespace

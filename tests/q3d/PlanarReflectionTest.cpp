// A flat mirror: the texture that holds what a view sees in it, and the
// method that blends it into a surface.

#include <memory>
#include <string>

#include "ViewTestSupport.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"
#include "q3d/materials/compilation/ShaderRegisterData.h"
#include "q3d/materials/methods/MethodVO.h"
#include "q3d/materials/methods/PlanarReflectionMethod.h"
#include "q3d/textures/PlanarReflectionTexture.h"

namespace viewtest {
namespace {

using q3d::materials::methods::PlanarReflectionMethod;
using q3d::textures::PlanarReflectionTexture;

TEST(PlanarReflectionTexture, TheImageSitsCentredInThePowerOfTwoTexture) {
  PlanarReflectionTexture texture;
  struct Case {
    double width, height, scale;
    int textureWidth, textureHeight;
    double ratioX, ratioY, x, y;
  };
  const Case cases[] = {{800, 600, 1, 1024, 1024, 0.78125, 0.5859375, 112, 212},
                        {800, 600, 0.5, 512, 512, 0.78125, 0.5859375, 56, 106},
                        {3000, 1000, 1, 2048, 1024, 1, 0.9765625, 0, 12}};
  for (const Case& c : cases) {
    texture.set_scale(c.scale);
    texture.updateSize(c.width, c.height);
    EXPECT_EQ(texture.get_width(), c.textureWidth) << c.width;
    EXPECT_EQ(texture.get_height(), c.textureHeight) << c.width;
    EXPECT_DOUBLE_EQ(texture.get_textureRatioX(), c.ratioX) << c.width;
    EXPECT_DOUBLE_EQ(texture.get_textureRatioY(), c.ratioY) << c.width;
    EXPECT_DOUBLE_EQ(texture._scissorRect->x, c.x) << c.width;
    EXPECT_DOUBLE_EQ(texture._scissorRect->y, c.y) << c.width;
  }
  EXPECT_DOUBLE_EQ(texture.set_scale(2), 2);
  EXPECT_DOUBLE_EQ(texture.get_scale(), 1);
  texture.set_scale(-1);
  EXPECT_DOUBLE_EQ(texture.get_scale(), 0);
}

// What the texture draws with cannot be taken from it by a script: none, or
// a value of another kind (which converts to none), is refused and the
// texture keeps its renderer and its helpers.
TEST(PlanarReflectionTexture, ARefusedRendererOrHelperLeavesTheTextureWhole) {
  auto texture = std::make_shared<PlanarReflectionTexture>();
  const auto renderer = texture->get_renderer();
  rt::Dynamic t = rt::Dynamic::fromObject(texture);
  for (const char* name : {"renderer", "_renderer", "_camera", "_matrix", "_scissorRect", "_vector", "_lens"})
    for (const rt::Dynamic& wrong : {rt::Dynamic(), rt::Dynamic(1e-07), rt::Dynamic("a text")})
      EXPECT_THROW(t.set(name, wrong), rt::Error) << name << " = " << wrong.toString();
  EXPECT_EQ(texture->get_renderer(), renderer);
  texture->updateSize(100, 100);
  EXPECT_EQ(texture->get_width(), 128);
  texture->dispose();
  texture->dispose();
}

TEST(PlanarReflectionTexture, ThePlaneComesFromTheMirrorAndFacesWhereItLooks) {
  PlanarReflectionTexture texture;
  auto camera = std::make_shared<q3d::cameras::Camera3D>();
  texture.applyTransform(std::make_shared<nme::geom::Matrix3D>());
  const auto& plane = *texture.get_plane();
  EXPECT_DOUBLE_EQ(plane.c, -1);
  EXPECT_DOUBLE_EQ(plane.d, 0);
  camera->set_z(10);
  EXPECT_TRUE(texture.isCameraBehindPlane(camera));
  camera->set_z(-10);
  EXPECT_FALSE(texture.isCameraBehindPlane(camera));

  // A mirror scaled up and moved still gives a unit normal, and the
  // reflection mirrors about it.
  auto mirror = std::make_shared<q3d::containers::ObjectContainer3D>();
  mirror->set_scaleZ(4);
  mirror->set_z(50);
  texture.applyTransform(mirror->get_sceneTransform());
  EXPECT_DOUBLE_EQ(texture.get_plane()->c, -1);
  EXPECT_DOUBLE_EQ(texture.get_plane()->d, 50);
  camera->set_z(0);
  texture.updateSize(64, 64);
  texture.updateCamera(camera);
  EXPECT_NEAR(texture._camera->get_scenePosition()->z, 100, 1e-9) << "mirrored across z = 50";

  // Where the camera is in the scene counts, not where it is in its parent.
  auto holder = std::make_shared<q3d::containers::ObjectContainer3D>();
  holder->addChild(camera);
  holder->set_z(100);
  EXPECT_TRUE(texture.isCameraBehindPlane(camera));
  camera->dispose();

  // A render that fails half way leaves the real texture to the materials.
  auto offStage = std::make_shared<q3d::containers::View3D>();
  EXPECT_THROW(texture.render(offStage), rt::Error) << "no GPU context to draw into";
  EXPECT_FALSE(texture._isRendering);
  offStage->dispose();
}

TEST(PlanarReflectionMethod, CodeAndConstantsPlaceTheLookupOnTheScreen) {
  using namespace q3d::materials;
  auto texture = std::make_shared<PlanarReflectionTexture>();
  texture->updateSize(800, 600);
  PlanarReflectionMethod method(texture, 0.25);
  auto shared = std::make_shared<compilation::ShaderRegisterData>();
  compilation::ShaderRegisterCache cache("baseline");
  cache.reset();
  shared->projectionFragment = cache.getFreeFragmentVectorTemp();
  shared->normalFragment = cache.getFreeFragmentVectorTemp();
  method.set_sharedRegisters(shared);
  auto target = cache.getFreeFragmentVectorTemp();
  methods::MethodVO vo;
  vo.fragmentData = std::make_shared<std::vector<double>>();
  method.initVO(vo);
  EXPECT_TRUE(vo.needsProjection);
  EXPECT_FALSE(vo.needsNormals);
  auto lines = [](const std::string& code) { return std::count(code.begin(), code.end(), '\n'); };
  const std::string plain = method.getFragmentCode(vo, cache, target);
  EXPECT_EQ(lines(plain), 9);
  EXPECT_NE(plain.find("<2d,nearest>"), std::string::npos);
  EXPECT_NE(plain.find("kil "), std::string::npos);

  method.set_normalDisplacement(0.5);
  method.initVO(vo);
  EXPECT_TRUE(vo.needsNormals);
  cache.reset();
  shared->projectionFragment = cache.getFreeFragmentVectorTemp();
  shared->normalFragment = cache.getFreeFragmentVectorTemp();
  target = cache.getFreeFragmentVectorTemp();
  vo.useSmoothTextures = true;
  const std::string displaced = method.getFragmentCode(vo, cache, target);
  EXPECT_EQ(lines(displaced), 16);
  EXPECT_NE(displaced.find("<2d,linear>"), std::string::npos);
}

// A mirror floor under a post that is red below and green above: the
// floor shows the post upside down beneath it, and the mirror does not
// show itself.
TEST_F(ViewOnStage, AMirrorFloorShowsTheSceneUpsideDownBeneathIt) {
  auto v = std::make_shared<q3d::containers::View3D>();
  view = v;
  v->set_backgroundColor(0x000080);
  stage->addChild(v);
  auto reflection = std::make_shared<PlanarReflectionTexture>();
  std::weak_ptr<PlanarReflectionTexture> weakReflection = reflection;
  std::weak_ptr<q3d::containers::View3D> weakView = v;
  stage->addEventListener(nme::events::Event::ENTER_FRAME, [weakView, weakReflection](nme::events::Event&) {
    auto live = weakView.lock();
    auto mirror = weakReflection.lock();
    if (!live || live->get_disposed()) return;
    if (mirror && live->get_stage3DProxy()) mirror->render(live);
    live->render();
  });

  auto floorMaterial = std::make_shared<q3d::materials::ColorMaterial>(0x404040);
  floorMaterial->addMethod(std::make_shared<PlanarReflectionMethod>(reflection));
  floorMaterial->set_bothSides(true);
  auto floor = rendertest::quad(4000, 4000, floorMaterial);
  floor->set_rotationX(90);
  v->get_scene()->addChild(floor);
  // The floor's face side is up: its plane's normal points to the camera.
  reflection->applyTransform(floor->get_sceneTransform());
  ASSERT_GT(reflection->get_plane()->b, 0.99);

  auto part = [&](double bottom, unsigned color) {
    auto q = rendertest::quad(300, 200, std::make_shared<q3d::materials::ColorMaterial>(color));
    q->set_y(bottom + 100);
    q->set_z(200);
    v->get_scene()->addChild(q);
  };
  part(0, 0xff0000);
  part(200, 0x00ff00);
  auto camera = v->get_camera();
  camera->set_y(200);
  camera->set_z(-800);
  camera->lookAt(std::make_shared<nme::geom::Vector3D>(0, 0, 200));
  app->stepFrames(3);

  // Down the middle column, the red and green runs from the top.
  std::string runs;
  for (int y = 0; y < H; ++y) {
    const std::uint32_t p = framePixel(W / 2, y);
    const char c = p == 0xff0000u ? 'R' : p == 0x00ff00u ? 'G' : 0;
    if (c && (runs.empty() || runs.back() != c)) runs += c;
  }
  EXPECT_EQ(runs, "GRG") << "the post, green over red, then its reflection, red over green";
  // Beside the post the floor mirrors the sky: its own colour is never seen,
  // and the mirror draws nothing of itself into its reflection.
  EXPECT_NE(framePixel(2, H - 2), 0x404040u);
  EXPECT_FALSE(reflection->_isRendering);
  reflection->dispose();
}

}  // namespace
}  // namespace viewtest

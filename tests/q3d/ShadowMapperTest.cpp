// Shadow mappers: the projections they fit around the view, their depth
// maps and cull planes, and a shadowed scene drawn by the forward renderer
// on a real GPU context, read back pixel by pixel.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "nme/display3D/Context3D.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/render/DefaultRenderer.h"
#include "q3d/core/render/DepthRenderer.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/core/traverse/ShadowCasterCollector.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/CubeMapShadowMapper.h"
#include "q3d/lights/shadowmaps/DirectionalShadowMapper.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "q3d/textures/RenderTexture.h"
#include "rt/Error.h"

namespace rendertest {
namespace {

using q3d::cameras::Camera3D;
using q3d::lights::DirectionalLight;
using q3d::lights::shadowmaps::DirectionalShadowMapper;

std::shared_ptr<DirectionalShadowMapper> mapperOf(DirectionalLight& light) {
  light.set_castsShadows(true);
  return std::dynamic_pointer_cast<DirectionalShadowMapper>(light.get_shadowMapper());
}

std::shared_ptr<Camera3D> cameraAtOrigin() {
  auto camera = std::make_shared<Camera3D>();
  camera->set_position(std::make_shared<nme::geom::Vector3D>(0, 0, 0));
  return camera;
}

TEST(DirectionalShadowMapper, FitsTheWorkedExampleOnSnappedBounds) {
  // Looking along +z from a view camera at the origin, the depth camera
  // stands at z = trunc(-10000 / 64) * 64 = -9984: light space is the view
  // space moved 9984 along z. The corners span x 10..110, y -30..70 and
  // reach z 501 in light space.
  auto light = std::make_shared<DirectionalLight>(0, 0, 1);
  auto mapper = mapperOf(*light);
  std::vector<double> corners;
  for (int i = 0; i < 8; ++i) {
    corners.push_back(i & 1 ? 110 : 10);
    corners.push_back(i & 2 ? 70 : -30);
    corners.push_back(i & 4 ? 501 - 9984 : 200 - 9984);
  }
  auto matrix = std::make_shared<nme::geom::Matrix3D>();
  mapper->updateProjectionFromFrustumCorners(cameraAtOrigin(), corners, matrix);
  const std::vector<double> expected = {0.0078125, 0, 0, 0, 0, 0.0078125, 0, 0,
                                        0,         0, 0.002, 0, -1, -0.5, -0.002, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(matrix->raw()[static_cast<std::size_t>(i)], expected[i], 1e-12) << i;
  EXPECT_DOUBLE_EQ(mapper->get_depth(), 500);

  // The depth camera moves in steps of the snap size behind the view.
  auto down = std::make_shared<DirectionalLight>(0, -1, 0);
  auto downMapper = mapperOf(*down);
  auto viewCamera = cameraAtOrigin();
  viewCamera->set_x(100);
  downMapper->updateProjectionFromFrustumCorners(viewCamera, corners, matrix);
  const auto& depthCamera = *downMapper->_overallDepthCamera;
  EXPECT_DOUBLE_EQ(depthCamera.get_x(), 64);
  EXPECT_DOUBLE_EQ(depthCamera.get_y(), 9984);
  EXPECT_DOUBLE_EQ(depthCamera.get_z(), 0);
}

TEST(DirectionalShadowMapper, CullsWithTheDepthSidesAndTheViewPlanesFacingTheLight) {
  // The view camera looks along +z: a light along it meets only the far
  // plane against its direction, one slanting down and away also the
  // bottom plane, one slanting down and back the bottom, left, right and
  // near planes.
  struct Case {
    double x, y, z;
    int planes;
  };
  for (const Case c : {Case{0, 0, 1, 5}, Case{0, -1, 0.5, 6}, Case{0, -1, -0.5, 8}}) {
    auto light = std::make_shared<DirectionalLight>(c.x, c.y, c.z);
    auto mapper = mapperOf(*light);
    auto camera = std::make_shared<Camera3D>();
    mapper->updateDepthProjection(camera);
    EXPECT_EQ(mapper->_cullPlanes.size(), static_cast<std::size_t>(c.planes)) << c.z;
    // Rebuilt from scratch: a second render does not pile planes up.
    mapper->updateDepthProjection(camera);
    EXPECT_EQ(mapper->_cullPlanes.size(), static_cast<std::size_t>(c.planes)) << c.z;
  }
}

struct CountedTexture : q3d::textures::RenderTexture {
  using RenderTexture::RenderTexture;
  void dispose() override {
    ++disposals;
    RenderTexture::dispose();
  }
  int disposals = 0;
};

TEST(DirectionalShadowMapper, ASuppliedMapFixesTheSizeAndStaysItsGivers) {
  auto light = std::make_shared<DirectionalLight>();
  auto mapper = mapperOf(*light);
  EXPECT_EQ(mapper->get_depthMapSize(), 2048);
  EXPECT_DOUBLE_EQ(mapper->get_snap(), 64);
  EXPECT_DOUBLE_EQ(mapper->get_lightOffset(), 10000);
  EXPECT_TRUE(mapper->get_autoUpdateShadows());
  EXPECT_EQ(mapper->_depthMap, nullptr);
  EXPECT_EQ(mapper->get_depthMap()->get_width(), 2048);

  auto own = mapper->get_depthMap();
  mapper->set_depthMapSize(2048);
  EXPECT_EQ(mapper->get_depthMap(), own) << "the same size keeps the map";
  mapper->set_depthMapSize(256);
  EXPECT_EQ(mapper->get_depthMap()->get_width(), 256);

  auto given = std::make_shared<CountedTexture>(512, 512);
  mapper->setDepthMap(given);
  EXPECT_EQ(mapper->get_depthMapSize(), 512);
  try {
    mapper->set_depthMapSize(1024);
    ADD_FAILURE() << "the size of a supplied map changed";
  } catch (const rt::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot set depth map size for the current renderer."), std::string::npos);
  }
  EXPECT_EQ(mapper->get_depthMapSize(), 512);
  mapper->dispose();
  mapper->dispose();
  EXPECT_TRUE(mapper->get_disposed());
  EXPECT_EQ(given->disposals, 0) << "a supplied map is its giver's";
}

TEST(NearDirectionalShadowMapper, ShortensTheFrustumByItsCoverage) {
  // Near plane 1, far plane 1000: the fitted depth reaches the far corners
  // moved toward the near ones by the coverage (light space starts 9984
  // behind the view camera, the range at light-space z 1).
  struct Case {
    double coverage, stored, depth;
  };
  for (const Case c : {Case{1, 1, 9984 + 1000 - 1}, Case{0.5, 0.5, 9984 + 500.5 - 1}, Case{1.5, 1, 9984 + 1000 - 1},
                       Case{-0.2, 0, 9984 + 1 - 1}}) {
    auto light = std::make_shared<DirectionalLight>(0, 0, 1);
    auto mapper = std::make_shared<q3d::lights::shadowmaps::NearDirectionalShadowMapper>(c.coverage);
    light->set_shadowMapper(mapper);
    EXPECT_DOUBLE_EQ(mapper->get_coverageRatio(), c.stored);
    auto camera = cameraAtOrigin();
    camera->get_lens()->set_near(1);
    camera->get_lens()->set_far(1000);
    camera->get_lens()->get_matrix();
    mapper->updateDepthProjection(camera);
    EXPECT_NEAR(mapper->get_depth(), c.depth, 1e-6) << c.coverage;
    EXPECT_GE(mapper->_cullPlanes.size(), 4u) << "the near mapper culls as well";
  }
}

TEST(CubeMapShadowMapper, SixCamerasFollowTheLight) {
  auto scene = q3d::containers::Scene3D::create();
  auto light = std::make_shared<q3d::lights::PointLight>();
  scene->addChild(light);
  light->set_position(std::make_shared<nme::geom::Vector3D>(5, 6, 7));
  light->set_fallOff(800);
  light->set_castsShadows(true);
  auto mapper = std::dynamic_pointer_cast<q3d::lights::shadowmaps::CubeMapShadowMapper>(light->get_shadowMapper());
  ASSERT_TRUE(mapper);
  EXPECT_EQ(mapper->get_depthMapSize(), 512);
  const double rotations[6][3] = {{0, 90, 0}, {0, -90, 0}, {-90, 0, 0}, {90, 0, 0}, {0, 0, 0}, {0, 180, 0}};
  ASSERT_EQ(mapper->_depthCameras.size(), 6u);
  mapper->updateDepthProjection(nullptr);
  for (std::size_t i = 0; i < 6; ++i) {
    auto& camera = *mapper->_depthCameras[i];
    EXPECT_DOUBLE_EQ(camera.get_rotationX(), rotations[i][0]) << i;
    EXPECT_DOUBLE_EQ(camera.get_rotationY(), rotations[i][1]) << i;
    auto lens = std::dynamic_pointer_cast<q3d::cameras::lenses::PerspectiveLens>(camera.get_lens());
    EXPECT_DOUBLE_EQ(lens->get_near(), 0.01);
    EXPECT_DOUBLE_EQ(lens->get_far(), 800);
    EXPECT_DOUBLE_EQ(lens->get_fieldOfView(), 90);
    EXPECT_DOUBLE_EQ(lens->get_aspectRatio(), 1);
    EXPECT_DOUBLE_EQ(camera.get_x(), 5);
    EXPECT_DOUBLE_EQ(camera.get_y(), 6);
    EXPECT_DOUBLE_EQ(camera.get_z(), 7);
  }
  mapper->set_depthMapSize(128);
  EXPECT_EQ(mapper->get_depthMap()->get_width(), 128);
}

// A surface that shows whether the directional light reaches it: white
// where its depth in the light's map lies in front of what the map holds,
// dark grey where a caster is nearer the light.
class ShadowReceiverPass : public q3d::materials::passes::MaterialPassBase {
 public:
  explicit ShadowReceiverPass(std::shared_ptr<DirectionalLight> light) : _light(std::move(light)) {
    _numUsedTextures = 1;
    _numUsedVertexConstants = 8;
    _numUsedFragmentConstants = 3;
    _bothSides = true;
  }
  std::string getVertexCode() override { return "m44 op, vt0, vc0\nm44 v0, vt0, vc4\n"; }
  std::string getFragmentCode(const std::string&) override {
    return "div ft0, v0, v0.w\n"
           "mul ft1.xy, ft0.xy, fc0.xy\n"
           "add ft1.xy, ft1.xy, fc0.zz\n"
           "tex ft2, ft1.xy, fs0 <2d,nearest,clamp>\n"
           "dp4 ft3.x, ft2, fc1\n"
           "sub ft3.y, ft0.z, fc0.w\n"
           "slt ft3.z, ft3.y, ft3.x\n"
           "mul ft4, fc2.xxxx, ft3.zzzz\n"
           "add oc, ft4, fc2.yyyy\n";
  }
  void activate(const Stage3DProxyPtr& proxy, const Camera3DPtr& camera) override {
    MaterialPassBase::activate(proxy, camera);
    auto& context = *proxy->get_context3D();
    context.setTextureAt(0, _light->get_shadowMapper()->get_depthMap()->getTextureForStage3D(proxy));
    using nme::display3D::Context3DProgramType;
    context.setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0,
                                          {0.5, -0.5, 0.5, 0.002, 1, 1 / 255.0, 1 / 65025.0, 1 / 16581375.0,
                                           0.75, 0.25, 0, 0});
  }
  void render(q3d::core::base::IRenderable* renderable, const Stage3DProxyPtr& proxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override {
    using nme::display3D::Context3DProgramType;
    auto& context = *proxy->get_context3D();
    nme::geom::Matrix3D mvp(*renderable->getRenderSceneTransform(camera));
    mvp.append(viewProjection);
    nme::geom::Matrix3D toLight(*renderable->get_sceneTransform());
    auto mapper = std::static_pointer_cast<DirectionalShadowMapper>(_light->get_shadowMapper());
    toLight.append(mapper->get_depthProjection());
    context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, mvp.raw().data(), true);
    context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 4, toLight.raw().data(), true);
    renderable->activateVertexBuffer(0, proxy);
    proxy->drawTriangles(renderable->getIndexBuffer(proxy), 0, renderable->get_numTriangles());
  }

 private:
  std::shared_ptr<DirectionalLight> _light;
};

class ShadowedScene : public RenderFixture {
 protected:
  // A floor at y = 0, a square caster 100 above it, the light falling at
  // 45 degrees toward +x, so the caster's shadow lies 100 to its +x side;
  // the camera looks straight down on both from 600 above.
  void build() {
    scene = q3d::containers::Scene3D::create();
    light = std::make_shared<DirectionalLight>(1, -1, 0);
    light->set_castsShadows(true);
    light->get_shadowMapper()->set_depthMapSize(256);
    scene->addChild(light);
    auto floorMaterial = std::make_shared<q3d::materials::MaterialBase>();
    floorMaterial->addPass(std::make_shared<ShadowReceiverPass>(light));
    floorMaterial->set_bothSides(true);
    floor = quad(400, 400, floorMaterial);
    floor->set_rotationX(90);
    scene->addChild(floor);
    auto casterMaterial = std::make_shared<q3d::materials::ColorMaterial>(0xff0000);
    casterMaterial->set_bothSides(true);
    caster = quad(60, 60, casterMaterial);
    caster->set_rotationX(90);
    caster->set_y(100);
    scene->addChild(caster);
    camera = std::make_shared<Camera3D>();
    camera->set_position(std::make_shared<nme::geom::Vector3D>(0, 600, 0));
    camera->set_rotationX(90);
    camera->get_lens()->set_aspectRatio(1);
    renderer = std::make_shared<q3d::core::render::DefaultRenderer>();
    renderer->set_stage3DProxy(proxy);
    renderer->set_viewWidth(W);
    renderer->set_viewHeight(H);
    collector = renderer->createEntityCollector();
    collector->set_camera(camera);
  }

  std::uint32_t pixelAt(const nme::display::BitmapData& image, double x, double y, double z) {
    auto v = camera->project(std::make_shared<nme::geom::Vector3D>(x, y, z));
    const int px = static_cast<int>((v->x + 1) * W * 0.5), py = static_cast<int>((v->y + 1) * H * 0.5);
    return image.getPixel(px, py);
  }

  void frame() {
    collector->clear();
    scene->traversePartitions(collector.get());
    renderer->render(*collector);
  }

  std::shared_ptr<q3d::containers::Scene3D> scene;
  std::shared_ptr<DirectionalLight> light;
  std::shared_ptr<q3d::entities::Mesh> floor, caster;
  std::shared_ptr<Camera3D> camera;
  std::shared_ptr<q3d::core::render::DefaultRenderer> renderer;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
};

TEST_F(ShadowedScene, TheCasterDarkensTheFloorWhereTheLightFalls) {
  build();
  frame();
  auto image = readBack();
  const int shade = 0x40;  // 0.25 in the shadow, 0.75 + 0.25 in the light
  // The shadow's middle, and a floor point as far on the other side.
  EXPECT_NEAR(red(pixelAt(*image, 100, 0, 0)), shade, 2);
  EXPECT_NEAR(red(pixelAt(*image, -100, 0, 0)), 0xff, 2);
  EXPECT_NEAR(red(pixelAt(*image, 100, 0, 100)), 0xff, 2) << "beside the shadow";
  // The caster itself, drawn in its own colour.
  const auto top = pixelAt(*image, 0, 100, 0);
  EXPECT_GT(red(top), 0x80);
  EXPECT_LT(green(top), 0x20);

  // The shadow follows the caster.
  caster->set_x(-100);
  frame();
  image = readBack();
  EXPECT_NEAR(red(pixelAt(*image, 0, 0, 0)), shade, 2);
  EXPECT_NEAR(red(pixelAt(*image, 100, 0, 0)), 0xff, 2);
}

TEST_F(ShadowedScene, AMapThatIsNotUpdatedKeepsTheOldShadow) {
  build();
  auto& mapper = *light->get_shadowMapper();
  mapper.set_autoUpdateShadows(false);
  mapper.updateShadows();
  frame();
  EXPECT_FALSE(mapper._shadowsInvalid);
  caster->set_x(-100);
  frame();
  auto image = readBack();
  EXPECT_NEAR(red(pixelAt(*image, 100, 0, 0)), 0x40, 2) << "the map still holds the first position";
  mapper.updateShadows();
  frame();
  image = readBack();
  EXPECT_NEAR(red(pixelAt(*image, 100, 0, 0)), 0xff, 2);
}

TEST_F(RenderFixture, TheDepthRendererClearsToTheFarthestDepth) {
  // With nothing to draw the map holds white: depth 1 everywhere.
  auto camera = std::make_shared<Camera3D>();
  q3d::core::traverse::ShadowCasterCollector collector;
  collector.set_camera(camera);
  collector.clear();
  q3d::core::render::DepthRenderer renderer;
  renderer.set_stage3DProxy(proxy);
  renderer.render(collector);
  auto image = readBack();
  EXPECT_EQ(image->getPixel(W / 2, H / 2) & 0xffffff, 0xffffffu);
}

}  // namespace
}  // namespace rendertest

// A scene of generated objects seen through a real view on a headless
// stage, as a program shows it: a lit sphere, a torus, segments and a
// bitmap-font text in front of a sky box. The composited frame of a plain
// view and of a stereo view each match their own reference image, and a
// few pixels pin what they mean.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "ViewTestSupport.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/entities/SegmentSet.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/primitives/LineSegment.h"
#include "q3d/primitives/SkyBox.h"
#include "q3d/primitives/SphereGeometry.h"
#include "q3d/primitives/TorusGeometry.h"
#include "q3d/stereo/StereoCamera3D.h"
#include "q3d/stereo/StereoView3D.h"
#include "q3d/stereo/methods/StereoRenderMethodBase.h"
#include "q3d/textfield/BitmapFont.h"
#include "q3d/textfield/TextField.h"
#include "support/ImageCompare.h"

namespace viewtest {
namespace {

using nme::geom::Vector3D;
using q3d::entities::Mesh;
using Rgb = std::array<int, 3>;
namespace methods = q3d::stereo::methods;

constexpr int SW = 160, SH = 120;
// The camera looks this far right of +z, so the sky shows its +z face
// and, at the right of the frame, its +x face.
constexpr double TURN = 20;
constexpr double SPHERE_RADIUS = 170, TORUS_RADIUS = 110, TUBE_RADIUS = 40;
constexpr unsigned SPHERE_COLOR = 0xff8000;

struct Scene {
  std::shared_ptr<Mesh> sphere, torus;
  std::shared_ptr<q3d::entities::SegmentSet> star;
};

// The objects stand on a board that faces the camera 1000 ahead of it: the
// sphere in the board, the torus nearer, the text farther.
Scene buildScene(q3d::containers::View3D& view) {
  using namespace q3d::primitives;
  auto& camera = *view.get_camera();
  camera.set_rotationY(TURN);
  camera.set_x(-1000 * std::sin(TURN * M_PI / 180));
  camera.set_z(-1000 * std::cos(TURN * M_PI / 180));

  auto& scene = *view.get_scene();
  scene.addChild(std::make_shared<SkyBox>(coloredCube()));
  auto board = std::make_shared<q3d::containers::ObjectContainer3D>();
  board->set_rotationY(TURN);
  scene.addChild(board);

  // Lit by a light along the line from the camera to the sphere's centre.
  auto material = std::make_shared<q3d::materials::ColorMaterial>(SPHERE_COLOR);
  Scene s;
  s.sphere = std::make_shared<Mesh>(std::make_shared<SphereGeometry>(SPHERE_RADIUS, 32, 24), material);
  s.sphere->set_x(-470);
  s.sphere->set_y(230);
  board->addChild(s.sphere);
  auto toSphere = s.sphere->get_scenePosition()->subtract(camera.get_scenePosition());
  auto light = std::make_shared<q3d::lights::DirectionalLight>(toSphere->x, toSphere->y, toSphere->z);
  light->set_ambient(0);
  light->set_specular(0);
  scene.addChild(light);
  material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
      q3d::materials::lightpickers::StaticLightPicker::LightList{light}));

  s.torus = std::make_shared<Mesh>(std::make_shared<TorusGeometry>(TORUS_RADIUS, TUBE_RADIUS, 32, 16, false),
                                   std::make_shared<q3d::materials::ColorMaterial>(0xffffff));
  s.torus->set_x(20);
  s.torus->set_z(-400);
  board->addChild(s.torus);

  s.star = std::make_shared<q3d::entities::SegmentSet>();
  for (int i = 0; i < 4; ++i) {
    const double a = i * M_PI / 4, x = 150 * std::cos(a), y = 150 * std::sin(a);
    s.star->addSegment(std::make_shared<LineSegment>(std::make_shared<Vector3D>(-x, -y, 0),
                                                     std::make_shared<Vector3D>(x, y, 0), 0xffff00, 0xffff00, 3));
  }
  s.star->set_x(450);
  s.star->set_y(230);
  board->addChild(s.star);

  auto text = std::make_shared<q3d::textfield::TextField>(
      900, 300, "Q3D", std::make_shared<q3d::textfield::BitmapFont>(), 220, 0xffffff);
  text->set_x(-280);
  text->set_y(-330);
  text->set_z(300);
  text->set_rotationX(90);  // from the plane y = 0 to face the camera
  board->addChild(text);
  return s;
}

// A point of a mesh's own space in the scene.
nme::geom::Vector3DPtr onMesh(Mesh& mesh, double x, double y, double z) {
  return mesh.get_sceneTransform()->transformVector(std::make_shared<Vector3D>(x, y, z));
}

// The frame pixel a camera of the whole frame shows a scene point at.
std::array<int, 2> pixelOf(q3d::cameras::Camera3D& camera, const nme::geom::Vector3DPtr& point) {
  auto p = camera.project(point);
  return {static_cast<int>((p->x + 1) / 2 * SW), static_cast<int>((p->y + 1) / 2 * SH)};
}

Rgb rgb(std::uint32_t c) { return {rendertest::red(c), rendertest::green(c), rendertest::blue(c)}; }

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", channel " << i;
}

class PrimitiveViewScene : public ViewOnStage {
 protected:
  PrimitiveViewScene() : ViewOnStage(SW, SH) {}
  Rgb at(const std::array<int, 2>& p) const { return rgb(framePixel(p[0], p[1])); }
};

TEST_F(PrimitiveViewScene, APlainViewShowsEachObjectInFrontOfTheSky) {
  addView();
  const Scene s = buildScene(*view);
  app->stepFrames(1);
  auto& camera = *view->get_camera();

  EXPECT_EQ(framePixel(4, SH / 2), FACES[4]) << "the sky ahead";
  EXPECT_EQ(framePixel(SW - 4, SH / 2), FACES[0]) << "the sky to the right";
  EXPECT_EQ(at(pixelOf(camera, onMesh(*s.torus, 0, 0, 0))), rgb(FACES[4])) << "the sky through the torus";
  EXPECT_EQ(at(pixelOf(camera, onMesh(*s.torus, TORUS_RADIUS, 0, 0))), rgb(0xffffff)) << "on the ring";

  // The light falls straight on the middle of the sphere; at the surface
  // point whose normal leans 0.8 across from the light, N·L is 0.6.
  const auto centre = s.sphere->get_scenePosition();
  expectNear(at(pixelOf(camera, centre)), rgb(SPHERE_COLOR), 3, "centre");
  auto ray = centre->subtract(camera.get_scenePosition());
  ray->normalize();
  auto across = ray->crossProduct(std::make_shared<Vector3D>(0, 1, 0));
  across->normalize();
  const double r = SPHERE_RADIUS;
  auto turned = std::make_shared<Vector3D>(centre->x + r * (0.8 * across->x - 0.6 * ray->x),
                                           centre->y + r * (0.8 * across->y - 0.6 * ray->y),
                                           centre->z + r * (0.8 * across->z - 0.6 * ray->z));
  expectNear(at(pixelOf(camera, turned)), {153, 77, 0}, 12, "turned away");

  EXPECT_TRUE(qntest::matchesFixture(*frame(), "q3d/primitive-view-mono.png", 24, 0.01));
}

TEST_F(PrimitiveViewScene, AStereoViewMixesTheTwoEyesOfTheScene) {
  auto camera = std::make_shared<q3d::stereo::StereoCamera3D>();
  camera->set_stereoOffset(40);
  auto v = addView<q3d::stereo::StereoView3D>(nullptr, camera, nullptr,
                                              std::make_shared<methods::AnaglyphStereoRenderMethod>());
  v->set_stereoEnabled(true);
  const Scene s = buildScene(*v);
  app->stepFrames(1);

  // The eyes turn to meet at the distance of the sphere and the star: there
  // both see them alike.
  expectNear(at(pixelOf(*camera, s.sphere->get_scenePosition())), rgb(SPHERE_COLOR), 3, "sphere at the focus");
  EXPECT_EQ(at(pixelOf(*camera, s.star->get_scenePosition())), rgb(0xffff00)) << "star at the focus";
  // The nearer torus stands apart: each eye sees it further to the other
  // side, so at each outer edge of the ring only one eye sees the ring, the
  // other the sky. Red comes from the left eye, green and blue from the right.
  for (double side : {1.0, -1.0}) {
    auto edge = onMesh(*s.torus, side * (TORUS_RADIUS + TUBE_RADIUS), 0, 0);
    const auto left = pixelOf(*camera->get_leftCamera(), edge), right = pixelOf(*camera->get_rightCamera(), edge);
    ASSERT_GT(left[0] - right[0], 3) << "the left eye sees the torus further right";
    const std::array<int, 2> between{(left[0] + right[0]) / 2, left[1]};
    EXPECT_EQ(at(between), side > 0 ? rgb(0xff00ff) : rgb(0x00ffff)) << (side > 0 ? "left eye" : "right eye") << " alone";
  }
  EXPECT_TRUE(qntest::matchesFixture(*frame(), "q3d/primitive-view-anaglyph.png", 24, 0.01));

  v->set_stereoRenderMethod(std::make_shared<methods::SBSStereoRenderMethod>());
  app->stepFrames(1);
  EXPECT_TRUE(qntest::matchesFixture(*frame(), "q3d/primitive-view-side-by-side.png", 24, 0.01));
}

// A white floor 1200 across, seen from above, lit by one light: a point
// light's share fades from full at its radius to nothing at its fall-off
// distance, as 1 - (d² - radius²) / (fallOff² - radius²), times N·L.
class LitFloor : public ViewOnStage {
 protected:
  LitFloor() : ViewOnStage(SW, SH) {}

  void build(const std::shared_ptr<q3d::lights::LightBase>& light) {
    addView();
    auto& camera = *view->get_camera();
    camera.set_y(1400);
    camera.lookAt(std::make_shared<Vector3D>(0, 0, 0), std::make_shared<Vector3D>(0, 0, 1));
    light->set_ambient(0);
    light->set_specular(0);
    view->get_scene()->addChild(light);
    auto material = std::make_shared<q3d::materials::ColorMaterial>(0xffffff);
    material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
        q3d::materials::lightpickers::StaticLightPicker::LightList{light}));
    floor = std::make_shared<Mesh>(std::make_shared<q3d::primitives::PlaneGeometry>(1200, 1200, 4, 4), material);
    view->get_scene()->addChild(floor);
    app->stepFrames(1);
  }
  // The grey level the frame shows at a point of the floor.
  int levelAt(double x, double z) const {
    auto& camera = *view->get_camera();
    return rendertest::green(framePixel(pixelOf(camera, std::make_shared<Vector3D>(x, 0, z))[0],
                                        pixelOf(camera, std::make_shared<Vector3D>(x, 0, z))[1]));
  }
  static double expectedLevel(double lx, double ly, double lz, double radius, double fallOff, double x, double z) {
    const double dx = lx - x, dz = lz - z, d2 = dx * dx + ly * ly + dz * dz;
    const double fade = 1 - std::clamp((d2 - radius * radius) / (fallOff * fallOff - radius * radius), 0.0, 1.0);
    return 255 * fade * ly / std::sqrt(d2);
  }

  std::shared_ptr<Mesh> floor;
};

TEST_F(LitFloor, APointLightFadesFromItsRadiusToItsFallOff) {
  struct Case {
    double radius, fallOff;
  };
  for (const Case& c : {Case{200, 1200}, Case{1000, 1200}, Case{100, 400}}) {
    SCOPED_TRACE("radius " + std::to_string(c.radius) + ", fall-off " + std::to_string(c.fallOff));
    auto light = std::make_shared<q3d::lights::PointLight>();
    light->set_y(300);
    light->set_radius(c.radius);
    light->set_fallOff(c.fallOff);
    build(light);
    // Straight under the light (300 away), and at points farther than the
    // radius, some beyond the fall-off.
    for (const auto& [x, z] : std::vector<std::pair<double, double>>{{0, 0}, {150, 0}, {300, 300}, {-450, 0}, {0, -500}}) {
      EXPECT_NEAR(levelAt(x, z), expectedLevel(0, 300, 0, c.radius, c.fallOff, x, z), 6) << "at " << x << ", " << z;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(LitFloor, ADirectionalLightLightsTheSameFloorEvenly) {
  build(std::make_shared<q3d::lights::DirectionalLight>(0, -1, 0));
  for (const auto& [x, z] : std::vector<std::pair<double, double>>{{0, 0}, {300, 300}, {-450, 0}})
    EXPECT_NEAR(levelAt(x, z), 255, 3) << "at " << x << ", " << z;
}

}  // namespace
}  // namespace viewtest

// A scene of every kind of generated object drawn on a headless GPU
// context through the materials' passes, as a renderer would draw it:
// sphere, torus, cube, cylinder, plane, segments, the two wireframes, a
// bitmap-font text, a sprite and a terrain. Each shows its colour where it
// stands, and the whole image matches its reference within a tolerance.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "support/ImageCompare.h"
#include "GpuTextureSupport.h"
#include "MaterialTestSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Vector3D.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/LensBase.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/entities/SegmentSet.h"
#include "q3d/entities/Sprite3D.h"
#include "q3d/extrusions/Elevation.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/primitives/CubeGeometry.h"
#include "q3d/primitives/CylinderGeometry.h"
#include "q3d/primitives/LineSegment.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/primitives/SphereGeometry.h"
#include "q3d/primitives/TorusGeometry.h"
#include "q3d/primitives/WireframeCube.h"
#include "q3d/primitives/WireframeSphere.h"
#include "q3d/textfield/BitmapFont.h"
#include "q3d/textfield/TextField.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using nme::geom::Vector3D;
using q3d::core::base::IRenderable;
using q3d::materials::MaterialBase;

// The back buffer, the lens aspect, the read-back bitmap and the mapping in at() are all built
// from this one size, so they cannot drift apart. The reference image depends on it too.
constexpr int W = 256, H = 192;

// Holds the context, camera and draw helpers, and lets a test read colours back by scene position.
// A test draws, copies the frame into pixels, and only then calls at().
class PrimitiveScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves every member null. The test body does not run then, but TearDown still
    // does, so TearDown must not touch the members.
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    context = std::make_shared<nme::display3D::Context3D>();
    context->configureBackBuffer(W, H, 0, true);
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, context);
    camera = std::make_shared<q3d::cameras::Camera3D>();
    // The cast keeps the division from being done in integers: 256 / 192 would give 1 instead of
    // 1.333, and the scene would look stretched.
    camera->get_lens()->set_aspectRatio(static_cast<double>(W) / H);
    camera->set_z(-1000);
    collector = std::make_shared<q3d::core::traverse::EntityCollector>();
    collector->set_camera(camera);
  }
  // The program cache is reached statically and is not a member of the fixture. It is emptied here
  // while the context still lives, since members are destroyed only after TearDown.
  void TearDown() override { q3d::core::managers::AGALProgram3DCache::disposeCache(); }

  // Draws one renderable straight away, with no sorting or culling, so what is drawn and in what
  // order is up to the caller.
  void draw(MaterialBase& material, IRenderable* renderable) {
    material.updateMaterial(context);
    // The pass count is read after updateMaterial. A material that reports 0 passes still gets
    // pass 0 run.
    for (int j = 0; j < std::max(1, material.get_numPasses()); ++j) {
      material.activatePass(j, proxy, camera);
      material.renderPass(j, renderable, proxy, collector.get(), camera->get_viewProjection());
      material.deactivatePass(j, proxy);
    }
    material.deactivate(proxy);
  }

  // Each submesh is drawn with its own material, which must not be null.
  void draw(q3d::entities::Mesh& mesh) {
    for (const auto& sub : mesh.get_subMeshes()) draw(*sub->get_material(), sub.get());
  }

  // Every call makes a new colour material, so no two meshes share one. z stays 0, and the mesh is
  // returned so that the caller can still rotate it.
  std::shared_ptr<q3d::entities::Mesh> place(const q3d::core::base::GeometryPtr& geometry, unsigned color, double x,
                                             double y) {
    auto mesh = std::make_shared<q3d::entities::Mesh>(geometry, std::make_shared<q3d::materials::ColorMaterial>(color));
    mesh->set_x(x);
    mesh->set_y(y);
    return mesh;
  }

  // The pixel at a point of the scene (projected y grows downward).
  std::array<int, 3> at(double x, double y, double z = 0) {
    auto screen = camera->project(std::make_shared<Vector3D>(x, y, z));
    // Maps the projected range -1..1 to pixels: x = -0.5 gives 0.25 * 256 = column 64, and y = 0
    // gives row 96. A point projected to exactly 1 would land on column 256, one past the last, so
    // sampled points must lie inside the frame.
    const int px = static_cast<int>((screen->x + 1) / 2 * W), py = static_cast<int>((screen->y + 1) / 2 * H);
    const std::uint32_t c = pixels->getPixel(px, py);
    return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)};
  }

  std::shared_ptr<nme::display3D::Context3D> context;
  std::shared_ptr<q3d::core::managers::Stage3DProxy> proxy;
  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  // Null until the test copies the frame into it; at() dereferences it unchecked.
  nme::display::BitmapDataPtr pixels;
};

// A texture of four quarters: red, green, blue, white.
std::shared_ptr<q3d::textures::BitmapTexture> quarters() {
  // The four colours run row by row from the top: red and green, then blue and white.
  return std::make_shared<q3d::textures::BitmapTexture>(
      q3dtest::bitmapOf(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, false), false);
}

TEST_F(PrimitiveScene, EveryKindDrawsWhereItStands) {
  using namespace q3d::primitives;
  std::vector<std::shared_ptr<q3d::entities::Mesh>> meshes;
  meshes.push_back(place(std::make_shared<SphereGeometry>(120), 0xFF0000, -520, 330));
  // With ring radius 110 and tube radius 40 the hole reaches 70 from the centre, so the checks
  // below can sample both the tube's middle and the empty centre.
  auto torus = place(std::make_shared<TorusGeometry>(110, 40, 24, 12, false), 0x00FF00, -170, 330);
  meshes.push_back(torus);
  auto cube = place(std::make_shared<CubeGeometry>(160, 160, 160), 0x0000FF, 170, 330);
  cube->set_rotationY(30);
  cube->set_rotationX(20);
  meshes.push_back(cube);
  auto cylinder = place(std::make_shared<CylinderGeometry>(50, 100, 220), 0xFF00FF, 520, 330);
  cylinder->set_rotationX(-20);
  meshes.push_back(cylinder);
  // The last argument stands the plane upright. Lying flat at y = 0, the camera's own height, it
  // would be seen edge on and its colour check would fail.
  auto plane = place(std::make_shared<PlaneGeometry>(220, 220, 1, 1, false), 0xFFFF00, -520, 0);
  meshes.push_back(plane);

  // Terrain: a ramp painted with the quarters texture, tilted to the camera.
  auto map = std::make_shared<nme::display::BitmapData>(16, 16, false, 0);
  // Heights rise along x only, from 0 to 15 * 16 = 240, so the value stays within the lowest
  // colour byte.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) map->setPixel(x, y, static_cast<std::uint32_t>(x * 16));
  auto terrain = std::make_shared<q3d::extrusions::Elevation>(
      std::make_shared<q3d::materials::TextureMaterial>(quarters(), false), map, 300, 80, 300, 8, 8);
  terrain->set_x(480);
  terrain->set_y(-330);
  terrain->set_rotationX(-60);
  meshes.push_back(terrain);

  // Text in the built-in font, turned to face the camera.
  auto font = std::make_shared<q3d::textfield::BitmapFont>();
  auto text = std::make_shared<q3d::textfield::TextField>(480, 160, "Q3D", font, 112, 0xFFFFFF);
  text->set_x(-640);
  text->set_y(-260);
  text->set_rotationX(90);

  auto segments = std::make_shared<q3d::entities::SegmentSet>();
  // Four diameters at 0, 45, 90 and 135 degrees cross in an eight-pointed star; for i = 1 the ends
  // are at about (±77.8, ±77.8).
  for (int i = 0; i < 4; ++i) {
    const double a = i * 3.14159265358979 / 4;
    segments->addSegment(std::make_shared<LineSegment>(std::make_shared<Vector3D>(-110 * std::cos(a), -110 * std::sin(a), 0),
                                                       std::make_shared<Vector3D>(110 * std::cos(a), 110 * std::sin(a), 0),
                                                       0xFFFFFF, 0xFFFFFF, 4));
  }
  segments->set_x(-170);
  auto wireCube = std::make_shared<WireframeCube>(160, 160, 160, 0x00FFFF, 3);
  wireCube->set_x(170);
  wireCube->set_rotationY(30);
  wireCube->set_rotationX(20);
  wireCube->get_bounds();  // a renderer's culling reads the bounds, which build the segments
  auto wireSphere = std::make_shared<WireframeSphere>(110, 8, 6, 0xFF8000, 2);
  wireSphere->set_x(520);
  // Needed for the same reason as the cube's call: nothing is culled here, so no other step asks
  // for the bounds before the draw.
  wireSphere->get_bounds();

  auto sprite = std::make_shared<q3d::entities::Sprite3D>(
      std::make_shared<q3d::materials::TextureMaterial>(quarters(), false), 200, 200);
  sprite->set_x(-20);
  sprite->set_y(-330);

  // This opaque black is also what the torus check expects to see through the hole.
  context->clear(0, 0, 0, 1);
  for (const auto& m : meshes) draw(*m);
  // The list names the base pointer type because the three objects have different types. Each set
  // serves as its own renderable; the shared pointers above keep them alive.
  for (q3d::entities::SegmentSet* set : std::initializer_list<q3d::entities::SegmentSet*>{segments.get(), wireCube.get(), wireSphere.get()})
    draw(*set->get_material(), set);
  draw(*sprite->get_material(), sprite.get());
  draw(*text);
  pixels = std::make_shared<nme::display::BitmapData>(W, H, true, 0);
  // Must follow the last draw and come before the first at().
  context->drawToBitmapData(pixels);

  // Unlit colour materials show their colour at each shape's centre.
  EXPECT_EQ(at(-520, 330), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(-170 + 110, 330), (std::array<int, 3>{0, 255, 0}));  // on the ring, not its hole
  EXPECT_EQ(at(-170, 330), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(at(170, 330), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(520, 330), (std::array<int, 3>{255, 0, 255}));
  EXPECT_EQ(at(-520, 0), (std::array<int, 3>{255, 255, 0}));
  // The sprite's quarters, facing the camera: red top left, white bottom right.
  EXPECT_EQ(at(-70, -280), (std::array<int, 3>{255, 0, 0}));
  // The sprite spans 100 each way from (-20, -330), so both samples sit 50 from its centre on each
  // axis, in the middle of a quarter.
  EXPECT_EQ(at(30, -380), (std::array<int, 3>{255, 255, 255}));
  // The segments, wireframes, text and terrain have no pixel check above; only this comparison
  // covers them.
  EXPECT_TRUE(qntest::matchesFixture(*pixels, "q3d/primitive-scene.png", 24, 0.01));
}

}  // namespace

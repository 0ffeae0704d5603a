// Particle systems drawn through the materials' passes on a headless GPU
// context: each read-back at a fixed time is compared with the same
// material drawing still squares placed by hand where the particles
// should be, with the size and colour worked out by hand.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "MaterialTestSupport.h"
#include "ParticleTestSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/ColorTransform.h"
#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/nodes/ParticleBezierCurveNode.h"
#include "q3d/animators/nodes/ParticleBillboardNode.h"
#include "q3d/animators/nodes/ParticleColorNode.h"
#include "q3d/animators/nodes/ParticleFollowNode.h"
#include "q3d/animators/nodes/ParticlePositionNode.h"
#include "q3d/animators/nodes/ParticleScaleNode.h"
#include "q3d/animators/nodes/ParticleVelocityNode.h"
#include "q3d/animators/states/ParticleFollowState.h"
#include "q3d/animators/states/ParticlePositionState.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/tools/helpers/ParticleGeometryHelper.h"
#include "support/ImageCompare.h"

namespace mattest {
namespace {

using namespace q3d::animators;
using nme::geom::ColorTransform;
using nme::geom::Vector3D;
using particletest::Square;
using q3d::animators::data::ParticleProperties;
using q3d::entities::Mesh;
using Mode = q3d::animators::data::ParticlePropertiesMode;

// The zero defaults let a caller give just x and y, which suits these flat squares in the z = 0
// plane of their mesh.
std::shared_ptr<Vector3D> vec(double x, double y, double z = 0, double w = 0) {
  return std::make_shared<Vector3D>(x, y, z, w);
}
// The key has to be spelled exactly as the node that reads it expects, for instance
// "VelocityVector3D" for per-particle velocity. It is a plain string, so the compiler cannot catch
// a wrong one.
void put(ParticleProperties& p, const std::string& key, rt::Dynamic value) { p.nodes->set(key, std::move(value)); }

// One particle effect on a mesh at depth 0.5 (clip space: the view
// projection is the identity), played by hand.
struct System {
  std::shared_ptr<ParticleAnimationSet> set;
  std::shared_ptr<ParticleAnimator> animator;
  std::shared_ptr<Mesh> mesh;
};

// Installs init on the set, builds an animator over that set, and puts both on a new mesh with a
// plain colour material. A test then moves time with animator->update() and renders with draw(). A
// draw before any update shows the system at time 0.
System makeSystem(std::shared_ptr<ParticleAnimationSet> set, const std::shared_ptr<q3d::core::base::Geometry>& geometry,
                  std::function<void(ParticleProperties&)> init, unsigned colour = 0xFFFFFF) {
  set->initParticleFunc = particletest::initWith(std::move(init));
  auto animator = ParticleAnimator::create(set);
  // Time must move only through explicit update() calls. If the animator ran on its own, a
  // read-back could not be matched with positions worked out for one fixed moment.
  animator->set_autoUpdate(false);
  auto mesh = std::make_shared<Mesh>(geometry, std::make_shared<q3d::materials::ColorMaterial>(colour));
  mesh->set_z(0.5);
  mesh->set_animator(animator);
  return {std::move(set), std::move(animator), std::move(mesh)};
}

class ParticleRender : public GpuFixture {
 protected:
  void SetUp() override {
    GpuFixture::SetUp();
    // The base fixture may skip the test in its own SetUp. Returning here avoids building a scene
    // for a test that will not run, and leaves the members below null.
    if (IsSkipped()) return;
    camera = std::make_shared<q3d::cameras::Camera3D>();
    collector = std::make_shared<q3d::core::traverse::EntityCollector>();
    collector->set_camera(camera);
    // A new Matrix3D is the identity, so mesh coordinates reach the screen as clip-space
    // coordinates: x = 0.5 lies halfway between the centre and the right edge. The hand-computed
    // squares and rgbAt() both rest on this.
    viewProjection = std::make_shared<nme::geom::Matrix3D>();
  }

  // One colour frame of the meshes, read back.
  nme::display::BitmapDataPtr draw(const std::vector<Mesh*>& meshes) {
    // Opaque black is the background of both the particle frames and the reference frames. Areas
    // without particles therefore compare equal, and "nothing visible" means an all-black image.
    context->clear(0, 0, 0, 1);
    for (Mesh* mesh : meshes)
      for (const auto& subMesh : mesh->get_subMeshes())
        drawPasses(*subMesh->get_material(), subMesh.get(), camera, collector.get(), viewProjection);
    auto pixels = std::make_shared<nme::display::BitmapData>(W, H, true, 0);
    context->drawToBitmapData(pixels);
    return pixels;
  }
  nme::display::BitmapDataPtr draw(Mesh& mesh) { return draw(std::vector<Mesh*>{&mesh}); }

  // Still squares drawn in one colour by a material of the same kind.
  nme::display::BitmapDataPtr still(const std::vector<Square>& squares, unsigned colour = 0xFFFFFF) {
    // Expecting no visible particle is a valid case. It is answered with a cleared frame read back
    // the same way as the others, without building a geometry of zero squares.
    if (squares.empty()) {
      context->clear(0, 0, 0, 1);
      auto pixels = std::make_shared<nme::display::BitmapData>(W, H, true, 0);
      context->drawToBitmapData(pixels);
      return pixels;
    }
    Mesh mesh(particletest::squares(squares), std::make_shared<q3d::materials::ColorMaterial>(colour));
    // The same depth as the particle meshes from makeSystem(), so the reference goes through the
    // same transform and differs only in being placed by hand.
    mesh.set_z(0.5);
    return draw(mesh);
  }

  static void expectSame(const nme::display::BitmapData& got, const nme::display::BitmapData& want, const std::string& what) {
    // The 8 is the colour tolerance. It absorbs rounding such as 255 * 0.5 = 127.5 against the
    // 0x80 of a reference colour, while the pixel count below absorbs shifted edges.
    const auto diff = qntest::compareImages(got, want, 8);
    // Edges may fall on other pixels by the last bits of the positions.
    EXPECT_TRUE(diff.sameSize && diff.pixelsOver <= 3) << what << ": " << diff.describe();
  }

  // The colour at clip-space position (x, y).
  static std::uint32_t rgbAt(const nme::display::BitmapData& image, double x, double y) {
    // Maps -1..1 to pixels and flips y, since clip space points up and image rows run down. (0.5,
    // 0) gives column 0.75 * W and row 0.5 * H. x = 1 or y = -1 would land one past the last
    // pixel, so sample points must stay inside those edges.
    const int px = static_cast<int>((x + 1) / 2 * W), py = static_cast<int>((1 - y) / 2 * H);
    // Dropping the alpha byte lets callers compare with plain 0xRRGGBB values.
    return image.getPixel32(px, py) & 0xFFFFFF;
  }

  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  nme::geom::Matrix3DPtr viewProjection;
};

// One effect of one node kind at one time, against the squares worked out
// by hand: squares of half side 0.25 about the origin, born at 0 and
// living 1 second unless the case's initialisation says otherwise.
struct Case {
  // Names the case in the trace and in the failure message. The table below fills this struct by
  // position, so a field added or moved here shifts the meaning of the values in the rows.
  const char* what;
  // A factory rather than a finished set, so each row gets its own nodes and set when its turn
  // comes and no state passes from one row to the next.
  std::function<std::shared_ptr<ParticleAnimationSet>()> set;
  std::function<void(ParticleProperties&)> init;
  int particles;
  int time;  // milliseconds
  // Half sides here are final sizes with the scale already applied. An empty list means the frame
  // must be black.
  std::vector<Square> expected;
  unsigned expectedColour = 0xFFFFFF;
  unsigned materialColour = 0xFFFFFF;
  // Optional change to the mesh, such as a turn, made after the system is built and before it is
  // drawn. Null leaves the mesh as makeSystem() placed it.
  std::function<void(Mesh&)> place = nullptr;
};

// The three flags go straight to the set. With all of them off a particle is not cut off at the
// end of its life; duration hides it afterwards, looping starts it again, and delay adds a pause
// between lives.
std::shared_ptr<ParticleAnimationSet> with(std::vector<nodes::ParticleNodeBasePtr> nodes, bool duration = false,
                                           bool looping = false, bool delay = false) {
  auto set = std::make_shared<ParticleAnimationSet>(duration, looping, delay);
  for (const auto& node : nodes) set->addAnimation(node);
  return set;
}

void lifeOfOneSecond(ParticleProperties& p) {
  // Particle times are in seconds, while update() takes milliseconds. Initialisers that need
  // another start or delay call this first and then overwrite the field, so the call must come
  // before their own values.
  p.startTime = 0;
  p.duration = 1;
  p.delay = 0;
}

// Particle i of n moves right (i even) or left (i odd).
void sideways(ParticleProperties& p) {
  lifeOfOneSecond(p);
  // The speed is one unit per second, so at 500 ms the two particles stand at x = 0.5 and x =
  // -0.5.
  put(p, "VelocityVector3D", vec(p.index % 2 == 0 ? 1 : -1, 0));
}

TEST_F(ParticleRender, EachNodeKindPlacesSizesAndTintsItsParticles) {
  const double h = 0.25;
  const auto white = std::make_shared<ColorTransform>();
  // Multiplies red by 0 and keeps green, blue and alpha, so a white material comes out cyan,
  // 0x00FFFF.
  const auto noRed = std::make_shared<ColorTransform>(0, 1, 1, 1);
  // The rows on a 2 s cycle follow a sine, which peaks after a quarter of the cycle, at 0.5 s. A
  // phase of 90 degrees moves that peak to time 0, so the scale is 3 at once. Rows that turn the
  // mesh by 90 degrees leave a flat square with no visible width, so whatever shows there comes
  // from the billboard node.
  const Case cases[] = {
      {"shared position", [] { return with({std::make_shared<nodes::ParticlePositionNode>(Mode::GLOBAL, vec(0.5, 0.25))}); },
       lifeOfOneSecond, 1, 0, {{0.5, 0.25, h}}},
      {"per-particle velocity after half a second",
       [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC)}); }, sideways, 2, 500,
       {{0.5, 0, h}, {-0.5, 0, h}}},
      {"shared velocity", [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(0, -1))}); },
       lifeOfOneSecond, 1, 250, {{0, -0.25, h}}},
      {"not born yet",
       [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(1, 0))}); },
       [](ParticleProperties& p) {
         // Birth is at 1 s and the frame is taken at 0.5 s. The start time alone must hide the
         // particle, because this set has the duration flag off.
         lifeOfOneSecond(p);
         p.startTime = 1;
       },
       1, 500, {}},
      {"at the end of a life without looping it still shows",
       [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(0.5, 0))}, true); },
       lifeOfOneSecond, 1, 1000, {{0.5, 0, h}}},
      {"after its life without looping it is gone",
       [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(0.5, 0))}, true); },
       lifeOfOneSecond, 1, 1500, {}},
      {"looping starts the life again",
       [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(1, 0))}, true, true); },
       lifeOfOneSecond, 1, 1250, {{0.25, 0, h}}},
      {"looping with a delay hides the particle in the delay",
       [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(1, 0))}, true, true, true); },
       [](ParticleProperties& p) {
         // One second of life and one of pause make a cycle of 2 s. At 1.5 s the particle is
         // halfway through the pause, so nothing may show.
         lifeOfOneSecond(p);
         p.delay = 1;
       },
       1, 1500, {}},
      {"looping with a delay, in the next life",
       [] { return with({std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(1, 0))}, true, true, true); },
       [](ParticleProperties& p) {
         // 2.25 s is 0.25 s into the second 2 s cycle, so at speed 1 the particle stands at x =
         // 0.25. Had the pause been left out of the cycle, the position would agree here too; the
         // row before this one tells the two apart.
         lifeOfOneSecond(p);
         p.delay = 1;
       },
       1, 2250, {{0.25, 0, h}}},
      {"scale over the life: 0.5 to 2 is 1.25 at mid-life",
       [] { return with({std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, false, false, 0.5, 2)}); },
       lifeOfOneSecond, 1, 500, {{0, 0, h * 1.25}}},
      {"scale on a cycle of 2 s between 1 and 3 peaks at 0.5 s",
       [] { return with({std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, true, false, 1, 3, 2)}); },
       lifeOfOneSecond, 1, 500, {{0, 0, h * 3}}},
      {"scale on a cycle with a phase of 90 degrees starts at the top",
       [] { return with({std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, true, true, 1, 3, 2, 90)}); },
       lifeOfOneSecond, 1, 0, {{0, 0, h * 3}}},
      {"per-particle scale",
       [] {
         return with({std::make_shared<nodes::ParticleScaleNode>(Mode::LOCAL_STATIC, false, false),
                      std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_STATIC)});
       },
       [](ParticleProperties& p) {
         lifeOfOneSecond(p);
         // x and y of the vector are equal, so the scale stays the same over the life and the 300
         // ms of this row does not affect the size. Particle 1 gets a half side of 0.25 * 0.5 =
         // 0.125.
         put(p, "ScaleVector3D", vec(p.index == 0 ? 1 : 0.5, p.index == 0 ? 1 : 0.5));
         put(p, "PositionVector3D", vec(p.index == 0 ? -0.5 : 0.5, 0));
       },
       2, 300, {{-0.5, 0, h}, {0.5, 0, h * 0.5}}},
      {"shared Bezier curve at mid-life: half the control point and a quarter of the end",
       [] {
         // The curve starts at the origin and is 2t(1 - t) * control + t * t * end. At t = 0.5 the
         // weights are 0.5 and 0.25, giving (0.5 * 0.5, 0.25 * 0.5) = (0.25, 0.125).
         return with({std::make_shared<nodes::ParticleBezierCurveNode>(Mode::GLOBAL, vec(0.5, 0), vec(0, 0.5))});
       },
       lifeOfOneSecond, 1, 500, {{0.25, 0.125, h}}},
      {"per-particle Bezier curves end at their end points",
       [] { return with({std::make_shared<nodes::ParticleBezierCurveNode>(Mode::LOCAL_STATIC)}); },
       [](ParticleProperties& p) {
         lifeOfOneSecond(p);
         // At the end of the life the control point has weight 2 * 1 * 0 = 0, so this large value
         // must leave no trace in the final position.
         put(p, "BezierControlVector3D", vec(0, 1));
         put(p, "BezierEndVector3D", vec(p.index == 0 ? 0.5 : -0.5, -0.5));
       },
       2, 1000, {{0.5, -0.5, h}, {-0.5, -0.5, h}}},
      {"colour multiplier half way from white to cyan",
       [noRed] {
         // The null start colour acts as no change, so red goes from 1 to 0 over the life. Half
         // way it is 255 * 0.5 = 127.5, which the expected 0x80FFFF rounds up.
         return with({std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL, true, false, false, false, nullptr, noRed)});
       },
       lifeOfOneSecond, 1, 500, {{0, 0, h}}, 0x80FFFF},
      {"colour offset adds red to black",
       [] {
         // The material is black, so a multiplier could not make anything visible. The red in the
         // frame has to come from the offset of 255.
         return with({std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL, false, true, false, false,
                                                                 std::make_shared<ColorTransform>(1, 1, 1, 1, 255))});
       },
       lifeOfOneSecond, 1, 0, {{0, 0, h}}, 0xFF0000, 0x000000},
      {"shared colour on a cycle shows the end colour at the top of the sine",
       [white, noRed] {
         return with({std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL, true, false, true, false, white, noRed, 2)});
       },
       lifeOfOneSecond, 1, 500, {{0, 0, h}}, 0x00FFFF},
      {"per-particle colour on a cycle shows the start colour there",
       [] { return with({std::make_shared<nodes::ParticleColorNode>(Mode::LOCAL_STATIC, true, false, true, false,
                                                                    nullptr, nullptr, 2)}); },
       [noRed](ParticleProperties& p) {
         lifeOfOneSecond(p);
         // The end colour has no red, so an expected 0xFFFFFF can come only from this start
         // transform.
         put(p, "ColorStartColorTransform", std::make_shared<ColorTransform>());
         put(p, "ColorEndColorTransform", noRed);
       },
       1, 500, {{0, 0, h}}, 0xFFFFFF},
      {"a billboard faces the camera from a mesh turned edge-on",
       [] { return with({std::make_shared<nodes::ParticleBillboardNode>()}); }, lifeOfOneSecond, 1, 0, {{0, 0, h}},
       0xFFFFFF, 0xFFFFFF, [](Mesh& m) { m.set_rotationY(90); }},
      {"a billboard about the vertical axis too",
       [] { return with({std::make_shared<nodes::ParticleBillboardNode>(vec(0, 2, 0))}); }, lifeOfOneSecond, 1, 0,
       {{0, 0, h}}, 0xFFFFFF, 0xFFFFFF, [](Mesh& m) { m.set_rotationY(90); }},
      {"without a billboard the edge-on mesh shows nothing", [] { return with({}); }, lifeOfOneSecond, 1, 0, {}, 0xFFFFFF,
       0xFFFFFF, [](Mesh& m) { m.set_rotationY(90); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto system = makeSystem(c.set(), particletest::squares(c.particles, h), c.init, c.materialColour);
    if (c.place) c.place(*system.mesh);
    // Sets the absolute time of the system, not a step. Every row has a new animator, so the times
    // in the table need not increase.
    system.animator->update(c.time);
    // Both calls draw on the same context, and C++ does not fix which argument runs first. That
    // does no harm, as each call clears the frame and copies it into its own bitmap before it
    // returns.
    expectSame(*draw(*system.mesh), *still(c.expected, c.expectedColour), c.what);
  }
}

TEST_F(ParticleRender, PerParticleColoursTintEachParticle) {
  auto system = makeSystem(with({std::make_shared<nodes::ParticleColorNode>(Mode::LOCAL_STATIC, true, true),
                                 std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_STATIC)}),
                           particletest::squares(2, 0.25), [](ParticleProperties& p) {
                             lifeOfOneSecond(p);
                             // Particle 0 keeps only red and turns blue; particle 1 is made green.
                             const bool first = p.index == 0;
                             // The transforms of particle 1 multiply the material's colour by 0
                             // and add 255 green. Start and end are the same, so it must stay
                             // green while particle 0 changes, which shows that the values of the
                             // two are not mixed up.
                             put(p, "ColorStartColorTransform",
                                 first ? std::make_shared<ColorTransform>(1, 0, 0, 1)
                                       : std::make_shared<ColorTransform>(0, 0, 0, 1, 0, 255, 0, 0));
                             put(p, "ColorEndColorTransform",
                                 first ? std::make_shared<ColorTransform>(0, 0, 1, 1)
                                       : std::make_shared<ColorTransform>(0, 0, 0, 1, 0, 255, 0, 0));
                             put(p, "PositionVector3D", vec(first ? -0.5 : 0.5, 0));
                           });
  // No update has been made yet, so these frames show the start colours.
  EXPECT_EQ(rgbAt(*draw(*system.mesh), -0.5, 0), 0xFF0000u);
  EXPECT_EQ(rgbAt(*draw(*system.mesh), 0.5, 0), 0x00FF00u);
  // One second is the full life, so particle 0 has gone all the way from red to blue.
  system.animator->update(1000);
  const auto end = draw(*system.mesh);
  EXPECT_EQ(rgbAt(*end, -0.5, 0), 0x0000FFu);
  EXPECT_EQ(rgbAt(*end, 0.5, 0), 0x00FF00u);
}

// The effect of the benchmark: particles spread by their own velocities
// over two sub-geometries, growing and fading from white to cyan.
TEST_F(ParticleRender, ParticleSystemMatchesItsReference) {
  const double h = 0.125;
  auto set = with({std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC),
                   std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, false, false, 1, 3),
                   std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL, true, false, false, false, nullptr,
                                                              std::make_shared<ColorTransform>(0, 1, 1, 1))},
                  true, true);
  const double directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  // The index counts on across both sub-geometries, from 0 to 3. If it restarted in the second
  // one, particles 2 and 3 would repeat the first two directions.
  auto system = makeSystem(set, particletest::squares(4, h, 2), [&](ParticleProperties& p) {
    p.startTime = 0.25 * p.index;  // later particles are younger
    p.duration = 1;
    p.delay = 0;
    const auto& d = directions[p.index];
    put(p, "VelocityVector3D", vec(d[0], d[1]));
  });
  // At 1.5 s particle i has lived (1.5 - 0.25 i) mod 1 s: 0.5, 0.25, 0 and 0.75.
  system.animator->update(1500);
  const double lived[4] = {0.5, 0.25, 0, 0.75};
  std::vector<Square> expected;
  // The scale grows from 1 to 3, hence 1 + 2 * lived. Particle 3 has lived 0.75 s, so it sits at
  // (0, -0.75) with a half side of 0.125 * 2.5 = 0.3125, and its lower edge is cut off by the
  // frame in both images.
  for (int i = 0; i < 4; ++i)
    expected.push_back({directions[i][0] * lived[i], directions[i][1] * lived[i], h * (1 + 2 * lived[i])});
  const auto got = draw(*system.mesh);
  // Each particle has its own colour: compare the shapes in white, then
  // each particle's tint at its centre.
  auto shape = std::make_shared<nme::display::BitmapData>(W, H, true, 0);
  // Any pixel that is not pure black becomes white. The fade removes only red, so green and blue
  // keep even an old particle from being taken for background.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) shape->setPixel32(x, y, (got->getPixel32(x, y) & 0xFFFFFF) ? 0xFFFFFFFF : 0xFF000000);
  expectSame(*shape, *still(expected), "shapes");
  // Nothing per particle changes at run time: the animator keeps no data.
  EXPECT_EQ(system.animator->get_totalLenOfOneVertex(), 0);
  // The per-particle values must sit in the data attached for the animation set, with no second
  // block belonging to the animator.
  for (const auto& subMesh : system.mesh->get_subMeshes())
    EXPECT_TRUE(subMesh->animationSubGeometry && !subMesh->animatorSubGeometry);
  for (int i = 0; i < 4; ++i) {
    // Red is the only channel that fades, so it tells the age: particle 3 should have about 255 *
    // 0.25 = 64 left. The centres are not covered by a neighbour, although the squares of
    // particles 1 and 2 overlap between y = 0.0625 and 0.125.
    const auto red = static_cast<int>(rgbAt(*got, expected[static_cast<std::size_t>(i)].x, expected[static_cast<std::size_t>(i)].y) >> 16);
    EXPECT_NEAR(red, 255 * (1 - lived[i]), 3) << "particle " << i;
  }
}

// Copies of one square packed by the geometry tools, two to a
// sub-geometry, each placed by its own position.
TEST_F(ParticleRender, PackedCopiesArePlacedOneByOne) {
  using q3d::tools::helpers::ParticleGeometryHelper;
  const int maxVertex = ParticleGeometryHelper::MAX_VERTEX;
  // The limit is a static shared with other users of the helper. Eight vertices hold two squares
  // of four, so three copies must split into two and one.
  ParticleGeometryHelper::MAX_VERTEX = 8;
  // The vector holds three pointers to one and the same square, not three geometries.
  std::vector<q3d::core::base::GeometryPtr> copies(3, particletest::squares(1, 0.2));
  auto geometry = ParticleGeometryHelper::generateGeometry(copies);
  // Restored before the assertion below, which leaves the test at once on failure and would
  // otherwise leave the small limit in place for later tests.
  ParticleGeometryHelper::MAX_VERTEX = maxVertex;
  ASSERT_EQ(geometry->get_subGeometries().size(), 2u);
  const double at[3][2] = {{-0.5, 0.5}, {0.5, 0}, {-0.25, -0.5}};
  auto system = makeSystem(with({std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_STATIC)}), geometry,
                           [&](ParticleProperties& p) {
                             lifeOfOneSecond(p);
                             // The third copy lies in the second sub-geometry but must still
                             // arrive with index 2, or it would be placed on top of the first.
                             put(p, "PositionVector3D", vec(at[p.index][0], at[p.index][1]));
                           });
  expectSame(*draw(*system.mesh), *still({{-0.5, 0.5, 0.2}, {0.5, 0, 0.2}, {-0.25, -0.5, 0.2}}), "placed copies");
}

TEST_F(ParticleRender, ChangedPerParticleValuesReachTheNextDraw) {
  // In this mode the positions come from the animation state, which is why the initialiser sets
  // only the life and no "PositionVector3D".
  auto node = std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_DYNAMIC);
  auto system = makeSystem(with({node}), particletest::squares(2, 0.25), lifeOfOneSecond);
  auto state = node->getAnimationState(system.animator);
  state->setPositions({vec(-0.5, 0.5), vec(0.5, 0.5)});
  expectSame(*draw(*system.mesh), *still({{-0.5, 0.5, 0.25}, {0.5, 0.5, 0.25}}), "first values");
  // The time stays at 0, so the new picture can come only from the replaced values, which must
  // reach buffers that the previous draw already filled.
  state->setPositions({vec(-0.5, -0.5), vec(0.5, -0.5)});
  expectSame(*draw(*system.mesh), *still({{-0.5, -0.5, 0.25}, {0.5, -0.5, 0.25}}), "replaced values");

  // A new context gets new buffers with the same data; the old ones go.
  const int buffers = q3d::core::managers::Stage3DProxy::vertexBufferCount;
  replaceContext();
  // setPositions() is not called again, so the values must have outlived the old context.
  expectSame(*draw(*system.mesh), *still({{-0.5, -0.5, 0.25}, {0.5, -0.5, 0.25}}), "after a lost context");
  EXPECT_EQ(q3d::core::managers::Stage3DProxy::vertexBufferCount, buffers);
}

TEST_F(ParticleRender, FollowingParticlesKeepWhereTheTargetWasAtTheirBirth) {
  auto node = std::make_shared<nodes::ParticleFollowNode>(true, true);
  // Duration and looping are both on, so the single particle is born again at 1000 and 2000 ms.
  // Those are the moments at which it takes the target's place anew.
  auto system = makeSystem(with({node}, true, true), particletest::squares(1, 0.25), lifeOfOneSecond);
  auto target = std::make_shared<q3d::core::base::Object3D>();
  node->getAnimationState(system.animator)->set_followTarget(target);
  target->set_x(0.5);
  system.animator->update(100);
  expectSame(*draw(*system.mesh), *still({{0.5, 0, 0.25}}), "born at the target");
  target->set_x(-0.5);
  // Still within the first life, so the particle has to keep x = 0.5 although the target is now at
  // -0.5.
  system.animator->update(500);
  expectSame(*draw(*system.mesh), *still({{0.5, 0, 0.25}}), "the target moved on");
  system.animator->update(1000);
  expectSame(*draw(*system.mesh), *still({{-0.5, 0, 0.25}}), "born again where the target is");
  // The particle takes the target's turn too: edge-on, it vanishes.
  target->set_rotationY(90);
  // The turn was made during the second life. This update begins the third, where the particle
  // picks it up.
  system.animator->update(2000);
  expectSame(*draw(*system.mesh), *still({}), "turned edge-on with the target");
}

}  // namespace
}  // namespace mattest

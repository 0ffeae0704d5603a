// Animated meshes drawn through the materials' passes on a headless GPU
// context: each read-back is compared with the same material drawing a
// still mesh whose vertices were placed by hand where the animation should
// put them.

#include <cmath>
#include <memory>
#include <vector>

#include "support/ImageCompare.h"
#include "MaterialTestSupport.h"
#include "nme/display/BitmapData.h"
#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/animators/SkeletonAnimator.h"
#include "q3d/animators/SpriteSheetAnimationSet.h"
#include "q3d/animators/SpriteSheetAnimator.h"
#include "q3d/animators/UVAnimationSet.h"
#include "q3d/animators/UVAnimator.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/animators/VertexAnimator.h"
#include "q3d/animators/data/Skeleton.h"
#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/nodes/SkeletonClipNode.h"
#include "q3d/animators/nodes/SpriteSheetClipNode.h"
#include "q3d/animators/nodes/UVClipNode.h"
#include "q3d/animators/nodes/VertexClipNode.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/SpriteSheetMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/textures/BitmapTexture.h"

namespace mattest {
namespace {

using q3d::core::base::Geometry;
using q3d::core::base::SubGeometry;
using q3d::entities::Mesh;
using Floats = std::vector<double>;
using Indices = std::vector<std::uint32_t>;

std::shared_ptr<std::vector<double>> floats(Floats v) { return std::make_shared<Floats>(std::move(v)); }
std::shared_ptr<Indices> indices(Indices v) { return std::make_shared<Indices>(std::move(v)); }

// A geometry of one sub-geometry with the given x, y pairs at depth 0.5.
std::shared_ptr<Geometry> flat(const Floats& xy, const Indices& triangles, const Floats& uv = {}) {
  // Turns x, y pairs into x, y, z triples. An odd value left at the end would be ignored by the
  // loop condition.
  Floats xyz;
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) xyz.insert(xyz.end(), {xy[i], xy[i + 1], 0.5});
  auto sub = std::make_shared<SubGeometry>();
  sub->updateVertexData(floats(xyz));
  // Without texture coordinates zeros are used. Their number equals the number of x and y values,
  // since both take two per vertex.
  sub->updateUVData(floats(uv.empty() ? Floats(xy.size(), 0.0) : uv));
  sub->updateIndexData(indices(triangles));
  auto geometry = std::make_shared<Geometry>();
  geometry->addSubGeometry(sub);
  return geometry;
}

// Corners of an axis-aligned rectangle, clockwise on screen from the top left.
Floats rect(double x0, double y0, double x1, double y1) { return {x0, y1, x1, y1, x1, y0, x0, y0}; }
// Two triangles that share the diagonal from corner 0 to corner 2, in the corner order that rect()
// returns. FULL_UV follows the same order, with v growing downwards from the top left.
const Indices QUAD{0, 1, 2, 0, 2, 3};
const Floats FULL_UV{0, 0, 1, 0, 1, 1, 0, 1};

class AnimationRender : public GpuFixture {
 protected:
  void SetUp() override {
    GpuFixture::SetUp();
    // A skip raised in the base SetUp() only returns from that function, so it has to be checked
    // here before the rest of the set-up goes on.
    if (IsSkipped()) return;
    camera = std::make_shared<q3d::cameras::Camera3D>();
    collector = std::make_shared<q3d::core::traverse::EntityCollector>();
    collector->set_camera(camera);
    // A new Matrix3D is the identity, so the x and y of the shapes act directly as screen
    // coordinates from -1 to 1.
    viewProjection = std::make_shared<nme::geom::Matrix3D>();
  }

  // One colour frame of the mesh's sub-meshes, read back.
  nme::display::BitmapDataPtr draw(Mesh& mesh) {
    // Clearing first and reading into a new bitmap makes the frames independent: a test can keep
    // one image and compare it with later draws.
    context->clear(0, 0, 0, 1);
    for (const auto& subMesh : mesh.get_subMeshes())
      drawPasses(*subMesh->get_material(), subMesh.get(), camera, collector.get(), viewProjection);
    auto pixels = std::make_shared<nme::display::BitmapData>(W, H, true, 0);
    context->drawToBitmapData(pixels);
    return pixels;
  }

  // The still mesh drawn with a material of the same kind.
  nme::display::BitmapDataPtr reference(const std::shared_ptr<Geometry>& geometry,
                                        const std::shared_ptr<q3d::materials::MaterialBase>& material) {
    // The mesh is given no animator, so its vertices are drawn where the geometry puts them.
    // Callers pass a material built the same way as the animated one, which leaves the positions
    // and normals as the difference under test.
    Mesh still(geometry, material);
    return draw(still);
  }

  static void expectSame(const nme::display::BitmapData& got, const nme::display::BitmapData& want, const char* what) {
    // Pixels count as different when they are off by more than 8. Up to three such pixels are
    // accepted, but images of different size always fail.
    const auto diff = qntest::compareImages(got, want, 8);
    // Edges may fall on other pixels by the last bits of the positions.
    EXPECT_TRUE(diff.sameSize && diff.pixelsOver <= 3) << what << ": " << diff.describe();
  }

  static std::uint32_t rgb(const nme::display::BitmapData& image, int x, int y) {
    // Drops alpha, so expected colours can be written as plain RGB values.
    return image.getPixel32(x, y) & 0xFFFFFF;
  }

  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  nme::geom::Matrix3DPtr viewProjection;
};

// White, unlit or lit from the front at half strength: lit, the program
// animates normals too.
std::shared_ptr<q3d::materials::ColorMaterial> white(bool lit) {
  auto material = std::make_shared<q3d::materials::ColorMaterial>(0xFFFFFF);
  if (lit) {
    // The light travels along +z and meets surfaces whose normals point to -z head on. With a
    // diffuse strength of 0.5 and no ambient or specular part, white comes out as 255 * 0.5, about
    // 128, the value the lit tests look for.
    auto light = std::make_shared<q3d::lights::DirectionalLight>(0, 0, 1);
    light->set_diffuse(0.5);
    light->set_ambient(0);
    light->set_specular(0);
    material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
        std::vector<std::shared_ptr<q3d::lights::LightBase>>{light}));
  }
  return material;
}

// A bar up the middle in two quads: the lower one on joint 0, the upper one
// on joint 1, both resting at the origin; the vertices between them are
// shared half and half, the top ones list joint 0 first with weight 0.
struct BentBar {
  static constexpr double HALF_WIDTH = 0.25;
  // Vertices run from bottom to top, left before right: 0 and 1 at the bottom, 2 and 3 in the
  // middle, 4 and 5 at the top. The joint data in mesh() and the weights in bent() rely on this
  // layout.
  const Floats rest{-0.25, -1, 0.25, -1, -0.25, 0, 0.25, 0, -0.25, 1, 0.25, 1};
  // Both quads wind clockwise from their top left corner, as QUAD does, so the still and the
  // skinned bar show the same side.
  const Indices triangles{2, 3, 1, 2, 1, 0, 4, 5, 3, 4, 3, 2};

  std::shared_ptr<Mesh> mesh(const std::shared_ptr<q3d::animators::SkeletonAnimator>& animator,
                             const std::shared_ptr<q3d::materials::MaterialBase>& material) const {
    // Two joints per vertex, so the index and weight lists below hold two entries for each of the
    // six vertices.
    auto sub = std::make_shared<q3d::core::base::SkinnedSubGeometry>(2);
    Floats xyz, normals, tangents;
    for (std::size_t i = 0; i < rest.size(); i += 2) {
      xyz.insert(xyz.end(), {rest[i], rest[i + 1], 0.5});
      normals.insert(normals.end(), {0, 0, -1});
      tangents.insert(tangents.end(), {1, 0, 0});
    }
    sub->fromVectors(floats(xyz), floats(Floats(12, 0.0)), floats(normals), floats(tangents));
    // Joint indices are stored multiplied by three, so joint 1 appears as 3.
    sub->updateJointIndexData(std::make_shared<Indices>(Indices{0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3}));
    // The two weights of a vertex add up to 1. The top vertices put their whole weight in the
    // second slot, so code that read only the first one would leave them unmoved.
    sub->updateJointWeightsData(floats({1, 0, 1, 0, 0.5, 0.5, 0.5, 0.5, 0, 1, 0, 1}));
    sub->updateIndexData(indices(triangles));
    auto geometry = std::make_shared<Geometry>();
    geometry->addSubGeometry(sub);
    auto m = std::make_shared<Mesh>(geometry, material);
    m->set_animator(animator);
    return m;
  }

  // Joint 1 turned by θ about the origin: the lower vertices stay, the top
  // ones turn, the middle ones go half way.
  std::shared_ptr<Geometry> bent(double degrees) const {
    // Computes the expected shape independently of the animators, with a plain rotation that turns
    // counter-clockwise for positive angles.
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Floats xy;
    for (std::size_t i = 0; i < rest.size(); i += 2) {
      const double x = rest[i], y = rest[i + 1];
      const double tx = c * x - s * y, ty = s * x + c * y;
      // Picks joint 1's share from the height: 0 at y = -1, 0.5 at y = 0 and 1 at y = 1. These
      // must agree with the weights given in mesh().
      const double w = y < -0.5 ? 0 : y > 0.5 ? 1 : 0.5;
      // Moves the vertex by its share of the way to the turned position. At 45 degrees the top
      // left corner (-0.25, 1) goes to about (-0.88, 0.53), while the middle left (-0.25, 0) turns
      // to (-0.18, -0.18) and stops half way, at about (-0.21, -0.09).
      xy.insert(xy.end(), {x + w * (tx - x), y + w * (ty - y)});
    }
    return flat(xy, triangles);
  }

  static std::shared_ptr<q3d::animators::SkeletonAnimator> animator(bool forceCPU) {
    using namespace q3d::animators;
    auto skeleton = std::make_shared<data::Skeleton>();
    for (int k = 0; k < 2; ++k) {
      auto joint = std::make_shared<data::SkeletonJoint>();
      // Joint 0 gets parent -1 and is the root; joint 1 hangs from joint 0.
      joint->parentIndex = k - 1;
      // Identity matrices say that both joints rest at the origin, so a joint's pose acts on the
      // vertices without any shift.
      joint->inverseBindPose = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      skeleton->joints.push_back(joint);
    }
    auto pose = [](double degrees) {
      auto p = std::make_shared<data::SkeletonPose>();
      for (int k = 0; k < 2; ++k) {
        auto j = std::make_shared<data::JointPose>();
        if (k == 1) {
          // A quaternion for a turn about z holds the sine and cosine of half the angle, hence 360
          // and not 180. For 90 degrees both are about 0.707; for 0 degrees they are 0 and 1, no
          // turn.
          j->orientation->z = std::sin(degrees * M_PI / 360);
          j->orientation->w = std::cos(degrees * M_PI / 360);
        }
        p->jointPoses.push_back(j);
      }
      return p;
    };
    auto clip = std::make_shared<nodes::SkeletonClipNode>();
    clip->set_name("bend");
    clip->addFrame(pose(0), 500);
    clip->addFrame(pose(90), 500);
    // Without looping both durations count, so the clip lasts 1000 ms and time 500 lies half way
    // between the poses, at 45 degrees. A looping clip leaves out its last duration, and 500 would
    // then be its end.
    clip->set_looping(false);
    auto set = std::make_shared<SkeletonAnimationSet>(2);
    set->addAnimation(clip);
    auto animator = std::make_shared<SkeletonAnimator>(set, skeleton, forceCPU);
    // Stage frames must not move the time; the tests pass it in through update().
    animator->set_autoUpdate(false);
    return animator;
  }
};

TEST_F(AnimationRender, SkinnedMeshMatchesItsHandPosedShapeOnGpuAndCpu) {
  const BentBar bar;
  for (bool lit : {false, true}) {
    const auto want = reference(bar.bent(45), white(lit));
    const auto rest = reference(bar.bent(0), white(lit));
    // Checks the still image itself in the lower half of the bar. Without this, two equally black
    // images would pass every comparison that follows.
    EXPECT_NEAR(static_cast<int>(rgb(*rest, 16, 24) & 0xFF), lit ? 128 : 255, 2);
    for (bool cpu : {false, true}) {
      SCOPED_TRACE(testing::Message() << (cpu ? "CPU" : "GPU") << (lit ? ", lit" : ""));
      // Animator, mesh and material are made anew for each combination, so nothing carries over
      // between the CPU and GPU runs.
      auto animator = BentBar::animator(cpu);
      auto mesh = bar.mesh(animator, white(lit));
      // Before play() the skinned mesh has to show its rest shape, equal to the bar bent by 0
      // degrees.
      expectSame(*draw(*mesh), *rest, "before play");
      animator->play("bend");
      animator->update(500);
      const auto got = draw(*mesh);
      // Confirms that the draw used the intended route. If the GPU run fell back to the CPU, the
      // images would still match and the GPU code would go untested.
      EXPECT_EQ(animator->get_animationSet()->get_usesCPU(), cpu);
      expectSame(*got, *want, "bent by 45°");
      // The resting bar covers the middle quarter of the width, so this pixel near the left edge
      // is black until the upper half leans over it.
      EXPECT_NE(rgb(*got, 6, 6), 0u);  // the bar now leans over to the upper left
    }
  }
}

// Two frames of a small square, from the left to the right.
struct Slide {
  const Floats left = rect(-0.9, -0.3, -0.3, 0.3);
  const Floats right = rect(0.3, -0.3, 0.9, 0.3);
  // The average of left and right: the squares lie 1.2 apart, and half of that takes x from -0.9
  // to -0.3.
  const Floats middle = rect(-0.3, -0.3, 0.3, 0.3);
};

std::shared_ptr<q3d::animators::VertexAnimator> vertexAnimator(const std::string& mode,
                                                             const std::shared_ptr<Geometry>& first,
                                                             const std::shared_ptr<Geometry>& second) {
  using namespace q3d::animators;
  auto clip = std::make_shared<nodes::VertexClipNode>();
  clip->set_name("slide");
  clip->addFrame(first, 500);
  clip->addFrame(second, 500);
  // As with the skeleton clip, both durations count only without looping, which puts time 500 half
  // way between the two frames.
  clip->set_looping(false);
  auto set = std::make_shared<VertexAnimationSet>(2, mode);
  set->addAnimation(clip);
  auto animator = std::make_shared<VertexAnimator>(set);
  animator->set_autoUpdate(false);
  return animator;
}

TEST_F(AnimationRender, MorphedMeshBlendsItsFramesInBothModes) {
  const Slide slide;
  struct Case {
    const char* mode;
    Floats frame0, frame1;  // absolute: positions; additive: offsets from the mesh's own
  } const cases[] = {
      {"absolute", slide.left, slide.right},
      {"additive", Floats(8, 0.0), {1.2, 0, 1.2, 0, 1.2, 0, 1.2, 0}},
  };
  // The lit round covers the normals too: wrongly animated ones would change the brightness even
  // where the square's outline is right.
  for (bool lit : {false, true}) {
    const auto want = reference(flat(slide.middle, QUAD), white(lit));
    EXPECT_NEAR(static_cast<int>(rgb(*want, 16, 16) & 0xFF), lit ? 128 : 255, 2);
    const auto atLeft = reference(flat(slide.left, QUAD), white(lit));
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.mode << (lit ? ", lit" : ""));
      // The frames use the same four corners and indices as the mesh, so vertex i of a frame
      // belongs to vertex i of the mesh. In additive mode half of the 1.2 offset moves the left
      // square by 0.6, onto the middle one.
      auto animator = vertexAnimator(c.mode, flat(c.frame0, QUAD), flat(c.frame1, QUAD));
      Mesh mesh(flat(slide.left, QUAD), white(lit));
      mesh.set_animator(animator);
      // Both modes must show the mesh's own position before play(). For the additive case this
      // also rules out that its frame data, which are offsets, are drawn as positions.
      expectSame(*draw(mesh), *atLeft, "before play");
      animator->play("slide");
      animator->update(500);
      expectSame(*draw(mesh), *want, "half way");
    }
  }
}

// A texture of a single colour gives the same result wherever it is sampled, so it identifies the
// map and not the cell.
std::shared_ptr<q3d::textures::BitmapTexture> solid(std::uint32_t colour) {
  return std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(2, 2, false, colour),
                                                        false);
}

TEST_F(AnimationRender, UVAnimationMovesTheTexture) {
  using namespace q3d::animators;
  auto clip = std::make_shared<nodes::UVClipNode>();
  clip->set_name("shift");
  clip->addFrame(std::make_shared<data::UVAnimationFrame>(0.5, 0), 100);
  // Both frames hold the same offset, so blending them gives 0.5 at any time. The test thus
  // depends on the offset reaching the texture and not on the exact blend weight.
  clip->addFrame(std::make_shared<data::UVAnimationFrame>(0.5, 0), 100);
  auto set = std::make_shared<UVAnimationSet>();
  set->addAnimation(clip);
  auto animator = std::make_shared<UVAnimator>(set);
  animator->set_autoUpdate(false);
  // The rectangle fills the whole view with the texture once across, so each quarter of the image
  // shows one quarter of the texture.
  Mesh mesh(flat(rect(-1, -1, 1, 1), QUAD, FULL_UV),
            std::make_shared<q3d::materials::TextureMaterial>(quarters(), false, true, false));
  mesh.set_animator(animator);
  animator->play("shift");
  animator->update(50);
  const auto got = draw(mesh);
  // Half a texture over: the left half shows the right column and back.
  EXPECT_EQ(rgb(*got, 8, 8), 0x00FF00u);
  // On the right half u runs past 1 and wraps round to the left column: 0.75 + 0.5 = 1.25 reads as
  // 0.25. The rows keep their place because the v offset is 0.
  EXPECT_EQ(rgb(*got, 24, 8), 0xFF0000u);
  EXPECT_EQ(rgb(*got, 8, 24), 0xFFFFFFu);
  EXPECT_EQ(rgb(*got, 24, 24), 0x0000FFu);
}

TEST_F(AnimationRender, SpriteSheetShowsTheCurrentCellFromItsMap) {
  using namespace q3d::animators;
  auto clip = std::make_shared<nodes::SpriteSheetClipNode>();
  clip->set_name("cells");
  // The numbers are the cell's offset, its size and its map. Offset (0.5, 0) with size 0.5 x 0.5
  // selects the top right quarter, which is green in the quarters texture.
  clip->addFrame(std::make_shared<data::SpriteSheetAnimationFrame>(0.5, 0, 0.5, 0.5, 0), 100);  // green texel of map 0
  clip->addFrame(std::make_shared<data::SpriteSheetAnimationFrame>(0, 0.5, 0.5, 0.5, 1), 100);  // map 1 is all yellow
  auto set = std::make_shared<SpriteSheetAnimationSet>();
  set->addAnimation(clip);
  auto animator = std::make_shared<SpriteSheetAnimator>(set);
  auto material = std::make_shared<q3d::materials::SpriteSheetMaterial>(
      q3d::materials::SpriteSheetMaterial::TextureList{quarters(), solid(0xFFFF00)},
      q3d::materials::SpriteSheetMaterial::TextureList{}, q3d::materials::SpriteSheetMaterial::TextureList{}, false, false,
      false);
  // The mesh carries coordinates for the full texture, so seeing a single cell depends on the
  // animation scaling and shifting them.
  Mesh mesh(flat(rect(-1, -1, 1, 1), QUAD, FULL_UV), material);
  mesh.set_animator(animator);
  animator->play("cells");
  EXPECT_EQ(animator->get_currentFrameNumber(), 0);  // a clip starts on its first cell
  EXPECT_EQ(rgb(*draw(mesh), 16, 16), 0x00FF00u);
  // The very next draw after the cell changed shows the new cell's map.
  animator->gotoAndStop(2);
  // Yellow does not occur in the first map, so this colour proves that the texture was switched as
  // well as the cell.
  EXPECT_EQ(rgb(*draw(mesh), 16, 16), 0xFFFF00u);
  // gotoAndStop() counts cells from 1, while the frame number checked above starts at 0. Going
  // back makes sure that the first map is bound again after the second was used.
  animator->gotoAndStop(1);
  EXPECT_EQ(rgb(*draw(mesh), 16, 16), 0x00FF00u);
}

}  // namespace
}  // namespace mattest

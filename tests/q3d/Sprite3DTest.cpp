// The camera-facing sprite: one shared quad, the render transform taken
// from the drawing camera, the size in the local transform, unit local
// bounds, and ray picks against the quad as the last camera showed it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/pick/PickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/entities/Sprite3D.h"
#include "q3d/materials/ColorMaterial.h"

namespace {

using nme::geom::Vector3D;
using q3d::entities::Sprite3D;

void expectMatrixNear(const nme::geom::Matrix3D& got, const nme::geom::Matrix3D& want) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "element " << i;
}

TEST(Sprite3D, AllSpritesDrawOneQuad) {
  auto material = std::make_shared<q3d::materials::ColorMaterial>(0xFF0000);
  Sprite3D a(material, 2, 1), b(nullptr, 5, 5);
  EXPECT_EQ(a.get_vertexData(), b.get_vertexData());
  EXPECT_EQ(a.get_indexData(), b.get_indexData());
  EXPECT_EQ(a.get_UVData(), b.get_UVData());
  EXPECT_EQ(a.get_numTriangles(), 2);
  EXPECT_EQ(a.get_numVertices(), 4);
  EXPECT_EQ(*a.get_indexData(), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(a.get_uvTransform(), nullptr);
  EXPECT_EQ(a.get_animator(), nullptr);
  EXPECT_FALSE(a.get_castsShadows());
  EXPECT_EQ(a.get_sourceEntity(), &a);
  EXPECT_EQ(a.get_material(), material);
  EXPECT_EQ(b.get_material(), nullptr);
}

TEST(Sprite3D, FacesTheCameraAtItsOwnPlaceAndSize) {
  auto camera = std::make_shared<q3d::cameras::Camera3D>();
  camera->set_x(1);
  camera->set_y(2);
  camera->set_z(3);
  camera->set_rotationY(30);
  auto sprite = std::make_shared<Sprite3D>(nullptr, 2, 1);
  sprite->set_x(10);
  sprite->set_rotationX(70);  // its own turn does not show
  sprite->set_scaleX(2);
  nme::geom::Matrix3D want;
  want.appendScale(4, 1, 1);
  want.appendRotation(30, std::make_shared<Vector3D>(0, 1, 0));
  want.appendTranslation(10, 0, 0);
  const auto& render = sprite->getRenderSceneTransform(camera);
  expectMatrixNear(*render, want);
  EXPECT_EQ(sprite->getRenderSceneTransform(camera), render);  // one matrix, reused
}

TEST(Sprite3D, SizeScalesTheLocalTransformButNotTheLocalBounds) {
  Sprite3D sprite(nullptr, 2, 3);
  const auto& m = *sprite.get_transform();
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[5], 3);
  EXPECT_EQ(m[10], 3);  // the larger side
  const auto& local = *sprite.get_bounds();
  EXPECT_EQ(local.get_min()->x, -0.5);
  EXPECT_EQ(local.get_max()->z, 0.5);
  // In the scene the size counts once.
  sprite.set_scaleX(2);
  const auto& world = *sprite.get_worldBounds();
  EXPECT_DOUBLE_EQ(world.get_max()->x, 2);
  EXPECT_DOUBLE_EQ(world.get_max()->y, 1.5);
  sprite.set_width(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan((*sprite.get_transform())[10]));
}

TEST(Sprite3D, PicksTheQuadAsTheLastCameraShowedIt) {
  auto camera = std::make_shared<q3d::cameras::Camera3D>();
  camera->set_rotationZ(90);  // a rolled view: the quad turns with it
  auto sprite = std::make_shared<Sprite3D>(nullptr, 20, 10);
  sprite->set_z(100);
  auto& vo = *sprite->get_pickingCollisionVO();
  auto pick = [&](double x, double y) {
    vo.rayPosition = std::make_shared<Vector3D>(x, y, 0);
    vo.rayDirection = std::make_shared<Vector3D>(0, 0, 1);
    return sprite->collidesBefore(std::numeric_limits<double>::infinity(), false);
  };
  EXPECT_FALSE(pick(0, 0));  // no collider
  sprite->set_pickingCollider(q3d::core::pick::PickingColliderType::get_BEST_HIT());
  const auto subMesh = sprite->get_pickingSubMesh();
  ASSERT_NE(subMesh, nullptr);
  EXPECT_FALSE(pick(0, 0));  // not drawn yet: no camera to face
  sprite->getRenderSceneTransform(camera);
  EXPECT_TRUE(pick(0, 0));
  EXPECT_EQ(vo.renderable, subMesh.get());
  // Rolled by 90 degrees, the 20 x 10 quad stands 20 high and 10 wide.
  EXPECT_TRUE(pick(4, 9));
  EXPECT_FALSE(pick(9, 4));
  EXPECT_EQ(vo.renderable, nullptr);
  // Each collider makes a new picking quad; none keeps the last.
  sprite->set_pickingCollider(q3d::core::pick::PickingColliderType::get_FIRST_ENCOUNTERED());
  EXPECT_NE(sprite->get_pickingSubMesh(), subMesh);
  const auto second = sprite->get_pickingSubMesh();
  sprite->set_pickingCollider(nullptr);
  EXPECT_EQ(sprite->get_pickingSubMesh(), second);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/display3D/Compositor.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "nme/geom/Matrix3D.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/ParticleGeometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/pick/IPickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/utils/DefaultMaterialManager.h"
#include "rt/Error.h"

namespace {

using q3d::animators::IAnimator;
using q3d::core::base::CompactSubGeometry;
using q3d::core::base::FloatList;
using q3d::core::base::Geometry;
using q3d::core::base::IndexList;
using q3d::core::base::SkinnedSubGeometry;
using q3d::core::base::SubGeometry;
using q3d::core::base::SubMesh;
using q3d::core::managers::Stage3DProxy;
using q3d::entities::Mesh;
using q3d::materials::MaterialBase;

FloatList floats(std::vector<double> v) { return std::make_shared<std::vector<double>>(std::move(v)); }
IndexList indices(std::vector<std::uint32_t> v) { return std::make_shared<std::vector<std::uint32_t>>(std::move(v)); }

// The corners are (x, 0, 0), (x + 1, 0, 0) and (x, 1, 0), so the argument tells several triangles
// apart and fixes their bounds along x.
std::shared_ptr<SubGeometry> triangle(double x = 0) {
  auto s = std::make_shared<SubGeometry>();
  s->updateVertexData(floats({x, 0, 0, x + 1, 0, 0, x, 1, 0}));
  s->updateIndexData(indices({0, 1, 2}));
  return s;
}

// Records which meshes have registered, as plain pointers that keep no mesh alive. A fresh
// Animator makes its own animation set, so two of them clash on one material.
struct Animator : IAnimator {
  q3d::animators::IAnimationSetPtr set = std::make_shared<q3d::animators::VertexAnimationSet>();
  std::vector<Mesh*> owners;
  int disposed = 0;
  const q3d::animators::IAnimationSetPtr& get_animationSet() const override { return set; }
  void setRenderState(const q3d::core::managers::Stage3DProxyPtr&, q3d::core::base::IRenderable*, int, int,
                      const std::shared_ptr<q3d::cameras::Camera3D>&) override {}
  void testGPUCompatibility(q3d::materials::passes::MaterialPassBase*) override {}
  void addOwner(Mesh* m) override { owners.push_back(m); }
  void removeOwner(Mesh* m) override { std::erase(owners, m); }
  StatePtr getAnimationState(const NodePtr&) override { return nullptr; }
  StatePtr getAnimationStateByName(const std::string&) override { return nullptr; }
  // The clone shares the set but starts without owners. Sharing matters because a cloned mesh
  // keeps the material of its source, and a material serving one set refuses a mesh that brings
  // another.
  std::shared_ptr<IAnimator> clone() override {
    auto c = std::make_shared<Animator>();
    c->set = set;
    return c;
  }
  void dispose() override { ++disposed; }
};

int owners(const MaterialBase& m) { return static_cast<int>(m.get_owners().size()); }

TEST(Mesh, KeepsOneSubMeshPerSubGeometryInStep) {
  auto bare = std::make_shared<Mesh>();
  // A mesh made without arguments has an empty geometry rather than a null one, and falls back to
  // the default material.
  EXPECT_TRUE(bare->get_geometry()->get_subGeometries().empty());
  EXPECT_EQ(bare->get_material(), q3d::materials::utils::DefaultMaterialManager::getDefaultMaterial());

  auto g = std::make_shared<Geometry>();
  auto s0 = triangle(0), s1 = triangle(1), s2 = triangle(2);
  for (auto& s : {s0, s1, s2}) g->addSubGeometry(s);
  auto mesh = std::make_shared<Mesh>(g);
  ASSERT_EQ(mesh->get_subMeshes().size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh->get_subMeshes()[static_cast<std::size_t>(i)]->get_index(), i);

  auto middle = mesh->get_subMeshes()[1];
  auto own = std::make_shared<MaterialBase>();
  // Giving the middle sub-mesh its own material makes its disposal visible later: the owner count
  // has to fall from 1 to 0.
  middle->set_material(own);
  EXPECT_EQ(owners(*own), 1);
  g->removeSubGeometry(s1);
  ASSERT_EQ(mesh->get_subMeshes().size(), 2u);
  EXPECT_EQ(mesh->get_subMeshes()[1]->get_subGeometry(), s2);
  // The sub-mesh of s2 moves up from index 2 to 1, so the indices stay without gaps after a
  // removal.
  EXPECT_EQ(mesh->get_subMeshes()[1]->get_index(), 1);
  EXPECT_EQ(owners(*own), 0);  // the removed sub-mesh was disposed

  // An addition appends at once and dirties the bounds.
  mesh->get_bounds();
  g->addSubGeometry(triangle(5));
  EXPECT_TRUE(mesh->get_boundsInvalid());
  EXPECT_EQ(mesh->get_subMeshes().size(), 3u);
  // The new triangle reaches from x = 5 to x = 6, beyond the others, so bounds left over from the
  // earlier read would give a smaller value.
  EXPECT_DOUBLE_EQ(mesh->get_maxX(), 6);
  EXPECT_EQ(mesh->getSubMeshForSubGeometry(s2), mesh->get_subMeshes()[1]);
  EXPECT_EQ(mesh->getSubMeshForSubGeometry(s1), nullptr);

  // The same geometry again rebuilds every sub-mesh.
  auto before = mesh->get_subMeshes()[0];
  mesh->set_geometry(g);
  EXPECT_NE(mesh->get_subMeshes()[0], before);

  mesh->dispose();
  EXPECT_EQ(mesh->get_geometry(), nullptr);
  EXPECT_EQ(mesh->get_material(), nullptr);
  // After disposal the geometry and material read as null, but asking for the sub-meshes is an
  // error.
  EXPECT_THROW(mesh->get_subMeshes(), rt::Error);
  // The geometry no longer reaches the disposed mesh.
  EXPECT_NO_THROW(g->addSubGeometry(triangle()));
}

TEST(Mesh, MaterialsAndAnimatorsTrackTheirOwners) {
  auto material = std::make_shared<MaterialBase>();
  auto mesh = std::make_shared<Mesh>(nullptr, material);
  // A null geometry in the constructor is replaced by an empty one, which can be filled at once.
  mesh->get_geometry()->addSubGeometry(triangle());
  EXPECT_EQ(owners(*material), 1);
  mesh->set_material(material);  // the same one: nothing changes
  EXPECT_EQ(owners(*material), 1);

  auto sub = mesh->get_subMeshes()[0];
  EXPECT_EQ(sub->get_material(), material);  // follows the mesh
  auto other = std::make_shared<MaterialBase>();
  mesh->set_material(other);
  EXPECT_EQ(sub->get_material(), other);
  EXPECT_EQ(owners(*material), 0);
  // A material set on the sub-mesh takes precedence over the mesh's, so clearing the mesh's
  // material in the next step does not change what the sub-mesh answers.
  sub->set_material(material);
  mesh->set_material(nullptr);
  EXPECT_EQ(sub->get_material(), material);
  sub->dispose();
  EXPECT_EQ(sub->get_material(), nullptr);  // reads through to the mesh again
  mesh->set_material(other);

  auto animator = std::make_shared<Animator>();
  mesh->set_animator(animator);
  EXPECT_EQ(animator->owners, std::vector<Mesh*>{mesh.get()});
  // The mesh passes the animator's set on to its material, and its sub-meshes answer with the same
  // animator.
  EXPECT_EQ(other->get_animationSet(), animator->set);
  EXPECT_EQ(sub->get_animator(), animator);
  // A material serving another animation set refuses the owner.
  auto foreign = std::make_shared<Mesh>(nullptr, std::make_shared<MaterialBase>());
  // This second animator has a set of its own, while the material already serves the first one's.
  // The conflict is found when the material is assigned.
  foreign->set_animator(std::make_shared<Animator>());
  EXPECT_THROW(foreign->set_material(other), rt::Error);

  mesh->dispose();
  EXPECT_TRUE(animator->owners.empty());  // a disposed mesh is driven no more
  EXPECT_EQ(owners(*other), 1);           // only the foreign mesh stayed
}

TEST(Mesh, ClonesShareGeometryAndMaterialsButNotParts) {
  auto material = std::make_shared<MaterialBase>(), own = std::make_shared<MaterialBase>();
  auto g = std::make_shared<Geometry>();
  g->addSubGeometry(triangle());
  auto mesh = std::make_shared<Mesh>(g, material);
  // The own material, the position, the shadow flag, the child and the animator are set before
  // cloning so that the copy can be checked for them.
  mesh->get_subMeshes()[0]->set_material(own);
  mesh->moveTo(1, 2, 3);
  mesh->set_castsShadows(false);
  mesh->addChild(std::make_shared<Mesh>(g));
  auto animator = std::make_shared<Animator>();
  mesh->set_animator(animator);

  auto copy = std::static_pointer_cast<Mesh>(mesh->clone());
  EXPECT_EQ(copy->get_geometry(), g);
  EXPECT_EQ(copy->get_material(), material);
  // The geometry and materials are the same objects in both meshes, whereas the sub-meshes, bounds
  // and animator are separate, so changing one of these parts on the copy leaves the source alone.
  EXPECT_NE(copy->get_subMeshes()[0], mesh->get_subMeshes()[0]);
  EXPECT_EQ(copy->get_subMeshes()[0]->get_material(), own);
  EXPECT_EQ(owners(*own), 2);  // the copy's sub-mesh is an owner too
  EXPECT_NE(copy->get_bounds(), mesh->get_bounds());
  EXPECT_NE(copy->get_animator(), animator);
  EXPECT_EQ(copy->get_numChildren(), 1);
  EXPECT_FALSE(copy->get_castsShadows());
  EXPECT_DOUBLE_EQ(copy->get_z(), 3);
}

TEST(Mesh, BakedTransformsMoveTheVerticesOnce) {
  auto g = std::make_shared<Geometry>();
  auto s = triangle();
  g->addSubGeometry(s);
  auto mesh = std::make_shared<Mesh>(g);
  auto parent = std::make_shared<q3d::containers::ObjectContainer3D>();
  parent->addChild(mesh);
  mesh->moveTo(10, 0, 0);
  mesh->set_scaleX(2);
  // Reading the scene transform before baking makes the mesh compute it, so the check after baking
  // would notice a value that was not renewed.
  mesh->get_sceneTransform();
  mesh->bakeTransformations();
  // Entry 3 is x of the second vertex: 1 * 2 + 10 = 12. Scaling comes before moving; the other
  // order would give 22.
  EXPECT_EQ((*s->get_vertexData())[3], 12);  // (1,0,0) scaled and moved
  // Nothing applies twice: the object is at rest and its scene transform
  // follows.
  EXPECT_EQ(mesh->get_x(), 0);
  EXPECT_EQ(mesh->get_scaleX(), 1);
  EXPECT_EQ(mesh->get_sceneTransform()->raw()[12], 0);
  mesh->set_x(1);
  // Slot 12 holds the x translation. It is 1, not 11, because the old position now lives in the
  // vertices.
  EXPECT_EQ(mesh->get_transform()->raw()[12], 1);
}

// Reports a hit at a fixed distance for chosen sub-meshes.
struct Collider : q3d::core::pick::IPickingCollider {
  std::vector<double> distances;  // per sub-mesh; negative: miss
  std::vector<int> tested;
  void setLocalRay(const nme::geom::Vector3DPtr&, const nme::geom::Vector3DPtr&) override {}
  bool testSubMeshCollision(SubMesh& s, q3d::core::pick::PickingCollisionVO& vo, double shortest) override {
    const double d = distances[static_cast<std::size_t>(s.get_index())];
    tested.push_back(s.get_index());
    if (d < 0 || d >= shortest) return false;
    vo.rayEntryDistance = d;
    return true;
  }
};

TEST(Mesh, CollidesBeforeFindsTheFirstOrTheNearestSubMesh) {
  auto g = std::make_shared<Geometry>();
  for (int i = 0; i < 3; ++i) g->addSubGeometry(triangle(i));
  auto mesh = std::make_shared<Mesh>(g);
  auto collider = std::make_shared<Collider>();
  // Sub-mesh 0 is hit at 5, sub-mesh 1 is missed and sub-mesh 2 is hit at 2, so the first hit and
  // the nearest one differ.
  collider->distances = {5, -1, 2};
  mesh->set_pickingCollider(collider);
  ASSERT_TRUE(mesh->collidesBefore(100, false));
  // Without the search for the nearest, the first hit (5 < 100) ends the loop and the other two
  // are not tested.
  EXPECT_EQ(collider->tested, std::vector<int>{0});
  EXPECT_EQ(mesh->get_pickingCollisionVO()->renderable, mesh->get_subMeshes()[0].get());
  collider->tested.clear();
  ASSERT_TRUE(mesh->collidesBefore(100, true));
  // The nearest search has to go through all three: 5 is accepted, the miss is passed over, and 2
  // < 5 replaces it.
  EXPECT_EQ(collider->tested.size(), 3u);
  EXPECT_EQ(mesh->get_pickingCollisionVO()->renderable, mesh->get_subMeshes()[2].get());
  // Neither 5 nor 2 lies below 1, so there is no hit, and the renderable from the previous search
  // must be cleared.
  EXPECT_FALSE(mesh->collidesBefore(1, true));
  EXPECT_EQ(mesh->get_pickingCollisionVO()->renderable, nullptr);
}

TEST(SubMesh, UVTransformsAreBuiltOnlyAfterAChange) {
  SubMesh s(triangle());
  EXPECT_EQ(s.get_uvTransform(), nullptr);
  s.set_scaleU(1);  // unchanged value
  EXPECT_EQ(s.get_uvTransform(), nullptr);
  struct Case {
    double rotation, su, sv, ou, ov;
    double a, b, c, d, tx, ty;
  };
  const double h = M_PI / 2;
  // The order is rotate, scale, then offset. In the last case a quarter turn gives b = 1 and c =
  // -1; scaling by (2, 3) makes them 3 and -2, and the offset (4, 5) is added unscaled. Scaling
  // first would give b = 2 and c = -3.
  for (const Case& k : {Case{0, 1, 1, 0.5, 0, 1, 0, 0, 1, 0.5, 0}, Case{0, 2, 3, 0, 0, 2, 0, 0, 3, 0, 0},
                        Case{h, 1, 1, 0, 0, 0, 1, -1, 0, 0, 0}, Case{h, 2, 3, 4, 5, 0, 3, -2, 0, 4, 5}}) {
    s.set_uvRotation(k.rotation);
    s.set_scaleU(k.su);
    s.set_scaleV(k.sv);
    s.set_offsetU(k.ou);
    s.set_offsetV(k.ov);
    auto m = s.get_uvTransform();
    ASSERT_NE(m, nullptr);
    // The cosine of M_PI / 2 is a tiny number rather than exactly 0, so the comparison needs a
    // tolerance.
    EXPECT_NEAR(m->a, k.a, 1e-12);
    EXPECT_NEAR(m->b, k.b, 1e-12);
    EXPECT_NEAR(m->c, k.c, 1e-12);
    EXPECT_NEAR(m->d, k.d, 1e-12);
    EXPECT_NEAR(m->tx, k.tx, 1e-12);
    EXPECT_NEAR(m->ty, k.ty, 1e-12);
  }
  auto held = s.get_uvTransform();
  s.set_offsetU(7);
  EXPECT_EQ(s.get_uvTransform(), held);  // rebuilt in place
  // The matrix is brought up to date when it is asked for. A caller that holds the pointer sees
  // the new values after that read.
  EXPECT_EQ(held->tx, 7);
  EXPECT_EQ(s.get_uvTransform2(), nullptr);  // the second set is independent
  s.set_offsetU2(1);
  EXPECT_EQ(s.get_uvTransform2()->tx, 1);

  // Without a mesh only what reaches the mesh fails.
  EXPECT_EQ(s.get_sourceEntity(), nullptr);
  // The triangle count comes from the sub-geometry and needs no mesh, while the scene transform
  // and the fallback material do.
  EXPECT_EQ(s.get_numTriangles(), 1);
  EXPECT_THROW(s.get_sceneTransform(), rt::Error);
  EXPECT_THROW(s.get_material(), rt::Error);
}

TEST(SubMesh, MouseAndFlagsComeFromTheMesh) {
  auto mesh = std::make_shared<Mesh>();
  mesh->get_geometry()->addSubGeometry(triangle());
  auto sub = mesh->get_subMeshes()[0];
  auto parent = std::make_shared<q3d::containers::ObjectContainer3D>();
  parent->addChild(mesh);
  parent->set_mouseChildren(true);
  // Turning the mesh's own flag off must not affect the sub-mesh, whose answer depends on the
  // parents.
  mesh->set_mouseEnabled(false);
  EXPECT_TRUE(sub->get_mouseEnabled());  // the ancestors allow mouse input
  parent->set_mouseChildren(false);
  EXPECT_FALSE(sub->get_mouseEnabled());
  mesh->set_castsShadows(false);
  EXPECT_FALSE(sub->get_castsShadows());
  EXPECT_EQ(sub->get_sourceEntity(), mesh.get());
  EXPECT_EQ(sub->get_sceneTransform(), mesh->get_sceneTransform());
  auto other = triangle();
  // Six indices make two triangles, so the count must follow the sub-geometry that was swapped in.
  other->updateIndexData(indices({0, 1, 2, 2, 1, 0}));
  sub->set_subGeometry(other);
  EXPECT_EQ(sub->get_numTriangles(), 2);
}

TEST(ParticleGeometry, EmptyUntilFilledAndClonesPlain) {
  auto g = std::make_shared<q3d::core::base::ParticleGeometry>();
  EXPECT_EQ(g->particles, nullptr);
  EXPECT_EQ(g->numParticles, 0);
  auto compact = std::make_shared<CompactSubGeometry>();
  compact->fromVectors(floats({0, 0, 0, 1, 0, 0, 0, 1, 0}), nullptr, nullptr, nullptr);
  compact->updateIndexData(indices({0, 1, 2}));
  g->addSubGeometry(compact);
  g->numParticles = 1;
  auto copy = g->clone();
  // Comparing the addresses of the class records shows that the copy is exactly a Geometry and not
  // a ParticleGeometry. Its sub-geometry still keeps the compact layout.
  EXPECT_EQ(&copy->classInfo(), &Geometry::staticClass());
  ASSERT_EQ(copy->get_subGeometries().size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<CompactSubGeometry>(copy->get_subGeometries()[0]), nullptr);
}

TEST(CompactSubGeometry, InterleavesAttributesAndCountsWholeVertices) {
  auto c = std::make_shared<CompactSubGeometry>();
  EXPECT_FALSE(c->get_autoDeriveVertexNormals());
  // At 13 numbers per vertex, 27 numbers hold two vertices with one number left over, which is not
  // counted. An empty list is refused.
  c->updateData(floats(std::vector<double>(27, 1.0)));
  EXPECT_EQ(c->get_numVertices(), 2);
  EXPECT_THROW(c->updateData(floats({})), rt::Error);

  // Four numbers start a second vertex, whose missing y and z are filled with 0. The UV list
  // covers the first vertex alone. As no normals are given, deriving them is switched on, though
  // it is off in a new object.
  c->fromVectors(floats({1, 2, 3, 4}), floats({0.25, 0.5}), nullptr, nullptr);
  ASSERT_EQ(c->get_numVertices(), 2);
  const auto& v = *c->get_vertexData();
  EXPECT_EQ(v[13], 4);  // second vertex: (4, 0, 0)
  EXPECT_EQ(v[14], 0);
  EXPECT_EQ(v[11], 0.25);  // the secondary UV repeats the first
  EXPECT_EQ(v[12], 0.5);
  EXPECT_TRUE(c->get_autoDeriveVertexNormals());
  EXPECT_THROW(c->fromVectors(floats({}), nullptr, nullptr, nullptr), rt::Error);

  // Positions alone are cut out once and kept until the list changes.
  c->fromVectors(floats({0, 0, 0, 1, 0, 0, 0, 1, 0}), nullptr, nullptr, nullptr);
  auto pos = c->get_vertexPositionData();
  EXPECT_EQ(*pos, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  // The same pointer comes back as long as nothing changes. Scaling drops that list, so the next
  // read shows x of the second vertex as 2 instead of 1.
  EXPECT_EQ(c->get_vertexPositionData(), pos);
  c->scale(2);
  EXPECT_EQ((*c->get_vertexPositionData())[3], 2);
}

TEST(CompactSubGeometry, BothLayoutsAnswerTheSameNormals) {
  // A unit square in the XY plane, wound to face +z.
  const std::vector<double> pos{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const std::vector<std::uint32_t> idx{0, 2, 1, 0, 3, 2};
  auto compact = std::make_shared<CompactSubGeometry>();
  compact->fromVectors(floats(pos), floats({0, 0, 1, 0, 1, 1, 0, 1}), nullptr, nullptr);
  compact->updateIndexData(indices(idx));
  auto separate = compact->cloneWithSeperateBuffers();
  // The casts give both pointers the common base type, so one loop can check either layout through
  // the same accessors.
  for (q3d::core::base::SubGeometryBase* s : {static_cast<q3d::core::base::SubGeometryBase*>(compact.get()),
                                              static_cast<q3d::core::base::SubGeometryBase*>(separate.get())}) {
    const auto& n = *s->get_vertexNormalData();
    const auto& t = *s->get_vertexTangentData();
    for (int i = 0; i < 4; ++i) {
      // Offset and stride come from the object because the two layouts place a normal differently:
      // interleaved with other attributes in one, in a list of its own in the other.
      const std::size_t at = static_cast<std::size_t>(s->get_vertexNormalOffset() + i * s->get_vertexNormalStride());
      const double nz = n[at + 2];
      // Either sign passes, so the check covers the axis and the unit length but not the side
      // faced.
      EXPECT_NEAR(std::fabs(nz), 1, 1e-12);
      EXPECT_NEAR(std::fabs(t[static_cast<std::size_t>(s->get_vertexTangentOffset() + i * s->get_vertexTangentStride())]),
                  1, 1e-12);  // tangents follow u, along x
    }
  }
  auto copy = std::static_pointer_cast<CompactSubGeometry>(compact->clone());
  EXPECT_EQ(*copy->get_vertexData(), *compact->get_vertexData());
  EXPECT_NE(copy->get_vertexData(), compact->get_vertexData());
}

TEST(SkinnedSubGeometry, CondensesJointReferences) {
  // References count in steps of three per joint. {6, 0, 6, 3} meets 6, 0 and 3 in that order, so
  // the look-up lists 6, 7, 8, then 0, 1, 2, then 3, 4, 5. A repeated reference adds nothing, as
  // {9, 9, 9} shows with one joint, and an empty list gives none.
  struct Case {
    std::vector<std::uint32_t> refs, condensed, lookUp;
    int joints;
  };
  for (const Case& k : {Case{{6, 0, 6, 3}, {0, 3, 0, 6}, {6, 7, 8, 0, 1, 2, 3, 4, 5}, 3},
                        Case{{9, 9, 9}, {0, 0, 0}, {9, 10, 11}, 1}, Case{{}, {}, {}, 0}}) {
    SkinnedSubGeometry s(2);
    s.updateJointIndexData(indices(k.refs));
    s.condenseIndexData();
    EXPECT_EQ(s.get_numCondensedJoints(), k.joints);
    EXPECT_EQ(*s.get_condensedIndexLookUp(), k.lookUp);
  }
  SkinnedSubGeometry s(2);
  s.updateJointIndexData(indices({6, 0}));
  s.condenseIndexData();
  s.updateJointWeightsData(floats({1, 0}));
  // New weights discard the condensed state, so the count is 0 until condenseIndexData runs again.
  EXPECT_EQ(s.get_numCondensedJoints(), 0);
  s.condenseIndexData();
  // New references are never sent through the old renumbering.
  s.updateJointIndexData(indices({3, 3}));
  EXPECT_EQ(s.get_numCondensedJoints(), 0);
  EXPECT_EQ(SkinnedSubGeometry::getVertexBufferFormat(4), nme::display3D::Context3DVertexBufferFormat::FLOAT_4);
  // A vertex attribute holds at most four floats, so for five there is no format and the result is
  // empty.
  EXPECT_FALSE(SkinnedSubGeometry::getVertexBufferFormat(5).has_value());
}

// Gives the test a real rendering context on a 32 by 32 stage, or skips it when the machine has no
// usable device.
class GpuMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    nme::display3D::installGpuLayer();
    stage = std::make_shared<nme::display::Stage>(32, 32);
    auto s3d = stage->get_stage3Ds().at(0);
    s3d->requestContext3D("AUTO");
    ctx = s3d->nmeContext3D();
    ASSERT_TRUE(ctx);
  }
  // The context factory is static and would otherwise stay set for later tests. GoogleTest calls
  // TearDown after a skipped SetUp as well.
  void TearDown() override { nme::display::Stage3D::setContextFactory(nullptr); }

  // Draws the renderable with its normal as colour (n·0.5 + 0.5) and
  // reads the frame back.
  std::shared_ptr<nme::display::BitmapData> draw(q3d::core::base::IRenderable& r, const q3d::core::managers::Stage3DProxyPtr& proxy,
                                                 bool normals) {
    using nme::display3D::Context3DProgramType;
    using nme::display3D::shaders::AGLSLShaderUtils;
    ctx->configureBackBuffer(32, 32, 0, true);
    ctx->clear(0, 0, 0, 1);
    auto program = ctx->createProgram();
    // The shaders must match the streams bound below: va0 is the position, and va1 is the normal
    // and is read only when normals is set. Without normals the fragment shader writes the
    // constant fc0 as it is.
    program->upload(AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX,
                                                   normals ? "m44 op, va0, vc0\nmov v0, va1\n" : "m44 op, va0, vc0\n"),
                    AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT,
                                                   normals ? "mul ft0, v0, fc0\nadd oc, ft0, fc0\n" : "mov oc, fc0\n"));
    ctx->setProgram(program);
    nme::geom::Matrix3D identity;
    // With the identity matrix the vertex positions are already clip coordinates, so x from -1 to
    // 1 spans the 32 pixels.
    ctx->setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, identity.raw().data(), true);
    // One constant serves as factor and as addend in the normal shader, hence four times 0.5. In
    // the plain shader it is the colour itself, opaque green.
    ctx->setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0,
                                       normals ? std::vector<double>{0.5, 0.5, 0.5, 0.5} : std::vector<double>{0, 1, 0, 1}, 1);
    r.activateVertexBuffer(0, proxy);
    if (normals) r.activateVertexNormalBuffer(1, proxy);
    ctx->drawTriangles(r.getIndexBuffer(proxy), 0, r.get_numTriangles());
    auto bmd = std::make_shared<nme::display::BitmapData>(32, 32, false, 0);
    ctx->drawToBitmapData(bmd);
    return bmd;
  }

  std::shared_ptr<nme::display::Stage> stage;
  nme::display3D::Context3DPtr ctx;
};

TEST_F(GpuMesh, CompactBuffersUploadOncePerSlotAndDrawTheMesh) {
  // The counter is shared by all proxies, so the test compares against its value at the start. The
  // inner block ends the life of the local objects before the final comparison.
  const int vertexBuffers = Stage3DProxy::vertexBufferCount;
  {
    // A triangle over the left half, normals derived on the way up (+z).
    auto compact = std::make_shared<CompactSubGeometry>();
    compact->fromVectors(floats({-1, -1, 0, -1, 1, 0, 0, -1, 0}), nullptr, nullptr, nullptr);
    compact->updateIndexData(indices({0, 1, 2}));
    auto g = std::make_shared<Geometry>();
    g->addSubGeometry(compact);
    auto mesh = std::make_shared<Mesh>(g);
    auto proxy = std::make_shared<Stage3DProxy>(0, ctx);
    auto bmd = draw(*mesh->get_subMeshes()[0], proxy, true);
    // The derived normal (0, 0, ±1) shows as (0.5, 0.5, 0.5 ± 0.5).
    const std::uint32_t inside = bmd->getPixel(2, 16);
    EXPECT_NEAR(static_cast<int>((inside >> 16) & 0xff), 128, 2);
    EXPECT_NEAR(static_cast<int>((inside >> 8) & 0xff), 128, 2);
    // Blue is 255 or 0 depending on the normal's sign, which lies 127 or 128 away from 128; both
    // are within the tolerance.
    EXPECT_NEAR(std::abs(static_cast<int>(inside & 0xff) - 128), 127, 2);
    EXPECT_EQ(bmd->getPixel(28, 16), 0x000000u);
    EXPECT_FALSE(compact->vertexBufferInvalid(0));
    EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers + 1);  // one buffer serves both attributes

    // Another slot gets its own buffer; a change marks every slot.
    auto proxy2 = std::make_shared<Stage3DProxy>(2, ctx);
    mesh->get_subMeshes()[0]->activateVertexBuffer(0, proxy2);
    EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers + 2);
    // Scaling changes the vertex list once, but each slot has its own copy on the GPU. Drawing
    // through slot 0 uploads only there, so slot 2 stays marked until it is used.
    compact->scale(0.5);
    EXPECT_TRUE(compact->vertexBufferInvalid(0));
    EXPECT_TRUE(compact->vertexBufferInvalid(2));
    draw(*mesh->get_subMeshes()[0], proxy, false);
    EXPECT_FALSE(compact->vertexBufferInvalid(0));
    EXPECT_TRUE(compact->vertexBufferInvalid(2));

    // A skinned sub-geometry draws its animated vertices in place of its own.
    auto skinned = std::make_shared<SkinnedSubGeometry>(1);
    skinned->fromVectors(floats({-1, -1, 0, -1, 1, 0, 0, -1, 0}), nullptr, nullptr, nullptr);
    skinned->updateIndexData(indices({0, 1, 2}));
    skinned->updateJointIndexData(indices({0, 0, 0}));
    skinned->updateJointWeightsData(floats({1, 1, 1}));
    auto moved = std::make_shared<CompactSubGeometry>();
    moved->fromVectors(floats({0, -1, 0, 0, 1, 0, 1, -1, 0}), nullptr, nullptr, nullptr);
    // The animated list has the same 13-number layout as the skinned sub-geometry's own, and
    // covers the right half instead of the left.
    skinned->updateAnimatedData(moved->get_vertexData());
    auto mesh2 = std::make_shared<Mesh>();
    mesh2->get_geometry()->addSubGeometry(skinned);
    auto frame = draw(*mesh2->get_subMeshes()[0], proxy, false);
    // Pixel 2 lies in the triangle's own place and must stay black, while pixel 18 lies just right
    // of the centre, inside the animated triangle.
    EXPECT_EQ(frame->getPixel(2, 16), 0x000000u);
    EXPECT_EQ(frame->getPixel(18, 16), 0x00ff00u);
    EXPECT_NO_THROW(skinned->activateJointIndexBuffer(2, proxy));
    // A proxy announces its first context as created, later ones as recreated.
    auto fresh = std::make_shared<Stage3DProxy>(1);
    std::vector<std::string> heard;
    for (const char* type : {"Context3DCreated", "Context3DRecreated"})
      fresh->addEventListener(type, [&](nme::events::Event& e) { heard.push_back(e.type); });
    fresh->setContext3D(ctx);
    fresh->setContext3D(ctx);
    EXPECT_EQ(heard, (std::vector<std::string>{"Context3DCreated", "Context3DRecreated"}));
    EXPECT_NO_THROW(skinned->activateJointWeightsBuffer(3, proxy));
    // The meshes go first, then the geometry and the skinned sub-geometry they drew from. mesh2's
    // geometry is not disposed here, so skinned needs its own call.
    mesh->dispose();
    mesh2->dispose();
    g->dispose();
    skinned->dispose();
  }
  // The count must be back at its starting value, which shows that every vertex buffer made in the
  // block was released.
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers);
}

}  // namespace

namespace {

// [compact A, separate B, compact C] becomes [B, A', C']: the copies follow,
// in their sources' order, and the sources are disposed.
TEST(Geometry, ConvertsOtherLayoutsToSeparateLists) {
  auto compact = [](double x) {
    auto c = std::make_shared<CompactSubGeometry>();
    c->fromVectors(floats({x, 0, 0, x + 1, 0, 0, x, 1, 0}), nullptr, nullptr, nullptr);
    c->updateIndexData(indices({0, 1, 2}));
    return c;
  };
  auto g = std::make_shared<Geometry>();
  auto a = compact(5);
  auto b = triangle(7);
  auto c = compact(9);
  for (const auto& s : std::vector<q3d::core::base::SubGeometryBasePtr>{a, b, c}) g->addSubGeometry(s);
  // The mesh is created before the conversion, so it has to follow the removals and additions that
  // the conversion makes.
  auto mesh = std::make_shared<Mesh>(g);
  g->convertToSeparateBuffers();
  const auto& subs = g->get_subGeometries();
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0], b);
  for (std::size_t i : {1u, 2u}) {
    ASSERT_NE(std::dynamic_pointer_cast<SubGeometry>(subs[i]), nullptr) << i;
    // The first x value identifies the source: 5 comes from a and 9 from c, so the copies keep
    // their order.
    EXPECT_EQ((*subs[i]->get_vertexPositionData())[0], i == 1 ? 5 : 9) << i;
  }
  // Null index data shows that the compact sources were disposed, not merely taken off the list.
  EXPECT_EQ(a->get_indexData(), nullptr);
  EXPECT_EQ(c->get_indexData(), nullptr);
  // Three sub-meshes rather than five: those of the replaced sources are gone.
  EXPECT_EQ(mesh->get_subMeshes().size(), 3u);
}

}  // namespace

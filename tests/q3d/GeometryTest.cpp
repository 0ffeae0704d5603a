/*
 * Builds small meshes by hand and compares what sub-geometries derive from them with results
 * worked out on paper: normals, tangents, placeholder texture coordinates and baked transforms.
 * Most derived lists are first read through their getters, after the vertex, index and UV lists
 * have been set. Other tests record the events a geometry sends, and one draws on a real GPU
 * context and follows the static buffer counters from creation to release. The octahedron helper
 * supplies the shared mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/display3D/Compositor.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "nme/geom/Matrix3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/data/UV.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/events/GeometryEvent.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using nme::geom::Matrix3D;
using nme::geom::Vector3D;
using q3d::core::base::FloatList;
using q3d::core::base::Geometry;
using q3d::core::base::IndexList;
using q3d::core::base::SubGeometry;
using q3d::core::managers::Stage3DProxy;
using q3d::events::GeometryEvent;

FloatList floats(std::vector<double> v) { return std::make_shared<std::vector<double>>(std::move(v)); }
IndexList indices(std::vector<std::uint32_t> v) { return std::make_shared<std::vector<std::uint32_t>>(std::move(v)); }

// `at` is an offset into the flat list, not a vertex number, so vertex v starts at 3 * v. A list
// that is too short ends only this helper, before the reads; the calling test goes on.
void expectVec(const std::vector<double>& list, std::size_t at, double x, double y, double z, double tol = 1e-12) {
  ASSERT_GE(list.size(), at + 3);
  EXPECT_NEAR(list[at], x, tol) << at;
  EXPECT_NEAR(list[at + 1], y, tol) << at;
  EXPECT_NEAR(list[at + 2], z, tol) << at;
}

// The eight faces of the octahedron with corners on the axes, wound so that
// every face normal points outward: by symmetry each corner's vertex normal
// is its own axis.
std::shared_ptr<SubGeometry> octahedron() {
  auto sub = std::make_shared<SubGeometry>();
  sub->updateVertexData(floats({1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1}));
  std::vector<std::uint32_t> idx;
  for (int sx : {1, -1})
    for (int sy : {1, -1})
      for (int sz : {1, -1}) {
        // Corners are stored as +x, -x, +y, -y, +z, -z, so each sign picks one of two neighbouring
        // indices.
        std::uint32_t a = sx > 0 ? 0 : 1, b = sy > 0 ? 2 : 3, c = sz > 0 ? 4 : 5;
        // Mirroring an odd number of axes reverses the winding, and the swap turns it back. Signs
        // (1, 1, 1) give 0, 2, 4 with normal direction (1, 1, 1); signs (-1, 1, 1) would give 1,
        // 2, 4 facing inward, so 1, 4, 2 is stored.
        if (sx * sy * sz < 0) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
      }
  sub->updateIndexData(indices(idx));
  return sub;
}

TEST(SubGeometry, NormalsOfAnalyticShapes) {
  auto oct = octahedron();
  const auto& normals = *oct->get_vertexNormalData();
  const double axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (std::size_t v = 0; v < 6; ++v) expectVec(normals, 3 * v, axes[v][0], axes[v][1], axes[v][2]);
  const double k = 1 / std::sqrt(3.0);
  // Face 0 comes from the first pass of the loops, where all three signs are positive.
  expectVec(*oct->get_faceNormals(), 0, k, k, k);

  // A degenerate triangle and an unused vertex give zero, never NaN.
  auto flat = std::make_shared<SubGeometry>();
  // The first three points lie on the x axis, so their cross product has no length to divide by.
  // No index refers to the fourth point.
  flat->updateVertexData(floats({0, 0, 0, 1, 0, 0, 2, 0, 0, 5, 5, 5}));
  flat->updateIndexData(indices({0, 1, 2}));
  // NaN compares unequal to everything, so this equality also catches a division by zero.
  for (double v : *flat->get_vertexNormalData()) EXPECT_EQ(v, 0);
}

TEST(SubGeometry, TangentsFollowTheTextureAxes) {
  struct Case {
    std::vector<double> uvs;
    double x, y, z;
  };
  // A quad in the x-y plane, normal +z.
  const std::vector<Case> cases{
      // Only v counts: the tangent is the direction across which v stays
      // constant, turned by the way v grows.
      {{0, 0, 1, 0, 1, 1, 0, 1}, 1, 0, 0},   // v along y
      {{0, 0, 0, 1, 1, 1, 1, 0}, 0, -1, 0},  // v along x
      {{0, 1, 1, 1, 1, 0, 0, 0}, -1, 0, 0},  // v against y
  };
  for (const auto& c : cases) {
    // Both triangles lie in one plane and have equal area, so weighting by face must not change
    // the result.
    for (bool weighted : {false, true}) {
      auto quad = std::make_shared<SubGeometry>();
      quad->updateVertexData(floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
      quad->updateIndexData(indices({0, 1, 2, 0, 2, 3}));
      quad->updateUVData(floats(c.uvs));
      quad->set_useFaceWeights(weighted);
      const auto& t = *quad->get_vertexTangentData();
      for (std::size_t v = 0; v < 4; ++v) expectVec(t, 3 * v, c.x, c.y, c.z);
      expectVec(*quad->get_vertexNormalData(), 0, 0, 0, 1);
    }
  }
}

TEST(SubGeometry, BakedTransformKeepsNormalsPerpendicular) {
  // A slope at 45° between x and y, stretched along x: the surface normal
  // turns towards y, the tangent (along the slope) towards x.
  auto slope = std::make_shared<SubGeometry>();
  slope->updateVertexData(floats({0, 0, 0, 1, 1, 0, 0, 0, 1}));
  slope->updateIndexData(indices({0, 1, 2}));
  slope->updateUVData(floats({0, 0, 1, 0, 0, 1}));
  // The edges (1, 1, 0) and (0, 0, 1) have the cross product (1, -1, 0), which is then normalised.
  expectVec(*slope->get_vertexNormalData(), 0, std::sqrt(0.5), -std::sqrt(0.5), 0);
  auto m = std::make_shared<Matrix3D>();
  m->appendScale(2, 1, 1);
  slope->applyTransformation(m);
  expectVec(*slope->get_vertexData(), 3, 2, 1, 0);
  const auto& n = *slope->get_vertexNormalData();
  // A normal takes the inverse scale: (1, -1) becomes (0.5, -1), of length sqrt(1.25). Scaled like
  // a position it would be (2, -1), whose dot product with the slope (2, 1) is 3 instead of 0.
  const double nx = 0.5 / std::sqrt(1.25), ny = -1 / std::sqrt(1.25);
  expectVec(n, 0, nx, ny, 0);
  const auto& t = *slope->get_vertexTangentData();
  // The tangent follows the surface itself, so (1, 1) becomes (2, 1), of length sqrt(5).
  const double tx = 2 / std::sqrt(5.0), ty = 1 / std::sqrt(5.0);
  expectVec(t, 0, tx, ty, 0);
  EXPECT_NEAR(n[0] * t[0] + n[1] * t[1] + n[2] * t[2], 0, 1e-12);
}

TEST(SubGeometry, ListsDummyUVsScalesAndClones) {
  auto sub = octahedron();
  // Given normals switch derivation off; none switches it on again and the
  // next read derives them.
  sub->updateVertexNormalData(floats(std::vector<double>(18, 0.0)));
  EXPECT_FALSE(sub->get_autoDeriveVertexNormals());
  sub->updateVertexNormalData(nullptr);
  EXPECT_TRUE(sub->get_autoDeriveVertexNormals());
  ASSERT_TRUE(sub->get_vertexNormalData());
  // The derived axis has replaced the zeros supplied above.
  expectVec(*sub->get_vertexNormalData(), 0, 1, 0, 0);

  sub->set_autoGenerateDummyUVs(true);
  // The pattern (0, 1), (0.5, 0), (1, 1) repeats for every three vertices, here twice for six.
  EXPECT_EQ(*sub->get_UVData(), (std::vector<double>{0, 1, 0.5, 0, 1, 1, 0, 1, 0.5, 0, 1, 1}));
  sub->scaleUV(2, 2);
  // Scales are absolute, not cumulative: after the second identical call the first v is 2, not 4.
  sub->scaleUV(2, 2);
  EXPECT_EQ((*sub->get_UVData())[3], 0);
  EXPECT_EQ((*sub->get_UVData())[1], 2);

  // A sub-geometry without texture coordinates still copies.
  auto bare = octahedron();
  auto copy = bare->clone();
  EXPECT_EQ(copy->get_UVData(), nullptr);
  EXPECT_EQ(*copy->get_vertexData(), *bare->get_vertexData());
  // The copy owns its own list, so equal contents must not mean a shared pointer.
  EXPECT_NE(copy->get_vertexData(), bare->get_vertexData());
  EXPECT_EQ(copy->get_numTriangles(), 8);
}

TEST(Geometry, AnnouncesChangesOnlyForItsOwnSubGeometries) {
  auto g = std::make_shared<Geometry>();
  auto other = std::make_shared<Geometry>();
  EXPECT_EQ(g->get_assetType(), "geometry");
  std::vector<std::string> log;
  for (const char* type : {GeometryEvent::SUB_GEOMETRY_ADDED, GeometryEvent::SUB_GEOMETRY_REMOVED,
                           GeometryEvent::BOUNDS_INVALID})
    g->addEventListener(type, [&log](GeometryEvent& e) { log.push_back(e.type); });
  auto a = octahedron();
  g->addSubGeometry(a);
  EXPECT_EQ(a->get_parentGeometry(), g);
  a->updateVertexData(floats({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  // Adding sends the first two events; the vertex update on the child reaches the parent's
  // listeners as the third.
  EXPECT_EQ(log, (std::vector<std::string>{"SubGeometryAdded", "BoundsInvalid", "BoundsInvalid"}));
  log.clear();
  auto foreign = octahedron();
  other->addSubGeometry(foreign);
  // Removing a child of another geometry must change nothing: no event is sent and the child keeps
  // its parent.
  g->removeSubGeometry(foreign);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(foreign->get_parentGeometry(), other);
  EXPECT_THROW(g->addSubGeometry(nullptr), rt::Error);
  EXPECT_EQ(g->get_subGeometries().size(), 1u);
  auto copy = g->clone();
  ASSERT_EQ(copy->get_subGeometries().size(), 1u);
  EXPECT_NE(copy->get_subGeometries()[0], a);
  g->dispose();
  EXPECT_TRUE(g->get_subGeometries().empty());
  // The log was cleared earlier, so these two events come from dispose alone, which removes the
  // single child.
  EXPECT_EQ(log, (std::vector<std::string>{"SubGeometryRemoved", "BoundsInvalid"}));
}

// Supplies a context from a 32 x 32 stage. A skip or a fatal failure in SetUp keeps the test body
// from running, so tests can use ctx without checking it; TearDown still runs.
class GpuGeometry : public ::testing::Test {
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
  // The factory is set through a static call and would otherwise outlast this fixture.
  void TearDown() override { nme::display::Stage3D::setContextFactory(nullptr); }

  std::shared_ptr<nme::display::Stage> stage;
  nme::display3D::Context3DPtr ctx;
};

TEST_F(GpuGeometry, BuffersUploadPerSlotAndDrawTheMesh) {
  using nme::display3D::Context3DProgramType;
  using nme::display3D::shaders::AGLSLShaderUtils;
  // The counters are static and shared by the whole process, so the checks compare with these
  // starting values rather than with zero.
  const int vertexBuffers = Stage3DProxy::vertexBufferCount, indexBuffers = Stage3DProxy::indexBufferCount;
  {
    // A triangle over the left half of the view.
    auto tri = std::make_shared<SubGeometry>();
    tri->updateVertexData(floats({-1, -1, 0, 0, -1, 0, -1, 1, 0}));
    tri->updateIndexData(indices({0, 1, 2}));
    auto proxy = std::make_shared<Stage3DProxy>(0, ctx);
    ctx->configureBackBuffer(32, 32, 0, true);
    ctx->clear(0, 0, 0, 1);
    auto program = ctx->createProgram();
    program->upload(AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, "m44 op, va0, vc0\n"),
                    AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, "mov oc, fc0\n"));
    ctx->setProgram(program);
    Matrix3D identity;
    // With an identity matrix the vertex positions are already clip coordinates, from -1 to 1
    // across the view.
    ctx->setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, identity.raw().data(), true);
    ctx->setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, {1, 0, 0, 1}, 1);
    tri->activateVertexBuffer(0, proxy);
    auto ib = tri->getIndexBuffer(proxy);
    EXPECT_EQ(tri->getIndexBuffer(proxy), ib);  // made once, uploaded once
    ctx->drawTriangles(ib);
    auto bmd = std::make_shared<nme::display::BitmapData>(32, 32, false, 0);
    ctx->drawToBitmapData(bmd);
    // On row 16 the slanted edge crosses near x = 8, so column 2 is covered and column 28 is not.
    EXPECT_EQ(bmd->getPixel(2, 16), 0xff0000u);   // inside the triangle
    EXPECT_EQ(bmd->getPixel(28, 16), 0x000000u);  // right half untouched
    EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers + 1);

    // A new context on the slot: the old buffers are disposed, not leaked.
    auto s3d = stage->get_stage3Ds().at(0);
    s3d->requestContext3D("AUTO");
    proxy->setContext3D(s3d->nmeContext3D());
    // The second request may hand back the same context, in which case the buffers stay valid and
    // there is nothing to compare.
    if (proxy->get_context3D() != ctx) {
      EXPECT_NE(tri->getIndexBuffer(proxy), ib);
      // Still one more than at the start: the replaced buffer has left the count as the new one
      // joined it.
      EXPECT_EQ(Stage3DProxy::indexBufferCount, indexBuffers + 1);
    }
    EXPECT_THROW(Stage3DProxy(8, ctx), rt::Error);
  }
  // The mesh and the proxy went out of scope with the block, and their buffers must have left the
  // counts too.
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers);
  EXPECT_EQ(Stage3DProxy::indexBufferCount, indexBuffers);
}

}  // namespace

namespace {

TEST(GeometryRecords, UVAndVertexCopiesAndText) {
  using q3d::core::base::data::UV;
  using q3d::core::base::data::Vertex;
  EXPECT_EQ(UV(0.5, 1).toString(), "0.5,1");
  EXPECT_EQ(UV().toString(), "0,0");
  Vertex v(1, 2.5, -3, 7);
  auto c = v.clone();
  // The index, 7 in the original, is not copied, and the text form leaves it out.
  EXPECT_EQ(c->get_index(), 0);
  EXPECT_EQ(c->toString(), "1,2.5,-3");
  c->set_x(9);
  EXPECT_EQ(v.get_x(), 1);
  // Creation by class name with no arguments must fall back to the default coordinates.
  auto made = rt::ClassInfo::byName("q3d.core.base.data.Vertex")->createInstance({});
  EXPECT_EQ(made->toString(), "0,0,0");
}

}  // namespace

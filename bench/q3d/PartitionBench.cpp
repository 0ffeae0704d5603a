// Frustum culling of 100,000 entities through a scene's partition (the
// collector's walk, node by node) beside a plain loop over the same world
// boxes; and ray picks among 10,000 entities through the scene beside a
// plain loop of ray-box tests that keeps the nearest. The pairs run in
// the same binary on the same data, so their ratio is the figure to read.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "q3d/bounds/AxisAlignedBoundingBox.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/pick/RaycastPicker.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/MaterialBase.h"

namespace {

using q3d::core::math::Plane3D;

// A unit box of geometry. Each mesh gets its own geometry and material:
// the owner and listener lists of a shared one grow with every mesh, and
// filling them would dominate the setup of 100,000.
std::shared_ptr<q3d::core::base::Geometry> unitBox() {
  auto s = std::make_shared<q3d::core::base::SubGeometry>();
  s->updateVertexData(std::make_shared<std::vector<double>>(std::vector<double>{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5, 0.5, -0.5, 0.5}));
  s->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2}));
  auto geometry = std::make_shared<q3d::core::base::Geometry>();
  geometry->addSubGeometry(s);
  return geometry;
}

struct Box : q3d::entities::Mesh {
  Box() : Mesh(unitBox(), std::make_shared<q3d::materials::MaterialBase>()) { set_mouseEnabled(true); }
};

// Entities on a square grid in the x–z plane, two units apart.
struct World {
  std::shared_ptr<q3d::containers::Scene3D> scene = q3d::containers::Scene3D::create();
  std::vector<std::shared_ptr<Box>> boxes;
  explicit World(int count) {
    int side = 1;
    while (side * side < count) ++side;
    for (int i = 0; i < count; ++i) {
      auto b = std::make_shared<Box>();
      b->moveTo(2.0 * (i % side), (i % 7) * 0.25, 2.0 * (i / side));
      scene->addChild(b);
      boxes.push_back(b);
    }
    // Places everything and brings every world box up to date once.
    q3d::core::traverse::EntityCollector warm;
    warm.clear();
    scene->traversePartitions(&warm);
  }
};

// A view volume that takes in about a tenth of the grid.
std::vector<std::shared_ptr<Plane3D>> frustum(double side) {
  const double w = side * 0.32;
  return {std::make_shared<Plane3D>(1, 0, 0, 0),  std::make_shared<Plane3D>(-1, 0, 0, -w),
          std::make_shared<Plane3D>(0, 1, 0, -10), std::make_shared<Plane3D>(0, -1, 0, -10),
          std::make_shared<Plane3D>(0, 0, 1, 0),  std::make_shared<Plane3D>(0, 0, -1, -w)};
}

constexpr int kCullCount = 100000;
constexpr int kPickCount = 10000;

World& cullWorld() {
  static World w(kCullCount);
  return w;
}
World& pickWorld() {
  static World w(kPickCount);
  return w;
}

void BM_FrustumCullThroughPartition(benchmark::State& state) {
  World& w = cullWorld();
  q3d::core::traverse::EntityCollector collector;
  collector.set_cullPlanes(frustum(2.0 * 317));
  for (auto _ : state) {
    collector.clear();
    w.scene->traversePartitions(&collector);
    benchmark::DoNotOptimize(collector.get_entityHead());
  }
  int kept = 0;
  for (auto* i = collector.get_entityHead(); i; i = i->next) ++kept;
  state.counters["kept"] = kept;
  state.SetItemsProcessed(state.iterations() * kCullCount);
}
BENCHMARK(BM_FrustumCullThroughPartition)->Unit(benchmark::kMillisecond);

void BM_FrustumCullBruteForce(benchmark::State& state) {
  World& w = cullWorld();
  std::vector<q3d::bounds::BoundingVolumeBase*> bounds;
  for (const auto& b : w.boxes) bounds.push_back(b->get_worldBounds().get());
  const auto planes = frustum(2.0 * 317);
  std::vector<q3d::bounds::BoundingVolumeBase*> kept;
  kept.reserve(bounds.size());
  for (auto _ : state) {
    kept.clear();
    for (auto* b : bounds)
      if (b->isInFrustum(planes, 6)) kept.push_back(b);
    benchmark::DoNotOptimize(kept.data());
  }
  state.counters["kept"] = static_cast<double>(kept.size());
  state.SetItemsProcessed(state.iterations() * kCullCount);
}
BENCHMARK(BM_FrustumCullBruteForce)->Unit(benchmark::kMillisecond);

// A ray that crosses the grid diagonally, low over it.
nme::geom::Vector3DPtr rayStart() { return std::make_shared<nme::geom::Vector3D>(-5, 0.3, -3); }
nme::geom::Vector3DPtr rayDirection() { return std::make_shared<nme::geom::Vector3D>(1, 0, 0.9); }

void BM_RayPickThroughScene(benchmark::State& state) {
  World& w = pickWorld();
  q3d::core::pick::RaycastPicker picker(false);
  auto from = rayStart(), dir = rayDirection();
  for (auto _ : state) benchmark::DoNotOptimize(picker.getSceneCollision(from, dir, w.scene));
  state.SetItemsProcessed(state.iterations() * kPickCount);
}
BENCHMARK(BM_RayPickThroughScene)->Unit(benchmark::kMicrosecond);

void BM_RayPickBruteForce(benchmark::State& state) {
  World& w = pickWorld();
  std::vector<q3d::bounds::BoundingVolumeBase*> bounds;
  for (const auto& b : w.boxes) bounds.push_back(b->get_worldBounds().get());
  auto from = rayStart(), dir = rayDirection();
  auto normal = std::make_shared<nme::geom::Vector3D>();
  for (auto _ : state) {
    double nearest = -1;
    for (auto* b : bounds) {
      const double t = b->rayIntersection(from, dir, normal);
      if (t >= 0 && (nearest < 0 || t < nearest)) nearest = t;
    }
    benchmark::DoNotOptimize(nearest);
  }
  state.SetItemsProcessed(state.iterations() * kPickCount);
}
BENCHMARK(BM_RayPickBruteForce)->Unit(benchmark::kMicrosecond);

}  // namespace

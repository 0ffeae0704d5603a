// Scene transforms of a five-level hierarchy (18 children a node, 111,151
// objects) after the root moves: the invalidation walk and every scene
// matrix read again. Beside it, the bare work: a plain loop of the same
// 4 × 4 products over flat arrays, parent before child.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/core/math/Matrix3DUtils.h"

namespace {

using q3d::containers::ObjectContainer3D;
constexpr int kBranching = 18;
constexpr int kLevels = 5;

void grow(const std::shared_ptr<ObjectContainer3D>& node, int level, std::vector<std::shared_ptr<ObjectContainer3D>>& all) {
  all.push_back(node);
  if (level + 1 == kLevels) return;
  for (int i = 0; i < kBranching; ++i) {
    auto child = std::make_shared<ObjectContainer3D>();
    child->moveTo(i, level, 1);
    child->rotateTo(0, 10.0 * i, 0);
    node->addChild(child);
    grow(child, level + 1, all);
  }
}

void BM_SceneTransformsAfterRootMove(benchmark::State& state) {
  std::vector<std::shared_ptr<ObjectContainer3D>> all;
  auto root = std::make_shared<ObjectContainer3D>();
  grow(root, 0, all);
  for (const auto& o : all) o->get_sceneTransform();
  double x = 0;
  for (auto _ : state) {
    root->set_x(x += 1);
    for (const auto& o : all) benchmark::DoNotOptimize(o->sceneMatrix()[12]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(all.size()));
}
BENCHMARK(BM_SceneTransformsAfterRootMove)->Unit(benchmark::kMillisecond);

void BM_PlainMatrixProducts(benchmark::State& state) {
  // The same tree as flat arrays: parent index, local and scene matrices.
  std::vector<int> parent;
  std::vector<std::array<double, 16>> local, scene;
  std::vector<std::shared_ptr<ObjectContainer3D>> all;
  auto root = std::make_shared<ObjectContainer3D>();
  grow(root, 0, all);
  std::unordered_map<const ObjectContainer3D*, int> index;
  for (const auto& o : all) index.emplace(o.get(), static_cast<int>(index.size()));
  for (const auto& o : all) {
    std::array<double, 16> m;
    const auto& raw = o->get_transform()->raw();
    std::copy(raw.begin(), raw.end(), m.begin());
    local.push_back(m);
    auto p = o->get_parent();
    parent.push_back(p ? index.at(p.get()) : -1);
  }
  scene.resize(local.size());
  double x = 0;
  for (auto _ : state) {
    local[0][12] = (x += 1);
    scene[0] = local[0];
    for (std::size_t i = 1; i < local.size(); ++i)
      q3d::core::math::Matrix3DUtils::multiplyRaw(scene[static_cast<std::size_t>(parent[i])].data(), local[i].data(),
                                                  scene[i].data());
    benchmark::DoNotOptimize(scene.back()[12]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(local.size()));
}
BENCHMARK(BM_PlainMatrixProducts)->Unit(benchmark::kMillisecond);

}  // namespace

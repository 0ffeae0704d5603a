// 10,000 particles of 4 vertices each, in four sub-geometries, moving by
// their own velocities, growing and fading over their lives: one frame is
// the animator's time step and a draw of every sub-mesh through its
// material's passes on a headless context, finished on the GPU. Beside it,
// the same 40,000 vertices drawn as a still mesh with the same material.
// Frames per second are reported as "fps". The particles stay on screen
// while they grow, as the still squares are, and both meshes are first
// drawn with all their squares showing. On the software rasteriser a
// program whose first draw rasterised nothing, or whose frames alternate
// with another program's, can run several times slower for a long while
// (a still mesh does the same), so run these without
// --benchmark_enable_random_interleaving.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display3D/Context3D.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix3D.h"
#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/ParticleProperties.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/nodes/ParticleColorNode.h"
#include "q3d/animators/nodes/ParticleScaleNode.h"
#include "q3d/animators/nodes/ParticleVelocityNode.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/ParticleGeometry.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/ColorMaterial.h"
#include "rt/Function.h"

namespace {

using namespace q3d::animators;
using Mode = data::ParticlePropertiesMode;
constexpr int kParticles = 10000;
constexpr int kPerSubGeometry = 2500;
constexpr int kSize = 256;
constexpr int kFrameMs = 16;

// The particles' squares on a 100 x 100 grid in the middle of clip space,
// in particle geometry or in an ordinary one.
template <class G>
std::shared_ptr<G> squares() {
  auto geometry = std::make_shared<G>();
  std::vector<q3d::core::base::data::ParticleDataPtr> particles;
  const double half = 0.01;
  for (int first = 0; first < kParticles; first += kPerSubGeometry) {
    auto xyz = std::make_shared<std::vector<double>>(), uv = std::make_shared<std::vector<double>>();
    auto normals = std::make_shared<std::vector<double>>(), tangents = std::make_shared<std::vector<double>>();
    auto triangles = std::make_shared<std::vector<std::uint32_t>>();
    for (int p = 0; p < kPerSubGeometry; ++p) {
      const int i = first + p;
      const double x = -0.6 + 0.012 * (i % 100), y = -0.6 + 0.012 * (i / 100);
      xyz->insert(xyz->end(), {x - half, y - half, 0, x + half, y - half, 0, x + half, y + half, 0, x - half, y + half, 0});
      uv->insert(uv->end(), {0, 1, 1, 1, 1, 0, 0, 0});
      for (int k = 0; k < 4; ++k) {
        normals->insert(normals->end(), {0, 0, -1});
        tangents->insert(tangents->end(), {1, 0, 0});
      }
      const auto v = static_cast<std::uint32_t>(p * 4);
      triangles->insert(triangles->end(), {v, v + 2, v + 1, v, v + 3, v + 2});
    }
    auto sub = std::make_shared<q3d::core::base::CompactSubGeometry>();
    sub->fromVectors(xyz, uv, normals, tangents);
    sub->updateIndexData(triangles);
    geometry->addSubGeometry(sub);
    for (int p = 0; p < kPerSubGeometry; ++p) {
      auto particle = std::make_shared<q3d::core::base::data::ParticleData>();
      particle->particleIndex = first + p;
      particle->numVertices = 4;
      particle->startVertexIndex = p * 4;
      particle->subGeometry = sub;
      particles.push_back(particle);
    }
  }
  if constexpr (std::is_same_v<G, q3d::core::base::ParticleGeometry>) {
    geometry->particles = std::make_shared<std::vector<q3d::core::base::data::ParticleDataPtr>>(std::move(particles));
    geometry->numParticles = kParticles;
  }
  return geometry;
}

struct Scene {
  Scene() {
    context = std::make_shared<nme::display3D::Context3D>();
    context->configureBackBuffer(kSize, kSize, 0, true);
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, context);
    camera = std::make_shared<q3d::cameras::Camera3D>();
    collector = std::make_shared<q3d::core::traverse::EntityCollector>();
    collector->set_camera(camera);
    viewProjection = std::make_shared<nme::geom::Matrix3D>();

    auto set = std::make_shared<ParticleAnimationSet>(true, true);
    set->addAnimation(std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC));
    set->addAnimation(std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, false, false, 1, 1.5));
    set->addAnimation(std::make_shared<nodes::ParticleColorNode>(
        Mode::GLOBAL, true, false, false, false, nullptr, std::make_shared<nme::geom::ColorTransform>(0, 1, 1, 1)));
    set->initParticleFunc = rt::makeFunction([](rt::DynamicArgs args) {
      auto& p = *rt::arg(args, 0).as<data::ParticleProperties>();
      p.startTime = (p.index % 97) * 0.01;
      p.duration = 1;
      p.delay = 0;
      const double a = p.index * 2.399963;  // golden-angle spread of directions
      p.nodes->set("VelocityVector3D", std::make_shared<nme::geom::Vector3D>(0.05 * std::cos(a), 0.05 * std::sin(a), 0));
      return rt::Dynamic();
    });
    animator = ParticleAnimator::create(set);
    animator->set_autoUpdate(false);
    particles = std::make_shared<q3d::entities::Mesh>(squares<q3d::core::base::ParticleGeometry>(),
                                                      std::make_shared<q3d::materials::ColorMaterial>());
    particles->set_z(0.5);
    particles->set_animator(animator);
    still = std::make_shared<q3d::entities::Mesh>(squares<q3d::core::base::Geometry>(),
                                                  std::make_shared<q3d::materials::ColorMaterial>());
    still->set_z(0.5);
  }

  // One frame of the mesh, finished on the GPU.
  void draw(q3d::entities::Mesh& mesh) {
    context->clear(0, 0, 0, 1);
    for (const auto& subMesh : mesh.get_subMeshes()) {
      auto& material = *subMesh->get_material();
      material.updateMaterial(context);
      for (int j = 0; j < material.get_numPasses(); ++j) {
        material.activatePass(j, proxy, camera);
        material.renderPass(j, subMesh.get(), proxy, collector.get(), viewProjection);
        material.deactivatePass(j, proxy);
      }
      material.deactivate(proxy);
    }
    context->present();
    context->nmeRender().makeCurrent();
    glFinish();
  }

  int vertices(q3d::entities::Mesh& mesh) const {
    int n = 0;
    for (const auto& subMesh : mesh.get_subMeshes()) n += subMesh->get_subGeometry()->get_numVertices();
    return n;
  }

  nme::display3D::Context3DPtr context;
  q3d::core::managers::Stage3DProxyPtr proxy;
  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  nme::geom::Matrix3DPtr viewProjection;
  std::shared_ptr<ParticleAnimator> animator;
  std::shared_ptr<q3d::entities::Mesh> particles, still;
};

Scene& scene() {
  static Scene s;
  return s;
}

void report(benchmark::State& state, int vertices) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["vertices"] = vertices;
}

void BM_ParticleFrame(benchmark::State& state) {
  if (!nme::backend::gl::Device::available()) return state.SkipWithError("no GLES 3 device");
  Scene& s = scene();
  // Every particle is born within the first second.
  int time = 1000;
  s.animator->update(time);
  s.draw(*s.particles);  // prepares the particle data and builds the programs
  for (auto _ : state) {
    time += kFrameMs;
    s.animator->update(time);
    s.draw(*s.particles);
  }
  report(state, s.vertices(*s.particles));
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StillMeshFrame(benchmark::State& state) {
  if (!nme::backend::gl::Device::available()) return state.SkipWithError("no GLES 3 device");
  Scene& s = scene();
  s.draw(*s.still);
  for (auto _ : state) s.draw(*s.still);
  report(state, s.vertices(*s.still));
}
BENCHMARK(BM_StillMeshFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

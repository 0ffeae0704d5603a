// Compiling the programs of a lit material: a TextureMaterial lit by 3
// directional lights, 3 point lights and 4 light probes, from its methods
// to an uploaded GPU program. Then a second material with the same methods
// and lights, whose programs the program cache already holds: the GL
// programs it creates are counted.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using q3d::core::managers::AGALProgram3DCache;

// Holds what the materials share: one context, its proxy, a camera, a texture and a picker with
// ten lights. Materials made from it differ in nothing that is set here, which is what lets a
// second one find its programs in the cache.
struct Scene {
  Scene() {
    ctx = std::make_shared<nme::display3D::Context3D>();
    ctx->configureBackBuffer(64, 64, 0, true);
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, ctx);
    texture = std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(8, 8, false, 0x808080));
    std::vector<std::shared_ptr<q3d::lights::LightBase>> lights;
    for (int i = 0; i < 3; ++i) lights.push_back(std::make_shared<q3d::lights::DirectionalLight>(0, -1, 1));
    for (int i = 0; i < 3; ++i) lights.push_back(std::make_shared<q3d::lights::PointLight>());
    std::vector<nme::display::BitmapDataPtr> faces;
    for (int i = 0; i < 6; ++i) faces.push_back(std::make_shared<nme::display::BitmapData>(4, 4, false, 0x404040));
    auto cube = std::make_shared<q3d::textures::BitmapCubeTexture>(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    // The four probes share one cube texture, passed for both of their arguments.
    for (int i = 0; i < 4; ++i) lights.push_back(std::make_shared<q3d::lights::LightProbe>(cube, cube));
    picker = std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(lights);
  }

  // Each call makes a new material; the caller disposes of it.
  std::shared_ptr<q3d::materials::TextureMaterial> material() const {
    auto m = std::make_shared<q3d::materials::TextureMaterial>(texture);
    m->set_lightPicker(picker);
    return m;
  }

  // What the first frame does: update the material, build its program.
  void compile(q3d::materials::TextureMaterial& m) const {
    // The material is updated before its pass is activated, because activation relies on an
    // up-to-date material. Deactivating afterwards leaves the proxy ready for the next one. Only
    // pass 0 is handled, and nothing is drawn.
    m.updateMaterial(ctx);
    m.activatePass(0, proxy, camera);
    m.deactivatePass(0, proxy);
  }

  nme::display3D::Context3DPtr ctx;
  q3d::core::managers::Stage3DProxyPtr proxy;
  std::shared_ptr<q3d::cameras::Camera3D> camera = std::make_shared<q3d::cameras::Camera3D>();
  std::shared_ptr<q3d::textures::BitmapTexture> texture;
  std::shared_ptr<q3d::materials::lightpickers::StaticLightPicker> picker;
};

// Created on first use and kept until the program exits, so both benchmarks and their repetitions
// run on the same context.
Scene& scene() {
  static Scene s;
  return s;
}

void BM_CompileAllLightsMaterial(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    state.PauseTiming();
    // Clearing the cache and making the material are left out of the timing, as is disposing of it
    // below.
    AGALProgram3DCache::disposeCache();  // every round compiles and uploads anew
    auto m = s.material();
    state.ResumeTiming();
    s.compile(*m);
    state.PauseTiming();
    m->dispose();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompileAllLightsMaterial)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SecondMaterialSameMethods(benchmark::State& state) {
  Scene& s = scene();
  // Starting from an empty cache, the first material puts its programs there before the loop
  // begins.
  AGALProgram3DCache::disposeCache();
  auto first = s.material();
  s.compile(*first);
  int created = 0, rounds = 0;
  for (auto _ : state) {
    // Unlike in the benchmark above, making the material is timed here.
    auto m = s.material();
    const int before = AGALProgram3DCache::programsCreated;
    s.compile(*m);
    // The static count keeps running across materials, so only the difference belongs to this
    // round: 7 before and 7 after adds 0.
    created += AGALProgram3DCache::programsCreated - before;
    ++rounds;
    state.PauseTiming();
    m->dispose();
    state.ResumeTiming();
  }
  // A total over the rounds, not an average. Zero means that each round reused cached programs;
  // otherwise divide by the rounds counter.
  state.counters["GLprogramsCreated"] = static_cast<double>(created);
  state.counters["rounds"] = static_cast<double>(rounds);
  // Disposed only after the loop, so the first material stays alive while the others come and go.
  first->dispose();
}
BENCHMARK(BM_SecondMaterialSameMethods)->Unit(benchmark::kMillisecond);

}  // namespace

// One frame of a 3D view of 1,000 meshes of 500 triangles each, one lit
// colour material and two lights (a directional and a point light), on a
// headless stage over the GPU layer (llvmpipe here). Beside it, in the same
// run, the bare cost of the same drawing: the same vertex and index
// buffers and the same program, with per-mesh constants of the same size
// and a model-view-projection product per mesh, straight on the Context3D.
// Their ratio is the engine's overhead. A third measure runs whole stage
// frames (the view drawn from the frame event, then the 2D composite): its
// rate is the scene's frames per second. A stage frame waits for the
// rasteriser, since it reads the picture back to composite it; its anchor
// is the same drawing straight on the context followed by that read-back
// into a kept buffer and a plain copy into a kept window image. Each runs
// for seconds: the first frames after the scene is built run slower, and
// half a second of them made the view look far dearer than it is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "nme/app/Headless.h"
#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GlCalls.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display/Stage.h"
#include "nme/display3D/Context3D.h"
#include "nme/events/Event.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/containers/View3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/Mesh.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/passes/SuperShaderPass.h"

namespace {

constexpr int kMeshes = 1000;
constexpr int kColumns = 25, kRows = 10;  // cells of a mesh: 2 triangles each, 500 in all

std::shared_ptr<q3d::core::base::Geometry> grid() {
  std::vector<double> positions, uvs;
  std::vector<std::uint32_t> indices;
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      positions.insert(positions.end(), {c * 2.0 - kColumns, kRows - r * 2.0, 0.02 * ((r * 7 + c * 3) % 5)});
      uvs.insert(uvs.end(), {c / double(kColumns), r / double(kRows)});
    }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const std::uint32_t a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1, e = d + 1;
      indices.insert(indices.end(), {a, b, e, a, e, d});
    }
  auto sub = std::make_shared<q3d::core::base::SubGeometry>();
  sub->updateVertexData(std::make_shared<std::vector<double>>(positions));
  sub->updateUVData(std::make_shared<std::vector<double>>(uvs));
  sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(indices));
  auto geometry = std::make_shared<q3d::core::base::Geometry>();
  geometry->addSubGeometry(sub);
  return geometry;
}

struct LitScene {
  std::unique_ptr<nme::app::Headless> app = std::make_unique<nme::app::Headless>(256, 256);
  std::shared_ptr<q3d::containers::View3D> view = std::make_shared<q3d::containers::View3D>();
  std::shared_ptr<q3d::materials::ColorMaterial> material = std::make_shared<q3d::materials::ColorMaterial>(0xc08040);
  std::vector<std::shared_ptr<q3d::entities::Mesh>> meshes;
  bool drawFromFrames = false;

  LitScene() {
    auto sun = std::make_shared<q3d::lights::DirectionalLight>(-1, -1, 1);
    auto lamp = std::make_shared<q3d::lights::PointLight>();
    lamp->set_z(-300);
    view->get_scene()->addChild(sun);
    view->get_scene()->addChild(lamp);
    material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
        q3d::materials::lightpickers::StaticLightPicker::LightList{sun, lamp}));
    for (int i = 0; i < kMeshes; ++i) {
      auto mesh = std::make_shared<q3d::entities::Mesh>(grid(), material);
      mesh->moveTo((i % 40) * 55.0 - 1072, (i / 40) * 25.0 - 300, 1500 + (i % 3) * 10.0);
      view->get_scene()->addChild(mesh);
      meshes.push_back(mesh);
    }
    app->stage()->addChild(view);
    std::weak_ptr<q3d::containers::View3D> weak = view;
    app->stage()->addEventListener(nme::events::Event::ENTER_FRAME, [this, weak](nme::events::Event&) {
      if (auto v = weak.lock(); v && drawFromFrames) v->render();
    });
    view->render();  // uploads the buffers and builds the program
    view->render();
  }
};

LitScene& scene() {
  static LitScene s;
  return s;
}

void BM_View3DRender(benchmark::State& state) {
  if (!nme::backend::gl::Device::available()) return state.SkipWithError("no GLES 3 device");
  auto& s = scene();
  const auto calls = nme::backend::gl::glCallLog().count;
  for (auto _ : state) s.view->render();
  state.counters["glCalls"] = static_cast<double>(nme::backend::gl::glCallLog().count - calls) / state.iterations();
  state.counters["faces"] = s.view->get_renderedFacesCount();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_View3DRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Where a matrix of 16 raw values (transposed or not) sits in a constant
// array, in registers; -1 when it is not there.
int registerOf(const std::vector<double>& data, const double* m, bool transposed) {
  for (std::size_t at = 0; at + 16 <= data.size(); at += 4) {
    bool same = true;
    for (int i = 0; i < 16 && same; ++i) same = data[at + i] == m[transposed ? (i % 4) * 4 + i / 4 : i];
    if (same) return static_cast<int>(at / 4);
  }
  return -1;
}

// Writes the 16 raw values into the array at a register, transposed or not.
void put(std::vector<double>& data, int reg, const double* m, bool transposed) {
  for (int i = 0; i < 16; ++i) data[static_cast<std::size_t>(reg) * 4 + i] = m[transposed ? (i % 4) * 4 + i / 4 : i];
}

// The same drawing straight on the context, as a hand-written renderer
// would issue it: the pass's render state, program and constant layout as
// the view's last frame left them, per mesh its scene matrix and normal
// matrix put in place, one upload, the position and normal buffers and one
// draw; then present.
void rawContextDraws(benchmark::State& state, bool readBack) {
  if (!nme::backend::gl::Device::available()) return state.SkipWithError("no GLES 3 device");
  auto& s = scene();
  const auto& proxy = s.view->get_stage3DProxy();
  auto& context = *proxy->get_context3D();
  auto& pass = *s.material->screenPass();
  const auto program = pass._program3Ds[static_cast<std::size_t>(proxy->get_stage3DIndex())];
  std::vector<double> vertexConstants = *pass._vertexConstantData;
  std::vector<double> fragmentConstants = *pass._fragmentConstantData;
  vertexConstants.resize(static_cast<std::size_t>(pass.get_numUsedVertexConstants()) * 4);
  fragmentConstants.resize(static_cast<std::size_t>(pass.get_numUsedFragmentConstants()) * 4);
  std::vector<q3d::core::base::SubMesh*> subs;
  int sceneReg = -1, normalReg = -1;
  for (const auto& m : s.meshes) {
    subs.push_back(m->get_subMeshes()[0].get());
    if (sceneReg < 0) {
      sceneReg = registerOf(vertexConstants, m->sceneMatrix(), true);
      normalReg = registerOf(vertexConstants, m->get_inverseSceneTransform()->raw().data(), false);
    }
  }
  if (sceneReg < 0 || normalReg < 0) return state.SkipWithError("the pass's matrices were not found");
  // In the view's order: its opaque list runs from the farthest mesh to the nearest.
  std::stable_sort(subs.begin(), subs.end(), [](q3d::core::base::SubMesh* a, q3d::core::base::SubMesh* b) {
    return a->get_sourceEntity()->sceneMatrix()[14] > b->get_sourceEntity()->sceneMatrix()[14];
  });
  // The read-back: the format the window image takes (0xAARRGGBB words)
  // where the driver offers it, else RGBA bytes swizzled into it.
  constexpr GLenum kBgra = 0x80E1;  // GL_BGRA_EXT
  const bool bgra = nme::backend::gl::Device::get().hasExtension("GL_EXT_read_format_bgra");
  auto& gpu = context.nmeRender();
  const int width = gpu.backBufferWidth(), height = gpu.backBufferHeight();
  const int windowWidth = s.app->stage()->get_stageWidth(), windowHeight = s.app->stage()->get_stageHeight();
  std::vector<std::uint32_t> readBuffer(static_cast<std::size_t>(width) * height);
  std::vector<std::uint32_t> window(static_cast<std::size_t>(windowWidth) * windowHeight);
  const int rows = std::min(height, windowHeight), columns = std::min(width, windowWidth);
  state.counters["bgra"] = bgra;
  const auto calls = nme::backend::gl::glCallLog().count;
  for (auto _ : state) {
    context.clear(0, 0, 0, 1);
    // The render state the view's pass draws with: opaque, depth-tested, back faces culled.
    context.setBlendFactors(nme::display3D::Context3DBlendFactor::ONE, nme::display3D::Context3DBlendFactor::ZERO);
    context.setDepthTest(true, nme::display3D::Context3DCompareMode::LESS_EQUAL);
    context.setCulling(nme::display3D::Context3DTriangleFace::BACK);
    context.setProgram(program);
    context.setProgramConstantsFromVector(nme::display3D::Context3DProgramType::FRAGMENT, 0, fragmentConstants);
    for (auto* sub : subs) {
      auto* entity = sub->get_sourceEntity();
      put(vertexConstants, sceneReg, entity->sceneMatrix(), true);
      put(vertexConstants, normalReg, entity->get_inverseSceneTransform()->raw().data(), false);
      context.setProgramConstantsFromVector(nme::display3D::Context3DProgramType::VERTEX, 0, vertexConstants);
      sub->activateVertexBuffer(0, proxy);
      sub->activateVertexNormalBuffer(1, proxy);
      context.drawTriangles(sub->getIndexBuffer(proxy), 0, sub->get_numTriangles());
    }
    context.present();
    if (!readBack) continue;
    // The context leaves its back buffer bound for reading after a present.
    QN_GL(glReadPixels, 0, 0, width, height, bgra ? kBgra : GL_RGBA, GL_UNSIGNED_BYTE, readBuffer.data());
    for (int y = 0; y < rows; ++y) {
      const std::uint32_t* from = readBuffer.data() + static_cast<std::size_t>(y) * width;
      std::uint32_t* to = window.data() + static_cast<std::size_t>(y) * windowWidth;
      if (bgra) {
        std::memcpy(to, from, static_cast<std::size_t>(columns) * 4);
      } else {
        for (int x = 0; x < columns; ++x) {
          const auto* p = reinterpret_cast<const std::uint8_t*>(from + x);
          to[x] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
      }
    }
    benchmark::DoNotOptimize(window.data());
  }
  if (readBack && glGetError() != GL_NO_ERROR) return state.SkipWithError("the back buffer could not be read");
  state.counters["glCalls"] = static_cast<double>(nme::backend::gl::glCallLog().count - calls) / state.iterations();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_RawContextDraws(benchmark::State& state) { rawContextDraws(state, false); }
BENCHMARK(BM_RawContextDraws)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The anchor of a stage frame: the same drawing, then the picture read back
// and copied into a window image of the stage's size.
void BM_RawContextDrawsReadBack(benchmark::State& state) { rawContextDraws(state, true); }
BENCHMARK(BM_RawContextDrawsReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Whole frames of the headless program: the view drawn from the stage's
// frame event, then the 2D composite.
void BM_StageFrameWithView(benchmark::State& state) {
  if (!nme::backend::gl::Device::available()) return state.SkipWithError("no GLES 3 device");
  auto& s = scene();
  s.drawFromFrames = true;
  for (auto _ : state) s.app->stepFrames(1);
  s.drawFromFrames = false;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StageFrameWithView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

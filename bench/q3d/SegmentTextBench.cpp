// Segment sets and bitmap-font texts keep their GPU buffers between frames:
// a frame in which nothing changed binds them without refilling any buffer,
// and a change refills only the batch it touched. Each benchmark asks an
// object's buffers for one frame an iteration, as the passes do before
// drawing (on a headless context, the draws themselves left out: software
// rasterising would hide the difference), and counts the buffers found
// stale (each is filled again). The relayout benchmark shows that
// rebuilding a text takes its glyph records from the pools instead of
// allocating them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "nme/backend/gl/Device.h"
#include "nme/display3D/Context3D.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/SegmentSet.h"
#include "q3d/primitives/LineSegment.h"
#include "q3d/textfield/BitmapFont.h"
#include "q3d/textfield/CharLocation.h"
#include "q3d/textfield/TextField.h"

namespace {

using nme::geom::Vector3D;
using q3d::core::managers::Stage3DProxy;

struct Gpu {
  Gpu() {
    context = std::make_shared<nme::display3D::Context3D>();
    context->configureBackBuffer(64, 64, 0, true);
    proxy = std::make_shared<Stage3DProxy>(0, context);
  }

  // What a pass asks of a renderable's buffers for one draw.
  void bind(q3d::core::base::IRenderable& renderable, int batch = 0) {
    renderable.activateVertexBuffer(batch, proxy);
    benchmark::DoNotOptimize(renderable.getIndexBuffer(proxy));
  }

  std::shared_ptr<nme::display3D::Context3D> context;
  std::shared_ptr<Stage3DProxy> proxy;
};

Gpu* gpu(benchmark::State& state) {
  if (!nme::backend::gl::Device::available()) {
    state.SkipWithError("no GLES 3 device");
    return nullptr;
  }
  static Gpu g;
  return &g;
}

// 10000 segments: three batches.
std::shared_ptr<q3d::entities::SegmentSet> segments() {
  auto set = std::make_shared<q3d::entities::SegmentSet>();
  for (int i = 0; i < 10000; ++i)
    set->addSegment(std::make_shared<q3d::primitives::LineSegment>(std::make_shared<Vector3D>(i % 100, i / 100, 0),
                                                                   std::make_shared<Vector3D>(i % 100 + 1, i / 100, 0)));
  return set;
}

int staleBatches(const q3d::entities::SegmentSet& set) {
  int n = 0;
  for (const auto& s : set.get_subSets()) n += s->vertexBufferDirty || s->indexBufferDirty;
  return n;
}

// Binds a frame an iteration after changing one segment in each of the
// first `touched` batches.
void segmentFrames(benchmark::State& state, int touched) {
  Gpu* g = gpu(state);
  if (!g) return;
  auto set = segments();
  auto frame = [&] {
    for (int b = 0; b < set->get_subSetCount(); ++b) g->bind(*set, b);
  };
  frame();  // the first frame fills every batch
  long stale = 0, frames = 0;
  int colour = 0;
  for (auto _ : state) {
    ++colour;
    for (int b = 0; b < touched; ++b) set->getSegment(b * 4468)->set_startColor(colour & 0xFFFFFF);
    stale += staleBatches(*set);
    frame();
    ++frames;
  }
  state.counters["batches"] = set->get_subSetCount();
  state.counters["staleBatchesPerFrame"] = static_cast<double>(stale) / static_cast<double>(frames);
}

void BM_SegmentSetUnchangedFrame(benchmark::State& state) { segmentFrames(state, 0); }
BENCHMARK(BM_SegmentSetUnchangedFrame)->Unit(benchmark::kMicrosecond);

void BM_SegmentSetOneBatchChangedFrame(benchmark::State& state) { segmentFrames(state, 1); }
BENCHMARK(BM_SegmentSetOneBatchChangedFrame)->Unit(benchmark::kMicrosecond);

void BM_SegmentSetEveryBatchChangedFrame(benchmark::State& state) { segmentFrames(state, 3); }
BENCHMARK(BM_SegmentSetEveryBatchChangedFrame)->Unit(benchmark::kMicrosecond);

std::string paragraph() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "The quick brown fox jumps. ";
  return text;
}

void BM_TextFieldUnchangedFrame(benchmark::State& state) {
  Gpu* g = gpu(state);
  if (!g) return;
  auto font = std::make_shared<q3d::textfield::BitmapFont>();
  auto field = std::make_shared<q3d::textfield::TextField>(400, 400, paragraph(), font, 16, 0xFFFFFF);
  auto sub = field->get_subMeshes().at(0);
  g->bind(*sub);
  long stale = 0, frames = 0;
  for (auto _ : state) {
    stale += field->_subGeometry->vertexBufferInvalid(0);
    g->bind(*sub);
    ++frames;
  }
  state.counters["glyphs"] = static_cast<double>(field->indexData->size() / 6);
  state.counters["staleBuffersPerFrame"] = static_cast<double>(stale) / static_cast<double>(frames);
}
BENCHMARK(BM_TextFieldUnchangedFrame)->Unit(benchmark::kMicrosecond);

// A change of setting lays the whole text out again: once the pools are
// warm, no glyph record or line list is allocated.
void BM_TextFieldRelayout(benchmark::State& state) {
  using q3d::textfield::CharLocation;
  auto font = std::make_shared<q3d::textfield::BitmapFont>();
  auto field = std::make_shared<q3d::textfield::TextField>(400, 400, paragraph(), font, 16, 0xFFFFFF);
  const auto pooled = CharLocation::sInstancePool.size(), lines = CharLocation::sVectorPool.size();
  bool kerning = true;
  for (auto _ : state) field->set_kerning(kerning = !kerning);
  state.counters["glyphs"] = static_cast<double>(field->indexData->size() / 6);
  state.counters["newGlyphRecords"] = static_cast<double>(CharLocation::sInstancePool.size() - pooled);
  state.counters["newLineLists"] = static_cast<double>(CharLocation::sVectorPool.size() - lines);
}
BENCHMARK(BM_TextFieldRelayout)->Unit(benchmark::kMicrosecond);

}  // namespace

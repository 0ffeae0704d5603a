// One frame of 100 lit, shadowed meshes of 2,000 triangles each: the
// material's pass drawing them (the shadow method's per-object constants,
// the light constants, the streams and the draw), against raw Context3D
// calls making the same draws with the same program, textures and
// constants, in the same run. The pass's overhead is the ratio of the two
// frame times; each also reports the GL calls a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nme/backend/gl/GlCalls.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/shadowmaps/DirectionalShadowMapper.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "q3d/materials/methods/ShadingMethodBase.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/textures/BitmapTexture.h"
#include "q3d/textures/TextureProxyBase.h"

namespace {

using namespace nme::display3D;
namespace gl = nme::backend::gl;

// The scene sets the meshes out ten to a row, and this count is also the number of items reported
// for a frame.
constexpr int MESHES = 100;
// The steps 0.04 and 0.025 in grid() are 1/25 and 1/40, so a change here needs new steps there if
// the patch is to stay one unit wide.
constexpr int COLUMNS = 25, ROWS = 40;  // 1,000 quads: 2,000 triangles

// Builds a flat unit patch in the x–z plane, centred on the origin and facing up the y axis. The
// loops run to ROWS and COLUMNS inclusive because a row of 25 quads needs 26 vertices: 26 × 41
// makes 1,066 vertices, and the 1,000 quads give 6,000 indices.
std::shared_ptr<q3d::core::base::SubGeometry> grid() {
  auto sub = std::make_shared<q3d::core::base::SubGeometry>();
  std::vector<double> positions, normals, uvs;
  for (int r = 0; r <= ROWS; ++r)
    for (int c = 0; c <= COLUMNS; ++c) {
      positions.insert(positions.end(), {c * 0.04 - 0.5, 0, r * 0.025 - 0.5});
      normals.insert(normals.end(), {0, 1, 0});
      uvs.insert(uvs.end(), {c / double(COLUMNS), r / double(ROWS)});
    }
  std::vector<std::uint32_t> indices;
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLUMNS; ++c) {
      // With 26 vertices a row, the first quad has a = 0, b = 1, d = 26 and e = 27, which gives
      // the triangles 26, 27, 1 and 26, 1, 0. Both wind the same way, so back-face culling keeps
      // or drops them together.
      const std::uint32_t a = static_cast<std::uint32_t>(r * (COLUMNS + 1) + c), b = a + 1, d = a + COLUMNS + 1, e = d + 1;
      indices.insert(indices.end(), {d, e, b, d, b, a});
    }
  // The normals are supplied below, so deriving them is switched off before any data goes in.
  sub->set_autoDeriveVertexNormals(false);
  sub->set_autoDeriveVertexTangents(false);
  sub->updateVertexData(std::make_shared<std::vector<double>>(positions));
  sub->updateVertexNormalData(std::make_shared<std::vector<double>>(normals));
  sub->updateUVData(std::make_shared<std::vector<double>>(uvs));
  sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(indices));
  return sub;
}

// The pass's stream indices, read as the raw calls need them.
struct Streams : q3d::materials::passes::SuperShaderPass {
  // A pointer to member formed through the derived class has the type of the base that declares
  // the member. It can therefore be applied to a pass that is not a Streams, and no Streams object
  // is ever made.
  static int normal(const CompiledPass& p) { return p.*(&Streams::_normalBufferIndex); }
  static int uv(const CompiledPass& p) { return p.*(&Streams::_uvBufferIndex); }
};

// Holds one set of meshes and two ways to draw it: passFrame() through the material, rawFrame()
// through bare context calls. The constructor's order matters, because copyForRaw() reads a
// program, register counts and constants that exist after a first frame has gone through the pass.
struct Scene {
  Scene() {
    ctx = std::make_shared<Context3D>();
    // The bitmaps and the pixel loops below use the same 64 × 64 size, so the three change
    // together.
    ctx->configureBackBuffer(64, 64, 0, true);
    proxy = std::make_shared<q3d::core::managers::Stage3DProxy>(0, ctx);
    camera = std::make_shared<q3d::cameras::Camera3D>();
    // The cast is unchecked and relies on the camera's default lens being a PerspectiveLens.
    static_cast<q3d::cameras::lenses::PerspectiveLens&>(*camera->get_lens()).set_far(100);
    camera->moveTo(0, 20, -20);
    camera->lookAt(std::make_shared<nme::geom::Vector3D>(0, 0, 0));
    collector = std::make_shared<q3d::core::traverse::EntityCollector>();
    collector->set_camera(camera);

    light = std::make_shared<q3d::lights::DirectionalLight>(1, -2, 0.5);
    light->set_ambient(0.3);
    // One material serves the 100 meshes, so a frame activates its pass once. Its texture is a
    // plain opaque grey.
    material = std::make_shared<q3d::materials::TextureMaterial>(
        std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(64, 64, false, 0x808080)));
    material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(
        std::vector<std::shared_ptr<q3d::lights::LightBase>>{light}));
    // The method is built on the same light that the picker holds; the shadow constants and the
    // depth map read in copyForRaw() both belong to it.
    material->set_shadowMethod(std::make_shared<q3d::materials::methods::SoftShadowMapMethod>(light));
    for (int i = 0; i < MESHES; ++i) {
      auto geometry = std::make_shared<q3d::core::base::Geometry>();
      geometry->addSubGeometry(grid());
      auto mesh = std::make_shared<q3d::entities::Mesh>(geometry, material);
      // Centres lie two units apart, from (-9, -9) for mesh 0 to (9, 9) for mesh 99, so the unit
      // patches leave gaps and do not overlap.
      mesh->moveTo((i % 10) * 2.0 - 9, 0, (i / 10) * 2.0 - 9);
      meshes.push_back(mesh);
    }
    auto& mapper = static_cast<q3d::lights::shadowmaps::DirectionalShadowMapper&>(*light->get_shadowMapper());
    // Set once, after the camera has its place and lens; neither the camera nor the light moves
    // afterwards.
    mapper.updateDepthProjection(camera);
    viewProjection = camera->get_viewProjection();
    passFrame();  // compiles the program and uploads the buffers and textures
    copyForRaw();
    // Both roads draw the same image.
    passFrame();
    // Each bitmap is read straight after its own frame, before the next clear replaces the back
    // buffer.
    auto byPass = std::make_shared<nme::display::BitmapData>(64, 64, false, 0);
    ctx->drawToBitmapData(byPass);
    rawFrame();
    auto byRaw = std::make_shared<nme::display::BitmapData>(64, 64, false, 0);
    ctx->drawToBitmapData(byRaw);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Zero here means that the two roads agree pixel for pixel, which is what makes their
        // times comparable.
        if (byPass->getPixel(x, y) != byRaw->getPixel(x, y)) ++pixelsDiffering;
        // The frame is cleared to black and getPixel leaves out alpha, so a non-zero value is a
        // pixel some mesh covered. The count guards against a match between two empty images.
        if (byPass->getPixel(x, y) != 0) ++pixelsDrawn;
      }
  }

  // The material's road: one activation, then each mesh through the pass.
  void passFrame() {
    ctx->clear(0, 0, 0, 1);
    material->updateMaterial(ctx);
    // Program, textures and other shared state are set here once a frame; renderPass() then adds
    // what differs from mesh to mesh.
    material->activatePass(0, proxy, camera);
    for (const auto& mesh : meshes) material->renderPass(0, mesh->get_subMeshes()[0].get(), proxy, collector.get(), viewProjection);
    material->deactivatePass(0, proxy);
    material->deactivate(proxy);
  }

  // What raw calls need: the pass's program, the constants it wrote for
  // each mesh, buffers of the same data, the two textures and the diffuse
  // texture's sampler state (its anisotropic filter nearly doubles the
  // frame's wall time on the software GPU).
  void copyForRaw() {
    auto& pass = *material->screenPass();
    // Index 0 is the one the stage proxy was created with.
    program = pass._program3Ds[0];
    vertexRegisters = pass.get_numUsedVertexConstants();
    fragmentRegisters = pass.get_numUsedFragmentConstants();
    normalStream = Streams::normal(pass);
    uvStream = Streams::uv(pass);
    const auto& setup = *pass.methodSetup();
    const auto& diffuse = *setup._diffuseMethodVO;
    // The sampler slots were assigned when the shader was compiled, so they are read from the
    // method's record instead of being assumed.
    diffuseSampler = diffuse.texturesIndex;
    diffuseWrap = diffuse.repeatTextures ? Context3DWrapMode::REPEAT : Context3DWrapMode::CLAMP;
    diffuseFilter = q3d::materials::methods::ShadingMethodBase::getSmoothingFilter(diffuse.useSmoothTextures, diffuse.anisotropy);
    diffuseMip = diffuse.useMipmapping ? Context3DMipFilter::MIPLINEAR : Context3DMipFilter::MIPNONE;
    shadowSampler = setup._shadowMethodVO->texturesIndex;
    diffuseTexture = material->get_texture()->getTextureForStage3D(proxy);
    depthMap = light->get_shadowMapper()->get_depthMap()->getTextureForStage3D(proxy);
    // A second run over the meshes, made to capture constants. The pass reuses one vertex constant
    // array, so its contents are copied after each renderPass() before the next mesh overwrites
    // them.
    material->activatePass(0, proxy, camera);
    for (const auto& mesh : meshes) {
      material->renderPass(0, mesh->get_subMeshes()[0].get(), proxy, collector.get(), viewProjection);
      vertexConstants.push_back(*pass._vertexConstantData);
    }
    // Taken once, after the last mesh: rawFrame() uploads one set of fragment constants for the
    // whole frame, which holds as long as they do not vary between meshes.
    fragmentConstants = *pass._fragmentConstantData;
    material->deactivatePass(0, proxy);
    material->deactivate(proxy);
    for (const auto& mesh : meshes) {
      auto& sub = static_cast<q3d::core::base::SubGeometry&>(*mesh->get_geometry()->get_subGeometries()[0]);
      const int vertices = sub.get_numVertices();
      RawMesh raw;
      // Three tightly packed buffers, with three, three and two numbers a vertex, matching the
      // formats and zero offsets that rawFrame() binds.
      raw.positions = ctx->createVertexBuffer(vertices, 3);
      raw.positions->uploadFromVector(*sub.get_vertexData(), 0, vertices);
      raw.normals = ctx->createVertexBuffer(vertices, 3);
      raw.normals->uploadFromVector(*sub.get_vertexNormalData(), 0, vertices);
      raw.uvs = ctx->createVertexBuffer(vertices, 2);
      raw.uvs->uploadFromVector(*sub.get_UVData(), 0, vertices);
      const auto& indices = *sub.get_indexData();
      raw.indices = ctx->createIndexBuffer(static_cast<int>(indices.size()));
      raw.indices->uploadFromVector(std::vector<std::uint32_t>(indices.begin(), indices.end()), 0, static_cast<int>(indices.size()));
      raw.triangles = static_cast<int>(indices.size() / 3);
      rawMeshes.push_back(raw);
    }
  }

  // The same draws made straight on the context.
  void rawFrame() {
    ctx->clear(0, 0, 0, 1);
    ctx->setProgram(program);
    // Depth test, blending and culling are spelled out because no material sets them on this road.
    // ONE and ZERO make the draw opaque: the source replaces the target.
    ctx->setDepthTest(true, Context3DCompareMode::LESS_EQUAL);
    ctx->setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
    ctx->setCulling(Context3DTriangleFace::BACK);
    ctx->setSamplerStateAt(diffuseSampler, diffuseWrap, diffuseFilter, diffuseMip);
    ctx->setTextureAt(diffuseSampler, diffuseTexture);
    ctx->setTextureAt(shadowSampler, depthMap);
    ctx->setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, fragmentConstants, fragmentRegisters);
    for (std::size_t i = 0; i < rawMeshes.size(); ++i) {
      const RawMesh& m = rawMeshes[i];
      ctx->setVertexBufferAt(0, m.positions, 0, Context3DVertexBufferFormat::FLOAT_3);
      ctx->setVertexBufferAt(normalStream, m.normals, 0, Context3DVertexBufferFormat::FLOAT_3);
      ctx->setVertexBufferAt(uvStream, m.uvs, 0, Context3DVertexBufferFormat::FLOAT_2);
      // Entry i was captured from mesh i, and rawMeshes was filled in the same order, so the
      // constants and the buffers belong together.
      ctx->setProgramConstantsFromVector(Context3DProgramType::VERTEX, 0, vertexConstants[i], vertexRegisters);
      ctx->drawTriangles(m.indices, 0, m.triangles);
    }
    // Leaves both samplers empty, so the next frame starts without these textures bound, whichever
    // road draws it.
    ctx->setTextureAt(diffuseSampler, nullptr);
    ctx->setTextureAt(shadowSampler, nullptr);
  }

  // Blocks until the GPU has completed the frame, so that its work falls inside the timed
  // iteration instead of piling up in the queue.
  void finish() {
    ctx->nmeRender().makeCurrent();
    QN_GL(glFinish);
  }

  struct RawMesh {
    VertexBuffer3DPtr positions, normals, uvs;
    IndexBuffer3DPtr indices;
    int triangles = 0;
  };

  std::shared_ptr<Context3D> ctx;
  q3d::core::managers::Stage3DProxyPtr proxy;
  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  std::shared_ptr<q3d::lights::DirectionalLight> light;
  std::shared_ptr<q3d::materials::TextureMaterial> material;
  std::vector<std::shared_ptr<q3d::entities::Mesh>> meshes;
  nme::geom::Matrix3DPtr viewProjection;

  Program3DPtr program;
  // The stream and sampler indices stay at -1 until copyForRaw() fills them in.
  int vertexRegisters = 0, fragmentRegisters = 0, normalStream = -1, uvStream = -1, diffuseSampler = -1, shadowSampler = -1;
  Context3DWrapMode diffuseWrap = Context3DWrapMode::CLAMP;
  Context3DTextureFilter diffuseFilter = Context3DTextureFilter::LINEAR;
  Context3DMipFilter diffuseMip = Context3DMipFilter::MIPNONE;
  textures::TextureBasePtr diffuseTexture, depthMap;
  std::vector<std::vector<double>> vertexConstants;
  std::vector<double> fragmentConstants;
  std::vector<RawMesh> rawMeshes;
  int pixelsDiffering = 0, pixelsDrawn = 0;
};

// Built on the first call and kept for both benchmarks. Compiling, uploading and the pixel
// comparison therefore happen once, even though the library may enter a benchmark function several
// times to settle its iteration count.
Scene& scene() {
  static Scene s;
  return s;
}

// Times one road. The scene is fetched before the loop, which keeps its construction out of the
// measurement.
template <class Frame>
void run(benchmark::State& state, Frame frame) {
  Scene& s = scene();
  std::uint64_t calls = 0;
  for (auto _ : state) {
    const std::uint64_t before = gl::glCallLog().count;
    frame(s);
    // Read before finish(), so the closing glFinish is timed but not counted. The value kept is
    // that of the last frame.
    calls = gl::glCallLog().count - before;
    s.finish();
  }
  state.counters["glCallsPerFrame"] = static_cast<double>(calls);
  state.counters["pixelsDrawn"] = s.pixelsDrawn;
  state.counters["pixelsDiffering"] = s.pixelsDiffering;
  state.SetItemsProcessed(state.iterations() * MESHES);
}

void BM_ShadowedMeshesThroughTheirPass(benchmark::State& state) {
  run(state, [](Scene& s) { s.passFrame(); });
}

void BM_ShadowedMeshesRawContext3D(benchmark::State& state) {
  run(state, [](Scene& s) { s.rawFrame(); });
}

}  // namespace

// Both run for at least two seconds, to steady the ratio between them.
BENCHMARK(BM_ShadowedMeshesThroughTheirPass)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ShadowedMeshesRawContext3D)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

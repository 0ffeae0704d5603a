// The road of a lit surface on a real GPU context: materials over their
// passes, the shader compiler, the program cache and bitmap textures draw
// a quad lit by directional lights, and the read-back matches the lighting
// formula; a lost context rebuilds programs and textures.

#include <array>
#include <cmath>

#include "MaterialTestSupport.h"
#include "nme/display/BitmapData.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/passes/LightingPass.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"

namespace mattest {
namespace {

using q3d::core::base::SubGeometry;
using q3d::materials::MaterialBase;
using LightList = std::vector<std::shared_ptr<q3d::lights::LightBase>>;

std::shared_ptr<std::vector<double>> floats(std::vector<double> v) {
  return std::make_shared<std::vector<double>>(std::move(v));
}

class MaterialRoad : public GpuFixture {
 protected:
  void SetUp() override {
    GpuFixture::SetUp();
    if (IsSkipped()) return;
    // A quad over the whole back buffer, facing the viewer, clockwise on screen.
    auto sub = std::make_shared<SubGeometry>();
    sub->set_autoDeriveVertexNormals(false);
    sub->set_autoDeriveVertexTangents(false);
    sub->updateVertexData(floats({-1, 1, 0.5, 1, 1, 0.5, 1, -1, 0.5, -1, -1, 0.5}));
    sub->updateUVData(floats({0, 0, 1, 0, 1, 1, 0, 1}));
    sub->updateVertexNormalData(floats({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}));
    sub->updateVertexTangentData(floats({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    auto geometry = std::make_shared<q3d::core::base::Geometry>();
    geometry->addSubGeometry(sub);
    mesh = std::make_shared<q3d::entities::Mesh>(geometry);
    camera = std::make_shared<q3d::cameras::Camera3D>();
    collector = std::make_shared<q3d::core::traverse::EntityCollector>();
    collector->set_camera(camera);
    viewProjection = std::make_shared<nme::geom::Matrix3D>();
  }

  // A light from above and in front: the quad's normal meets it at 60°, so
  // N·L = 0.5; its ambient is 0.25 and it has no specular part.
  std::shared_ptr<q3d::lights::DirectionalLight> keyLight() {
    auto light = std::make_shared<q3d::lights::DirectionalLight>(0, -std::sqrt(3.0) / 2, 0.5);
    light->set_ambient(0.25);
    light->set_specular(0);
    return light;
  }

  // One frame of the renderer's colour drawing for the quad.
  void draw(MaterialBase& material) {
    auto* renderable = mesh->get_subMeshes().at(0).get();
    context->clear(0, 0, 0, 1);
    drawPasses(material, renderable, camera, collector.get(), viewProjection);
    pixels = std::make_shared<nme::display::BitmapData>(W, H, true, 0);
    context->drawToBitmapData(pixels);
  }

  std::array<int, 4> at(int x, int y) const {
    const std::uint32_t c = pixels->getPixel32(x, y);
    return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF),
            static_cast<int>(c >> 24)};
  }

  static void expectNear(const std::array<int, 4>& got, const std::array<int, 4>& want, int tol, const char* where) {
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], tol)
          << where << " channel " << i;
  }

  std::shared_ptr<q3d::entities::Mesh> mesh;
  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  nme::geom::Matrix3DPtr viewProjection;
  nme::display::BitmapDataPtr pixels;
};

TEST_F(MaterialRoad, TextureMaterialLitByADirectionalLightMatchesTheLightingFormula) {
  auto material = std::make_shared<q3d::materials::TextureMaterial>(quarters(), false, false, false);
  material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(LightList{keyLight()}));
  mesh->set_material(material);
  draw(*material);
  // albedo × (sat(N·L × diffuse) + ambient light × material ambient) = albedo × 0.75
  const int lit = static_cast<int>(std::lround(255 * 0.75));
  expectNear(at(8, 8), {lit, 0, 0, 255}, 3, "top left");
  expectNear(at(24, 8), {0, lit, 0, 255}, 3, "top right");
  expectNear(at(8, 24), {0, 0, lit, 255}, 3, "bottom left");
  expectNear(at(24, 24), {lit, lit, lit, 255}, 3, "bottom right");
  EXPECT_NE(material->get_renderOrderId(), 0);  // the pass reported its program
  // Handing the material the picker it has (a script may do so every
  // frame) keeps the compiled program.
  material->set_lightPicker(material->get_lightPicker());
  EXPECT_NE(material->screenPass()->_program3Ds[0], nullptr);
}

TEST_F(MaterialRoad, ColorMaterialIsItsColourUnderTheSameLight) {
  auto material = std::make_shared<q3d::materials::ColorMaterial>(0xFF8040);
  material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(LightList{keyLight()}));
  mesh->set_material(material);
  draw(*material);
  expectNear(at(16, 16), {191, 96, 48, 255}, 3, "centre");
  // Without any light the program is rebuilt and shows the plain albedo.
  material->set_lightPicker(nullptr);
  draw(*material);
  expectNear(at(16, 16), {255, 128, 64, 255}, 3, "unlit");
}

TEST_F(MaterialRoad, MultiPassMaterialWithManyLightsRendersBatchByBatch) {
  LightList lights;
  for (int i = 0; i < 3; ++i) {
    auto d = keyLight();
    d->set_ambient(0);
    d->set_diffuse(0.2);
    lights.push_back(d);
  }
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_shared<q3d::lights::PointLight>();
    p->set_z(-5);
    p->set_diffuse(0.1);
    p->set_specular(0);
    lights.push_back(p);
  }
  std::vector<nme::display::BitmapDataPtr> faces;
  for (int i = 0; i < 6; ++i) faces.push_back(std::make_shared<nme::display::BitmapData>(4, 4, false, 0x202020));
  auto cube = std::make_shared<q3d::textures::BitmapCubeTexture>(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
  for (int i = 0; i < 4; ++i) lights.push_back(std::make_shared<q3d::lights::LightProbe>(cube, cube));
  auto picker = std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(lights);

  auto material = std::make_shared<q3d::materials::TextureMultiPassMaterial>(quarters(), false, false, false);
  material->set_lightPicker(picker);
  mesh->set_material(material);
  draw(*material);
  // 3 directional + 3 point lights in batches of three, 4 probes in the
  // first batch: two light passes, each light lit once.
  ASSERT_EQ(material->nonCasterLightPasses().size(), 2u);
  const auto& first = *material->nonCasterLightPasses()[0];
  const auto& second = *material->nonCasterLightPasses()[1];
  EXPECT_EQ(first.get_numDirectionalLights() + second.get_numDirectionalLights(), 3);
  EXPECT_EQ(first.get_numPointLights() + second.get_numPointLights(), 3);
  EXPECT_EQ(first.get_numLightProbes() + second.get_numLightProbes(), 4);
  EXPECT_EQ(material->get_numPasses(), 2);
  // Lit: brighter than black, the red quarter stays red.
  auto c = at(8, 8);
  EXPECT_GT(c[0], 60);
  EXPECT_LT(c[1], c[0]);
}

TEST_F(MaterialRoad, ALostContextRebuildsProgramsAndTextures) {
  auto material = std::make_shared<q3d::materials::TextureMaterial>(quarters(), false, false, false);
  material->set_lightPicker(std::make_shared<q3d::materials::lightpickers::StaticLightPicker>(LightList{keyLight()}));
  mesh->set_material(material);
  draw(*material);
  const auto before = at(24, 24);
  const int made = AGALProgram3DCache::programsCreated;
  draw(*material);  // a second frame compiles nothing
  EXPECT_EQ(AGALProgram3DCache::programsCreated, made);

  replaceContext();
  draw(*material);
  EXPECT_GT(AGALProgram3DCache::programsCreated, made);
  expectNear(at(24, 24), before, 1, "after the loss");
}

}  // namespace
}  // namespace mattest

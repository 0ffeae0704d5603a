// Each shading method in a small scene on a headless GPU context, drawn
// through a material and its passes: the read-back matches a reference
// image, and the few values the method's formula fixes are checked on
// their own so that a wrong reference cannot hide a wrong method.

#include <array>
#include <cmath>
#include <functional>

#include "MaterialTestSupport.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/ColorTransform.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/CompositeDiffuseMethod.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/materials/methods/FogMethod.h"
#include "q3d/materials/methods/FresnelSpecularMethod.h"
#include "q3d/materials/methods/PhongSpecularMethod.h"
#include "q3d/materials/methods/SimpleWaterNormalMethod.h"
#include "q3d/materials/methods/SubsurfaceScatteringDiffuseMethod.h"
#include "q3d/materials/passes/SingleObjectDepthPass.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "q3d/materials/methods/TerrainDiffuseMethod.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"
#include "support/ImageCompare.h"

namespace mattest {
namespace {

using namespace q3d::materials;
using namespace q3d::materials::methods;
using q3d::core::base::SubGeometry;
using LightList = std::vector<std::shared_ptr<q3d::lights::LightBase>>;
using Rgba = std::array<int, 4>;
using Points = std::vector<double>;

constexpr int S = 48;
constexpr int DECODED_ROWS[] = {1, 12, 24, 36, 46};

std::shared_ptr<std::vector<double>> floats(std::vector<double> v) {
  return std::make_shared<std::vector<double>>(std::move(v));
}

std::shared_ptr<q3d::textures::BitmapTexture> bitmapTexture(int w, int h, const std::function<std::uint32_t(int, int)>& argb) {
  auto bmp = std::make_shared<nme::display::BitmapData>(w, h, true, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp->setPixel32(x, y, argb(x, y));
  return std::make_shared<q3d::textures::BitmapTexture>(bmp, false);
}

std::shared_ptr<q3d::lights::DirectionalLight> directional(double x, double y, double z, double ambient = 0.1, double specular = 0) {
  auto light = std::make_shared<q3d::lights::DirectionalLight>(x, y, z);
  light->set_ambient(ambient);
  light->set_specular(specular);
  return light;
}

// A light shining towards the camera (−z) that sees each object from
// behind: x mirrored, depth 1 − z.
class BackLight : public q3d::lights::DirectionalLight {
 public:
  BackLight() : DirectionalLight(0, 0, -1) {
    set_ambient(0);
    set_specular(0);
  }
  nme::geom::Matrix3DPtr getObjectProjectionMatrix(q3d::core::base::IRenderable*, const nme::geom::Matrix3DPtr& target) override {
    auto m = target ? target : std::make_shared<nme::geom::Matrix3D>();
    m->copyRawDataFrom({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 1, 1});
    return m;
  }
};

// Scenes are drawn with an identity view-projection: scene space is clip
// space (x right, y up, depth z from 0 to 1), and the camera sits at the
// origin, in front of everything.
class MethodScene : public GpuFixture {
 public:
  void SetUp() override {
    GpuFixture::SetUp();
    if (IsSkipped()) return;
    proxy->configureBackBuffer(S, S, 0, true);
    camera = std::make_shared<q3d::cameras::Camera3D>();
    camera->moveTo(0, 0, 0);
    collector = std::make_shared<q3d::core::traverse::EntityCollector>();
    collector->set_camera(camera);
    viewProjection = std::make_shared<nme::geom::Matrix3D>();
  }

  // A quad of four corners (top left, top right, bottom right, bottom
  // left), its normal towards the camera, UVs 0..uvScale.
  std::shared_ptr<q3d::entities::Mesh> quad(const Points& corners, double uvScale = 1) {
    auto sub = std::make_shared<SubGeometry>();
    sub->set_autoDeriveVertexNormals(false);
    sub->set_autoDeriveVertexTangents(false);
    sub->updateVertexData(floats(corners));
    sub->updateVertexNormalData(floats({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}));
    sub->updateUVData(floats({0, 0, uvScale, 0, uvScale, uvScale, 0, uvScale}));
    sub->updateVertexTangentData(floats({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    auto geometry = std::make_shared<q3d::core::base::Geometry>();
    geometry->addSubGeometry(sub);
    auto mesh = std::make_shared<q3d::entities::Mesh>(geometry);
    meshes.push_back(mesh);
    return mesh;
  }
  // A closed wedge over the whole view: its front at depth 0.2 faces the
  // camera, its back leans from depth 0.3 at the top to 0.9 at the bottom.
  std::shared_ptr<q3d::entities::Mesh> wedge() {
    auto sub = std::make_shared<SubGeometry>();
    sub->set_autoDeriveVertexNormals(false);
    sub->set_autoDeriveVertexTangents(false);
    sub->updateVertexData(floats({-1, 1, 0.2, 1, 1, 0.2, 1, -1, 0.2, -1, -1, 0.2, -1, 1, 0.3, 1, 1, 0.3, 1, -1, 0.9, -1, -1, 0.9}));
    sub->updateVertexNormalData(floats({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    sub->updateUVData(floats({0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1}));
    sub->updateVertexTangentData(floats({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    sub->updateIndexData(
        std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6}));
    auto geometry = std::make_shared<q3d::core::base::Geometry>();
    geometry->addSubGeometry(sub);
    auto mesh = std::make_shared<q3d::entities::Mesh>(geometry);
    meshes.push_back(mesh);
    return mesh;
  }

  std::shared_ptr<q3d::entities::Mesh> screenQuad(double z = 0.5, double uvScale = 1) {
    return quad({-1, 1, z, 1, 1, z, 1, -1, z, -1, -1, z}, uvScale);
  }

  void draw(MaterialBase& material, q3d::entities::Mesh& mesh) {
    auto* renderable = mesh.get_subMeshes().at(0).get();
    drawPasses(material, renderable, camera, collector.get(), viewProjection);
  }

  // Clears, draws every mesh with its material, reads back.
  void frame() {
    context->clear(0, 0, 0, 1);
    for (const auto& mesh : meshes) draw(*mesh->get_material(), *mesh);
    pixels = std::make_shared<nme::display::BitmapData>(S, S, true, 0);
    context->drawToBitmapData(pixels);
  }

  Rgba at(int x, int y) const {
    const std::uint32_t c = pixels->getPixel32(x, y);
    return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF), static_cast<int>(c >> 24)};
  }

  void expectNear(int x, int y, const Rgba& want, int tol) const {
    const Rgba got = at(x, y);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "pixel " << x << "," << y << " channel " << i;
  }

  // The depth a map holds down its middle column, top row first: the map
  // drawn over the back buffer, decoded.
  std::vector<double> decoded(const nme::display3D::textures::TexturePtr& map) {
    using nme::display3D::Context3DProgramType;
    using nme::display3D::shaders::AGLSLShaderUtils;
    auto vb = context->createVertexBuffer(4, 5);
    vb->uploadFromVector({-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1, -1, -1, 0, 0, 1}, 0, 4);
    auto ib = context->createIndexBuffer(6);
    ib->uploadFromVector({0, 1, 2, 0, 2, 3}, 0, 6);
    auto program = context->createProgram();
    program->upload(AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, "mov op, va0\nmov v0, va1\n"),
                    AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT,
                                                   "tex ft0, v0, fs0 <2d,nearest,clamp>\ndp4 ft1.x, ft0, fc0\nmov oc, ft1.xxxx\n", true));
    context->setProgram(program);
    context->setVertexBufferAt(0, vb, 0, nme::display3D::Context3DVertexBufferFormat::FLOAT_3);
    context->setVertexBufferAt(1, vb, 3, nme::display3D::Context3DVertexBufferFormat::FLOAT_2);
    context->setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, {1, 1.0 / 255, 1.0 / 65025, 1.0 / 16581375});
    context->setTextureAt(0, map);
    context->setDepthTest(false, nme::display3D::Context3DCompareMode::ALWAYS);
    context->clear(0, 0, 0, 1);
    context->drawTriangles(ib);
    auto out = std::make_shared<nme::display::BitmapData>(S, S, true, 0);
    context->drawToBitmapData(out);
    context->setTextureAt(0, nullptr);
    context->setVertexBufferAt(0, nullptr);
    context->setVertexBufferAt(1, nullptr);
    program->dispose();
    std::vector<double> column;
    for (int y : DECODED_ROWS) column.push_back(((out->getPixel32(S / 2, y) >> 16) & 0xFF) / 255.0);
    return column;
  }

  static std::shared_ptr<lightpickers::StaticLightPicker> picker(LightList lights) {
    return std::make_shared<lightpickers::StaticLightPicker>(std::move(lights));
  }

  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  nme::geom::Matrix3DPtr viewProjection;
  std::vector<std::shared_ptr<q3d::entities::Mesh>> meshes;
  nme::display::BitmapDataPtr pixels;
};

struct Scene {
  const char* name;
  // Builds the meshes and materials; frame() follows.
  std::function<void(MethodScene&)> build;
  // The values the method's formula fixes.
  std::function<void(MethodScene&)> check;
};

// A grey lit by a light straight ahead with a sharp highlight: the Phong
// highlight sits where the mirrored light meets the view, at the centre.
void phong(MethodScene& s) {
  auto material = std::make_shared<ColorMaterial>(0x404080);
  material->set_lightPicker(MethodScene::picker({directional(0, 0, 1, 0.1, 1)}));
  material->set_specularMethod(std::make_shared<PhongSpecularMethod>());
  material->set_gloss(20);
  s.screenQuad()->set_material(material);
}

// The composite's hook squares each light's N·L: under a light at 60° the
// diffuse strength is 0.25 instead of 0.5.
void compositeDiffuse(MethodScene& s) {
  auto material = std::make_shared<ColorMaterial>(0xFFFFFF);
  material->set_lightPicker(MethodScene::picker({directional(0, -std::sqrt(3.0) / 2, 0.5, 0)}));
  material->set_diffuseMethod(std::make_shared<CompositeDiffuseMethod>(
      [](MethodVO&, const ShaderRegisterElementPtr& t, ShaderRegisterCache&, const ShaderRegisterDataPtr&) {
        return "mul " + t + ".w, " + t + ".w, " + t + ".w\n";
      }));
  s.screenQuad()->set_material(material);
}

// A broad white highlight from a light behind the camera, scaled by the
// Fresnel term of the view against the normal: smallest (R0) where the
// view meets the surface head on, at the centre, and rising to the corners.
void fresnel(MethodScene& s) {
  auto material = std::make_shared<ColorMaterial>(0x000000);
  material->set_lightPicker(MethodScene::picker({directional(0, 0, 1, 0, 1)}));
  auto method = std::make_shared<FresnelSpecularMethod>();
  method->set_normalReflectance(0.2);
  method->set_fresnelPower(2);
  material->set_specularMethod(method);
  material->set_gloss(1);
  s.screenQuad()->set_material(material);
}

// A 2 × 2 checker base tiled twice, one red layer tiled four times, mixed
// in by the red channel of a blend map that covers the left half.
void terrain(MethodScene& s) {
  auto checker = bitmapTexture(2, 2, [](int x, int y) { return (x + y) % 2 ? 0xFF000000u : 0xFFFFFFFFu; });
  auto layer = bitmapTexture(2, 2, [](int x, int) { return x ? 0xFFFF0000u : 0xFF800000u; });
  auto blend = bitmapTexture(2, 1, [](int x, int) { return x ? 0xFF000000u : 0xFFFF0000u; });
  auto material = std::make_shared<TextureMaterial>(checker, false, false, false);
  auto method = std::make_shared<TerrainDiffuseMethod>(std::vector<TerrainDiffuseMethod::TexturePtr>{layer}, blend,
                                                       floats({2, 4}));
  material->set_diffuseMethod(method);
  material->set_lightPicker(MethodScene::picker({directional(0, 0, 1, 0)}));
  s.screenQuad()->set_material(material);
}

// A cube of six colours reflected by a flat mirror: the centre sees the
// face behind the camera (−z, the sixth), the corners the side faces.
void envMap(MethodScene& s) {
  const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  std::vector<nme::display::BitmapDataPtr> faces;
  for (auto c : colours) faces.push_back(std::make_shared<nme::display::BitmapData>(4, 4, false, c));
  auto cube = std::make_shared<q3d::textures::BitmapCubeTexture>(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
  auto material = std::make_shared<ColorMaterial>(0x000000);
  material->set_mipmap(false);
  material->addMethod(std::make_shared<EnvMapMethod>(cube));
  material->set_lightPicker(MethodScene::picker({directional(0, 0, 1, 0)}));
  s.screenQuad()->set_material(material);
}

// A red quad leaning away from depth 0 at its left edge to depth 1 at its
// right, fogged blue from depth 0 to 1.
void fog(MethodScene& s) {
  auto material = std::make_shared<ColorMaterial>(0xFF0000);
  material->addMethod(std::make_shared<FogMethod>(0, 1, 0x0000FF));
  s.quad({-1, 1, 0, 1, 1, 1, 1, -1, 1, -1, -1, 0})->set_material(material);
}

// Two wave maps of opposite slopes in x, shifted against each other: where
// they agree the normal tilts, where they cancel it faces the light.
void water(MethodScene& s) {
  auto wave = [](int x, int) -> std::uint32_t { return x < 4 ? 0xFFB080FFu : 0xFF8080FFu; };
  auto material = std::make_shared<ColorMaterial>(0xFFFFFF);
  auto method = std::make_shared<SimpleWaterNormalMethod>(bitmapTexture(8, 1, wave), bitmapTexture(8, 1, wave));
  method->set_water2OffsetX(0.25);
  material->set_normalMethod(method);
  material->set_lightPicker(MethodScene::picker({directional(-0.6, 0, 0.8, 0)}));
  s.screenQuad()->set_material(material);
}

// The wedge lit from behind: no light reaches its front directly, the
// scattered light falls off with the thickness the light's depth map gives,
// from 0.1 at the top (full scatter colour) to 0.7 at the bottom.
std::shared_ptr<SubsurfaceScatteringDiffuseMethod> scattering(MethodScene& s) {
  auto material = std::make_shared<ColorMaterial>(0xFFFFFF);
  material->set_lightPicker(MethodScene::picker({std::make_shared<BackLight>()}));
  auto method = std::make_shared<SubsurfaceScatteringDiffuseMethod>(32, 0);
  method->set_scattering(0.8);
  method->set_translucency(1.5);
  method->set_scatterColor(0xFF8040);
  material->set_diffuseMethod(method);
  material->set_ambient(0);
  s.wedge()->set_material(material);
  return method;
}

void colorTransform(MethodScene& s) {
  auto material = std::make_shared<ColorMaterial>(0x808080);
  material->set_colorTransform(std::make_shared<nme::geom::ColorTransform>(1, 0.5, 0, 1, 64, 0, 32, 0));
  s.screenQuad()->set_material(material);
}

const Scene SCENES[] = {
    {"Phong", phong,
     [](MethodScene& s) {
       const int centre = s.at(S / 2, S / 2)[0], corner = s.at(2, 2)[0];
       EXPECT_GT(centre, 200);
       EXPECT_LT(corner, centre - 60);
     }},
    {"CompositeDiffuse", compositeDiffuse, [](MethodScene& s) { s.expectNear(S / 2, S / 2, {64, 64, 64}, 3); }},
    {"Fresnel",
     fresnel,
     [](MethodScene& s) {
       // Head on: R0 of the full highlight.
       s.expectNear(S / 2, S / 2, {51, 51, 51}, 4);
       EXPECT_GT(s.at(1, 1)[0], 80);
     }},
    {"TerrainDiffuse", terrain,
     [](MethodScene& s) {
       // Left half: the layer, four tiles over the quad, each texel 6 pixels.
       s.expectNear(3, 3, {128, 0, 0}, 3);
       s.expectNear(9, 3, {255, 0, 0}, 3);
       s.expectNear(15, 3, {128, 0, 0}, 3);
       // Right half: the checker, twice over the quad, each texel 12 pixels.
       s.expectNear(30, 6, {255, 255, 255}, 3);
       s.expectNear(42, 6, {0, 0, 0}, 3);
     }},
    {"EnvMap", envMap, [](MethodScene& s) { s.expectNear(S / 2, S / 2, {0, 255, 255}, 3); }},
    {"Fog", fog,
     [](MethodScene& s) {
       s.expectNear(0, S / 2, {255, 0, 0}, 8);
       s.expectNear(S / 2, S / 2, {128, 0, 128}, 8);
       s.expectNear(S - 1, S / 2, {0, 0, 255}, 8);
     }},
    {"SimpleWaterNormal", water, [](MethodScene& s) { EXPECT_NE(s.at(2, S / 2)[0], s.at(S / 4 + 2, S / 2)[0]); }},
    {"SubsurfaceScattering", [](MethodScene& s) { scattering(s); },
     [](MethodScene& s) {
       // sat(1.5 × (0.8 − thickness)) of the scatter colour.
       s.expectNear(S / 2, 1, {255, 128, 64}, 8);
       s.expectNear(S / 2, S / 2, {153, 77, 38}, 8);
       s.expectNear(S / 2, S - 2, {43, 22, 11}, 8);
     }},
    {"ColorTransform", colorTransform, [](MethodScene& s) { s.expectNear(S / 2, S / 2, {192, 64, 32}, 3); }},
};

void PrintTo(const Scene& scene, std::ostream* os) { *os << scene.name; }

class MethodScenes : public MethodScene, public ::testing::WithParamInterface<Scene> {};

TEST_P(MethodScenes, MatchTheirReferenceImages) {
  const Scene& scene = GetParam();
  scene.build(*this);
  frame();
  EXPECT_TRUE(qntest::matchesFixture(*pixels, std::string("q3d/methods/") + scene.name + ".png", 6, 0.01));
  scene.check(*this);
}

INSTANTIATE_TEST_SUITE_P(OneAMethod, MethodScenes, ::testing::ValuesIn(SCENES),
                         [](const auto& info) { return std::string(info.param.name); });

// The depth pass of the scattering method: one map per object and
// context, the light's depth with row 0 at the top of the light's view.
TEST_F(MethodScene, SingleObjectDepthPassKeepsAMapPerObjectAndContext) {
  auto method = scattering(*this);
  const auto& pass = method->depthPass();
  auto* wedge = meshes[0]->get_subMeshes().at(0).get();
  frame();
  auto map = pass->getDepthMap(wedge, proxy);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(pass->getProjection(wedge), nullptr);
  // The back of the wedge, as the light sees it: 1 − z, with row 0 at the
  // top of the light's view.
  const auto depth = decoded(map);
  for (std::size_t i = 0; i < depth.size(); ++i) {
    const double v = (DECODED_ROWS[i] + 0.5) / S;
    EXPECT_NEAR(depth[i], 0.7 - 0.6 * v, 0.03) << "row " << DECODED_ROWS[i];
  }

  frame();
  EXPECT_EQ(pass->getDepthMap(wedge, proxy), map);  // kept from frame to frame
  replaceContext();
  frame();
  auto remade = pass->getDepthMap(wedge, proxy);
  ASSERT_NE(remade, nullptr);
  EXPECT_NE(remade, map);

  // An object that goes is forgotten at once, and its map is released at
  // the pass's next use.
  meshes.clear();
  EXPECT_EQ(pass->getDepthMap(wedge, proxy), nullptr);
  const std::size_t live = context->nmeRender().liveResources();
  pass->activate(proxy, camera);
  pass->deactivate(proxy);
  EXPECT_EQ(context->nmeRender().liveResources(), live - 1);
}

TEST_F(MethodScene, SingleObjectDepthPassWithoutALightDrawsNothing) {
  auto method = scattering(*this);
  auto material = meshes[0]->get_material();
  material->set_lightPicker(picker({}));
  frame();  // the pass has no light to see the object from, and no program samples a map
  EXPECT_EQ(method->depthPass()->getDepthMap(meshes[0]->get_subMeshes().at(0).get(), proxy), nullptr);
}

}  // namespace
}  // namespace mattest

// The shadow methods on a headless GPU context: a square hovering over a
// ground plane under a shadow-casting light, drawn by the renderer (the
// light's depth map first, then the ground through its shadow method). The ground is dark exactly where the square hides the
// light and lit everywhere else: no acne, and the shadow neither flipped
// nor moved; the read-back matches a reference image.

#include <array>
#include <cmath>
#include <functional>

#include "MaterialTestSupport.h"
#include "nme/display/BitmapData.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/render/DefaultRenderer.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Mesh.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/lights/shadowmaps/DirectionalShadowMapper.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/core/math/PoissonLookup.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"
#include "q3d/materials/compilation/ShaderRegisterElement.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "q3d/materials/passes/SuperShaderPass.h"
#include "q3d/materials/lightpickers/StaticLightPicker.h"
#include "q3d/materials/methods/FilteredShadowMapMethod.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/materials/methods/NearShadowMapMethod.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"
#include "support/ImageCompare.h"

namespace mattest {
namespace {

using namespace q3d::materials;
using namespace q3d::materials::methods;
using q3d::materials::compilation::ShaderRegisterCache;
using q3d::materials::compilation::ShaderRegisterElement;
using q3d::lights::DirectionalLight;
using q3d::lights::LightBase;
using q3d::lights::PointLight;

constexpr int S = 64;

std::shared_ptr<std::vector<double>> floats(std::vector<double> v) {
  return std::make_shared<std::vector<double>>(std::move(v));
}

// World: y up, the camera above and in front of the origin looking at it.
// The ground is 400 × 400 at height 0; the square is x −80..0, z −20..60
// at height 60.
constexpr double SQUARE_X0 = -80, SQUARE_X1 = 0, SQUARE_Z0 = -20, SQUARE_Z1 = 60, SQUARE_Y = 60;

// The depth bias, 1 / epsilon = 25 world units: a directional mapper spans
// some 10,000 units of depth, which the default medium precision of
// fragment programs writes into the depth map to about 10 units; the square
// stands 69 units in front of the ground along the light.
constexpr double EPSILON = 0.04;

class ShadowScene : public GpuFixture {
 public:
  void SetUp() override {
    GpuFixture::SetUp();
    if (IsSkipped()) return;
    proxy->configureBackBuffer(S, S, 0, true);
    camera = std::make_shared<q3d::cameras::Camera3D>();
    auto& lens = static_cast<q3d::cameras::lenses::PerspectiveLens&>(*camera->get_lens());
    lens.set_near(20);
    lens.set_far(1200);
    camera->moveTo(0, 240, -240);
    camera->lookAt(std::make_shared<nme::geom::Vector3D>(0, 0, 0));
    scene = q3d::containers::Scene3D::create();
    renderer = std::make_shared<q3d::core::render::DefaultRenderer>();
    renderer->set_stage3DProxy(proxy);
    renderer->set_viewWidth(S);
    renderer->set_viewHeight(S);
    collector = renderer->createEntityCollector();
    collector->set_camera(camera);
  }

  void TearDown() override {
    if (renderer) renderer->dispose();
    GpuFixture::TearDown();
  }

  // A quad facing up, corners given far left first, clockwise from above.
  std::shared_ptr<q3d::entities::Mesh> flat(double x0, double x1, double z0, double z1, double y) {
    auto sub = std::make_shared<q3d::core::base::SubGeometry>();
    sub->set_autoDeriveVertexNormals(false);
    sub->set_autoDeriveVertexTangents(false);
    sub->updateVertexData(floats({x0, y, z1, x1, y, z1, x1, y, z0, x0, y, z0}));
    sub->updateVertexNormalData(floats({0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
    sub->updateVertexTangentData(floats({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    sub->updateUVData(floats({0, 0, 1, 0, 1, 1, 0, 1}));
    sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    auto geometry = std::make_shared<q3d::core::base::Geometry>();
    geometry->addSubGeometry(sub);
    auto mesh = std::make_shared<q3d::entities::Mesh>(geometry);
    scene->addChild(mesh);
    return mesh;
  }

  // The ground shadowed by `shadow` under `light` (ambient 0.2), the
  // square in plain red above it.
  void build(const std::shared_ptr<LightBase>& light, const ShadowMapMethodBasePtr& shadow, double groundHalf) {
    auto ground = groundMaterial = std::make_shared<ColorMaterial>(0xFFFFFF);
    ground->set_lightPicker(std::make_shared<lightpickers::StaticLightPicker>(std::vector<std::shared_ptr<LightBase>>{light}));
    ground->set_shadowMethod(shadow);
    ground->set_specular(0);
    flat(-groundHalf, groundHalf, -groundHalf, groundHalf, 0)->set_material(ground);
    _groundHalf = groundHalf;
    flat(SQUARE_X0, SQUARE_X1, SQUARE_Z0, SQUARE_Z1, SQUARE_Y)->set_material(std::make_shared<ColorMaterial>(0xFF0000));
    scene->addChild(light);
  }

  void frame() {
    collector->clear();
    scene->traversePartitions(collector.get());
    renderer->render(*collector);
    pixels = std::make_shared<nme::display::BitmapData>(S, S, true, 0);
    context->drawToBitmapData(pixels);
  }

  // The pixel that shows a world point, or false when it is off screen.
  bool pixelOf(double x, double y, double z, int& px, int& py) const {
    const auto& m = camera->get_viewProjection()->raw();
    const double v[4] = {x, y, z, 1};
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
    px = static_cast<int>(std::floor((c[0] / c[3] + 1) / 2 * S));
    py = static_cast<int>(std::floor((1 - c[1] / c[3]) / 2 * S));
    return px >= 0 && py >= 0 && px < S && py < S;
  }

  int red(int px, int py) const { return static_cast<int>(pixels->getPixel32(px, py) >> 16 & 0xFF); }
  int green(int px, int py) const { return static_cast<int>(pixels->getPixel32(px, py) >> 8 & 0xFF); }

  // Walks a grid of ground points that the camera sees (not behind the
  // square), and calls back with whether each lies in the square's shadow
  // seen from `toLight` (a point of the square's plane above it), leaving
  // out points within `margin` of the shadow's edge.
  template <class F>
  void eachGroundPoint(const std::function<bool(double, double, double&, double&)>& toSquarePlane, double margin, F f) const {
    const double cx = camera->get_x(), cy = camera->get_y(), cz = camera->get_z();
    const double g = std::min(_groundHalf - 10, 140.0);
    for (double x = -g; x <= g; x += 10)
      for (double z = -std::min(g, 100.0); z <= g; z += 10) {
        int px, py;
        if (!pixelOf(x, 0, z, px, py)) continue;
        // Hidden by the square: the view ray crosses its plane inside it.
        const double t = (cy - SQUARE_Y) / cy;
        const double hx = cx + (x - cx) * t, hz = cz + (z - cz) * t;
        if (hx > SQUARE_X0 - 6 && hx < SQUARE_X1 + 6 && hz > SQUARE_Z0 - 6 && hz < SQUARE_Z1 + 6) continue;
        double qx, qz;
        if (!toSquarePlane(x, z, qx, qz)) continue;
        const double inside = std::min({qx - SQUARE_X0, SQUARE_X1 - qx, qz - SQUARE_Z0, SQUARE_Z1 - qz});
        if (std::abs(inside) < margin) continue;
        f(inside > 0, px, py);
      }
  }

  std::shared_ptr<q3d::cameras::Camera3D> camera;
  std::shared_ptr<q3d::containers::Scene3D> scene;
  std::shared_ptr<q3d::core::render::DefaultRenderer> renderer;
  std::shared_ptr<q3d::core::traverse::EntityCollector> collector;
  nme::display::BitmapDataPtr pixels;
  std::shared_ptr<ColorMaterial> groundMaterial;
  double _groundHalf = 0;
};

// Along a light that travels (1, −2, 0.5): from the ground up to the
// square's plane, x falls by 30 and z by 15.
bool alongDirectional(double x, double z, double& qx, double& qz) {
  qx = x - SQUARE_Y / 2;
  qz = z - SQUARE_Y / 4;
  return true;
}

std::shared_ptr<DirectionalLight> sun() {
  auto light = std::make_shared<DirectionalLight>(1, -2, 0.5);
  light->set_ambient(0.2);
  light->set_specular(0);
  return light;
}

struct ShadowCase {
  const char* name;
  std::function<std::shared_ptr<LightBase>()> light;
  std::function<ShadowMapMethodBasePtr(const std::shared_ptr<LightBase>&)> method;
  std::function<bool(double, double, double&, double&)> toSquarePlane;
  double margin;
  // The red of the ground in shadow: the ambient 0.2, and of the light the
  // part 1 − alpha that the method lets through.
  int shadowRed = 51;
  double groundHalf = 200;
};

template <class M>
std::shared_ptr<M> biased(std::shared_ptr<M> method) {
  method->set_epsilon(EPSILON);
  return method;
}

const ShadowCase SHADOWS[] = {
    {"HardDirectional", [] { return sun(); },
     [](const std::shared_ptr<LightBase>& l) { return biased(std::make_shared<HardShadowMapMethod>(l)); }, alongDirectional, 6},
    {"Soft", [] { return sun(); },
     [](const std::shared_ptr<LightBase>& l) {
       return biased(std::make_shared<SoftShadowMapMethod>(std::static_pointer_cast<DirectionalLight>(l), 8, 3));
     },
     alongDirectional, 8},
    {"Filtered", [] { return sun(); },
     [](const std::shared_ptr<LightBase>& l) {
       return biased(std::make_shared<FilteredShadowMapMethod>(std::static_pointer_cast<DirectionalLight>(l)));
     },
     alongDirectional, 6},
    {"HardHalfStrength", [] { return sun(); },
     [](const std::shared_ptr<LightBase>& l) {
       auto method = biased(std::make_shared<HardShadowMapMethod>(l));
       method->set_alpha(0.5);
       return method;
     },
     alongDirectional, 6, 162},
    {"Near",
     [] {
       auto light = sun();
       light->set_shadowMapper(std::make_shared<q3d::lights::shadowmaps::NearDirectionalShadowMapper>());
       return light;
     },
     [](const std::shared_ptr<LightBase>& l) {
       auto near = std::make_shared<NearShadowMapMethod>(std::make_shared<HardShadowMapMethod>(l));
       near->set_epsilon(EPSILON);
       return near;
     },
     alongDirectional, 6},
    {"HardPoint",
     [] {
       // At (−20, 100, 20): from the ground up to the square's plane a
       // point moves 0.6 of the way to the light. The ground, 240 across,
       // lies within 256 units of it: the lighting code squares distances,
       // and at the default medium precision larger squares overflow.
       auto light = std::make_shared<PointLight>();
       light->moveTo(-20, 100, 20);
       light->set_radius(1000);
       light->set_fallOff(2000);
       light->set_diffuse(2);
       light->set_ambient(0.2);
       light->set_specular(0);
       return light;
     },
     [](const std::shared_ptr<LightBase>& l) { return biased(std::make_shared<HardShadowMapMethod>(l)); },
     [](double x, double z, double& qx, double& qz) {
       const double k = SQUARE_Y / 100;
       qx = x + (-20 - x) * k;
       qz = z + (20 - z) * k;
       return true;
     },
     6, 51, 120},
};

void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class ShadowMethodScenes : public ShadowScene, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowMethodScenes, DarkenTheGroundExactlyUnderTheSquare) {
  const ShadowCase& k = GetParam();
  auto light = k.light();
  build(light, k.method(light), k.groundHalf);
  frame();
  int shadowed = 0, lit = 0;
  eachGroundPoint(k.toSquarePlane, k.margin, [&](bool inShadow, int px, int py) {
    const int r = red(px, py);
    // Lit: ambient and diffuse all but saturate.
    if (inShadow) {
      EXPECT_NEAR(r, k.shadowRed, 25) << "ground at pixel " << px << "," << py << " should be in shadow";
      ++shadowed;
    } else {
      EXPECT_GT(r, 200) << "ground at pixel " << px << "," << py << " should be lit";
      ++lit;
    }
    EXPECT_EQ(green(px, py), r);  // ground, not the red square
  });
  EXPECT_GT(shadowed, 10);
  EXPECT_GT(lit, 100);
  EXPECT_TRUE(qntest::matchesFixture(*pixels, std::string("q3d/methods/shadow/") + k.name + ".png", 8, 0.01));
}

INSTANTIATE_TEST_SUITE_P(OneAMethod, ShadowMethodScenes, ::testing::ValuesIn(SHADOWS),
                         [](const auto& info) { return std::string(info.param.name); });

// What reaches the GPU as constants at each activation: the bias from the
// mapper's depth range, 1 − alpha, the sample offsets scaled to the map.
TEST_F(ShadowScene, ConstantsFollowTheMapperAndTheSettings) {
  auto light = sun();
  auto soft = std::make_shared<SoftShadowMapMethod>(light, 5, 2);
  soft->set_alpha(0.75);
  soft->set_epsilon(EPSILON);
  build(light, soft, 200);
  frame();
  const auto& mapper = static_cast<q3d::lights::shadowmaps::DirectionalShadowMapper&>(*light->get_shadowMapper());
  const MethodVO& vo = *groundMaterial->screenPass()->methodSetup()->_shadowMethodVO;
  const auto& vc = *vo.vertexData;
  const auto& fc = *vo.fragmentData;
  const auto j = static_cast<std::size_t>(vo.vertexConstantsIndex), i = static_cast<std::size_t>(vo.fragmentConstantsIndex);
  EXPECT_NEAR(vc.at(j + 3), -1 / (mapper.get_depth() * EPSILON), 1e-12);
  EXPECT_DOUBLE_EQ(fc.at(i + 5), 0.25);
  EXPECT_DOUBLE_EQ(fc.at(i + 6), 0.2);  // 1/n, beside the bias
  const auto offsets = q3d::core::math::PoissonLookup::getDistribution(5);
  const double scale = 0.5 * 2 / mapper.get_depthMapSize();
  // The offsets two a register, from the register after the bias one.
  for (std::size_t k = 0; k < offsets->size(); ++k) EXPECT_DOUBLE_EQ(fc.at(i + 8 + k), (*offsets)[k] * scale) << k;

  // Activated for a cascade it has no sampler of its own: it binds nothing
  // and fills its cascade constants, scaled by the whole range.
  MethodVO cascade;
  cascade.reset();
  cascade.fragmentData = std::make_shared<std::vector<double>>();
  cascade.vertexData = std::make_shared<std::vector<double>>();
  ShaderRegisterCache cache("baseline");
  cache.reset();
  auto reg = [](const char* name, int index) { return std::make_shared<ShaderRegisterElement>(name, index); };
  soft->getCascadeFragmentCode(cascade, cache, reg("fc", 0), reg("fs", 0), reg("ft", 1), reg("ft", 2));
  ASSERT_EQ(cascade.texturesIndex, -1);
  soft->activateForCascade(cascade, proxy);
  const auto c = static_cast<std::size_t>(cascade.secondaryFragmentConstantsIndex);
  EXPECT_DOUBLE_EQ(cascade.fragmentData->at(c), 0.2);
  EXPECT_DOUBLE_EQ(cascade.fragmentData->at(c + 2), (*offsets)[0] * 2 / mapper.get_depthMapSize());
}

}  // namespace
}  // namespace mattest

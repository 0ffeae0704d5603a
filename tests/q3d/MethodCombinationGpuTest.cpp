// Every shading method beside every other it can share a program with:
// the programs of each combination assemble and link on a real GPU context
// within the register limits, in the light set-ups a material compiles them
// for.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ShaderTestSupport.h"
#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "nme/geom/ColorTransform.h"
#include "nme/utils/AGALMiniAssembler.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/PointLight.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/materials/methods/CompositeDiffuseMethod.h"
#include "q3d/materials/methods/EnvMapMethod.h"
#include "q3d/materials/methods/FilteredShadowMapMethod.h"
#include "q3d/materials/methods/FogMethod.h"
#include "q3d/materials/methods/FresnelSpecularMethod.h"
#include "q3d/materials/methods/HardShadowMapMethod.h"
#include "q3d/materials/methods/NearShadowMapMethod.h"
#include "q3d/materials/methods/PhongSpecularMethod.h"
#include "q3d/materials/methods/SimpleWaterNormalMethod.h"
#include "q3d/materials/methods/SoftShadowMapMethod.h"
#include "q3d/materials/methods/SubsurfaceScatteringDiffuseMethod.h"
#include "q3d/materials/methods/TerrainDiffuseMethod.h"
#include "q3d/textures/BitmapCubeTexture.h"
#include "q3d/textures/BitmapTexture.h"

namespace {

using namespace shadertest;
using TexturePtr = std::shared_ptr<q3d::textures::Texture2DBase>;

TexturePtr texture() {
  return std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(4, 4, true, 0xFF808080));
}

std::shared_ptr<q3d::textures::BitmapCubeTexture> cube() {
  auto face = std::make_shared<nme::display::BitmapData>(4, 4, false, 0x404040);
  return std::make_shared<q3d::textures::BitmapCubeTexture>(face, face, face, face, face, face);
}

// One method in its slot of a set-up. The slot setter copies the old
// method's settings into the new one, so textures are set after it.
struct Variant {
  const char* name;
  std::function<void(ShaderMethodSetup&)> apply;
};

const Variant DIFFUSE[] = {
    {"basic", [](ShaderMethodSetup& s) { s._diffuseMethod->set_texture(texture()); }},
    {"composite", [](ShaderMethodSetup& s) { s.set_diffuseMethod(std::make_shared<CompositeDiffuseMethod>()); }},
    {"scattering", [](ShaderMethodSetup& s) { s.set_diffuseMethod(std::make_shared<SubsurfaceScatteringDiffuseMethod>()); }},
    {"terrain, two layers",
     [](ShaderMethodSetup& s) {
       s.set_diffuseMethod(std::make_shared<TerrainDiffuseMethod>(std::vector<TexturePtr>{texture(), texture()}, texture()));
       s._diffuseMethod->set_texture(texture());
     }},
};

const Variant SPECULAR[] = {
    {"basic", [](ShaderMethodSetup&) {}},
    {"Phong", [](ShaderMethodSetup& s) { s.set_specularMethod(std::make_shared<PhongSpecularMethod>()); }},
    {"Fresnel",
     [](ShaderMethodSetup& s) {
       s.set_specularMethod(std::make_shared<FresnelSpecularMethod>(false, std::make_shared<PhongSpecularMethod>()));
     }},
};

const Variant NORMAL[] = {
    {"normal map", [](ShaderMethodSetup& s) { s._normalMethod->set_normalMap(texture()); }},
    {"water", [](ShaderMethodSetup& s) { s.set_normalMethod(std::make_shared<SimpleWaterNormalMethod>(texture(), texture())); }},
};

std::shared_ptr<q3d::lights::DirectionalLight> nearLight() {
  auto light = std::make_shared<q3d::lights::DirectionalLight>();
  light->set_shadowMapper(std::make_shared<q3d::lights::shadowmaps::NearDirectionalShadowMapper>());
  return light;
}

template <class M, class L>
void shadow(ShaderMethodSetup& s) {
  s.set_shadowMethod(std::make_shared<M>(std::make_shared<L>()));
}

const Variant SHADOW[] = {
    {"no", [](ShaderMethodSetup&) {}},
    {"hard, directional", shadow<HardShadowMapMethod, q3d::lights::DirectionalLight>},
    {"hard, point", shadow<HardShadowMapMethod, q3d::lights::PointLight>},
    {"soft", shadow<SoftShadowMapMethod, q3d::lights::DirectionalLight>},
    {"filtered", shadow<FilteredShadowMapMethod, q3d::lights::DirectionalLight>},
    {"near, soft", [](ShaderMethodSetup& s) {
       s.set_shadowMethod(std::make_shared<NearShadowMapMethod>(std::make_shared<SoftShadowMapMethod>(nearLight(), 8)));
     }},
};

// Every effect at once. With the terrain's four samplers, the water's two
// and the shadow's, the environment map takes the last of the eight.
void addEffects(ShaderMethodSetup& setup) {
  setup.addMethod(std::make_shared<EnvMapMethod>(cube()));
  setup.addMethod(std::make_shared<FogMethod>(0, 100));
  auto transform = std::make_shared<ColorTransformMethod>();
  transform->set_colorTransform(std::make_shared<nme::geom::ColorTransform>());
  setup.set_colorTransformMethod(transform);
}

class MethodCombinations : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    ctx = std::make_shared<nme::display3D::Context3D>();
    ctx->configureBackBuffer(16, 16, 0, true);
  }

  void link(const ShaderCompiler& c) {
    nme::utils::AGALMiniAssembler assembler;
    auto vertex = assembler.assemble("vertex", vertexProgram(c));
    auto fragment = assembler.assemble("fragment", fragmentProgram(c));
    auto program = ctx->createProgram();
    program->uploadBytecode(*vertex, *fragment);
    program->dispose();
  }

  nme::display3D::Context3DPtr ctx;
};

TEST_F(MethodCombinations, AssembleAndLinkWithinTheRegisterLimits) {
  // The single pass of a material lit by a directional and a point light
  // or by the directional light alone, and the casting light's own pass of
  // a multi-pass material.
  struct Setup {
    const char* name;
    bool lightingPass;
    int directional, point;
  } setups[] = {{"single pass", false, 1, 1}, {"single pass, one light", false, 1, 0}, {"casting light's pass", true, 1, 0}};
  for (const auto& s : setups)
    for (const auto& d : DIFFUSE)
      for (const auto& sp : SPECULAR)
        for (const auto& sh : SHADOW)
          for (std::size_t n = 0; n < 2; ++n) {
            const auto& normal = NORMAL[n];
            SCOPED_TRACE(std::string(s.name) + ": " + d.name + " diffuse, " + sp.name + " specular, " + normal.name + ", " + sh.name +
                         " shadow");
            auto setup = std::make_shared<ShaderMethodSetup>();
            d.apply(*setup);
            sp.apply(*setup);
            normal.apply(*setup);
            sh.apply(*setup);
            addEffects(*setup);
            Options o;
            o.directional = s.directional;
            o.point = s.point;
            o.diffuseSources = o.specularSources = LightSources::LIGHTS;
            // The one set that does not fit: the scattering method's light
            // projection, the near shadow's map coordinate and the projection
            // it fades with, the fog's share, the tangent frame, the UVs and
            // the view direction take nine varyings of the eight. The compiler
            // says so; the material's own light passes fit.
            if (!s.lightingPass && d.name == std::string("scattering") && sh.name == std::string("near, soft")) {
              try {
                compile<SuperShaderCompiler>(setup, o);
                ADD_FAILURE() << "fits after all";
              } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Register overflow!");
              }
              continue;
            }
            ShaderCompilerPtr c;
            try {
              c = s.lightingPass ? ShaderCompilerPtr(compile<LightingShaderCompiler>(setup, o))
                                 : ShaderCompilerPtr(compile<SuperShaderCompiler>(setup, o));
            } catch (const std::exception& e) {
              ADD_FAILURE() << "compiling: " << e.what();
              continue;
            }
            expectWithinLimitsAndLinks(*c, [&] { link(*c); });
            c->dispose();
          }
}

}  // namespace

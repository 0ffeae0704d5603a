#pragma once

// Compiles a method set-up the way a compiled pass does, joins the final
// program texts as the pass would without an animation set, checks the
// counts against the register limits; and the small textures and the
// invalidation count that the methods' tests share.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "nme/display/BitmapData.h"
#include "q3d/events/ShadingMethodEvent.h"

#include "q3d/materials/LightSources.h"
#include "q3d/materials/compilation/LightingShaderCompiler.h"
#include "q3d/materials/compilation/SuperShaderCompiler.h"
#include "q3d/materials/methods/ShaderMethodSetup.h"
#include "q3d/textures/BitmapTexture.h"

namespace shadertest {

using namespace q3d::materials;
using namespace q3d::materials::compilation;
using namespace q3d::materials::methods;

struct Options {
  int directional = 0, point = 0, probes = 0;
  std::string profile = "baseline";
  bool fallOff = true, preserveAlpha = true, alphaPremultiplied = false;
  bool animateUVs = false, animateUVs2 = false, forceSeparateMVP = false;
  int diffuseSources = LightSources::ALL, specularSources = LightSources::LIGHTS;
  // The slot of the light a shadow method shadows (single-pass compiler).
  int shadowedDirectional = -1, shadowedPoint = -1;
};

template <class Compiler>
std::shared_ptr<Compiler> compile(const ShaderMethodSetupPtr& setup, const Options& o = {}) {
  auto c = std::make_shared<Compiler>(o.profile);
  c->set_forceSeperateMVP(o.forceSeparateMVP);
  c->set_numPointLights(o.point);
  c->set_numDirectionalLights(o.directional);
  c->set_numLightProbes(o.probes);
  c->set_methodSetup(setup);
  c->set_diffuseLightSources(o.diffuseSources);
  c->set_specularLightSources(o.specularSources);
  c->setTextureSampling(true, false, true, q3d::textures::Anisotropy::ANISOTROPIC2X);
  c->setConstantDataBuffers(std::make_shared<std::vector<double>>(), std::make_shared<std::vector<double>>());
  c->set_animateUVs(o.animateUVs);
  c->set_animateUVs2(o.animateUVs2);
  c->set_alphaPremultiplied(o.alphaPremultiplied);
  c->set_preserveAlpha(o.preserveAlpha);
  c->set_enableLightFallOff(o.fallOff);
  if constexpr (requires { c->set_shadowedDirectionalLight(0); }) {
    c->set_shadowedDirectionalLight(o.shadowedDirectional);
    c->set_shadowedPointLight(o.shadowedPoint);
  }
  c->compile();
  return c;
}

// Animation copies and the UV transfer before the compiler's own text.
inline std::string vertexProgram(const ShaderCompiler& c) {
  std::string code;
  const auto& from = c.get_animatableAttributes();
  const auto& to = c.get_animationTargetRegisters();
  for (std::size_t i = 0; i < from.size(); ++i) code += "mov " + to[i] + ", " + from[i] + "\n";
  if (c.get_needUVAnimation()) code += "mov " + c.get_UVTarget() + ", " + c.get_UVSource() + "\n";
  return code + c.get_vertexCode();
}

inline std::string fragmentProgram(const ShaderCompiler& c) { return c.get_fragmentLightCode() + c.get_fragmentPostLightCode(); }

inline int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Within the limits of the baseline profile (128 vertex and 28 fragment
// constants, 8 streams, samplers and varyings), and `link` (assembling and
// uploading the program) succeeds; a failure shows both program texts.
inline void expectWithinLimitsAndLinks(const ShaderCompiler& c, const std::function<void()>& link) {
  EXPECT_LE(c.get_numUsedVertexConstants(), 128);
  EXPECT_LE(c.get_numUsedFragmentConstants(), 28);
  EXPECT_LE(c.get_numUsedStreams(), 8);
  EXPECT_LE(c.get_numUsedTextures(), 8);
  EXPECT_LE(c.get_numUsedVaryings(), 8);
  try {
    link();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n--- vertex\n" << vertexProgram(c) << "--- fragment\n" << fragmentProgram(c);
  }
}

// A grey 4x4 texture, of the mip state and format it is said to have.
inline std::shared_ptr<q3d::textures::BitmapTexture> texture(
    bool mipmaps = true, nme::display3D::Context3DTextureFormat format = nme::display3D::Context3DTextureFormat::BGRA) {
  auto t = std::make_shared<q3d::textures::BitmapTexture>(std::make_shared<nme::display::BitmapData>(4, 4, true, 0xFF808080),
                                                          mipmaps);
  t->_hasMipmaps = mipmaps;
  t->_format = format;
  return t;
}

// How many times `change` invalidates the method's program.
inline int invalidations(ShadingMethodBase& method, const std::function<void()>& change) {
  int n = 0;
  auto listener = method.addEventListener(q3d::events::ShadingMethodEvent::SHADER_INVALIDATED,
                                          [&](q3d::events::ShadingMethodEvent&) { ++n; });
  change();
  method.removeEventListener(q3d::events::ShadingMethodEvent::SHADER_INVALIDATED, listener);
  return n;
}

}  // namespace shadertest

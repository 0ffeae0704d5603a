#pragma once

// What the material and pass tests share: a GPU context on a headless
// stage behind a Stage3DProxy with a material's drawing through its
// passes, a pass with fixed program text, and owners with animators of a
// chosen animation set.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "q3d/animators/AnimationSetBase.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IMaterialOwner.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "q3d/textures/BitmapTexture.h"

namespace mattest {

using q3d::core::managers::AGALProgram3DCache;
using q3d::core::managers::Stage3DProxy;

// A pass whose program draws one constant colour; its text can be changed.
class FlatPass : public q3d::materials::passes::MaterialPassBase {
 public:
  explicit FlatPass(std::string fragment = "mov oc, fc0\n") : fragment(std::move(fragment)) {}
  std::string getVertexCode() override {
    ++builds;
    return "m44 op, vt0, vc0\n";
  }
  std::string getFragmentCode(const std::string&) override { return fragment; }
  void render(q3d::core::base::IRenderable*, const Stage3DProxyPtr&, const Camera3DPtr&,
              const nme::geom::Matrix3DPtr&) override {}
  void invalidateShaderProgram(bool updateMaterial = true) override {
    ++invalidations;
    MaterialPassBase::invalidateShaderProgram(updateMaterial);
  }
  void updateLights() override { ++lightUpdates; }

  std::string fragment;
  int builds = 0, invalidations = 0, lightUpdates = 0;
};

// A set without code of its own: the attributes pass through.
struct AnimationSet : q3d::animators::AnimationSetBase {
  int resets = 0;
  void resetGPUCompatibility() override {
    ++resets;
    AnimationSetBase::resetGPUCompatibility();
  }
  std::string getAGALVertexCode(Pass*, const Registers& source, const Registers& target, const std::string&) override {
    std::string code;
    for (std::size_t i = 0; i < source.size() && i < target.size(); ++i) code += "mov " + target[i] + ", " + source[i] + "\n";
    return code;
  }
  std::string getAGALFragmentCode(Pass*, const std::string&, const std::string&) override { return std::string(); }
  std::string getAGALUVCode(Pass*, const std::string& source, const std::string& target) override {
    return "mov " + target + "," + source + "\n";
  }
  void doneAGALCode(Pass*) override {}
  void activate(const Stage3DProxyPtr&, Pass*) override {}
  void deactivate(const Stage3DProxyPtr&, Pass*) override {}
};

struct Animator : q3d::animators::IAnimator {
  explicit Animator(q3d::animators::IAnimationSetPtr set) : set(std::move(set)) {}
  q3d::animators::IAnimationSetPtr set;
  std::vector<q3d::materials::passes::MaterialPassBase*> tested;
  const q3d::animators::IAnimationSetPtr& get_animationSet() const override { return set; }
  void setRenderState(const q3d::core::managers::Stage3DProxyPtr&, q3d::core::base::IRenderable*, int, int,
                      const std::shared_ptr<q3d::cameras::Camera3D>&) override {}
  void addOwner(q3d::entities::Mesh*) override {}
  void removeOwner(q3d::entities::Mesh*) override {}
  StatePtr getAnimationState(const NodePtr&) override { return nullptr; }
  StatePtr getAnimationStateByName(const std::string&) override { return nullptr; }
  std::shared_ptr<IAnimator> clone() override { return std::make_shared<Animator>(set); }
  void testGPUCompatibility(q3d::materials::passes::MaterialPassBase* pass) override { tested.push_back(pass); }
  void dispose() override {}
};

struct Owner : q3d::core::base::IMaterialOwner {
  std::shared_ptr<q3d::animators::IAnimator> animator;
  std::shared_ptr<q3d::materials::MaterialBase> material;
  std::shared_ptr<q3d::materials::MaterialBase> get_material() const override { return material; }
  std::shared_ptr<q3d::materials::MaterialBase> set_material(
      const std::shared_ptr<q3d::materials::MaterialBase>& m) override {
    return material = m;
  }
  std::shared_ptr<q3d::animators::IAnimator> get_animator() const override { return animator; }
};

// A 2 × 2 texture, sampled nearest: red, green / blue, white, each texel a
// quarter of the image.
inline std::shared_ptr<q3d::textures::BitmapTexture> quarters() {
  auto bmp = std::make_shared<nme::display::BitmapData>(2, 2, false, 0);
  bmp->setPixel(0, 0, 0xFF0000);
  bmp->setPixel(1, 0, 0x00FF00);
  bmp->setPixel(0, 1, 0x0000FF);
  bmp->setPixel(1, 1, 0xFFFFFF);
  return std::make_shared<q3d::textures::BitmapTexture>(bmp, false);
}

// A GPU context of a headless stage, behind the proxy of slot 0.
class GpuFixture : public ::testing::Test {
 protected:
  static constexpr int W = 32, H = 32;

  void SetUp() override {
    if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
    context = std::make_shared<nme::display3D::Context3D>();
    context->configureBackBuffer(W, H, 0, true);
    proxy = std::make_shared<Stage3DProxy>(0, context);
  }

  void TearDown() override { AGALProgram3DCache::disposeCache(); }

  // A material's colour drawing of one renderable as the renderer makes it:
  // each pass activated, drawn and deactivated, then the material deactivated.
  void drawPasses(q3d::materials::MaterialBase& material, q3d::core::base::IRenderable* renderable,
                  const std::shared_ptr<q3d::cameras::Camera3D>& camera, q3d::core::traverse::EntityCollector* collector,
                  const nme::geom::Matrix3DPtr& viewProjection) {
    material.updateMaterial(context);
    for (int j = 0; j < std::max(1, material.get_numPasses()); ++j) {
      material.activatePass(j, proxy, camera);
      material.renderPass(j, renderable, proxy, collector, viewProjection);
      material.deactivatePass(j, proxy);
    }
    material.deactivate(proxy);
  }

  // A fresh context for the same slot, as after a lost device.
  void replaceContext() {
    context->dispose();
    context = std::make_shared<nme::display3D::Context3D>();
    context->configureBackBuffer(W, H, 0, true);
    proxy->setContext3D(context);
  }

  std::shared_ptr<nme::display3D::Context3D> context;
  std::shared_ptr<Stage3DProxy> proxy;
};

}  // namespace mattest

#pragma once

// What the material and pass tests share: a GPU context on a headless
// stage behind a Stage3DProxy, a pass with fixed program text, and owners
// with animators of a chosen animation set.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nme/backend/gl/Device.h"
#include "nme/display3D/Context3D.h"
#include "q3d/animators/IAnimationSet.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/core/base/IMaterialOwner.h"
#include "q3d/core/managers/AGALProgram3DCache.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/passes/MaterialPassBase.h"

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

struct AnimationSet : q3d::animators::IAnimationSet {
  int resets = 0;
  void resetGPUCompatibility() override {
    ++resets;
    IAnimationSet::resetGPUCompatibility();
  }
};

struct Animator : q3d::animators::IAnimator {
  explicit Animator(rt::ObjectPtr set) : set(std::move(set)) {}
  rt::ObjectPtr set;
  std::vector<q3d::materials::passes::MaterialPassBase*> tested;
  const rt::ObjectPtr& get_animationSet() const override { return set; }
  void addOwner(q3d::entities::Mesh*) override {}
  void removeOwner(q3d::entities::Mesh*) override {}
  std::shared_ptr<IAnimator> clone() override { return std::make_shared<Animator>(set); }
  void testGPUCompatibility(q3d::materials::passes::MaterialPassBase* pass) override { tested.push_back(pass); }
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

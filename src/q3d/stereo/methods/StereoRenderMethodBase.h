#pragma once

#include <memory>
#include <string>

#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "rt/Object.h"

namespace q3d::stereo::methods {

// How a stereo renderer mixes its two eye images into one: the fragment
// program of its full-screen quad (left eye at sampler 0, right eye at 1,
// clip position in v0, texture coordinate in v1) and the constants that
// program reads.
class StereoRenderMethodBase : public rt::Object {
  QN_OBJECT(StereoRenderMethodBase)
 public:
  using ProxyPtr = core::managers::Stage3DProxyPtr;

  StereoRenderMethodBase() = default;
  ~StereoRenderMethodBase() override;

  virtual void activate(const ProxyPtr& stage3DProxy) {}
  virtual void deactivate(const ProxyPtr& stage3DProxy) {}
  virtual std::string getFragmentCode();
  // The next activate reads the render-to-texture sizes again.
  void invalidateTextureSize() { _textureSizeInvalid = true; }

  bool _textureSizeInvalid = true;
};

using StereoRenderMethodBasePtr = std::shared_ptr<StereoRenderMethodBase>;

// Red from the left eye, green and blue from the right.
class AnaglyphStereoRenderMethod : public StereoRenderMethodBase {
  QN_OBJECT(AnaglyphStereoRenderMethod)
 public:
  AnaglyphStereoRenderMethod();
  void activate(const ProxyPtr& stage3DProxy) override;
  void deactivate(const ProxyPtr& stage3DProxy) override;
  std::string getFragmentCode() override;

  std::vector<double> _filterData;
};

// Alternate pixel rows, the bottom row from the left eye.
class InterleavedStereoRenderMethod : public StereoRenderMethodBase {
  QN_OBJECT(InterleavedStereoRenderMethod)
 public:
  InterleavedStereoRenderMethod();
  void activate(const ProxyPtr& stage3DProxy) override;
  void deactivate(const ProxyPtr& stage3DProxy) override;
  std::string getFragmentCode() override;

  std::vector<double> _shaderData;
};

// The middle half of the left eye's image on the left half of the screen,
// of the right eye's on the right half, both unscaled.
class SBSStereoRenderMethod : public StereoRenderMethodBase {
  QN_OBJECT(SBSStereoRenderMethod)
 public:
  SBSStereoRenderMethod();
  void activate(const ProxyPtr& stage3DProxy) override;
  void deactivate(const ProxyPtr& stage3DProxy) override;
  std::string getFragmentCode() override;

  std::vector<double> _sbsData;
};

}  // namespace q3d::stereo::methods

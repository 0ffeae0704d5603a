/*
 * Supplies the fragment programs that mix two eye images, along with their constants. The renderer
 * compiles getFragmentCode once per method, then brackets each draw with activate, which uploads
 * the constants from fc0 on, and deactivate. The layout of each constant vector and the registers
 * its program reads must therefore change together. The two methods that depend on pixel sizes
 * rebuild their constants when the size flag is up.
 */
#include "q3d/stereo/methods/StereoRenderMethodBase.h"

#include "nme/display3D/Context3D.h"
#include "q3d/core/managers/RTTBufferManager.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::stereo::methods {

using nme::display3D::Context3DProgramType;

StereoRenderMethodBase::~StereoRenderMethodBase() = default;

// The base has no program, so a renderer given a plain base object fails when it builds one;
// activate and deactivate do nothing there.
std::string StereoRenderMethodBase::getFragmentCode() {
  nme::errors::Error::raise(std::make_shared<errors::AbstractMethodError>(
      "Concrete implementation of StereoRenderMethodBase must be used and extend getFragmentCode()."));
}

namespace {

nme::display3D::Context3D& contextOf(const StereoRenderMethodBase::ProxyPtr& proxy) {
  return rt::deref(rt::deref(proxy).get_context3D());
}

// The renderer unbinds samplers 0 and 1 itself; this clears sampler 2.
void clearThirdSampler(const StereoRenderMethodBase::ProxyPtr& proxy) { contextOf(proxy).setTextureAt(2, nullptr); }

}  // namespace

AnaglyphStereoRenderMethod::AnaglyphStereoRenderMethod()
    : _filterData{1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1} {}

void AnaglyphStereoRenderMethod::activate(const ProxyPtr& stage3DProxy) {
  contextOf(stage3DProxy).setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, _filterData, 3);
}

void AnaglyphStereoRenderMethod::deactivate(const ProxyPtr& stage3DProxy) { clearThirdSampler(stage3DProxy); }

std::string AnaglyphStereoRenderMethod::getFragmentCode() {
  // Computes 1 - (1 - left * fc0) * (1 - right * fc1). In red the right factor is 1 - 0, so a left
  // red of 0.8 gives 1 - 0.2 * 1 = 0.8; green and blue come from the right eye the same way.
  return "tex ft0, v1, fs0 <2d,linear,nomip>\n"
         "tex ft1, v1, fs1 <2d,linear,nomip>\n"
         "mul ft0, ft0, fc0\n"
         "sub ft0, fc2, ft0\n"
         "mul ft1, ft1, fc1\n"
         "sub ft1, fc2, ft1\n"
         "mul ft2, ft0, ft1\n"
         "div ft2, ft2, fc2\n"
         "sub oc, fc2, ft2\n";
}

// The ones only hold the place: the size flag starts raised, so the first activate overwrites
// them.
InterleavedStereoRenderMethod::InterleavedStereoRenderMethod() : _shaderData{1, 1, 1, 1} {}

void InterleavedStereoRenderMethod::activate(const ProxyPtr& stage3DProxy) {
  if (_textureSizeInvalid) {
    auto manager = core::managers::RTTBufferManager::getInstance(stage3DProxy);
    _textureSizeInvalid = false;
    _shaderData = {2, manager->get_renderToTextureRect()->height, 1, 0.5};
  }
  contextOf(stage3DProxy).setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, _shaderData, 1);
}

void InterleavedStereoRenderMethod::deactivate(const ProxyPtr& stage3DProxy) { clearThirdSampler(stage3DProxy); }

std::string InterleavedStereoRenderMethod::getFragmentCode() {
  // Turns clip y into a pixel row, (y + 1) / 2 * height, halves it and keeps the fraction. Pixel
  // centres lie at 0.5, 1.5, 2.5 from the bottom, giving 0.25, 0.75, 0.25; below 0.5 takes the
  // left eye, otherwise the right. The two masks are complements, so the sum holds exactly one
  // eye.
  return "tex ft0, v1, fs0 <2d,linear,nomip>\n"
         "tex ft1, v1, fs1 <2d,linear,nomip>\n"
         "add ft2, v0.y, fc0.z\n"
         "div ft2, ft2, fc0.x\n"
         "mul ft2, ft2, fc0.y\n"
         "div ft3, ft2, fc0.x\n"
         "frc ft3, ft3\n"
         "slt ft4, ft3, fc0.w\n"
         "sge ft5, ft3, fc0.w\n"
         "mul ft6, ft0, ft4\n"
         "mul ft7, ft1, ft5\n"
         "add oc, ft7, ft6\n";
}

SBSStereoRenderMethod::SBSStereoRenderMethod() : _sbsData{1, 1, 1, 1, 1, 1, 1, 1} {}

void SBSStereoRenderMethod::activate(const ProxyPtr& stage3DProxy) {
  if (_textureSizeInvalid) {
    auto manager = core::managers::RTTBufferManager::getInstance(stage3DProxy);
    _textureSizeInvalid = false;
    const auto& rect = *manager->get_renderToTextureRect();
    // Half the image's width in texture units, given that the image is centred in the texture. For
    // 800 pixels starting at 112 of 1024, c is 0.5 - 0.109375 = 0.390625, or 400 pixels, and the
    // two shifts are 200 pixels each way.
    const double c = 0.5 - rect.x / manager->get_textureWidth();
    _sbsData = {2, rect.width, 1, 0.5, 0.5 * c, -0.5 * c, 0, 0};
  }
  contextOf(stage3DProxy).setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, _sbsData, 2);
}

void SBSStereoRenderMethod::deactivate(const ProxyPtr& stage3DProxy) { clearThirdSampler(stage3DProxy); }

std::string SBSStereoRenderMethod::getFragmentCode() {
  // Samples the left eye shifted by fc1.x and the right by fc1.y; z is 0, so only u moves. The
  // side comes from the fraction of clip x / width: at width 800, x = -0.5 gives 0.999375 and
  // takes the left eye, x = 0.5 gives 0.000625 and takes the right.
  return "add ft0, v1, fc1.xzzz\t\t\t\t\n"
         "tex ft1, ft0, fs0 <2d,linear,nomip>\n"
         "add ft0, v1, fc1.yzzz\t\t\t\t\n"
         "tex ft2, ft0, fs1 <2d,linear,nomip>\n"
         "div ft3, v0.x, fc0.y \t\t\t\t\n"
         "frc ft3, ft3\t\t\t\t\t\t\n"
         "slt ft4, ft3, fc0.w \t\t\t\t\n"
         "sge ft5, ft3, fc0.w \t\t\t\t\n"
         "mul ft6, ft2, ft4 \t\t\t\t\t\n"
         "mul ft7, ft1, ft5 \t\t\t\t\t\n"
         "add oc, ft7, ft6 \t\t\t\t\t\n";
}

QN_REGISTER_CLASS(StereoRenderMethodBase, "q3d.stereo.methods.StereoRenderMethodBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = StereoRenderMethodBase;
  c.ctor<>();
  c.field("_textureSizeInvalid", &T::_textureSizeInvalid);
  c.method("activate", &T::activate);
  c.method("deactivate", &T::deactivate);
  c.method("getFragmentCode", &T::getFragmentCode);
  c.method("invalidateTextureSize", &T::invalidateTextureSize);
}

QN_REGISTER_CLASS(AnaglyphStereoRenderMethod, "q3d.stereo.methods.AnaglyphStereoRenderMethod",
                  StereoRenderMethodBase) {
  c.ctor<>();
  // Uploaded as it stands on each activate, which reads three full registers, so it must keep at
  // least 12 numbers.
  c.field("_filterData", &AnaglyphStereoRenderMethod::_filterData);
}

QN_REGISTER_CLASS(InterleavedStereoRenderMethod, "q3d.stereo.methods.InterleavedStereoRenderMethod",
                  StereoRenderMethodBase) {
  c.ctor<>();
  // Values written here last until the size flag is next raised, when activate rebuilds the
  // vector.
  c.field("_shaderData", &InterleavedStereoRenderMethod::_shaderData);
}

QN_REGISTER_CLASS(SBSStereoRenderMethod, "q3d.stereo.methods.SBSStereoRenderMethod", StereoRenderMethodBase) {
  c.ctor<>();
  c.field("_sbsData", &SBSStereoRenderMethod::_sbsData);
}

}  // namespace q3d::stereo::methods

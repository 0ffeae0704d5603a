// Stereo: the eye cameras beside a stereo camera, and a stereo view that
// draws each eye into its own texture and mixes both on the screen.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ViewTestSupport.h"
#include "nme/backend/gl/GpuContext.h"
#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/stereo/StereoCamera3D.h"
#include "q3d/stereo/StereoRenderer.h"
#include "q3d/stereo/StereoView3D.h"
#include "q3d/stereo/methods/StereoRenderMethodBase.h"
#include "q3d/textures/Texture2DBase.h"

namespace viewtest {
namespace {

using q3d::stereo::StereoCamera3D;
using q3d::stereo::StereoView3D;
namespace methods = q3d::stereo::methods;

void expectAt(q3d::cameras::Camera3D& eye, double x, double y, double z, const char* what) {
  auto p = eye.get_scenePosition();
  EXPECT_NEAR(p->x, x, 1e-9) << what;
  EXPECT_NEAR(p->y, y, 1e-9) << what;
  EXPECT_NEAR(p->z, z, 1e-9) << what;
}

// The angle, in degrees, between an eye's view and the direction to a point.
double offAim(q3d::cameras::Camera3D& eye, double x, double y, double z) {
  auto p = eye.get_scenePosition();
  auto f = eye.get_forwardVector();
  const double dx = x - p->x, dy = y - p->y, dz = z - p->z;
  const double cosine = (dx * f->x + dy * f->y + dz * f->z) / std::sqrt(dx * dx + dy * dy + dz * dz) / f->get_length();
  return std::acos(std::min(1.0, cosine)) * 180 / M_PI;
}

TEST(StereoCamera, EyesSitBesideItAndTurnToTheFocus) {
  auto camera = std::make_shared<StereoCamera3D>();
  camera->set_z(0);
  EXPECT_DOUBLE_EQ(camera->get_stereoOffset(), 0);
  EXPECT_DOUBLE_EQ(camera->get_stereoFocus(), 1000);
  expectAt(*camera->get_leftCamera(), 0, 0, 0, "no offset: on the camera");
  EXPECT_NEAR(offAim(*camera->get_leftCamera(), 0, 0, 1000), 0, 1e-6);

  camera->set_stereoOffset(10);
  auto& left = *camera->get_leftCamera();
  auto& right = *camera->get_rightCamera();
  expectAt(left, -10, 0, 0, "left");
  expectAt(right, 10, 0, 0, "right");
  EXPECT_NEAR(offAim(left, 0, 0, 1000), 0, 1e-6);
  EXPECT_NEAR(offAim(right, 0, 0, 1000), 0, 1e-6);
  EXPECT_GT(offAim(left, -10, 0, 1000), 0.5) << "turned inward";

  camera->set_stereoFocus(std::numeric_limits<double>::infinity());
  EXPECT_NEAR(offAim(*camera->get_leftCamera(), -10, 0, 1000), 0, 1e-6) << "parallel";
  EXPECT_NEAR(offAim(*camera->get_rightCamera(), 10, 0, 5), 0, 1e-6);

  // Turned and moved, the eyes go along on the camera's own x axis.
  camera->set_stereoFocus(1000);
  camera->set_rotationY(90);
  camera->set_x(5);
  auto rightAxis = camera->get_rightVector();
  expectAt(*camera->get_rightCamera(), 5 + 10 * rightAxis->x, 10 * rightAxis->y, 10 * rightAxis->z, "turned");
  auto ahead = camera->get_forwardVector();
  EXPECT_NEAR(offAim(*camera->get_rightCamera(), 5 + 1000 * ahead->x, 1000 * ahead->y, 1000 * ahead->z), 0, 1e-6);
}

TEST(StereoCamera, EyesFollowTheCameraUnderAMovingParent) {
  auto parent = std::make_shared<q3d::containers::ObjectContainer3D>();
  auto camera = std::make_shared<StereoCamera3D>();
  parent->addChild(camera);
  camera->set_stereoOffset(10);
  camera->set_z(0);
  expectAt(*camera->get_leftCamera(), -10, 0, 0, "first");
  parent->set_x(100);
  parent->set_rotationY(180);
  // The camera is now at x 100 facing -z: its left is +x.
  expectAt(*camera->get_leftCamera(), 110, 0, 0, "after the parent moved");
  EXPECT_NEAR(offAim(*camera->get_leftCamera(), 100, 0, -1000), 0, 1e-6);
}

TEST(StereoCamera, OneLensServesAllThreeCameras) {
  auto lens = std::make_shared<q3d::cameras::lenses::PerspectiveLens>(40);
  auto camera = std::make_shared<StereoCamera3D>(lens);
  EXPECT_EQ(camera->get_leftCamera()->get_lens(), lens);
  EXPECT_EQ(camera->get_rightCamera()->get_lens(), lens);
  auto other = std::make_shared<q3d::cameras::lenses::PerspectiveLens>(70);
  camera->set_lens(other);
  EXPECT_EQ(camera->get_lens(), other);
  EXPECT_EQ(camera->get_leftCamera()->get_lens(), other);
  EXPECT_EQ(camera->get_rightCamera()->get_lens(), other);
  EXPECT_THROW(camera->set_lens(nullptr), rt::Error);
  EXPECT_EQ(camera->get_leftCamera()->get_lens(), other);

  auto own = std::make_shared<StereoCamera3D>();
  EXPECT_NE(own->get_leftCamera()->get_lens(), own->get_lens()) << "without one each makes its own";
}

// A white quad 200 wide, 150 above the middle, seen by eyes 100 apart
// looking parallel: the left eye sees it at pixels 32 to 43 across, the
// right eye at 21 to 32, both 18 to 29 down.
class Stereo : public ViewOnStage {
 protected:
  std::shared_ptr<StereoView3D> build(const std::shared_ptr<methods::StereoRenderMethodBase>& method,
                                      double offset = 100, unsigned color = 0xffffff) {
    camera = std::make_shared<StereoCamera3D>();
    camera->set_stereoOffset(offset);
    camera->set_stereoFocus(std::numeric_limits<double>::infinity());
    auto v = addView<StereoView3D>(nullptr, camera, nullptr, method);
    v->set_stereoEnabled(true);
    addQuad(0, 150, 200, color, "quad");
    return v;
  }
  std::shared_ptr<StereoCamera3D> camera;
};

TEST_F(Stereo, OffItLooksThroughTheStereoCameraLikeAPlainView) {
  auto v = build(nullptr);
  v->set_stereoEnabled(false);
  app->stepFrames(1);
  EXPECT_EQ(framePixel(32, 24), 0xffffffu);
  EXPECT_EQ(framePixel(45, 24), 0x000000u);
  // On and off again: the frame is the stereo camera's, not an eye's.
  v->set_stereoEnabled(true);
  app->stepFrames(1);
  v->set_stereoEnabled(false);
  app->stepFrames(1);
  EXPECT_EQ(framePixel(28, 24), 0xffffffu) << "the left eye would not see this";
  EXPECT_EQ(framePixel(35, 24), 0xffffffu) << "nor the right eye this";
  EXPECT_EQ(framePixel(40, 24), 0x000000u);
  EXPECT_EQ(v->get_camera(), camera);
  EXPECT_THROW(v->set_camera(std::make_shared<q3d::cameras::Camera3D>()), rt::Error);
  EXPECT_EQ(v->get_camera(), camera);
  EXPECT_EQ(v->set_camera(camera), camera);
}

TEST_F(Stereo, AnaglyphTakesRedFromTheLeftEyeAndTheRestFromTheRight) {
  build(std::make_shared<methods::AnaglyphStereoRenderMethod>());
  app->stepFrames(1);
  EXPECT_EQ(framePixel(40, 24), 0xff0000u) << "the left eye alone";
  EXPECT_EQ(framePixel(24, 24), 0x00ffffu) << "the right eye alone";
  EXPECT_EQ(framePixel(40, 40), 0x000000u) << "below the quad: neither";
  camera->set_stereoOffset(0);
  app->stepFrames(1);
  EXPECT_EQ(framePixel(32, 24), 0xffffffu) << "both eyes in one place";
}

TEST_F(Stereo, InterleavedRowsAlternateFromTheLeftEyeAtTheBottom) {
  build(nullptr);
  app->stepFrames(1);
  // Row 25 from the top is row 38 from the bottom: even, the left eye's.
  EXPECT_EQ(framePixel(40, 25), 0xffffffu);
  EXPECT_EQ(framePixel(40, 24), 0x000000u);
  EXPECT_EQ(framePixel(24, 24), 0xffffffu);
  EXPECT_EQ(framePixel(24, 25), 0x000000u);
}

TEST_F(Stereo, SideBySideShowsTheMiddleOfEachEyeOnItsHalf) {
  auto v = build(std::make_shared<methods::AnaglyphStereoRenderMethod>());
  app->stepFrames(1);
  auto renderer = v->get_stereoRenderer();
  auto left = renderer->_leftTexture, right = renderer->_rightTexture;
  // A new method between frames: the eye textures stay.
  v->set_stereoRenderMethod(std::make_shared<methods::SBSStereoRenderMethod>());
  app->stepFrames(1);
  EXPECT_EQ(renderer->_leftTexture, left);
  EXPECT_EQ(renderer->_rightTexture, right);
  // Screen x shows left-eye pixel x + 16 on the left half, right-eye
  // pixel x - 16 on the right half.
  EXPECT_EQ(framePixel(20, 24), 0xffffffu);
  EXPECT_EQ(framePixel(12, 24), 0x000000u);
  EXPECT_EQ(framePixel(44, 24), 0xffffffu);
  EXPECT_EQ(framePixel(52, 24), 0x000000u);
  auto sbs = std::static_pointer_cast<methods::SBSStereoRenderMethod>(v->get_stereoRenderMethod());
  EXPECT_EQ(sbs->_sbsData, (std::vector<double>{2, 64, 1, 0.5, 0.25, -0.25, 0, 0}));
}

TEST_F(Stereo, EachEyeIsFilteredBeforeTheEyesAreMixed) {
  auto v = build(std::make_shared<methods::AnaglyphStereoRenderMethod>(), 0, 0xff0000);
  auto swap = std::make_shared<SwapFilter>();
  v->set_filters3d({swap});
  app->stepFrames(1);
  // Red swapped to blue in both eyes; blue comes from the right eye.
  EXPECT_EQ(framePixel(32, 24), 0x0000ffu);
  EXPECT_EQ(swap->updates, 2) << "once per eye";
  swap->dispose();
}

TEST_F(Stereo, AResizeReplacesTheEyeTexturesAndDisposalFreesAll) {
  std::vector<std::weak_ptr<nme::display3D::Context3D>> contexts;
  for (int i = 0; i < 20; ++i) {
    auto v = build(std::make_shared<methods::InterleavedStereoRenderMethod>());
    app->stepFrames(1);
    auto context = v->get_stage3DProxy()->get_context3D();
    contexts.push_back(context);
    const auto live = context->nmeRender().liveResources();
    const auto small = v->get_stereoRenderer()->_leftTexture;
    v->set_width(100);
    app->stepFrames(1);
    EXPECT_NE(v->get_stereoRenderer()->_leftTexture, small) << "bigger eyes";
    EXPECT_EQ(context->nmeRender().liveResources(), live) << "the old eye textures went";
    auto interleaved = std::static_pointer_cast<methods::InterleavedStereoRenderMethod>(v->get_stereoRenderMethod());
    EXPECT_DOUBLE_EQ(interleaved->_shaderData[1], 64) << "the rows of the image";
    v->dispose();
    view = nullptr;
  }
  for (const auto& weak : contexts) {
    if (auto c = weak.lock()) {
      EXPECT_EQ(c->nmeRender().liveResources(), 0u);
    }
  }
}

}  // namespace
}  // namespace viewtest

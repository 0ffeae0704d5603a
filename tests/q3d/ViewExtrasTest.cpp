// What goes with a view: the sky box around its camera, the frame-rate
// overlay and the engine's diagnostic output.

#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "nme/text/TextField.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/debug/Debug.h"
#include "q3d/debug/Q3DFPS.h"
#include "q3d/primitives/SkyBox.h"
#include "rt/Trace.h"

namespace viewtest {
namespace {

using q3d::primitives::SkyBox;

// Only geometry is checked, so the box needs neither a cube texture nor a GPU device.
TEST(SkyBox, AUnitCubeWhoseFacesAllLookInward) {
  SkyBox sky(nullptr);
  EXPECT_EQ(sky.get_assetType(), "skybox");
  EXPECT_EQ(sky.get_numVertices(), 8);
  EXPECT_EQ(sky.get_numTriangles(), 12);
  EXPECT_EQ(sky.get_vertexStride(), 3);
  EXPECT_FALSE(sky.get_castsShadows());
  EXPECT_EQ(sky.get_material(), sky.get_material());
  EXPECT_THROW(sky.set_material(nullptr), rt::Error);

  const auto& v = *sky.get_vertexData();
  const auto& index = *sky.get_indexData();
  // These sizes are asserted because the loop below indexes up to them: 8 vertices of 3
  // coordinates, and 12 triangles of 3 corners.
  ASSERT_EQ(v.size(), 24u);
  ASSERT_EQ(index.size(), 36u);
  for (double value : v) EXPECT_EQ(std::abs(value), 1);
  // Each face once, each triangle's normal pointing to the middle.
  std::vector<int> faces;
  for (std::size_t t = 0; t < 36; t += 3) {
    // Coordinate `axis` of corner `i` of the triangle starting at `t`; the factor 3 is the vertex
    // stride.
    auto at = [&](std::size_t i, int axis) { return v[index[t + i] * 3 + static_cast<std::size_t>(axis)]; };
    double e1[3], e2[3], centre[3];
    for (int a = 0; a < 3; ++a) {
      e1[a] = at(1, a) - at(0, a);
      e2[a] = at(2, a) - at(0, a);
      centre[a] = (at(0, a) + at(1, a) + at(2, a)) / 3;
    }
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // The cube is centred on the origin, so `centre` points outward, and a negative dot product
    // means the normal points inward.
    EXPECT_LT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0) << "triangle " << t / 3;
    // Two successive triangles make one face, so the first of each pair stands for it. The number
    // is axis * 2, plus 1 when the inward normal is positive: the +x face has normal -x and gives
    // 0, the -y face has normal +y and gives 1 * 2 + 1 = 3.
    if (t % 6 == 0)
      for (int a = 0; a < 3; ++a)
        if (n[a] != 0) faces.push_back(a * 2 + (n[a] < 0 ? 0 : 1));
  }
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(faces, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The sky lies behind everything, whichever way the camera looks and
// however far away it is.
TEST_F(ViewOnStage, TheSkyIsDrawnBehindTheSceneAroundTheCamera) {
  addView();
  auto sky = std::make_shared<SkyBox>(coloredCube());
  view->get_scene()->addChild(sky);
  addQuad(0, 0, 200, 0xffffff, "white");
  app->stepFrames(1);
  EXPECT_EQ(framePixel(W / 2, H / 2), 0xffffffu) << "the scene is in front";
  EXPECT_EQ(framePixel(2, 2), FACES[4]) << "the camera looks along +z";

  // A box fixed at the origin would be a speck from here, so the corner keeps its colour only if
  // the sky is centred on the camera.
  view->get_camera()->set_z(-1e6);
  app->stepFrames(1);
  EXPECT_EQ(framePixel(2, 2), FACES[4]) << "the sky moves with the camera";
  const struct {
    double rx, ry;
    unsigned face;
  } turns[] = {{0, 90, FACES[0]}, {0, -90, FACES[1]}, {0, 180, FACES[5]}, {-90, 0, FACES[2]}, {90, 0, FACES[3]}};
  for (const auto& turn : turns) {
    // Both angles are set each time, so turns do not add up. None of them looks along +z, where
    // the quad lies, so the middle pixel can show only sky.
    view->get_camera()->set_rotationX(turn.rx);
    view->get_camera()->set_rotationY(turn.ry);
    app->stepFrames(1);
    EXPECT_EQ(framePixel(W / 2, H / 2), turn.face) << turn.rx << " " << turn.ry;
  }
}

TEST_F(ViewOnStage, TheFrameRateOverlayCountsTheViewsTriangles) {
  q3d::debug::Q3DFPS bare(nullptr);
  EXPECT_EQ(bare.get_numChildren(), 1) << "only the frame rate";
  EXPECT_DOUBLE_EQ(bare.get_x(), 10);
  EXPECT_DOUBLE_EQ(bare.get_scaleY(), 4);

  addView();
  addQuad(0, 0, 200, 0xff0000, "a");
  addQuad(10, 0, 200, 0xff0000, "b");
  app->stepFrames(1);
  auto overlay = std::make_shared<q3d::debug::Q3DFPS>(view, 0, 0, 0xffffff, 1);
  stage->addChild(overlay);
  // Asserted because `_ply` is dereferenced below, and the overlay without a view had just one
  // child.
  ASSERT_EQ(overlay->get_numChildren(), 2);
  app->stepFrames(40);
  // Two quads of two triangles each; they overlap almost fully, yet both count.
  EXPECT_EQ(overlay->_ply->get_text(), "PLY:4");
  // The frame listener skips a disposed view, so nothing renders from here on, while the overlay
  // stays on the stage and must cope with that.
  view->dispose();
  app->stepFrames(40);
  EXPECT_EQ(overlay->_ply->get_text(), "PLY:4") << "the last count stays";
}

// Collects trace output as "text @method:line". The handler captures the fixture and the switches
// are static, so `TearDown` must reset both before the next test runs.
class Traces : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::setTraceHandler([this](const rt::Dynamic& value, const rt::PosInfos& pos) {
      lines.push_back(value.toString() + " @" + pos.methodName + ":" + std::to_string(pos.lineNumber));
    });
  }
  void TearDown() override {
    rt::setTraceHandler(nullptr);
    q3d::debug::Debug::active = false;
    q3d::debug::Debug::warningsAsErrors = false;
  }
  std::vector<std::string> lines;
};

TEST_F(Traces, SwitchesDecideWhatIsWrittenAndWhatIsRaised) {
  using q3d::debug::Debug;
  // With `active` off a trace is dropped, but a warning is still written.
  Debug::trace("quiet");
  Debug::warning("careful");
  Debug::active = true;
  Debug::trace("loud");
  try {
    // An error is written first and then raised with the value's text as its message.
    Debug::error(42);
    ADD_FAILURE() << "an error raises";
  } catch (const rt::Error& e) {
    EXPECT_STREQ(e.what(), "42");
  }
  Debug::warningsAsErrors = true;
  EXPECT_THROW(Debug::warning("fatal"), rt::Error);
  // "quiet" is absent, and "fatal" carries the position of `error`, not of `warning`: a warning
  // raised as an error passes through there.
  EXPECT_EQ(lines, (std::vector<std::string>{"WARNING: careful @warning:28", "loud @trace:20", "ERROR: 42 @error:32",
                                             "ERROR: fatal @error:32"}));
}

}  // namespace
}  // namespace viewtest

// Particle node kinds on their own: their names, modes and vertex record
// layout, the per-particle floats they make from the initialisation
// function's values, and the vertex code they write for a register cache.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nme/geom/ColorTransform.h"
#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/AnimationRegisterCache.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/nodes/ParticleBezierCurveNode.h"
#include "q3d/animators/nodes/ParticleBillboardNode.h"
#include "q3d/animators/nodes/ParticleColorNode.h"
#include "q3d/animators/nodes/ParticleFollowNode.h"
#include "q3d/animators/nodes/ParticlePositionNode.h"
#include "q3d/animators/nodes/ParticleScaleNode.h"
#include "q3d/animators/nodes/ParticleTimeNode.h"
#include "q3d/animators/nodes/ParticleVelocityNode.h"
#include "q3d/animators/states/ParticleBillboardState.h"
#include "q3d/animators/states/ParticleColorState.h"
#include "q3d/animators/states/ParticleScaleState.h"
#include "q3d/animators/states/ParticleVelocityState.h"
#include "support/TestUtil.h"

namespace {

using namespace q3d::animators;
using nme::geom::ColorTransform;
using nme::geom::Vector3D;
using q3d::animators::data::AnimationRegisterCache;
using q3d::animators::data::ParticleProperties;
using Mode = q3d::animators::data::ParticlePropertiesMode;
using NodePtr = nodes::ParticleNodeBasePtr;

std::shared_ptr<Vector3D> vec(double x, double y, double z = 0, double w = 0) {
  return std::make_shared<Vector3D>(x, y, z, w);
}

// A node's name is its kind followed by its mode, and an unknown mode such as 5 is accepted and
// named "null". The sizes follow the options: position and rotation take three floats each in the
// follow node, and leaving out the colour multiplier halves 16 floats to 8.
TEST(ParticleNode, KindsNameTheirModeAndLayTheirData) {
  struct Case {
    std::function<NodePtr()> make;
    const char* name;
    // The data length is the number of floats a node needs for each vertex, and the priority its
    // place among the nodes: time comes first with 0 and colour last of these with 18.
    int mode, dataLength, priority;
  } const cases[] = {
      {[] { return std::make_shared<nodes::ParticleNodeBase>("Any", Mode::GLOBAL, 0); }, "AnyGlobal", 0, 0, 1},
      {[] { return std::make_shared<nodes::ParticleTimeNode>(); }, "ParticleTimeLocalStatic", 1, 4, 0},
      {[] { return std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_DYNAMIC); }, "ParticleVelocityLocalDynamic", 2,
       3, 1},
      {[] { return std::make_shared<nodes::ParticlePositionNode>(5); }, "ParticlePositionnull", 5, 3, 1},
      {[] { return std::make_shared<nodes::ParticleBillboardNode>(); }, "ParticleBillboardGlobal", 0, 0, 4},
      {[] { return std::make_shared<nodes::ParticleBezierCurveNode>(Mode::LOCAL_STATIC); }, "ParticleBezierCurveLocalStatic",
       1, 6, 1},
      {[] { return std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL); }, "ParticleColorGlobal", 0, 16, 18},
      {[] { return std::make_shared<nodes::ParticleColorNode>(Mode::LOCAL_STATIC, false, true); },
       "ParticleColorLocalStatic", 1, 8, 18},
      {[] { return std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, false, false); }, "ParticleScaleGlobal", 0, 2, 3},
      {[] { return std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, false, true); }, "ParticleScaleGlobal", 0, 3, 3},
      {[] { return std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, true, true); }, "ParticleScaleGlobal", 0, 4, 3},
      {[] { return std::make_shared<nodes::ParticleFollowNode>(); }, "ParticleFollowLocalDynamic", 2, 6, 9},
      {[] { return std::make_shared<nodes::ParticleFollowNode>(false, false); }, "ParticleFollowLocalDynamic", 2, 3, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto node = c.make();
    EXPECT_EQ(node->get_name(), c.name);
    EXPECT_EQ(node->get_mode(), c.mode);
    EXPECT_EQ(node->get_dataLength(), c.dataLength);
    // The buffer has its full length from the start and holds zeros, which the test of missing
    // values below relies on.
    EXPECT_EQ(node->get_oneData(), std::vector<double>(static_cast<std::size_t>(c.dataLength), 0.0));
    EXPECT_EQ(node->get_priority(), c.priority);
    EXPECT_EQ(node->dataOffset, 0);
  }
  // The time node's class has no node name to give, and the lookup answers with an empty optional
  // instead of raising.
  EXPECT_FALSE(nodes::ParticleNodeBase::getNodeNameFromClass(nodes::ParticleTimeNode::staticClass().value()).has_value());
}

// Their per-particle values cannot change while running, so they have no
// way to hold them: refused rather than failing at the first draw.
TEST(ParticleNode, KindsWithoutChangingValuesRefuseTheDynamicMode) {
  // The constructors themselves must raise, so each maker only builds a temporary node.
  const std::function<void()> makers[] = {
      [] { nodes::ParticleBezierCurveNode(Mode::LOCAL_DYNAMIC); },
      [] { nodes::ParticleColorNode(Mode::LOCAL_DYNAMIC); },
      [] { nodes::ParticleScaleNode(Mode::LOCAL_DYNAMIC, false, false); },
  };
  // The test looks for part of the message, so text before or after it may vary by kind. A maker
  // that does not raise fails as well, since "(no error)" lacks these words.
  for (const auto& make : makers) EXPECT_NE(qntest::errorOf(make).find("cannot take the LocalDynamic mode"), std::string::npos);
}

// Each case gives a node the values an initialisation function would set, has it work out the
// floats for one particle, and compares the result with values worked out by hand.
TEST(ParticleNode, PerParticleValuesBecomeTheNodesFloats) {
  // The fifth argument is the red offset. Offsets run to 255 here and to 1 in the node's floats,
  // so this red becomes 1.
  const auto red = std::make_shared<ColorTransform>(1, 1, 1, 1, 255);
  // Red goes to 0 and green to a half while blue and alpha stay, so each channel of the cycle case
  // gives a result that can be told apart or is plainly unchanged.
  const auto dark = std::make_shared<ColorTransform>(0, 0.5, 1, 1);
  struct Case {
    const char* what;
    std::function<NodePtr()> make;
    // Values reach a node in two ways: timing through fields of the properties, the rest by name
    // through its nodes map.
    std::function<void(ParticleProperties&)> set;
    std::vector<double> want;
  } const cases[] = {
      {"time: start, duration, cycle, 1 / duration", [] { return std::make_shared<nodes::ParticleTimeNode>(); },
       [](ParticleProperties& p) {
         // The cycle is duration plus delay, 4 + 1 = 5, and the last float is 1 / 4. It is stored
         // as a reciprocal so that the vertex program can multiply to get the life fraction.
         p.startTime = 2;
         p.duration = 4;
         p.delay = 1;
       },
       {2, 4, 5, 0.25}},
      {"time: a duration of 0 gives a life fraction of 0, not infinity",
       [] { return std::make_shared<nodes::ParticleTimeNode>(); }, [](ParticleProperties& p) { p.delay = 1; },
       {0, 0, 1, 0}},
      {"velocity", [] { return std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC); },
       [](ParticleProperties& p) { p.nodes->set("VelocityVector3D", vec(1, 2, 3, 9)); }, {1, 2, 3}},
      {"position", [] { return std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_STATIC); },
       [](ParticleProperties& p) { p.nodes->set("PositionVector3D", vec(5, -2, 0.5)); }, {5, -2, 0.5}},
      {"Bezier: control then end", [] { return std::make_shared<nodes::ParticleBezierCurveNode>(Mode::LOCAL_STATIC); },
       [](ParticleProperties& p) {
         // The two points differ in every component, so swapping control and end would show.
         p.nodes->set("BezierControlVector3D", vec(1, 2, 3));
         p.nodes->set("BezierEndVector3D", vec(4, 5, 6));
       },
       {1, 2, 3, 4, 5, 6}},
      {"colour over the life: offsets in 0..1",
       [] { return std::make_shared<nodes::ParticleColorNode>(Mode::LOCAL_STATIC, false, true); },
       [red](ParticleProperties& p) {
         // The multiplier is off, so all eight floats are offsets: the start, 255 / 255 = 1 in
         // red, then the change to the end, 0 - 1 = -1.
         p.nodes->set("ColorStartColorTransform", red);
         p.nodes->set("ColorEndColorTransform", std::make_shared<ColorTransform>());
       },
       {1, 0, 0, 0, -1, 0, 0, 0}},
      {"colour on a cycle: mean, and half the way back from the end to the start",
       [] { return std::make_shared<nodes::ParticleColorNode>(Mode::LOCAL_STATIC, true, false, true); },
       [dark](ParticleProperties& p) {
         // Red runs from 1 to 0, with mean 0.5 and half the difference, start minus end, 0.5.
         // Green runs from 1 to 0.5 and gives 0.75 and 0.25.
         p.nodes->set("ColorStartColorTransform", std::make_shared<ColorTransform>());
         p.nodes->set("ColorEndColorTransform", dark);
       },
       {0.5, 0.75, 1, 1, 0.5, 0.25, 0, 0}},
      {"scale over the life: start and slope",
       [] { return std::make_shared<nodes::ParticleScaleNode>(Mode::LOCAL_STATIC, false, true); },
       [](ParticleProperties& p) { p.nodes->set("ScaleVector3D", vec(0.5, 2, 0)); }, {0.5, 1.5, 0}},
      {"scale on a cycle: mean, amplitude, rate and phase",
       [] { return std::make_shared<nodes::ParticleScaleNode>(Mode::LOCAL_STATIC, true, true); },
       [](ParticleProperties& p) { p.nodes->set("ScaleVector3D", vec(3, 1, 2, 90)); }, {2, 1, M_PI, M_PI / 2}},
  };
  // In the last case the scales 3 and 1 have mean 2 and amplitude 1, a cycle of 2 makes the rate
  // 2π / 2 = π, and a phase of 90 degrees becomes π / 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto node = c.make();
    ParticleProperties p;
    c.set(p);
    node->generatePropertyOfOneParticle(p);
    // The length is asserted first because the loop indexes the node's floats by the expected
    // count.
    ASSERT_EQ(node->get_oneData().size(), c.want.size());
    // The tolerance is for the cases that divide or use π.
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(node->get_oneData()[i], c.want[i], 1e-12) << i;
  }
}

// A value can be absent or of the wrong type, such as a string for a position or a vector for a
// colour, and both get the same message naming the key. A cycle of length 0 has a message of its
// own, since the rate would divide by it.
TEST(ParticleNode, MissingPerParticleValuesAreNamedAndChangeNothing) {
  struct Case {
    std::function<NodePtr()> make;
    std::function<void(ParticleProperties&)> set;
    // The Bezier case sets the control point but not the end, so the message has to name the end.
    const char* error;
  } const cases[] = {
      {[] { return std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC); }, [](ParticleProperties&) {},
       "there is no VelocityVector3D in param!"},
      {[] { return std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_STATIC); },
       [](ParticleProperties& p) { p.nodes->set("PositionVector3D", "up"); }, "there is no PositionVector3D in param!"},
      {[] { return std::make_shared<nodes::ParticleBezierCurveNode>(Mode::LOCAL_STATIC); },
       [](ParticleProperties& p) { p.nodes->set("BezierControlVector3D", vec(1, 1, 1)); },
       "there is no BezierEndVector3D in param!"},
      {[] { return std::make_shared<nodes::ParticleColorNode>(Mode::LOCAL_STATIC); },
       [](ParticleProperties& p) { p.nodes->set("ColorStartColorTransform", vec(1, 1, 1)); },
       "there is no ColorStartColorTransform in param!"},
      {[] { return std::make_shared<nodes::ParticleScaleNode>(Mode::LOCAL_STATIC, true, false); },
       [](ParticleProperties& p) { p.nodes->set("ScaleVector3D", vec(1, 2, 0)); },
       "the cycle duration must be greater than zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const auto node = c.make();
    ParticleProperties p;
    c.set(p);
    EXPECT_EQ(qntest::errorOf([&] { node->generatePropertyOfOneParticle(p); }), c.error);
    // The buffer must still be all zeros. In the Bezier case this means the valid control point
    // (1, 1, 1) was not stored either: a node reads and checks all its values before it writes the
    // first.
    EXPECT_EQ(node->get_oneData(), std::vector<double>(node->get_oneData().size(), 0.0));
  }
  // Without a cycle the duration is not read.
  nodes::ParticleScaleNode linear(Mode::LOCAL_STATIC, false, false);
  ParticleProperties p;
  p.nodes->set("ScaleVector3D", vec(1, 2, 0));
  // errorOf gives this text when nothing was raised.
  EXPECT_EQ(qntest::errorOf([&] { linear.generatePropertyOfOneParticle(p); }), "(no error)");
}

// A cache as a pass with one stream and five constants of its own leaves
// it: va0 → vt0, zero constant vc5, position target vt1, time vt2.
std::shared_ptr<AnimationRegisterCache> cacheFor(bool needVelocity = false, bool fragments = false,
                                                 std::vector<std::string> targets = {"vt0"}) {
  // Returns a cache ready for one node to write code into. The node tests rely on its numbering:
  // the pass owns va0 and vc0 to vc4, so a node's first stream is va1 and its first constant vc6,
  // just after the zero constant.
  auto cache = std::make_shared<AnimationRegisterCache>("baseline");
  cache->set_vertexConstantOffset(5);
  cache->set_vertexAttributesOffset(1);
  cache->sourceRegisters = {"va0"};
  // The first target is the vertex position, and any further ones are vectors that have to turn
  // with it. Targets hold their temporaries, which pushes a node's own temporaries to higher
  // numbers.
  cache->targetRegisters = std::move(targets);
  cache->needVelocity = needVelocity;
  cache->needFragmentAnimation = fragments;
  // Both colour kinds are switched on together. Their two targets then hold vt3 and vt4, so a
  // colour node's own temporaries start at vt5.
  cache->hasColorMulNode = cache->hasColorAddNode = fragments;
  // reset lays out the registers from the settings above, so it comes after them, and a setting
  // changed later needs another reset. The colour registers are added to that layout.
  cache->reset();
  cache->initColorRegisters();
  return cache;
}

std::vector<std::string> lines(const std::string& code) {
  std::vector<std::string> out;
  std::istringstream in(code);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The time node writes the elapsed time to vt2.x and the life fraction to vt2.y. A comparison
// gives 1 or 0 and the vertex is multiplied by it: a 0 moves all the particle's vertices to one
// point, so nothing of it is drawn.
TEST(ParticleNode, TimeCodeCollapsesParticlesOutsideTheirLife) {
  const auto code = [](bool duration, bool looping, bool delay) {
    return std::make_shared<nodes::ParticleTimeNode>(duration, looping, delay)->getAGALVertexCode(nullptr, *cacheFor());
  };
  // The time constant minus the start time, then a test for elapsed >= 0 that hides particles not
  // yet started, then the fraction as elapsed time times the stored 1 / duration.
  EXPECT_EQ(code(false, false, false),
            "sub vt2.x,vc6,va1.x\n"
            "sge vt3.x,vt2.x,vc5.x\n"
            "mul vt0.xyzz,vt0.xyzz,vt3.x\n"
            "mul vt2.y,vt2.x,va1.w\n");
  // Options build on one another: looping and delay count only with a duration, and delay only
  // with looping. An option without its basis leaves the code as it was.
  EXPECT_EQ(code(false, true, true), code(false, false, false));
  EXPECT_EQ(code(true, false, true), code(true, false, false));
  // A duration without looping hides the particle once the elapsed time is past it.
  EXPECT_EQ(lines(code(true, false, false))[3], "sge vt3.x,va1.y,vt2.x");
  EXPECT_EQ(lines(code(true, true, false)).size(), 7u);
  // Dividing by the cycle, keeping the fraction and multiplying back wraps the time. With duration
  // 4 and cycle 5, an elapsed 9.5 gives 1.9, then 0.9, then 4.5, which is not below 4, so the
  // particle is hidden during its delay. An elapsed 7 wraps to 2 and is drawn.
  EXPECT_EQ(lines(code(true, true, true)),
            (std::vector<std::string>{"sub vt2.x,vc6,va1.x", "sge vt3.x,vt2.x,vc5.x", "mul vt0.xyzz,vt0.xyzz,vt3.x",
                                      "div vt3.x,vt2.x,va1.z", "frc vt3.x,vt3.x", "mul vt2.x,vt3.x,va1.z",
                                      "slt vt3.x,vt2.x,va1.y", "mul vt0.xyzz,vt0.xyzz,vt3.x", "mul vt2.y,vt2.x,va1.w"}));
}

// Checks the number of instructions and the first one for each set of options. The first line
// shows which temporary, stream or constant a node was given, and the count shows which optional
// parts were written.
TEST(ParticleNode, CodeOfEachKindFollowsItsOptions) {
  struct Case {
    const char* what;
    std::function<NodePtr()> make;
    // When velocity is needed, time is kept elsewhere: the elapsed time in vt2.w instead of vt2.x
    // and the life fraction in vt1.w instead of vt2.y. That is why the first lines of the velocity
    // and Bezier cases differ between their two caches.
    std::function<std::shared_ptr<AnimationRegisterCache>()> cache;
    std::size_t lines;
    const char* firstLine;
  } const cases[] = {
      {"shared velocity", [] { return std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL); },
       [] { return cacheFor(); }, 2, "mul vt3,vt2.x,vc6"},
      {"per-particle velocity adding to the velocity",
       [] { return std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC); }, [] { return cacheFor(true); }, 3,
       "mul vt3,vt2.w,va1"},
      {"per-particle position", [] { return std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_DYNAMIC); },
       [] { return cacheFor(); }, 1, "add vt1.xyz,va1.xyz,vt1.xyz"},
      {"billboard turning two more vectors", [] { return std::make_shared<nodes::ParticleBillboardNode>(); },
       [] { return cacheFor(false, false, {"vt0", "vt3", "vt4"}); }, 6, "m33 vt5.xyz,vt0,vc6"},
      {"Bezier", [] { return std::make_shared<nodes::ParticleBezierCurveNode>(Mode::GLOBAL); }, [] { return cacheFor(); },
       8, "sub vt3.x,vc5.y,vt2.y"},
      {"Bezier adding to the velocity", [] { return std::make_shared<nodes::ParticleBezierCurveNode>(Mode::LOCAL_STATIC); },
       [] { return cacheFor(true); }, 15, "sub vt3.x,vc5.y,vt1.w"},
      {"scale over the life", [] { return std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, false, true); },
       [] { return cacheFor(); }, 3, "mul vt3.x,vc6.y,vt2.y"},
      {"scale on a cycle", [] { return std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, true, false); },
       [] { return cacheFor(); }, 5, "mul vt3.x,vt2.x,vc6.z"},
      {"scale on a cycle with a phase", [] { return std::make_shared<nodes::ParticleScaleNode>(Mode::LOCAL_STATIC, true, true); },
       [] { return cacheFor(); }, 6, "mul vt3.x,vt2.x,va1.z"},
      {"colour in a pass without fragment animation", [] { return std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL); },
       [] { return cacheFor(); }, 0, ""},
      {"colour multiplier and offset", [] { return std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL); },
       [] { return cacheFor(false, true); }, 6, "mul vt5,vc7,vt2.y"},
      // The sine sits in a temporary of its own, which the offset reads too.
      {"colour on a cycle with a phase",
       [] { return std::make_shared<nodes::ParticleColorNode>(Mode::LOCAL_STATIC, true, true, true, true); },
       [] { return cacheFor(false, true); }, 9, "mul vt6.x,vt2.x,vc6.x"},
      {"colour on a cycle without multiplier or offset",
       [] { return std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL, false, false, true); },
       [] { return cacheFor(false, true); }, 2, "mul vt6.x,vt2.x,vc6.x"},
      {"follow without flags", [] { return std::make_shared<nodes::ParticleFollowNode>(false, false); },
       [] { return cacheFor(); }, 0, ""},
      {"follow position", [] { return std::make_shared<nodes::ParticleFollowNode>(true, false); }, [] { return cacheFor(); },
       1, "add vt0.xyz,va1,vt0.xyz"},
      {"follow rotation turning one more vector", [] { return std::make_shared<nodes::ParticleFollowNode>(false, true); },
       [] { return cacheFor(false, false, {"vt0", "vt2"}); }, 30, "mov vt4,vc5.x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a fresh node and cache, so registers taken by one do not shift the numbers
    // expected in the next.
    const auto got = lines(c.make()->getAGALVertexCode(nullptr, *c.cache()));
    EXPECT_EQ(got.size(), c.lines);
    // Two cases expect no code at all, and got[0] must not be read then.
    if (!got.empty()) {
      EXPECT_EQ(got[0], c.firstLine);
    }
  }
}

// m33 reads its matrix from three registers in a row, starting at the one it names. Starting at
// vt3 would take vt4, which holds the pass's second vector, as a matrix row, so the rows go to
// vt5, vt6 and vt7.
TEST(ParticleNode, FollowRotationRowsAreConsecutiveTemporaries) {
  // The pass's second target vt4 leaves vt3 free below held ones: the
  // three rows of each m33 must not start there.
  auto cache = cacheFor(false, false, {"vt0", "vt4"});
  const auto code = lines(std::make_shared<nodes::ParticleFollowNode>(false, true)->getAGALVertexCode(nullptr, *cache));
  EXPECT_EQ(code[0], "mov vt5,vc5.x");
  // Both of the pass's vectors are multiplied by the same rows, so the second turns exactly as the
  // vertex does.
  EXPECT_EQ(code[8], "m33 vt0.xyz,vt0.xyz,vt5");
  EXPECT_EQ(code[9], "m33 vt4.xyz,vt4,vt5");

  cache->hasBillboard = true;
  // Lays the registers out again for the changed flag and gives back those the first node took;
  // without it the numbers below would carry on from there.
  cache->reset();
  const auto turned = lines(std::make_shared<nodes::ParticleFollowNode>(true, true)->getAGALVertexCode(nullptr, *cache));
  ASSERT_EQ(turned.size(), 30u);
  // With a billboard in the set, the particle's position vt1 is turned here. One free register is
  // enough for the result, so vt3 can be used after all.
  EXPECT_EQ(turned[8], "m33 vt3.xyz,vt1.xyz,vt5");
  // The vertex already contains the unturned position, so only the difference between turned and
  // unturned is added. Adding the turned position itself would count the position twice.
  EXPECT_EQ(turned[27], "sub vt3.xyz,vt3.xyz,vt1.xyz");
  EXPECT_EQ(turned[28], "add vt0.xyz,vt3.xyz,vt0.xyz");
  // The followed position is added last, so the rotation does not turn it. It reads va2, not va1
  // as in the case without rotation, because the rotation takes a stream too.
  EXPECT_EQ(turned[29], "add vt0.xyz,va2,vt0.xyz");
}

// States take their node's values when they are made: velocity by
// reference, scales and colours as their own, the billboard axis as a
// normalised copy. Their rebuilt constants refuse a cycle of no length.
TEST(ParticleNode, StatesStartFromTheirNodesValues) {
  auto velocity = std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL, vec(1, 2, 3));
  auto axis = vec(0, 2, 0);
  auto billboard = std::make_shared<nodes::ParticleBillboardNode>(axis);
  auto colour = std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL);
  // The last three arguments are the smallest and largest scale and the cycle duration: 1, 3 and
  // 2.
  auto scale = std::make_shared<nodes::ParticleScaleNode>(Mode::GLOBAL, true, false, 1, 3, 2);
  auto set = std::make_shared<ParticleAnimationSet>();
  // The four nodes have different types; the explicit list type turns each pointer into the common
  // one.
  for (const NodePtr& n : std::initializer_list<NodePtr>{velocity, billboard, colour, scale}) set->addAnimation(n);
  // Creating the animator makes the states of the set's nodes, so every node has to be in the set
  // by now.
  auto animator = ParticleAnimator::create(set);

  auto v = velocity->getAnimationState(animator);
  // This compares pointers, so changing the node's vector in place would reach the state. Setting
  // a new velocity replaces only the state's pointer, which leaves the node's x at 1.
  EXPECT_EQ(v->get_velocity(), velocity->_velocity);
  v->set_velocity(vec(4, 5, 6));
  EXPECT_EQ(velocity->_velocity->x, 1);

  auto b = billboard->getAnimationState(animator);
  EXPECT_EQ(b->get_billboardAxis()->y, 1);
  // The caller's vector keeps its length of 2; only the state's copy was normalised.
  EXPECT_EQ(axis->y, 2);

  auto c = colour->getAnimationState(animator);
  // The default colours are neutral: multiplier one, offset zero and no change over the life.
  EXPECT_TRUE(c->_startMultiplierData->equals(vec(1, 1, 1, 1), true));
  EXPECT_TRUE(c->_deltaMultiplierData->equals(vec(0, 0, 0, 0), true) && c->_startOffsetData->equals(vec(0, 0, 0), true));
  c->set_endColor(std::make_shared<ColorTransform>(0, 1, 1, 1));
  // The change is end minus start, 0 - 1 in red, and it is worked out again as soon as the end
  // colour is set.
  EXPECT_EQ(c->_deltaMultiplierData->x, -1);

  auto s = scale->getAnimationState(animator);
  // The third constant is the rate, 2π / 2 = π for a cycle of 2.
  EXPECT_NEAR(s->_scaleData->z, M_PI, 1e-12);
  EXPECT_EQ(qntest::errorOf([&] { s->set_cycleDuration(0); }), "the cycle duration must be greater than zero");
  // After the refusal the getter gives the new 0 while the constants still hold the last valid
  // rate, so the two disagree until a valid duration is set.
  EXPECT_EQ(s->get_cycleDuration(), 0);
  EXPECT_NEAR(s->_scaleData->z, M_PI, 1e-12);
  EXPECT_EQ(qntest::errorOf([&] { s->set_cycleDuration(4); }), "(no error)");
  // Setting the largest scale rebuilds the constants as well, and the duration of 4 set just
  // before makes that possible. The mean becomes (1 + 5) / 2 = 3.
  s->set_maxScale(5);
  EXPECT_NEAR(s->_scaleData->x, 3, 1e-12);

  // A colour state that cannot be made leaves the animator without one.
  auto cycling = std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL, true, true, true, false, nullptr, nullptr, 0);
  auto refused = std::make_shared<ParticleAnimationSet>();
  refused->addAnimation(cycling);
  // The node took a cycle of 0 and the set took the node, both without complaint. The error comes
  // when the animator is created, because that is when the state works out its rate.
  EXPECT_EQ(qntest::errorOf([&] { ParticleAnimator::create(refused); }), "the cycle duration must be greater than zero");
}

}  // namespace

// One small program per opcode family, drawn over the whole back buffer; the
// colour read back must be exactly the one the instructions compute.

#include <cmath>

#include "GpuTestSupport.h"

namespace gputest {
namespace {

// One row of the table: the programs, the constants they read and the colour that the drawn pixel
// must have.
struct OpCase {
  const char* name;
  const char* vertex;  // null: position and texture coordinates passed through
  const char* fragment;
  // Each four floats fill one register, so the fifth value is the x of vc1. An empty list uploads
  // nothing.
  std::vector<float> vc;  // from vc0
  std::vector<float> fc;  // from fc0
  RGBA expected;
};

const float PI = 3.14159265f;

// Most results are multiples of 0.2, which are whole numbers in an 8-bit channel: 0.2 * 255 = 51,
// then 102, 153 and 204. In the frc row, -0.2 gives 0.8 and so 204, as the fraction is taken from
// the floor. In the nrm row, (3, 4, 0) has length 5 and gives 153 and 204; the 9 in w must not
// count. In the row that reads an indexed constant, vc0.x is 1, so vc[vt1.x+2] is vc3. The exp and
// log rows work in base 2: log of 8 is 3, scaled by 0.2 to 153.
const OpCase CASES[] = {
    {"mov", nullptr, "mov oc, fc0", {}, {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
    {"swizzle", nullptr, "mov oc, fc0.wzyx", {}, {0.2f, 0.4f, 0.6f, 0.8f}, {204, 153, 102, 51}},
    {"short swizzle repeats its last component", nullptr, "mov oc, fc0.yx", {}, {0.2f, 0.4f, 0.6f, 0.8f},
     {102, 51, 51, 51}},
    {"write mask", nullptr, "mov ft0, fc0\nmov ft0.yw, fc1.x\nmov oc, ft0", {}, {0.2f, 0.4f, 0.6f, 0.8f, 1, 0, 0, 0},
     {51, 255, 153, 255}},
    // The source component for each written component is taken by position.
    {"mask picks swizzle by position", nullptr, "mov ft0, fc1\nmov ft0.zw, fc0.xy\nmov oc, ft0", {},
     {0.2f, 0.4f, 0.6f, 0.8f, 0, 0, 0, 0}, {0, 0, 102, 102}},
    {"a mask letter repeated counts once", nullptr, "mov ft0, fc1\nmul ft0.xyzz, fc0.xyzz, fc1.w\nmov oc, ft0", {},
     {0.2f, 0.4f, 0.6f, 0.8f, 0, 0, 0, 1}, {51, 102, 153, 255}},
    {"add sub", nullptr, "add ft0, fc0, fc1\nsub oc, ft0, fc2", {},
     {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.4f, 0.5f, 0.6f, 0.2f, 0.2f, 0.2f, 0.2f}, {51, 102, 153, 204}},
    {"mul div", nullptr, "mul ft0, fc0, fc1\ndiv oc, ft0, fc2", {},
     {0.4f, 0.8f, 0.6f, 1, 1, 1, 2, 1.6f, 2, 2, 2, 2}, {51, 102, 153, 204}},
    {"rcp min max", nullptr, "rcp ft0, fc0\nmin ft1, ft0, fc1\nmax oc, ft1, fc2", {},
     {5, 2.5f, 1.25f, 0.5f, 1, 1, 1, 0.8f, 0, 0, 0.6f, 0}, {51, 102, 204, 204}},
    {"frc", nullptr, "frc oc, fc0", {}, {1.2f, 2.4f, 3.6f, -0.2f}, {51, 102, 153, 204}},
    {"sqt rsq", nullptr, "sqt ft0.xy, fc0\nrsq ft0.zw, fc0\nmov oc, ft0", {}, {0.04f, 0.16f, 2.7777777f, 1.5625f},
     {51, 102, 153, 204}},
    {"pow exp log", nullptr, "pow ft0.x, fc0.x, fc1.x\nexp ft0.y, fc0.y\nlog ft0.z, fc0.z\nmov ft0.w, fc1.w\nmul oc, ft0, fc2",
     {}, {0.04f, 1, 8, 0, 0.5f, 0, 0, 1, 1, 0.2f, 0.2f, 1}, {51, 102, 153, 255}},
    {"nrm", nullptr, "nrm ft0.xyz, fc0\nmov ft0.w, fc1.x\nmov oc, ft0", {}, {3, 4, 0, 9, 1, 0, 0, 0}, {153, 204, 0, 255}},
    {"sin cos", nullptr, "sin ft0.x, fc0.x\ncos ft0.y, fc0.x\nsin ft0.z, fc0.y\ncos ft0.w, fc0.z\nmov oc, ft0", {},
     {0, PI / 2, PI, 0}, {0, 255, 255, 0}},
    {"crs", nullptr, "crs ft0.xyz, fc0, fc1\nmov ft0.w, fc2.x\nmul oc, ft0, fc2", {},
     {1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0.6f, 1}, {0, 0, 153, 255}},
    {"dp3 dp4", nullptr, "dp3 ft0.xy, fc0, fc1\ndp4 ft0.zw, fc0, fc1\nmov oc, ft0", {},
     {0.1f, 0.2f, 0.3f, 0.5f, 1, 0.5f, 0, 0.8f}, {51, 51, 153, 153}},
    {"m33 m34 with matrix rows", nullptr,
     "m33 ft0.xyz, fc0, fc1\nm34 ft1.xyz, fc0, fc1\nmov ft0.w, ft1.z\nmov oc, ft0", {},
     {1, 1, 1, 1, 0.2f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0.6f, 0.2f}, {51, 102, 153, 204}},
    {"m44", nullptr, "m44 oc, fc0, fc1", {},
     {1, 0.5f, 0.25f, 1, 0.2f, 0, 0, 0, 0, 0.8f, 0, 0, 0, 0, 0, 0.6f, 0.4f, 0.4f, 0.8f, 0}, {51, 102, 153, 204}},
    {"sat abs neg", nullptr, "sat ft0.xy, fc0\nabs ft0.z, fc0.z\nneg ft0.w, fc0.w\nmov oc, ft0", {},
     {-1, 2, -0.6f, -0.8f}, {0, 255, 153, 204}},
    {"slt sge seq sne", nullptr,
     "slt ft0.x, fc0.x, fc1.x\nsge ft0.y, fc0.y, fc1.y\nseq ft0.z, fc0.z, fc1.z\nsne ft0.w, fc0.w, fc1.w\nmov oc, ft0", {},
     {0.1f, 0.5f, 0.3f, 0.2f, 0.2f, 0.5f, 0.4f, 0.2f}, {255, 255, 0, 0}},
    {"kil keeps the fragment when not negative", nullptr, "kil fc0.y\nmov oc, fc0", {}, {-1, 0.2f, 0.4f, 0.6f},
     {0, 51, 102, 153}},
    {"kil discards when negative", nullptr, "kil fc0.x\nmov oc, fc0", {}, {-1, 0.2f, 0.4f, 0.6f}, {0, 0, 0, 0}},
    {"varying and m44 transform", "m44 op, va0, vc0\nmov v0, vc4", "mov oc, v0",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.2f, 0.4f, 0.6f, 0.8f}, {}, {51, 102, 153, 204}},
    {"indexed constant read", "mov vt1, vc0\nmov op, va0\nmov v0, vc[vt1.x+2]", "mov oc, v0",
     {1, 0, 0, 0, 0.9f, 0.9f, 0.9f, 0.9f, 0, 0, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f}, {}, {51, 102, 153, 204}},
    {"indexed matrix rows", "mov vt1, vc0\nmov op, va0\nm44 vt2, vc1, vc[vt1.y+2]\nmov v0, vt2", "mov oc, v0",
     {0, 0, 0, 0, 1, 1, 1, 1, 0.2f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0.6f, 0, 0, 0, 0, 0.8f}, {}, {51, 102, 153, 204}},
};

// Joins the GPU scene helpers with the table, so each row runs as a test of its own.
class GpuOpcodes : public GpuScene, public ::testing::WithParamInterface<OpCase> {};

TEST_P(GpuOpcodes, ComputesTheExpectedColour) {
  const OpCase& c = GetParam();
  auto p = program(c.vertex ? c.vertex : PASS_UV, c.fragment);
  if (!c.vc.empty()) constants(gl::Program::VERTEX, 0, c.vc);
  if (!c.fc.empty()) constants(gl::Program::FRAGMENT, 0, c.fc);
  // The target starts as transparent black, so a discarded fragment reads back as four zeros,
  // which is what the row with the negative kil expects.
  ctx->clear(0, 0, 0, 0, 1, 0, 0x4500);
  drawQuad(*p);
  // The pixels must be fetched after the draw and before at() looks at them.
  readBack();
  // One pixel is enough, because the quad covers the whole buffer and the programs in the table
  // compute their colour from constants alone.
  EXPECT_EQ(show(at(8, 8)), show(c.expected)) << c.name << "\n" << c.fragment;
}

// GoogleTest does not accept spaces in parameter names, so each character that is not a letter or
// digit becomes an underscore: "add sub" turns into add_sub. Names in the table must still differ
// after this, since duplicates are refused.
std::string caseName(const ::testing::TestParamInfo<OpCase>& info) {
  std::string n;
  // The cast matters because isalnum is undefined for negative char values.
  for (const char* s = info.param.name; *s; ++s) n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Table, GpuOpcodes, ::testing::ValuesIn(CASES), caseName);

}  // namespace
}  // namespace gputest

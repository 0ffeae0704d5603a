// What the methods of a pass need, counted before any code is written.

#include <gtest/gtest.h>

#include "q3d/materials/LightSources.h"
#include "q3d/materials/compilation/MethodDependencyCounter.h"

namespace {

using q3d::materials::LightSources;
using q3d::materials::compilation::MethodDependencyCounter;
using q3d::materials::methods::MethodVO;

// Needs add up over the included records, but one record adds at most one to a count, however many
// of its flags ask for the same thing.
TEST(MethodDependencyCounter, CountsEachNeedOncePerRecord) {
  MethodDependencyCounter counter;
  MethodVO both, vertexOnly, plain;
  both.needsGlobalVertexPos = both.needsGlobalFragmentPos = true;
  both.needsNormals = both.needsView = both.needsUV = true;
  vertexOnly.needsGlobalVertexPos = vertexOnly.needsProjection = vertexOnly.needsTangents = vertexOnly.needsSecondaryUV = true;
  counter.includeMethodVO(vertexOnly);
  // Checked before the other record goes in: a position needed only by the vertex program is
  // counted without marking the fragment program as a reader.
  EXPECT_FALSE(counter.get_usesGlobalPosFragment());
  counter.includeMethodVO(both);
  // The same record again counts again; nothing is merged by identity.
  counter.includeMethodVO(both);
  counter.includeMethodVO(plain);
  // One from vertexOnly and one from each inclusion of both: 1 + 1 + 1 = 3. Counting its two
  // position flags separately would give 5.
  EXPECT_EQ(counter.get_globalPosDependencies(), 3);
  EXPECT_TRUE(counter.get_usesGlobalPosFragment());
  EXPECT_EQ(counter.get_normalDependencies(), 2);
  EXPECT_EQ(counter.get_viewDirDependencies(), 2);
  EXPECT_EQ(counter.get_uvDependencies(), 2);
  EXPECT_EQ(counter.get_projectionDependencies(), 1);
  EXPECT_EQ(counter.get_tangentDependencies(), 1);
  EXPECT_EQ(counter.get_secondaryUVDependencies(), 1);
}

// The view direction adds one reader of the world position, and point lights together add one more
// if the mask takes in LIGHTS: two lights still give 1, and the last case gives 1 + 1 = 2. Only
// the lights' read, when done per fragment, sets the fragment flag.
TEST(MethodDependencyCounter, WorldSpaceReadersOfViewAndPointLights) {
  struct Case {
    int pointLights, mask;
    bool fragmentLights, view;
    int globalPos;
    bool fragment;
  } cases[] = {
      {2, LightSources::PROBES, true, false, 0, false}, {2, LightSources::ALL, true, false, 1, true},
      {2, LightSources::LIGHTS, true, false, 1, true},  {2, LightSources::LIGHTS, false, false, 1, false},
      {0, LightSources::ALL, true, true, 1, false},     {0, LightSources::ALL, true, false, 0, false},
      {1, LightSources::LIGHTS, true, true, 2, true},
  };
  for (const auto& c : cases) {
    MethodDependencyCounter counter;
    if (c.view) {
      MethodVO vo;
      vo.needsView = true;
      counter.includeMethodVO(vo);
    }
    // The lights and the view need are in place before the world-space readers are added from
    // them.
    counter.setPositionedLights(c.pointLights, c.mask);
    counter.addWorldSpaceDependencies(c.fragmentLights);
    EXPECT_EQ(counter.get_globalPosDependencies(), c.globalPos) << c.pointLights << " " << c.mask;
    EXPECT_EQ(counter.get_usesGlobalPosFragment(), c.fragment) << c.pointLights << " " << c.mask;
  }
}

TEST(MethodDependencyCounter, ResetKeepsThePositionedLights) {
  MethodDependencyCounter counter;
  MethodVO vo;
  // Gives the counts and the fragment flag something to lose, so the zeros after the reset mean
  // something.
  vo.needsNormals = vo.needsGlobalFragmentPos = true;
  counter.includeMethodVO(vo);
  counter.setPositionedLights(3, LightSources::ALL);
  counter.reset();
  EXPECT_EQ(counter.get_normalDependencies(), 0);
  EXPECT_EQ(counter.get_globalPosDependencies(), 0);
  EXPECT_FALSE(counter.get_usesGlobalPosFragment());
  EXPECT_EQ(counter.get_numPointLights(), 3);
  EXPECT_EQ(counter.get_lightSourceMask(), 3);
}

}  // namespace

// The register bookkeeping of animation code that runs wholly on the GPU.

#include "q3d/animators/data/AnimationRegisterCache.h"

#include <gtest/gtest.h>

#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "rt/Error.h"

namespace {

using q3d::animators::data::AnimationRegisterCache;

// A null register prints as "null", so a register that was not handed out shows up as a readable
// mismatch instead of a null access.
std::string text(const AnimationRegisterCache::Register& r) { return r ? r->toString() : "null"; }

// Builds a cache ready for code generation. The offset, sources, targets and velocity flag are set
// before reset(), because reset() hands out the shared registers from them: with an offset of 5
// the first shared constant is vc5.
std::shared_ptr<AnimationRegisterCache> configured(bool needVelocity, std::vector<std::string> targets = {"vt0"}) {
  auto cache = std::make_shared<AnimationRegisterCache>("baseline");
  cache->set_vertexConstantOffset(5);
  cache->sourceRegisters = {"va0"};
  cache->targetRegisters = std::move(targets);
  cache->needVelocity = needVelocity;
  cache->reset();
  return cache;
}

TEST(AnimationRegisterCache, SharedRegistersFollowThePassOwn) {
  auto cache = configured(false);
  EXPECT_EQ(text(cache->positionAttribute), "va0");
  EXPECT_EQ(text(cache->scaleAndRotateTarget), "vt0");
  // Zero, one and two share a single constant register as its x, y and z components, so together
  // they cost one register.
  EXPECT_EQ(text(cache->vertexZeroConst) + text(cache->vertexOneConst) + text(cache->vertexTwoConst),
            "vc5.xvc5.yvc5.z");
  EXPECT_EQ(text(cache->positionTarget), "vt1");
  EXPECT_EQ(text(cache->vertexTime) + " " + text(cache->vertexLife), "vt2.x vt2.y");
  // The init code copies the source attribute to the target and clears vt1, the position offset
  // that the combination code later adds to vt0.
  EXPECT_EQ(cache->getInitCode(), "mov vt0,va0\nmov vt1.xyz,vc5.x\n");
  EXPECT_EQ(cache->getCombinationCode(), "add vt0.xyz,vt0.xyz,vt1.xyz\n");
  cache->setDataLength();
  EXPECT_EQ(cache->get_numVertexConstant(), 1);
  EXPECT_EQ(cache->vertexConstantData.size(), 4u);
  // A second compilation of the same configuration takes the same registers.
  cache->reset();
  EXPECT_EQ(text(cache->positionTarget), "vt1");

  // The first target is the position and the other two become the rotation registers. With
  // velocity on, vt2.xyz holds the velocity, so time and life move into the free w components of
  // vt2 and vt1 instead of taking another register.
  auto moving = configured(true, {"vt0", "vt4", "vt5"});
  EXPECT_EQ(moving->rotationRegisters.size(), 2u);
  EXPECT_EQ(text(moving->velocityTarget), "vt2");
  EXPECT_EQ(text(moving->vertexTime) + " " + text(moving->vertexLife), "vt2.w vt1.w");
  EXPECT_EQ(moving->getInitCode(), "mov vt0,va0\nmov vt1.xyz,vc5.x\nmov vt2.xyz,vc5.x\n");
}

TEST(AnimationRegisterCache, ColourCodeOnlyWithFragmentAnimation) {
  auto cache = configured(false);
  cache->hasColorMulNode = cache->hasColorAddNode = true;
  // Both colours start at their neutral value: the multiplier at one (vc5.y) and the addend at
  // zero (vc5.x).
  EXPECT_EQ(cache->initColorRegisters(), "mov vt3,vc5.y\nmov vt4,vc5.x\n");
  EXPECT_EQ(cache->getColorPassCode(), "");
  EXPECT_EQ(cache->getColorCombinationCode("ft0"), "");
  cache->needFragmentAnimation = true;
  EXPECT_EQ(cache->getColorPassCode(), "mov v0,vt3\nmov v1,vt4\n");
  // The component suffix of the target is dropped, so the colour code works on all four channels,
  // alpha included.
  EXPECT_EQ(cache->getColorCombinationCode("ft0.xyz"), "mul ft0,ft0,v0\nadd ft0,ft0,v1\n");
}

TEST(AnimationRegisterCache, RegisterTextsAndNodeIndices) {
  // The register name and number are found inside a longer text, and a suffix or leading word is
  // ignored. A text with no number, such as "oc", is an error.
  EXPECT_EQ(text(AnimationRegisterCache::getRegisterFromString("vt12")), "vt12");
  EXPECT_EQ(text(AnimationRegisterCache::getRegisterFromString("ft0.xyz")), "ft0");
  EXPECT_EQ(text(AnimationRegisterCache::getRegisterFromString("X va3")), "va3");
  EXPECT_THROW(AnimationRegisterCache::getRegisterFromString("oc"), rt::Error);
  EXPECT_THROW(configured(false, {}), rt::Error);

  AnimationRegisterCache cache;
  auto node = std::make_shared<q3d::animators::nodes::AnimationNodeBase>();
  // Asking about a node that never registered an index is an error. Once the node is known, slots
  // that were not set read as 0, even one beyond the highest set slot, such as 20.
  EXPECT_THROW(cache.getRegisterIndex(node, 0), rt::Error);
  cache.setRegisterIndex(node, 2, 7);
  cache.setRegisterIndex(node, 9, 3);
  cache.setRegisterIndex(node, 2, 8);
  EXPECT_EQ(cache.getRegisterIndex(node, 2), 8);
  EXPECT_EQ(cache.getRegisterIndex(node, 9), 3);
  EXPECT_EQ(cache.getRegisterIndex(node, 0) + cache.getRegisterIndex(node, 7) + cache.getRegisterIndex(node, 20), 0);
}

TEST(AnimationRegisterCache, ConstantsLandAtTheirRegisters) {
  auto cache = configured(false);
  cache->getFreeVertexConstant();  // a node's register, vc6
  // Constants are addressed by register number and stored relative to the offset: register 5 goes
  // to index (5 - 5) * 4 = 0, register 6 to index 4.
  cache->setVertexConst(5, 0, 1, 2, 0);
  cache->setDataLength();
  ASSERT_EQ(cache->vertexConstantData.size(), 8u);
  auto raw = std::make_shared<nme::geom::Matrix3D>();
  std::vector<double> counting(16);
  for (int i = 0; i < 16; ++i) counting[static_cast<std::size_t>(i)] = i;
  raw->set_rawData(counting);
  // Sixteen values from index 4 end at index 19, so the data grows from 8 to 20 entries. The
  // setDataLength() call below cuts it back to the two registers in use.
  cache->setVertexConstFromMatrix(6, raw);  // transposed: rows of the matrix, past the end
  EXPECT_EQ(cache->vertexConstantData,
            (std::vector<double>{0, 1, 2, 0, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
  cache->setVertexConst(4, 9, 9, 9, 9);  // below the offset: nothing
  cache->setDataLength();                 // keeps what is written inside the length
  EXPECT_EQ(cache->vertexConstantData, (std::vector<double>{0, 1, 2, 0, 0, 4, 8, 12}));
  cache->setFragmentConst(0, 1, 2, 3, 4);
  EXPECT_EQ(cache->fragmentConstantData, (std::vector<double>{1, 2, 3, 4}));
}

}  // namespace

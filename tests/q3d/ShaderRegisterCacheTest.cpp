// Register elements, pools and the per-program register cache: text forms,
// lowest-first allocation, sharing by name and size, usage counting and the
// overflow of every register kind.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nme/errors/Error.h"
#include "q3d/materials/compilation/RegisterPool.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"
#include "rt/Error.h"

namespace {

using namespace q3d::materials::compilation;

// Checks how registers are picked, shared and given back while a shader program is being written.
// A pool hands out the lowest free element: persistent pools claim it on request, while temporary
// ones claim it only through addUsage and free it through removeUsage. The cache puts one pool
// behind each register kind and builds them in reset(), which also applies the offsets. The helper
// here runs an action and hands back the message of the rt::Error it throws, so overflow and null
// use can be compared as text.
std::string errorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.message();
  }
  return "";
}

TEST(ShaderRegisterElement, TextForms) {
  // An index of -1 leaves out the number and a component of -1 the letter; components 0 to 3 are
  // x, y, z and w, so index 27 with component 3 gives fc27.w.
  struct Case {
    const char* name;
    int index, component;
    const char* text;
  } cases[] = {{"oc", -1, -1, "oc"}, {"op", -1, -1, "op"},  {"vt", 0, -1, "vt0"},
               {"vt", 0, 0, "vt0.x"}, {"fc", 27, 3, "fc27.w"}, {"vc", 127, -1, "vc127"}};
  for (const auto& c : cases) EXPECT_EQ(ShaderRegisterElement(c.name, c.index, c.component).toString(), c.text);
}

TEST(RegisterPool, SharesElementsByNameAndSize) {
  RegisterPool a("ft", 8), b("ft", 8), other("ft", 9);
  auto first = a.requestFreeVectorReg();
  // Equal name and size give the very same element, but each pool counts for itself: b still
  // offers register 0 after a has claimed it.
  EXPECT_EQ(first, b.requestFreeVectorReg());
  EXPECT_NE(first, other.requestFreeVectorReg());
  // Register 0 is now taken in both pools, so each moves on to the x of register 1.
  EXPECT_EQ(a.requestFreeRegComponent(), b.requestFreeRegComponent());
}

TEST(RegisterPool, PersistentPoolsCountEveryRequestUntilOverflow) {
  RegisterPool pool("fs", 8);
  EXPECT_FALSE(pool.hasRegisteredRegs());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pool.requestFreeVectorReg()->toString(), "fs" + std::to_string(i));
  EXPECT_TRUE(pool.hasRegisteredRegs());
  // Caught by hand because the error object inside is examined as well; errorText would return
  // only the message.
  try {
    pool.requestFreeVectorReg();
    ADD_FAILURE() << "a ninth sampler";
  } catch (const rt::Error& e) {
    auto error = e.value().as<nme::errors::Error>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Register overflow!");
    EXPECT_EQ(error->errorID, 0);
  }
  EXPECT_EQ(pool.usageCount(7), 1);  // the failed request changed nothing
  // A pool of size 0 is valid to build and overflows on the first request.
  RegisterPool empty("v", 0);
  EXPECT_EQ(errorText([&] { empty.requestFreeVectorReg(); }), "Register overflow!");
  EXPECT_EQ(errorText([&] { empty.requestFreeRegComponent(); }), "Register overflow!");
}

TEST(RegisterPool, TemporariesAreFreeUntilMarkedAndAfterRelease) {
  RegisterPool pool("vt", 8, false);
  auto r = pool.requestFreeVectorReg();
  // Asking does not claim a temporary, so the same one comes back until it is marked.
  EXPECT_EQ(pool.requestFreeVectorReg(), r);
  // Two usages need two releases: after the first one vt0 is still held and vt1 is offered.
  pool.addUsage(r, 2);
  EXPECT_EQ(pool.requestFreeVectorReg()->toString(), "vt1");
  pool.removeUsage(r);
  EXPECT_EQ(pool.requestFreeVectorReg()->toString(), "vt1");
  pool.removeUsage(r);
  EXPECT_EQ(pool.requestFreeVectorReg(), r);
}

TEST(RegisterPool, ComponentsAndWholeRegistersExcludeEachOther) {
  RegisterPool pool("ft", 8, false);
  pool.addUsage(pool.requestFreeVectorReg(), 1);  // ft0 whole
  // A register claimed whole has no free component, so the search skips ft0.
  auto x = pool.requestFreeRegComponent();
  EXPECT_EQ(x->toString(), "ft1.x");
  pool.addUsage(x, 1);
  pool.addUsage(pool.requestFreeRegComponent(), 1);  // ft1.y
  EXPECT_EQ(pool.requestFreeRegComponent()->toString(), "ft1.z");
  // A whole register needs all four components free, so ft1 is passed over with only x and y in
  // use.
  EXPECT_EQ(pool.requestFreeVectorReg()->toString(), "ft2");
  EXPECT_TRUE(pool.isRegisterUsed(1));
  // ft2 was offered just above but never marked, so it does not count as used.
  EXPECT_FALSE(pool.isRegisterUsed(2));
  // Names are not compared: the index and component count.
  pool.addUsage(std::make_shared<ShaderRegisterElement>("vt", 2), 1);
  EXPECT_TRUE(pool.isRegisterUsed(2));
}

TEST(RegisterPool, SurplusReleasesDoNotLeakRegisters) {
  RegisterPool pool("ft", 8, false);
  auto r = pool.requestFreeVectorReg();
  pool.removeUsage(r);
  // The count stops at 0. If it fell to -1, the next claim would only bring it back to 0 and the
  // register would look free while in use.
  EXPECT_EQ(pool.usageCount(0), 0);
  EXPECT_FALSE(pool.isRegisterUsed(0));
  EXPECT_EQ(pool.requestFreeVectorReg(), r);
  // Component 1 is y. Releasing it unclaimed must leave x as the lowest free component.
  auto y = std::make_shared<ShaderRegisterElement>("ft", 0, 1);
  pool.removeUsage(y);
  EXPECT_EQ(pool.requestFreeRegComponent()->toString(), "ft0.x");
  EXPECT_EQ(errorText([&] { pool.addUsage(nullptr, 1); }), rt::NULL_OBJECT_REFERENCE);
}

TEST(RegisterPool, RunsOfConsecutiveRegistersSkipHoles) {
  RegisterPool pool("ft", 8, false);
  pool.addUsage(std::make_shared<ShaderRegisterElement>("ft", 0), 1);
  pool.addUsage(std::make_shared<ShaderRegisterElement>("ft", 2), 1);
  // The hole at ft1 is too short for three, so the run starts after ft2.
  auto run = pool.requestFreeVectorRegRun(3);
  ASSERT_EQ(run.size(), 3u);
  EXPECT_EQ(run[0]->toString() + run[1]->toString() + run[2]->toString(), "ft3ft4ft5");
  // The run above was not marked, yet only ft3 to ft7 are consecutive and free: five registers,
  // one too few.
  EXPECT_EQ(errorText([&] { pool.requestFreeVectorRegRun(6); }), "Register overflow!");
}

TEST(ShaderRegisterCache, OffsetsCountersAndOutputs) {
  ShaderRegisterCache cache("baseline");
  // There are no pools before the first reset(), so a request fails as a null reference and not as
  // an overflow.
  EXPECT_EQ(errorText([&] { cache.getFreeVertexConstant(); }), rt::NULL_OBJECT_REFERENCE);
  cache.reset();
  EXPECT_EQ(cache.getFreeVertexConstant()->toString(), "vc0");
  EXPECT_EQ(cache.getFreeVertexConstant()->toString(), "vc1");
  EXPECT_EQ(cache.get_numUsedVertexConstants(), 2);
  EXPECT_EQ(cache.get_fragmentOutputRegister()->toString(), "oc");

  // An offset keeps the registers below it out of use: with 4, vc0 to vc3 are reserved and the
  // first one handed out is vc4.
  cache.set_vertexConstantOffset(4);
  cache.set_vertexAttributesOffset(1);
  cache.set_varyingsOffset(2);
  cache.set_fragmentConstantOffset(3);
  EXPECT_EQ(cache.get_numUsedVertexConstants(), 2);  // offsets apply at the next reset
  cache.reset();
  // Reserved registers count as used, so the total starts at 4 before any request.
  EXPECT_EQ(cache.get_numUsedVertexConstants(), 4);
  EXPECT_EQ(cache.getFreeVertexConstant()->toString(), "vc4");
  EXPECT_EQ(cache.getFreeVertexAttribute()->toString(), "va1");
  // One reserved stream plus the one just requested.
  EXPECT_EQ(cache.get_numUsedStreams(), 2);
  EXPECT_EQ(cache.getFreeVarying()->toString(), "v2");
  EXPECT_EQ(cache.getFreeFragmentConstant()->toString(), "fc3");
  EXPECT_EQ(cache.get_numUsedTextures(), 0);
  EXPECT_EQ(cache.get_fragmentOutputRegister()->toString(), "oc");
}

TEST(ShaderRegisterCache, TemporaryProtocol) {
  ShaderRegisterCache cache("");
  cache.reset();
  auto t = cache.getFreeFragmentVectorTemp();
  EXPECT_EQ(t->toString(), "ft0");
  EXPECT_EQ(cache.getFreeFragmentVectorTemp(), t);
  cache.addFragmentTempUsages(t, 1);
  EXPECT_EQ(cache.getFreeFragmentVectorTemp()->toString(), "ft1");
  // ft0 is held whole and ft1 was only offered, so a single component comes from ft1.
  EXPECT_EQ(cache.getFreeFragmentSingleTemp()->toString(), "ft1.x");
  cache.removeFragmentTempUsage(t);
  EXPECT_EQ(cache.getFreeFragmentVectorTemp(), t);
  auto v = cache.getFreeVertexSingleTemp();
  cache.addVertexTempUsages(v, 1);
  // Only vt0.x is claimed: the next component is vt0.y, but a whole register has to move on to
  // vt1.
  EXPECT_EQ(cache.getFreeVertexSingleTemp()->toString(), "vt0.y");
  EXPECT_EQ(cache.getFreeVertexVectorTemp()->toString(), "vt1");
}

TEST(ShaderRegisterCache, EveryKindOverflows) {
  struct Kind {
    const char* name;
    int count;
    // Takes one register for good. The two temporary kinds must also add a usage, or the same
    // register would come back each time and never run out.
    std::function<ShaderRegisterElementPtr(ShaderRegisterCache&)> take;
  } kinds[] = {
      {"ft", 8, [](ShaderRegisterCache& c) { auto r = c.getFreeFragmentVectorTemp(); c.addFragmentTempUsages(r, 1); return r; }},
      {"vt", 8, [](ShaderRegisterCache& c) { auto r = c.getFreeVertexVectorTemp(); c.addVertexTempUsages(r, 1); return r; }},
      {"v", 8, [](ShaderRegisterCache& c) { return c.getFreeVarying(); }},
      {"fc", 28, [](ShaderRegisterCache& c) { return c.getFreeFragmentConstant(); }},
      {"vc", 128, [](ShaderRegisterCache& c) { return c.getFreeVertexConstant(); }},
      {"fs", 8, [](ShaderRegisterCache& c) { return c.getFreeTextureReg(); }},
      {"va", 8, [](ShaderRegisterCache& c) { return c.getFreeVertexAttribute(); }},
  };
  for (const auto& k : kinds) {
    ShaderRegisterCache cache("");
    cache.reset();
    for (int i = 0; i < k.count; ++i) EXPECT_EQ(k.take(cache)->toString(), k.name + std::to_string(i));
    // One request beyond the kind's limit.
    EXPECT_EQ(errorText([&] { k.take(cache); }), "Register overflow!") << k.name;
  }
  ShaderRegisterCache cache("");
  cache.reset();
  for (int i = 0; i < 8; ++i) cache.getFreeTextureReg();
  EXPECT_EQ(errorText([&] { cache.getFreeTextureReg(); }), "Register overflow!");
  EXPECT_EQ(cache.get_numUsedTextures(), 9);  // counted before the failed request

  // With all 28 fragment constants reserved, reset() still succeeds and the first request fails.
  // At 29 the reservation itself overflows, so the error comes from reset().
  cache.set_fragmentConstantOffset(28);
  cache.reset();
  EXPECT_EQ(errorText([&] { cache.getFreeFragmentConstant(); }), "Register overflow!");
  cache.set_fragmentConstantOffset(29);
  EXPECT_EQ(errorText([&] { cache.reset(); }), "Register overflow!");
}

TEST(ShaderRegisterCache, DisposedCacheCanBeResetAgain) {
  ShaderRegisterCache cache("");
  cache.reset();
  // Disposal puts the cache back to how it was before its first reset(); another reset() makes it
  // usable, with numbering from 0 again.
  cache.dispose();
  EXPECT_EQ(errorText([&] { cache.getFreeFragmentVectorTemp(); }), rt::NULL_OBJECT_REFERENCE);
  cache.reset();
  EXPECT_EQ(cache.getFreeFragmentVectorTemp()->toString(), "ft0");
}

}  // namespace

// The program cache on a real GPU context: one GPU program per distinct
// pair of texts, counted uses, and nothing that outlives its context.

#include "MaterialTestSupport.h"
#include "q3d/events/Stage3DEvent.h"
#include "support/TestUtil.h"

namespace mattest {
namespace {

class ProgramCache : public GpuFixture {};

TEST_F(ProgramCache, SharesOneProgramPerTextPairAndCountsItsUsers) {
  auto cache = AGALProgram3DCache::getInstance(proxy);
  EXPECT_EQ(AGALProgram3DCache::getInstance(proxy), cache);
  EXPECT_EQ(AGALProgram3DCache::getInstanceFromIndex(0), cache);
  EXPECT_EQ(AGALProgram3DCache::getInstanceFromIndex(3), nullptr);

  FlatPass a, b, c("mov oc, fc0\n\n");  // only a trailing line break differs
  const int made = AGALProgram3DCache::programsCreated;
  cache->setProgram3D(&a, "m44 op, va0, vc0\n", "mov oc, fc0\n");
  cache->setProgram3D(&b, "m44 op, va0, vc0\n", "mov oc, fc0\n");
  cache->setProgram3D(&a, "m44 op, va0, vc0\n", "mov oc, fc0\n");  // asking again counts nothing
  EXPECT_EQ(a._program3Dids[0], b._program3Dids[0]);
  EXPECT_EQ(a._program3Ds[0], b._program3Ds[0]);
  EXPECT_EQ(cache->usagesOf(a._program3Dids[0]), 2);
  cache->setProgram3D(&c, "m44 op, va0, vc0\n", "mov oc, fc0\n\n");
  EXPECT_NE(c._program3Dids[0], a._program3Dids[0]);
  EXPECT_EQ(AGALProgram3DCache::programsCreated - made, 2);

  // Switching texts gives the old program back; its last user destroys it.
  const std::string keyA = cache->getKey("m44 op, va0, vc0\n", "mov oc, fc0\n");
  const int idA = a._program3Dids[0];
  cache->setProgram3D(&b, "m44 op, va0, vc0\n", "mov oc, fc1\n");
  EXPECT_EQ(cache->usagesOf(idA), 1);
  cache->setProgram3D(&a, "m44 op, va0, vc0\n", "mov oc, fc1\n");
  EXPECT_EQ(cache->idOf(keyA), -1);
  EXPECT_EQ(cache->usagesOf(b._program3Dids[0]), 2);
  EXPECT_EQ(cache->get_numPrograms(), 2);
  // The same texts again make a new program under a new id.
  cache->setProgram3D(&a, "m44 op, va0, vc0\n", "mov oc, fc0\n");
  EXPECT_GT(a._program3Dids[0], idA);
  // Ids nobody was handed (or of a discarded cache) release nothing.
  EXPECT_NO_THROW(cache->freeProgram3D(100000));
  EXPECT_NO_THROW(cache->freeProgram3D(-1));
  EXPECT_EQ(cache->get_numPrograms(), 3);
}

// Disposing destroys every program and forgets every id, whatever the
// length of the texts that name it.
TEST_F(ProgramCache, ADisposedCacheForgetsTheIdOfEveryProgram) {
  auto cache = AGALProgram3DCache::getInstance(proxy);
  FlatPass passes[3];
  std::vector<std::string> keys;
  for (int i = 0; i < 3; ++i) {
    const std::string fragment = "mov oc, fc" + std::to_string(i) + "\n";
    cache->setProgram3D(&passes[i], "m44 op, va0, vc0\n", fragment);
    keys.push_back(cache->getKey("m44 op, va0, vc0\n", fragment));
    ASSERT_GE(cache->idOf(keys.back()), 0);
  }
  cache->dispose();
  EXPECT_EQ(cache->get_numPrograms(), 0);
  for (const std::string& key : keys) EXPECT_EQ(cache->idOf(key), -1) << key;
}

TEST_F(ProgramCache, TextThatDoesNotAssembleFailsAndLaterRequestsTryAgain) {
  auto cache = AGALProgram3DCache::getInstance(proxy);
  FlatPass a;
  EXPECT_THROW(cache->setProgram3D(&a, "m44 op, va0, vc0\n", "bogus oc, fc0\n"), rt::Error);
  EXPECT_EQ(a._program3Dids[0], -1);
  EXPECT_EQ(cache->get_numPrograms(), 0);
  EXPECT_THROW(cache->setProgram3D(&a, "m44 op, va0, vc0\n", "bogus oc, fc0\n"), rt::Error);
}

TEST_F(ProgramCache, ANewContextDiscardsTheCacheAndItsPrograms) {
  auto cache = AGALProgram3DCache::getInstance(proxy);
  FlatPass a;
  cache->setProgram3D(&a, "m44 op, va0, vc0\n", "mov oc, fc0\n");
  const int oldId = a._program3Dids[0];
  replaceContext();
  EXPECT_EQ(AGALProgram3DCache::getInstanceFromIndex(0), nullptr);
  EXPECT_EQ(cache->get_numPrograms(), 0);
  auto fresh = AGALProgram3DCache::getInstance(proxy);
  EXPECT_NE(fresh, cache);
  fresh->setProgram3D(&a, "m44 op, va0, vc0\n", "mov oc, fc0\n");
  EXPECT_GT(a._program3Dids[0], oldId);  // ids are never handed out twice
  EXPECT_EQ(fresh->usagesOf(a._program3Dids[0]), 1);

  AGALProgram3DCache::disposeCache();
  EXPECT_EQ(AGALProgram3DCache::getInstanceFromIndex(0), nullptr);
  EXPECT_NE(AGALProgram3DCache::getInstance(proxy), nullptr);
  AGALProgram3DCache::disposeCache();
  EXPECT_NO_THROW(AGALProgram3DCache::disposeCache());
}

TEST_F(ProgramCache, AProxyGoneWithoutDisposingLeavesNothingToTheNextInItsSlot) {
  FlatPass a;
  AGALProgram3DCache::getInstance(proxy)->setProgram3D(&a, "m44 op, va0, vc0\n", "mov oc, fc0\n");
  proxy.reset();
  context = std::make_shared<nme::display3D::Context3D>();
  context->configureBackBuffer(W, H, 0, true);
  proxy = std::make_shared<Stage3DProxy>(0, context);
  auto cache = AGALProgram3DCache::getInstance(proxy);
  EXPECT_EQ(cache->get_numPrograms(), 0);
  FlatPass b;
  cache->setProgram3D(&b, "m44 op, va0, vc0\n", "mov oc, fc0\n");
  context->setProgram(b._program3Ds[0]);  // refuses a program of another context
  EXPECT_EQ(cache->get_numPrograms(), 1);
}

}  // namespace
}  // namespace mattest

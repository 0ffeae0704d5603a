#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "native/lua/SmallBlocks.h"

namespace {

using native::lua::SmallBlocks;

// A block keeps its bytes as it grows and shrinks, within a size, across
// sizes and across the bound between small and large blocks; blocks given
// back are reused and never overlap the live ones.
TEST(SmallBlocks, BlocksKeepTheirBytesAndNeverOverlap) {
  SmallBlocks blocks;
  const std::size_t steps[] = {1, 16, 17, 100, 512, 513, 4000, 300, 8, 600, 1};
  auto* b = static_cast<unsigned char*>(blocks.reallocate(nullptr, 0, steps[0]));
  std::size_t size = steps[0];
  b[0] = 0;
  for (std::size_t next : steps) {
    auto* moved = static_cast<unsigned char*>(blocks.reallocate(b, size, next));
    ASSERT_NE(moved, nullptr);
    for (std::size_t i = 0; i < std::min(size, next); ++i) ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7)) << next;
    for (std::size_t i = 0; i < next; ++i) moved[i] = static_cast<unsigned char>(i * 7);
    b = moved;
    size = next;
  }
  blocks.reallocate(b, size, 0);

  std::vector<std::pair<unsigned char*, std::size_t>> live;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t n = 1; n <= 700; n += 37) {
      auto* p = static_cast<unsigned char*>(blocks.reallocate(nullptr, 0, n));
      std::memset(p, static_cast<int>(live.size() & 0xff), n);
      live.emplace_back(p, n);
    }
    for (std::size_t i = 0; i < live.size(); ++i)
      for (std::size_t k = 0; k < live[i].second; ++k)
        ASSERT_EQ(live[i].first[k], static_cast<unsigned char>(i & 0xff)) << "block " << i << " was overwritten";
    // Every other block goes back, to be handed out again next round.
    std::vector<std::pair<unsigned char*, std::size_t>> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      if (i % 2) blocks.reallocate(live[i].first, live[i].second, 0);
      else kept.push_back(live[i]);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) std::memset(kept[i].first, static_cast<int>(i & 0xff), kept[i].second);
    live = kept;
  }
  for (auto& [p, n] : live) blocks.reallocate(p, n, 0);
}

}  // namespace

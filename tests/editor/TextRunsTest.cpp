/*
 * Drives the run container and a plain vector of tags through the same random edits and compares
 * them after every step. Each run carries its number in beginIndex, so a lost, doubled or
 * misplaced run shows.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "editor/TextRuns.h"

namespace {

editor::TextRun tagged(int tag) {
  editor::TextRun r;
  r.beginIndex = tag;
  return r;
}

}  // namespace

// Appends, removals and insertions anywhere, across block boundaries and
// large enough to split a block, keep the runs in the order a plain array
// of the same operations holds.
TEST(TextRuns, KeepsTheOrderOfAPlainArray) {
  std::mt19937 rng(5);
  editor::TextRuns runs;
  std::vector<int> model;
  int next = 0;
  auto check = [&](int step) {
    ASSERT_EQ(runs.size(), model.size()) << step;
    // Reads by index at random strides, then walks all runs by iterator below, so both ways of
    // access are covered.
    for (std::size_t i = 0; i < model.size(); i += 1 + rng() % 3) ASSERT_EQ(runs[i].beginIndex, model[i]) << step;
    std::size_t i = 0;
    for (const auto& r : runs) ASSERT_EQ(r.beginIndex, model[i++]) << step;
  };
  for (int step = 0; step < 300; ++step) {
    const std::size_t n = model.size();
    switch (rng() % 5) {
      case 0:
      case 1:
        for (int k = int(rng() % 3000); k > 0; --k) {
          runs.emplace_back() = tagged(next);
          model.push_back(next++);
        }
        break;
      case 2: {
        const std::size_t from = n ? rng() % n : 0;
        // One time in four the range may be thousands of runs long; otherwise it has at most
        // seven.
        const std::size_t to = std::min(n, from + (rng() % 4 == 0 ? rng() % 9000 : rng() % 8));
        runs.erase(from, to);
        model.erase(model.begin() + std::ptrdiff_t(from), model.begin() + std::ptrdiff_t(to));
        break;
      }
      case 3: {
        const std::size_t at = rng() % (n + 1);
        std::vector<editor::TextRun> add;
        std::vector<int> tags;
        for (int k = int(rng() % 4 == 0 ? rng() % 9000 : rng() % 8); k > 0; --k) {
          add.push_back(tagged(next));
          tags.push_back(next++);
        }
        runs.insert(at, add);
        model.insert(model.begin() + std::ptrdiff_t(at), tags.begin(), tags.end());
        break;
      }
      default: {
        // The test for n avoids a remainder by zero.
        const std::size_t keep = n ? n - rng() % std::min<std::size_t>(n, 5000) : 0;
        runs.truncate(keep);
        model.resize(keep);
        break;
      }
    }
    check(step);
    // A failed ASSERT inside the lambda leaves just the lambda, so the loop must stop itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

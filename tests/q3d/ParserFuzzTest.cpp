/*
 * Feeds randomly damaged copies of small valid model, animation and image inputs to their parsers
 * and checks how each load ends. Every run must either complete or report an error, and the heap
 * may grow only in proportion to the input plus a fixed allowance. The damage comes from a
 * generator with a fixed seed, so a failure can be repeated from the parser name and run number it
 * prints.
 */
#include <gtest/gtest.h>

#include <random>

#include "HeapCounting.h"
#include "LoaderTestSupport.h"
#include "q3d/loaders/parsers/ImageParser.h"
#include "q3d/loaders/parsers/MD2Parser.h"
#include "q3d/loaders/parsers/MD5AnimParser.h"
#include "q3d/loaders/parsers/MD5MeshParser.h"
#include "q3d/loaders/parsers/Max3DSParser.h"
#include "q3d/loaders/parsers/OBJParser.h"

// Each parse of damaged data is held to an allocation its input can
// justify: the heap's peak is watched through HeapCounting.h.

namespace {

using qntest::LoadRun;

// Makes one to eight edits, each on the result of the one before. A truncation at position 0 can
// empty the string, and the loop then stops, because the next rng() % s.size() would divide by
// zero.
std::string mutate(const std::string& seed, std::mt19937& rng) {
  std::string s = seed;
  int edits = 1 + static_cast<int>(rng() % 8);
  const char* tokens[] = {"9999999", "-1", "2000000000", "{", "}", "(", ")", "\"", "//", "\n", "f 1 2 3", "nan", "0x7fffffff"};
  for (int e = 0; e < edits && !s.empty(); ++e) {
    std::size_t at = rng() % s.size();
    switch (rng() % 5) {
      case 0: s[at] = static_cast<char>(rng()); break;                                  // a byte
      case 1: s.erase(at, 1 + rng() % 16); break;                                      // a gap
      case 2: s.insert(at, tokens[rng() % std::size(tokens)]); break;                  // a hostile token
      case 3: s.resize(at); break;                                                     // truncated
      default: s[at] = static_cast<char>(0xFF); if (at + 1 < s.size()) s[at + 1] = static_cast<char>(0x7F); break;  // a large count
    }
  }
  return s;
}

TEST(ParserFuzz, DamagedInputEndsWithoutCrashHangOrOversizedAllocation) {
  nme::app::Headless app(32, 32);
  struct Seed {
    const char* name;
    std::string bytes;
    std::function<q3d::loaders::parsers::ParserBasePtr()> make;
  };
  auto file = [](const char* f) {
    auto b = qntest::fixture(f);
    return std::string(b->data.begin(), b->data.end());
  };
  using namespace q3d::loaders::parsers;
  const Seed seeds[] = {
      {"obj", file("cube_usemtl.obj"), [] { return std::make_shared<OBJParser>(); }},
      {"3ds", file("cube_with_diffuse_texture.3DS"), [] { return std::make_shared<Max3DSParser>(true); }},
      {"md2", file("faerie.md2").substr(0, 4096), [] { return std::make_shared<MD2Parser>(); }},
      {"md5mesh", file("SimpleCube.md5mesh"), [] { return std::make_shared<MD5MeshParser>(); }},
      {"md5anim", "MD5Version 10\nnumFrames 1\nnumJoints 1\nframeRate 24\nnumAnimatedComponents 1\n"
                  "hierarchy {\n\"a\" -1 1 0\n}\nbaseframe {\n( 0 0 0 ) ( 0 0 0 )\n}\nframe 0 {\n1\n}\n",
       [] { return std::make_shared<MD5AnimParser>(); }},
      {"image", qntest::pngOf(8, 8), [] { return std::make_shared<ImageParser>(); }},
  };
  const int kRuns = 60;  // per parser
  for (const Seed& seed : seeds) {
    // Restarting the generator for each parser keeps its inputs the same when another seed is
    // added, removed or reordered.
    std::mt19937 rng(1234);
    int ended = 0;
    for (int i = 0; i < kRuns; ++i) {
      std::string input = mutate(seed.bytes, rng);
      auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
      context->set_includeDependencies(false);
      long long base = qntest::heap::live.load();
      // The peak restarts from what is live now, so earlier runs do not count towards this one's
      // growth.
      qntest::heap::peak = base;
      LoadRun run(app, qntest::bytesOf(input), seed.make(), context, 600);
      long long grown = qntest::heap::peak.load() - base;
      // The MD2 seed is cut, so most of its runs fail early; every run must end.
      EXPECT_TRUE(run.complete || !run.error.empty()) << seed.name << " run " << i << " neither ended nor failed";
      // 64 bytes for each input byte plus 32 MiB: a 4096-byte input may grow the heap by less than
      // 262144 + 33554432 bytes.
      EXPECT_LT(grown, 64LL * static_cast<long long>(input.size()) + (32LL << 20)) << seed.name << " run " << i;
      ended += run.complete || !run.error.empty();
    }
    EXPECT_EQ(ended, kRuns) << seed.name;
  }
}

}  // namespace

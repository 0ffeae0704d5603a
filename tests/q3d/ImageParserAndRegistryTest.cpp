/*
 * Runs the image parser on good, odd and damaged bytes, and checks which parser a loader picks for
 * a URL. Recognition is tested through static calls alone, while textures and failures go through
 * a complete load driven by a headless program. The registry of parsers is static state of the
 * loader class, so what one test enables stays enabled for the tests after it in the same process.
 */
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "rt/Reflect.h"
#include "nme/display/BitmapData.h"
#include "q3d/library/assets/BitmapDataAsset.h"
#include "q3d/loaders/misc/SingleFileLoader.h"
#include "q3d/loaders/parsers/ImageParser.h"
#include "q3d/loaders/parsers/MD2Parser.h"
#include "q3d/loaders/parsers/MD5AnimParser.h"
#include "q3d/loaders/parsers/MD5MeshParser.h"
#include "q3d/loaders/parsers/Max3DSParser.h"
#include "q3d/loaders/parsers/OBJParser.h"
#include "q3d/textures/BitmapTexture.h"
#include "q3d/tools/utils/TextureUtils.h"

namespace {

using q3d::loaders::parsers::ImageParser;
using qntest::LoadRun;

rt::Dynamic data(const std::string& s) { return rt::Dynamic::fromObject(qntest::bytesOf(s)); }

TEST(ImageParser, RecognisesImagesByExtensionAndSignature) {
  for (const char* e : {"JPG", "Jpeg", "png", "gif", "bmp", "ATF"}) EXPECT_TRUE(ImageParser::supportsType(e)) << e;
  // "jpe" is the start of an accepted extension, so this holds the match to the whole word.
  for (const char* e : {"tga", "jpe", ""}) EXPECT_FALSE(ImageParser::supportsType(e)) << e;
  struct Case {
    std::string bytes;
    bool accepted;
  };
  // The literals convert through const char*, which ends each at its first NUL: the ATF case is
  // three bytes long, its signature and nothing more. Of the two GIF versions, 89a is accepted and
  // 87a refused.
  const Case cases[] = {
      {"\xFF\xD8\xFF", true},     {"BM..", true}, {"\x89PNG", true}, {"GIF89a", true}, {"GIF87a", false},
      {"ATF\0", true},            {"OBJ?", false},
      {"\xFF", false},            {"GIF", false}, {"GIF8", false},  {"", false},  // short data: no read past the end
  };
  for (const Case& c : cases) EXPECT_EQ(ImageParser::supportsData(data(c.bytes)), c.accepted) << c.bytes;
  EXPECT_TRUE(ImageParser::supportsData(rt::Dynamic::fromObject(std::make_shared<nme::display::BitmapData>(2, 2))));
  EXPECT_FALSE(ImageParser::supportsData(rt::Dynamic("text")));
}

TEST(ImageParser, MakesTexturesAndSubstitutesThoseOfBadSize) {
  nme::app::Headless app(32, 32);
  const int max = q3d::tools::utils::TextureUtils::MAX_SIZE;
  struct Case {
    std::string bytes;
    bool sizeError;
    int refusedWidth;  // of the image the event carries; 0 when none was decoded
  };
  // A PNG header declaring a side past the limit: never decoded.
  std::string huge = qntest::pngOf(2, 2);
  // The width is the big-endian number in bytes 16 to 19, after 8 bytes of signature, 4 of chunk
  // length and 4 of chunk type: 0, 1, 0, 0 gives 1 * 65536.
  huge[16] = 0, huge[17] = 1, huge[18] = 0, huge[19] = 0;  // width 65536
  EXPECT_EQ(max, 4096);
  // The side of 3 is not a power of two; 8192 is one, so that case is refused for passing 4096
  // alone.
  const Case cases[] = {
      {qntest::pngOf(16, 8), false, 0},
      {qntest::pngOf(max, max), false, 0},  // the largest side loads as it is
      {qntest::pngOf(3, 2), true, 3},
      {qntest::pngOf(max * 2, 1), true, max * 2},
      {huge, true, 0},
  };
  for (const Case& c : cases) {
    LoadRun run(app, qntest::bytesOf(c.bytes), std::make_shared<ImageParser>());
    // A refused size is no failed load: the run still completes with one texture, and the event
    // alone tells of the refusal.
    ASSERT_TRUE(run.complete) << run.error;
    auto textures = run.all<q3d::textures::BitmapTexture>();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(run.log.has("textureSizeError"), c.sizeError);
    if (!c.sizeError) {
      // The substitute is 8 wide, so a good image in the table must have another width for this to
      // tell them apart.
      EXPECT_NE(textures[0]->get_bitmapData()->get_width(), 8);
      continue;
    }
    auto bitmap = textures[0]->get_bitmapData();
    EXPECT_EQ(bitmap->get_width(), 8);
    EXPECT_EQ(bitmap->getPixel(0, 0), 0u);
    EXPECT_EQ(bitmap->getPixel(1, 0), 0xFFFFFFu);
  }
}

TEST(ImageParser, DamagedImagesFailTheParse) {
  nme::app::Headless app(32, 32);
  std::string cut = qntest::pngOf(4, 4);
  // Thirty bytes end inside the header chunk: 8 of signature, 8 of length and type, 13 of data and
  // the first of its 4 checksum bytes.
  cut.resize(30);
  // The explicit length of 16 keeps the NULs inside the GIF text, which would otherwise end at the
  // first one.
  for (const std::string& bytes : {cut, std::string("GIF89a\x02\0\x02\0broken", 16), std::string("\x89P")}) {
    LoadRun run(app, qntest::bytesOf(bytes), std::make_shared<ImageParser>(), nullptr, 400);
    EXPECT_FALSE(run.complete);
    EXPECT_FALSE(run.error.empty());  // reported, not left waiting
  }
}

TEST(Parsers, EnablesTheBundledModelParsersInOrder) {
  using namespace q3d::loaders::parsers;
  Parsers::enableAllBundled();
  Parsers::enableAllBundled();
  const auto& registry = q3d::loaders::misc::SingleFileLoader::parsers();
  std::vector<std::string> names;
  for (auto c : registry) names.push_back(c->shortName());
  // Other tests may have enabled more; the bundled ones come first, once each.
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"ImageParser", "OBJParser", "MD2Parser", "MD5AnimParser", "MD5MeshParser"}));
  // Chosen by suffix, the last enabled asked first; the query part is cut.
  struct Case {
    const char* url;
    const char* parser;
  };
  const Case cases[] = {{"a/b.OBJ?x=1", "OBJParser"}, {"m.md5mesh", "MD5MeshParser"}, {"m.md5anim", "MD5AnimParser"},
                        {"t.md2", "MD2Parser"},        {"p.PNG", "ImageParser"}};
  for (const Case& c : cases) {
    auto loader = std::make_shared<q3d::loaders::misc::SingleFileLoader>(0);
    // Nothing is loaded here. The suffix has to be split off first, since the choice below takes
    // no argument and works from what the loader holds.
    loader->decomposeFilename(c.url);
    auto chosen = loader->getParserFromSuffix();
    ASSERT_TRUE(chosen) << c.url;
    EXPECT_EQ(rt::Type::getClass(rt::Dynamic::fromObject(chosen))->shortName(), c.parser);
  }
}

}  // namespace

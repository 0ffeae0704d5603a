/*
 * Checks that assets are found by id, that each id gives the right bytes and type, and that the
 * build step lists the assets folder correctly. The built-in list is compared with the folder on
 * disk, and every listed file is read through the asset calls. The build step is run on a
 * temporary folder of its own, so its output can be examined without touching the source tree.
 */
#include "nme/Assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "nme/display/BitmapData.h"
#include "nme/text/Font.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class AssetsTest : public ::testing::Test {
 protected:
  // Ids are relative to the source folder, so the tests don't depend on the directory they are
  // started from.
  void SetUp() override { nme::Assets::setRoot(QN_SOURCE_DIR); }
};

// The built-in list is the assets folder as the build saw it.
TEST_F(AssetsTest, ManifestListsTheAssetsFolderAndEveryEntryReads) {
  std::vector<std::string> onDisk;
  fs::path root = fs::path(QN_SOURCE_DIR) / "assets";
  // Without an assets folder the expected list is empty, and the manifest must be empty too.
  if (fs::exists(root))
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) onDisk.push_back("assets/" + e.path().lexically_relative(root).string());
  // A directory is walked in no fixed order, so both lists are sorted before they are compared.
  std::sort(onDisk.begin(), onDisk.end());
  std::vector<std::string> listed = nme::Assets::list();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, onDisk);

  for (const std::string& id : listed) {
    SCOPED_TRACE(id);
    std::string content = readFile(fs::path(QN_SOURCE_DIR) / id);
    auto bytes = nme::Assets::getBytes(id);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->toString(), content);
    EXPECT_EQ(nme::Assets::getText(id), content);
    EXPECT_TRUE(nme::Assets::exists(id));
    if (nme::Assets::getType(id) == nme::Assets::IMAGE) {
      auto bitmap = nme::Assets::getBitmapData(id);
      ASSERT_NE(bitmap, nullptr);
      EXPECT_EQ(nme::Assets::getBitmapData(id), bitmap) << "cached";
      // Passing false must give a new bitmap, one a caller can change without altering the cached
      // one.
      EXPECT_NE(nme::Assets::getBitmapData(id, false), bitmap);
    }
    if (nme::Assets::getType(id) == nme::Assets::FONT) {
      auto font = nme::Assets::getFont(id);
      ASSERT_NE(font, nullptr);
      EXPECT_FALSE(font->fontName.empty());
      EXPECT_EQ(nme::Assets::getFont(id), font);
    }
  }
}

TEST_F(AssetsTest, UnknownIdsGiveNull) {
  // The two CMakeLists.txt ids lie outside the assets folder: an id has to be in the list, and
  // naming a path is not enough.
  for (const char* id : {"assets/no-such-file.txt", "", "../CMakeLists.txt", "CMakeLists.txt"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(nme::Assets::exists(id));
    EXPECT_EQ(nme::Assets::getText(id), std::nullopt);
    EXPECT_EQ(nme::Assets::getBytes(id), nullptr);
    EXPECT_EQ(nme::Assets::getType(id), std::nullopt);
    EXPECT_EQ(nme::Assets::getBitmapData(id), nullptr);
    EXPECT_EQ(nme::Assets::getFont(id), nullptr);
  }
  const rt::ClassInfo* cls = rt::Type::resolveClass("nme.Assets");
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(rt::Reflect::field(cls->value(), "getText")("assets/nothing.svg").isNull());
}

// Runs the build step on a folder of its own and reads what it wrote.
TEST(AssetManifestTest, GeneratorListsNestedFilesAndEscapesQuotes) {
  // The process id keeps runs at the same time apart, and remove_all clears what an earlier run
  // with the same id left.
  fs::path dir = fs::temp_directory_path() / ("qn-manifest-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "assets/icons/deep");
  std::ofstream(dir / "assets/b.sql") << "x";
  // The blank and the quotes in this name test the escaping needed inside a C++ string literal.
  std::ofstream(dir / "assets/icons/deep/a \"q\".svg") << "x";
  fs::path out = dir / "Manifest.cpp";
  std::string cmd = "cmake -DASSETS_DIR='" + (dir / "assets").string() + "' -DOUT='" + out.string() + "' -P '" +
                    std::string(QN_SOURCE_DIR) + "/src/nme/AssetManifest.cmake'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string text = readFile(out);
  EXPECT_NE(text.find("\"assets/b.sql\",\n"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("assets/icons/deep/a \"q\".svg",)"), std::string::npos) << text;
  EXPECT_LT(text.find("assets/b.sql"), text.find("assets/icons/"));

  // Unchanged input leaves the file alone, so nothing recompiles.
  auto before = fs::last_write_time(out);
  // The time is set back an hour because a rewrite would bring it to now. Comparing two fresh
  // times could miss a quick rewrite.
  fs::last_write_time(out, before - std::chrono::hours(1));
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(fs::last_write_time(out), before - std::chrono::hours(1));
  fs::remove_all(dir);
}

// Capitals don't matter, and the extension is sought in the last part of the path only: in "a.b/c"
// the dot belongs to the folder, so the type is BINARY.
TEST(AssetTypeTest, TypeFollowsTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Through getType's rule without needing the files in the manifest.
  for (Case c : {Case{"x.TTF", nme::Assets::FONT}, Case{"x.png", nme::Assets::IMAGE}, Case{"a.b/c", nme::Assets::BINARY},
                 Case{"x.sql", nme::Assets::TEXT}, Case{"x.quarnel", nme::Assets::BINARY}, Case{"x.ogg", nme::Assets::SOUND}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(nme::Assets::typeOfPath(c.path), c.type);
  }
}

}  // namespace

/*
 * Checks how File finds its standard directories, takes paths apart and joins them, lists a
 * directory and reports what a dialog chose. The fixture gives each of its tests a fresh scratch
 * directory, and the directory rules are steered there through environment variables. The dialog
 * tests do without the fixture: a headless app supplies the loop, a static responder can take the
 * place of the desktop's dialog, and a choice arrives as a SELECT event once frames are stepped.
 */
#include "nme/filesystem/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "nme/AppEnvVar.h"
#include "nme/app/Headless.h"
#include "nme/events/Event.h"
#include <thread>
#include "support/TestUtil.h"

namespace fs = std::filesystem;
using nme::filesystem::File;
using qntest::EnvVar;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's files. The
    // path can still hold leftovers of an earlier process with the same id, so it is emptied
    // before use.
    base = fs::temp_directory_path() / ("qn-file-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
  }
  void TearDown() override { fs::remove_all(base); }
  fs::path base;
};

TEST_F(FileTest, DirectoriesHonourTheOverridesAndAreCreated) {
  // The trailing slash is deliberate: the path read back below has none.
  EnvVar storage("QN_STORAGE_DIR", (base / "store/").string());
  EnvVar documents("QN_DOCUMENTS_DIR", (base / "docs").string());
  EXPECT_EQ(File::get_applicationStorageDirectory()->get_nativePath(), (base / "store").string());
  EXPECT_EQ(File::get_documentsDirectory()->get_nativePath(), (base / "docs").string());
  // SetUp made just the base, so these two directories exist because the getters created them.
  EXPECT_TRUE(fs::is_directory(base / "store"));
  EXPECT_TRUE(fs::is_directory(base / "docs"));

  // Lua reads them by name.
  const rt::ClassInfo* cls = rt::Type::resolveClass("nme.filesystem.File");
  ASSERT_NE(cls, nullptr);
  // The class value gives the static getter as a plain field, and the File it returns gives
  // nativePath the same way.
  rt::Dynamic dir = rt::Reflect::field(cls->value(), "applicationStorageDirectory");
  EXPECT_EQ(rt::Reflect::field(dir, "nativePath").asString(), (base / "store").string());
}

TEST_F(FileTest, DirectoriesFallBackToTheDesktopRules) {
  EnvVar storage("QN_STORAGE_DIR", std::nullopt), documents("QN_DOCUMENTS_DIR", std::nullopt);
  // HOME points into the scratch directory because the getters create what they return; with the
  // real HOME the test would leave directories there.
  EnvVar home("HOME", base.string());
  EnvVar config("XDG_CONFIG_HOME", std::nullopt), xdgDocuments("XDG_DOCUMENTS_DIR", std::nullopt);
  EXPECT_EQ(File::get_applicationStorageDirectory()->get_nativePath(), (base / ".config/quarnel").string());
  EXPECT_EQ(File::get_documentsDirectory()->get_nativePath(), (base / "Documents").string());
  EXPECT_TRUE(fs::is_directory(base / "Documents"));

  // With HOME still set, the XDG variables win over it; for the storage directory the program's
  // own name is still appended.
  config.set((base / "cfg").string());
  xdgDocuments.set((base / "Dokumente").string());
  EXPECT_EQ(File::get_applicationStorageDirectory()->get_nativePath(), (base / "cfg/quarnel").string());
  EXPECT_EQ(File::get_documentsDirectory()->get_nativePath(), (base / "Dokumente").string());

  // Relative values are not paths the rules accept.
  config.set("relative/cfg");
  // A refused value falls to the next rule, not to the last: documents lands on XDG_DOCUMENTS_DIR,
  // still set from above, while storage has just HOME left.
  documents.set("relative/docs");
  EXPECT_EQ(File::get_applicationStorageDirectory()->get_nativePath(), (base / ".config/quarnel").string());
  EXPECT_EQ(File::get_documentsDirectory()->get_nativePath(), (base / "Dokumente").string());
}

TEST_F(FileTest, PathPartsAndListing) {
  fs::create_directories(base / "dir/sub");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // listing. The names are created out of order to show that the listing sorts them, with the
  // directory among the files.
  std::ofstream(base / "dir/b.quarnel") << "x";
  std::ofstream(base / "dir/a.txt") << "x";
  File dir((base / "dir").string());
  EXPECT_TRUE(dir.get_exists());
  EXPECT_TRUE(dir.get_isDirectory());
  EXPECT_EQ(dir.get_name(), "dir");
  EXPECT_EQ(dir.get_extension(), std::nullopt);
  EXPECT_EQ(dir.get_parent()->get_nativePath(), base.string());

  std::vector<std::string> names;
  for (const auto& f : dir.getDirectoryListing()) names.push_back(f->get_name());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.quarnel", "sub"}));

  auto project = dir.resolvePath("b.quarnel");
  EXPECT_EQ(project->get_nativePath(), (base / "dir/b.quarnel").string());
  EXPECT_EQ(project->get_extension(), "quarnel");
  EXPECT_FALSE(project->get_isDirectory());
  // An absolute argument replaces the directory instead of being appended to it.
  EXPECT_EQ(dir.resolvePath("/etc")->get_nativePath(), "/etc");
  EXPECT_FALSE(dir.resolvePath("missing")->get_exists());
  // errorOf gives "(no error)" when nothing is thrown, so this demands that listing a plain file
  // throws.
  EXPECT_NE(qntest::errorOf([&] { project->getDirectoryListing(); }), "(no error)");

  // The root is the edge case for both directions: it has no parent, and joining a name to it must
  // not double the slash.
  File root("/");
  EXPECT_EQ(root.get_parent(), nullptr);
  EXPECT_EQ(root.resolvePath("tmp")->get_nativePath(), "/tmp");
  EXPECT_EQ(File().get_parent(), nullptr);
  EXPECT_FALSE(File().get_exists());
  EXPECT_EQ(File("/a/b.tar.gz").get_extension(), "gz");
}

TEST_F(FileTest, ApplicationDirectoryHoldsTheProgram) {
  auto dir = File::get_applicationDirectory();
  EXPECT_TRUE(dir->get_isDirectory());
  // On Linux /proc/self/exe links to the running program, so its file name must be found in the
  // directory returned.
  EXPECT_TRUE(fs::exists(fs::path(dir->get_nativePath()) / fs::read_symlink("/proc/self/exe").filename()));
}

}  // namespace

namespace {

// The dialogs answer through the loop: "select" with the chosen path, and
// nothing at all for a cancel.
TEST(FileDialogTest, SelectFollowsAChoiceAndNothingACancel) {
  nme::app::Headless app(200, 100);
  std::vector<File::DialogRequest> asked;
  // The responder reads this by reference at each call, so changing it later changes the next
  // dialog's outcome; nullopt stands for a cancel.
  std::optional<std::string> answer = "/tmp/chosen.txt";
  File::dialogResponder = [&](const File::DialogRequest& r) {
    asked.push_back(r);
    return answer;
  };
  auto file = std::make_shared<File>("main.lua");
  std::vector<std::string> selected;
  file->addEventListener(nme::events::Event::SELECT,
                         [&](nme::events::Event& e) { selected.push_back(e.targetAs<File>()->get_nativePath()); });
  file->browseForSave("Save File");
  EXPECT_TRUE(selected.empty()) << "the answer comes through the loop";
  app.stepFrames(1);
  EXPECT_EQ(selected, std::vector<std::string>{"/tmp/chosen.txt"});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].title, "Save File");
  EXPECT_EQ(asked[0].path, "main.lua");
  answer = std::nullopt;
  file->browseForOpen("Open File");
  // A second frame leaves room for an event that would come late.
  app.stepFrames(2);
  EXPECT_EQ(selected.size(), 1u);
  EXPECT_FALSE(asked[1].save);
  // The responder is static and captures locals of this test, so it must be cleared before they go
  // out of scope.
  File::dialogResponder = nullptr;
}

// Without a display the desktop's dialog cannot open: that is a cancel.
TEST(FileDialogTest, TheDesktopDialogWithoutADisplayIsACancel) {
  EnvVar display("DISPLAY", std::nullopt);
  EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
  nme::app::Headless app(200, 100);
  auto file = std::make_shared<File>();
  int selected = 0;
  file->addEventListener(nme::events::Event::SELECT, [&](nme::events::Event&) { ++selected; });
  file->browseForOpen("Open File");
  // Steps the loop for at least 600 ms (120 rounds of 5 ms), so that an answer arriving late would
  // still be noticed; a wrong SELECT ends the wait early.
  for (int i = 0; i < 120 && selected == 0; ++i) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(selected, 0);
}

}  // namespace

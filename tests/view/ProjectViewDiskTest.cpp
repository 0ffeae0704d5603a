#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "nme/filesystem/File.h"
#include "view/ProjectViewTestSupport.h"

using projecttest::fileBytes;
using projecttest::ProjectViewTest;
using rt::Dynamic;
namespace fs = std::filesystem;

namespace {

class DiskTest : public ProjectViewTest {
 protected:
  DiskTest() {
    build();
    nme::filesystem::File::dialogResponder = [this](const nme::filesystem::File::DialogRequest& r) {
      asked.push_back(r);
      return answer;
    };
  }
  ~DiskTest() override { nme::filesystem::File::dialogResponder = nullptr; }

  std::string disk(const std::string& relative) { return dir_.path(relative); }
  void writeDisk(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(disk(relative)).parent_path());
    std::ofstream(disk(relative), std::ios::binary) << bytes;
  }
  // The dialog answers with path; the answer arrives with the next frame.
  void openFile(const std::optional<std::string>& path) {
    answer = path;
    clickOn(widgets(view).button("btnDownloadFile"));
    app.stepFrames(1);
    waitForJobs();
  }
  void saveFile(const std::optional<std::string>& path) {
    answer = path;
    clickOn(widgets(view).button("btnUploadFile"));
    app.stepFrames(1);
    waitForJobs();
  }
  void confirmOk() {
    auto& box = ui::window::Confirm::box();
    ASSERT_TRUE(box.isOpen());
    box.okClick();
    app.stepFrames(1);
    waitForJobs();
  }
  std::string confirmText() {
    auto& box = ui::window::Confirm::box();
    return box.isOpen() ? box.messageField->get_text() : "";
  }
  std::string contentOf(int id) {
    auto r = connection()->request("SELECT content FROM ProjectStructureContent WHERE content_id=?", {id})->results();
    if (r.empty()) return "absent";
    auto b = r[0].get("content").as<rt::Bytes>();
    return b ? b->toString() : r[0].get("content").toString();
  }

  std::optional<std::string> answer;
  std::vector<nme::filesystem::File::DialogRequest> asked;
};

std::string bytesOf(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed * 13 + (i >> 11)) & 0xFF);
  return s;
}

// A COMMIT that fails (a deferred constraint broken by the write) is shown
// and rolled back: the next write begins afresh.
TEST_F(DiskTest, AFailingCommitOfAReservationOrAnUnlockLeavesNoTransactionOpen) {
  int id = addFile("data", Dynamic("bin"), -1, "old");
  for (const char* s : {"PRAGMA foreign_keys=ON", "CREATE TABLE parent (id INTEGER PRIMARY KEY)",
                        "CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)",
                        "CREATE TRIGGER dangling AFTER UPDATE ON ProjectStructure BEGIN INSERT INTO child VALUES (7); END"})
    connection()->request(s);
  EXPECT_FALSE(view->reservContentSpaceAndLockFile(id, 10));
  EXPECT_NE(alertText().find("Can't reserve space for file in DB"), std::string::npos) << alertText();
  closeAlert();
  EXPECT_EQ(contentOf(id), "old");
  view->markAsUnlocked(id);
  EXPECT_NE(alertText().find("Unlock error"), std::string::npos) << alertText();
  closeAlert();
  connection()->request("DROP TRIGGER dangling");
  // Nothing was left open: the same writes now go through.
  EXPECT_TRUE(view->reservContentSpaceAndLockFile(id, 10));
  EXPECT_EQ(scalar("SELECT locked AS n FROM ProjectStructure WHERE id=" + std::to_string(id)), 1);
  view->markAsUnlocked(id);
  EXPECT_EQ(alertText(), "");
  EXPECT_EQ(scalar("SELECT locked AS n FROM ProjectStructure WHERE id=" + std::to_string(id)), 0);
}

// A folder tree of the disk goes into the project file by file, and comes
// out again byte for byte.
TEST_F(DiskTest, FolderTreeImportedAndExportedGivesTheSameBytes) {
  const std::vector<std::pair<std::string, std::string>> tree = {
      {"src/main.lua", "print('hi')\n"},
      {"src/lib/util.lua", bytesOf(524288, 1)},
      {"src/lib/big.bin", bytesOf(524288 * 2 + 1, 2)},
      {"src/empty.txt", ""},
      {"src/Makefile", "all:\n\ttrue\n"},
  };
  for (const auto& [path, bytes] : tree) writeDisk("in/" + path, bytes);
  // The project's folders mirror the disk's; each file is imported into its own.
  for (const auto& [path, bytes] : tree) {
    view->currentFolderId = -1;
    fs::path p(path);
    for (const auto& part : p.parent_path()) {
      int id = scalar("SELECT id AS n FROM ProjectStructure WHERE type=0 AND name='" + part.string() +
                      "' AND parentId=" + std::to_string(view->currentFolderId));
      if (id < 0) {
        view->createFolder(view->currentFolderId, part.string());
        id = connection()->lastInsertId();
      }
      view->currentFolderId = id;
    }
    view->drawProjectItemList(view->currentFolderId);
    openFile("  " + disk("in/" + path) + " ");
    EXPECT_EQ(alertText(), "") << path;
  }
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure WHERE type=1 AND locked=0"), 5);
  auto typeOf = [&](const std::string& name) {
    return rows("SELECT content_type FROM ProjectStructure WHERE name='" + name + "'")[0].get("content_type").toString();
  };
  EXPECT_EQ(typeOf("Makefile"), "application/octet-stream");
  EXPECT_EQ(typeOf("main"), view::ProjectHelper::getMimeType(".lua"));
  // Out again, each file into the disk folder that mirrors its project folder.
  for (const auto& [path, bytes] : tree) {
    fs::path p(path);
    fs::create_directories(disk("out/" + p.parent_path().string()));
    view->currentFolderId = scalar("SELECT parentId AS n FROM ProjectStructure WHERE type=1 AND name='" +
                                   p.stem().string() + "'");
    view->drawProjectItemList(view->currentFolderId);
    select(p.filename().string());
    saveFile(disk("out/" + p.parent_path().string()));  // a folder: the file's own name is joined
    EXPECT_EQ(asked.back().path, p.filename().string());
    EXPECT_EQ(alertText(), "") << path;
    clickOn(row(p.filename().string()));  // clears the selection
  }
  for (const auto& [path, bytes] : tree) EXPECT_EQ(fileBytes(disk("out/" + path)), bytes) << path;
  std::size_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(disk("out")))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, tree.size()) << "no temporary files stay";
}

TEST_F(DiskTest, OpenFileChecksAndConfirmations) {
  writeDisk("notes.txt", "new notes");
  writeDisk("notes.lua", "-- lua");
  writeDisk("Makefile", "make");
  writeDisk("a.b.lua", "ab");
  int notes = addFile("notes", "txt", -1, "old notes");
  int lib = addFolder("lib");
  view->drawProjectItemList(-1);

  openFile(std::nullopt);
  EXPECT_EQ(alertText(), "") << "a cancelled dialog changes nothing";
  openFile("   ");
  EXPECT_EQ(alertText(), "Message: / Nothing selected!");
  closeAlert();
  openFile(disk("missing.txt"));
  EXPECT_EQ(alertText(), "Error: / Can't find: " + disk("missing.txt"));
  closeAlert();
  // A name in another encoding than UTF-8 is refused, and says why.
  writeDisk("caf\xe9.txt", "latin-1 name");
  int before = scalar("SELECT count(*) AS n FROM ProjectStructure");
  openFile(disk("caf\xe9.txt"));
  EXPECT_EQ(alertText(), "Error / The file name is not UTF-8 text: rename the file before importing it.");
  closeAlert();
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure"), before);

  // Same name and extension in the folder shown: asked first.
  openFile(disk("notes.txt"));
  EXPECT_EQ(confirmText(), "File notes already exists! Overwrite from " + disk("notes.txt") + "?");
  ui::window::Confirm::box().cancelClick();
  EXPECT_EQ(contentOf(notes), "old notes");
  openFile(disk("notes.txt"));
  confirmOk();
  EXPECT_EQ(contentOf(notes), "new notes");

  // Into the selected file: the extensions must agree.
  select("notes.txt");
  openFile(disk("notes.lua"));
  EXPECT_EQ(alertText(), "Error: / File extension should be the same as txt");
  closeAlert();
  clickOn(row("notes.txt"));

  // a.b.lua is the file b with extension lua; a file without extension
  // imported twice is asked about, not doubled.
  openFile(disk("a.b.lua"));
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure WHERE name='b' AND extension='lua'"), 1);
  openFile(disk("Makefile"));
  openFile(disk("Makefile"));
  EXPECT_EQ(confirmText(), "File Makefile already exists! Overwrite from " + disk("Makefile") + "?");
  ui::window::Confirm::box().cancelClick();
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure WHERE name='Makefile'"), 1);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"lib", "Makefile", "b.lua", "notes.txt"}));
  // A folder selected: no Open File, and it stays away once the selection
  // is cleared, until a file is selected.
  select("lib");
  EXPECT_FALSE(widgets(view).button("btnDownloadFile")->get_visible());
  clickOn(row("lib"));
  EXPECT_FALSE(widgets(view).button("btnDownloadFile")->get_visible());
  (void)lib;
}

// A name that a path on some system would split (a backslash) or that holds
// a control character is no file name: a disk file so named is not taken
// in, and a project file so named is not written out.
TEST_F(DiskTest, NamesWithABackslashOrAControlCharacterAreRefusedBothWays) {
  const std::vector<std::string> names = {"back\\slash", "..\\escape", "tab\tname", "bell\x07"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    writeDisk("in/" + name + ".txt", "from disk");
    int before = scalar("SELECT count(*) AS n FROM ProjectStructure");
    openFile(disk("in/" + name + ".txt"));
    EXPECT_EQ(alertText(), "Error / Illigal character");
    closeAlert();
    EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure"), before) << "taken in";

    addFile(name, "txt", -1, "from the project");
    view->drawProjectItemList(-1);
    select(name + ".txt");
    std::size_t dialogs = asked.size();
    saveFile(disk("out"));
    EXPECT_EQ(alertText(), "Error / Illigal character");
    EXPECT_EQ(asked.size(), dialogs) << "a dialog offered the name";
    closeAlert();
    clickOn(row(name + ".txt"));
  }
  EXPECT_FALSE(fs::exists(disk("out"))) << "a file was written out";
}

TEST_F(DiskTest, SaveFileRefusalsAndOverwrite) {
  int main = addFile("main", "lua", -1, "print(1)");
  int bare = addFile("bare", Dynamic(), -1, "x");
  int locked = addFile("busy", "txt");
  connection()->request("UPDATE ProjectStructure SET locked=1 WHERE id=?", {locked});
  int evil = addFile("../escape", Dynamic(), -1, "escape");
  addFolder("lib");
  view->drawProjectItemList(-1);
  (void)main;
  (void)bare;
  (void)evil;

  select("busy.txt");
  saveFile(disk("x"));
  EXPECT_EQ(alertText(), "Message: / File locked! Something went wrong before.");
  EXPECT_TRUE(asked.empty()) << "refused before any dialog";
  closeAlert();
  clickOn(row("busy.txt"));

  select("../escape");  // a name that would leave the chosen folder
  std::size_t dialogs = asked.size();
  saveFile(disk("out"));
  EXPECT_EQ(alertText(), "Error / Illigal character");
  EXPECT_EQ(asked.size(), dialogs);
  EXPECT_FALSE(fs::exists(disk("escape")));
  closeAlert();
  clickOn(row("../escape"));

  select("bare");
  saveFile(disk(""));
  EXPECT_EQ(asked.back().path, "bare");
  EXPECT_EQ(fileBytes(disk("bare")), "x");
  clickOn(row("bare"));

  select("main.lua");
  std::ofstream(disk("main.lua")) << "keep";
  saveFile(disk("main.lua"));
  EXPECT_EQ(confirmText(), "Attempt to update existing file. Overwrite?");
  ui::window::Confirm::box().cancelClick();
  EXPECT_EQ(fileBytes(disk("main.lua")), "keep");
  saveFile(disk("main.lua"));
  confirmOk();
  EXPECT_EQ(fileBytes(disk("main.lua")), "print(1)");
  saveFile("  ");
  EXPECT_EQ(alertText(), "Message: / Nothing selected!");
}

}  // namespace

namespace {

// Escape during an import ends it: nothing of the file stays in the project.
TEST_F(DiskTest, EscapeCancelsARunningImport) {
  int chunk = view::ProjectView::PROGRESS_CHUNK;
  view::ProjectView::PROGRESS_CHUNK = 1024;
  writeDisk("big.bin", bytesOf(16 * 1024 * 1024, 4));
  answer = disk("big.bin");
  clickOn(widgets(view).button("btnDownloadFile"));
  app.stepFrames(1);
  ASSERT_NE(busy::Busy::w, nullptr) << "the copy runs behind the busy window";
  press(27);
  waitForJobs();
  view::ProjectView::PROGRESS_CHUNK = chunk;
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure"), 0);
  EXPECT_EQ(alertText(), "") << "a cancel is no error";
  EXPECT_TRUE(rowTexts().empty());
}

}  // namespace

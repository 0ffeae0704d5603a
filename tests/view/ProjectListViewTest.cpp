// The home screen driven through the headless window: listing, creating,
// selecting by long press, renaming, cloning, deleting, the settings and
// cloud dialogs, all with real files in a temporary documents folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "busy/Busy.h"
#include "db/ResultSet.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/AppEnvVar.h"
#include "nme/Assets.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/Point.h"
#include "nme/text/TextField.h"
#include "rt/Bytes.h"
#include "rt/Trace.h"
#include "rt/NumberText.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"
#include "support/ViewProbe.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/button/Button.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"
#include "ui/UiTestSupport.h"
#include "ui/window/Alert.h"
#include "ui/window/Box.h"
#include "ui/window/Confirm.h"
#include "ui/window/ConfirmPanel.h"
#include "view/EditView.h"
#include "view/ProjectHelper.h"
#include "view/ProjectListView.h"
#include "view/ProjectTestSupport.h"
#include "view/ProjectView.h"

namespace {

namespace fs = std::filesystem;
using env::Env;
using fs::exists;
using projecttest::fileBytes;
using ui::window::Alert;
using ui::window::Confirm;
using ui::window::ConfirmPanel;
using view::ProjectListView;

// Key codes handed to press(): ENTER confirms the name line and the dialogs, ESCAPE leaves them
// without acting.
constexpr int ENTER = 13, ESCAPE = 27;

// The stream is a temporary, so it is flushed and closed when the statement ends and the next
// statement already finds the bytes on disk. An existing file is replaced, and binary mode keeps
// the bytes as given.
void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The screen in an 800 x 600 headless window, over a documents folder and a
// settings directory of the test's own, with a settings file of this version
// (so that no "What's New" box opens).
class ProjectListViewTest : public uitest::UiTest {
 protected:
  // The process id in the folder name keeps test programs that run side by side out of each
  // other's files. Tests within one process share the name, so each has to start from an empty
  // folder.
  ProjectListViewTest()
      : root(fs::temp_directory_path() / ("qn-home-" + std::to_string(::getpid()))),
        storage(root / "storage"),
        documents(root / "documents"),
        storageVar_("QN_STORAGE_DIR", storage.string()),
        documentsVar_("QN_DOCUMENTS_DIR", documents.string()) {
    // Clears what a run with the same process id may have left behind; removing a folder that is
    // not there is no error. The two folders must exist before SetUp() writes the settings file.
    fs::remove_all(root);
    fs::create_directories(storage);
    fs::create_directories(documents);
    // The scale and the font size are static and outlive a test, so a test that changed them would
    // otherwise pass its values on to the next.
    Env::SCALE = 1;
    theme::Settings::EDITOR_FONT_SIZE = 12;
  }
  // Runs after TearDown() but before the members go, so the screen and the environment variables
  // still exist here. The busy overlay and the open project are dealt with first, and the folder
  // holding the project's database is removed last.
  ~ProjectListViewTest() override {
    busy::Busy::clear();
    ProjectListView::closeOpenProject();
    rt::setTraceHandler(nullptr);
    Env::SCALE = 1;
    fs::remove_all(root);
  }
  void SetUp() override {
    // Has to be on disk before Env::setup() runs. A derived fixture that overrides SetUp() must
    // call this one first.
    writeFile(storage / "qn_config.xml", "<conf qnversion=\"" + theme::Settings::VERSION +
                                             "\" themeid=\"0\" uiscale=\"1\" editorFontSize=\"12\"></conf>");
    Env::setup();
  }
  // Frames until ready() holds, a bounded number of them.
  template <class F>
  bool framesUntil(F ready, int frames = 600) {
    // The condition is tested before each frame, so nothing is stepped if it holds already. Frames
    // run on a virtual clock and may pass far quicker than real time; the 2 ms sleep after every
    // 30th frame gives background work real time to finish. With the default 600 frames that makes
    // 20 sleeps, about 40 ms in all.
    for (int i = 0; i < frames && !ready(); ++i) {
      app.stepFrames(1);
      if (i % 30 == 29) ::usleep(2000);
    }
    // Asked once more, so that a condition met by the very last frame still counts as success.
    return ready();
  }
  // A home screen over the documents folder as it stands.
  void show() {
    theme::Settings::makeCongigXml();
    theme::Theme::updateTheme();
    // The rows come from the files present at this point, so a test writes its files before
    // show(). For files added later the tests call drawProjectsList().
    screen = std::make_shared<ProjectListView>();
    screen->switchToProjectListView();
    app.stepFrames(1);
  }
  // Takes the home screen down only if it is still up: some tests end with another screen in its
  // place, and one sets the pointer to null. The null check has to come first, since the second
  // condition looks inside the screen.
  void TearDown() override {
    if (screen && widgets(screen).list("projectsList")) screen->clearProjectListView();
  }
  // Gives the labels from top to bottom, so one comparison with a vector checks the names, their
  // order and that there are no further rows.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    auto& list = *widgets(screen).list("projectsList");
    for (int i = 0; i < list.numItems(); ++i) names.push_back(list.getItemAtIndex(i)->getLabel()->get_text());
    return names;
  }
  // Returns the first row with this label, or null if there is none. The result is the list's own
  // row object, so tests can compare it by identity with the selected item.
  std::shared_ptr<ui::list::ListItem> row(const std::string& label) {
    auto& list = *widgets(screen).list("projectsList");
    for (int i = 0; i < list.numItems(); ++i)
      if (list.getItemAtIndex(i)->getLabel()->get_text() == label) return list.getItemAtIndex(i);
    return nullptr;
  }
  // Adds the row's place in the list to the list's place on the stage: with the list at y 100 and
  // a row at 40 that is 20 high, the point is at 100 + 40 + 10 = 150. A missing row is recorded as
  // a failure and gives (0, 0) instead of following a null pointer.
  std::pair<double, double> centreOf(const std::string& label) {
    auto r = row(label);
    EXPECT_NE(r, nullptr) << label;
    if (!r) return {0, 0};
    return {widgets(screen).list("projectsList")->get_x() + 50,
            widgets(screen).list("projectsList")->get_y() + r->get_y() + r->get_itemHeight() / 2};
  }
  // The button is held for 70 frames, about 1167 ms at 60 frames a second, then released on the
  // same spot. The release must not count as a click, because a click on the selected row would
  // deselect it.
  void longPress(const std::string& label) {
    auto [x, y] = centreOf(label);
    app.mouseDown(x, y);
    // Past 1050 ms on the 60 frames a second of the virtual clock.
    app.stepFrames(70);
    app.mouseUp(x, y);
    app.stepFrames(1);
  }
  // A failed ASSERT in a helper leaves only the helper, not the test that called it. The button's
  // own x and y are used as stage coordinates, which suits the home screen's buttons; buttons
  // inside a dialog need a conversion first.
  void clickButton(const std::shared_ptr<ui::button::Button>& b) {
    ASSERT_TRUE(b->get_visible());
    click(b->get_x() + b->get_width() / 2, b->get_y() + b->get_height() / 2);
  }
  // Types into the name line (its text is selected when it opens) and confirms.
  void typeName(const std::string& text, int key = ENTER) {
    // The selected text is replaced by the typing, so the suggested name does not end up in front
    // of the new one.
    app.typeText(text);
    app.stepFrames(1);
    press(key);
  }
  // Gives "title: message" and closes the box, so every call uses up one alert and the next case
  // starts without one. An empty string means that no alert was open.
  std::string alertText() {
    if (!Alert::box().isOpen()) return "";
    std::string text = Alert::box().titleField->get_text() + ": " + Alert::box().messageField->get_text();
    Alert::destroy();
    return text;
  }
  // The modes are told apart by the buttons that show: New Project alone means browsing, Edit
  // alone means a project is selected, and OK belongs to the name line. Checking the absent
  // buttons too catches a screen left between two modes.
  bool browseMode() {
    const auto home = widgets(screen);
    return home.button("btnNewProject")->get_visible() && !home.button("btnEdit")->get_visible() &&
           !home.button("btnOk")->get_visible();
  }
  bool selectedMode() {
    const auto home = widgets(screen);
    return home.button("btnEdit")->get_visible() && !home.button("btnNewProject")->get_visible() &&
           !home.button("btnOk")->get_visible();
  }
  // True at once if no overlay is up, so it tells something only after the action that starts the
  // job. False means the job was still running after the bounded number of frames.
  bool waitForBusy() {
    return framesUntil([] { return busy::Busy::w == nullptr; });
  }

  // The order matters: members are initialised in the order they are declared, and both storage
  // and documents are built from root.
  fs::path root, storage, documents;
  std::shared_ptr<ProjectListView> screen;

 private:
  // Initialised from the paths above, so they must be declared after them. Being members, they
  // last through SetUp(), the test, TearDown() and the destructor's body.
  qntest::EnvVar storageVar_, documentsVar_;
};

// Byte order puts capitals before small letters, so "Beta" comes before "alpha". The extension is
// matched exactly: "x.QUARNEL" and "y.quarnel.bak" are left out. A row shows the name without the
// extension but keeps the whole file name in its data.
TEST_F(ProjectListViewTest, ListsProjectFilesInByteOrder) {
  for (auto name : {"beta.quarnel", "Beta.quarnel", "alpha.quarnel", "x.QUARNEL", "y.quarnel.bak", "notes.txt"})
    writeFile(documents / name, "");
  show();
  EXPECT_EQ(listed(), (std::vector<std::string>{"Beta", "alpha", "beta"}));
  EXPECT_EQ(row("alpha")->data.toString(), "alpha.quarnel");
  EXPECT_TRUE(browseMode());
}

TEST_F(ProjectListViewTest, NewProjectTypedOnTheNameLine) {
  show();
  clickButton(widgets(screen).button("btnNewProject"));
  ASSERT_TRUE(widgets(screen).text("editField")->get_visible());
  EXPECT_EQ(widgets(screen).text("editField")->get_text(), "NewProject");
  // The outer spaces are trimmed, while the inner space, the underscore, the digit and the hyphen
  // are all allowed and kept.
  typeName("  My Project_1-x  ");
  EXPECT_TRUE(browseMode());
  EXPECT_EQ(alertText(), "");
  ASSERT_TRUE(exists(documents / "My Project_1-x.quarnel"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"My Project_1-x"}));
  // Reads the new file through a connection of the test's own, so the check is on what reached the
  // disk and not on what the screen holds in memory.
  auto connection = db::Sqlite::open((documents / "My Project_1-x.quarnel").string());
  auto config = connection->request("SELECT schemaVersion FROM ProjectConfiguration")->next();
  // The version matches the last of the schema scripts, initProject_1_02.sql, and so shows that
  // creation went through to the end.
  EXPECT_EQ(config.get("schemaVersion").asFloat(), 1.02);
  EXPECT_EQ(connection->request("SELECT id FROM SupportedCloudSystem")->get_length(), 3);
  connection->close();

  // Leaving the name line with ESCAPE after typing a valid name must return to browsing without
  // creating anything.
  clickButton(widgets(screen).button("btnNewProject"));
  typeName("Left behind", ESCAPE);
  EXPECT_TRUE(browseMode());
  EXPECT_FALSE(exists(documents / "Left behind.quarnel"));
}

TEST_F(ProjectListViewTest, NewProjectNamesRefused) {
  writeFile(documents / "Taken.quarnel", "");
  show();
  struct Case {
    std::string name, alert;
  };
  // An empty name gets the same answer as a bad character. The dot, the slash and the two UTF-8
  // bytes of an accented letter are refused, and the reserved name is matched without regard to
  // case.
  for (const Case& c : {Case{"", "Error: Illigal character"}, Case{"a.b", "Error: Illigal character"},
                        Case{"../up", "Error: Illigal character"}, Case{"caf\xc3\xa9", "Error: Illigal character"},
                        Case{"Taken", "Project: Already exists!"}, Case{"sAmPlEs", "Project: Name reserved for samples!"}}) {
    // Called directly and not through the name line, which shows that createProject() itself makes
    // these checks.
    screen->createProject(c.name);
    EXPECT_EQ(alertText(), c.alert) << c.name;
  }
  // Still zero bytes long: the refused creation did not write a schema into the existing file. The
  // next check looks where "../up" would have landed, one level above the documents folder.
  EXPECT_EQ(fs::directory_entry(documents / "Taken.quarnel").file_size(), 0u);
  EXPECT_FALSE(exists(root / "up.quarnel"));
}

TEST_F(ProjectListViewTest, FailedCreationLeavesNoFile) {
  // The schema scripts from a copy whose last script fails half way.
  auto assets = root / "assets";
  fs::create_directories(assets);
  for (auto f : {"initProject.sql", "initProject_1_01.sql"})
    fs::copy_file(std::string(QN_SOURCE_DIR) + "/assets/" + f, assets / f);
  // The first statement is valid and the second is not, so creation fails when the database file
  // already exists and holds tables. That is the case in which a partly made file could be left
  // behind.
  writeFile(assets / "initProject_1_02.sql", "CREATE TABLE Fine (a);\nNOT SQL AT ALL;\n");
  fs::copy(std::string(QN_SOURCE_DIR) + "/assets/icons", assets / "icons");
  show();
  // The root is the folder that contains "assets", hence root and not assets. The setting is
  // global, so it is changed only around the one call and put back before anything is checked; the
  // screen was built from the real assets.
  nme::Assets::setRoot(root.string());
  screen->createProject("Broken");
  nme::Assets::setRoot(QN_SOURCE_DIR);
  // rfind() with position 0 is a test for "starts with". The rest of the message depends on the
  // error met, so it is not compared.
  EXPECT_EQ(alertText().rfind("Create project error: ", 0), 0u);
  EXPECT_FALSE(exists(documents / "Broken.quarnel"));
  EXPECT_FALSE(exists(documents / "Broken.quarnel-journal"));
}

TEST_F(ProjectListViewTest, LongPressSelectsAndClickDeselects) {
  for (auto name : {"Alpha.quarnel", "Beta.quarnel"}) writeFile(documents / name, "");
  show();
  longPress("Alpha");
  ASSERT_TRUE(selectedMode());
  // Compares the row objects themselves, so another row that merely had the same label would not
  // pass.
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem"), row("Alpha"));
  EXPECT_TRUE(row("Alpha")->getLabel()->get_border());
  EXPECT_EQ(row("Alpha")->getLabel()->get_borderColor(), 0x0000FF);
  EXPECT_EQ(row("Alpha")->get_numChildren(), 1) << "the arc is gone";

  // A click on another row while one is selected does nothing.
  auto [bx, by] = centreOf("Beta");
  click(bx, by);
  EXPECT_TRUE(selectedMode());
  EXPECT_EQ(busy::Busy::w, nullptr);

  // The selection survives a rebuild of the list.
  screen->drawProjectsList();
  // row() looks in the rebuilt list, so the selection has to point at the row that is there now
  // and not at one from before the rebuild.
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem"), row("Alpha"));

  auto [ax, ay] = centreOf("Alpha");
  click(ax, ay);
  EXPECT_TRUE(browseMode());
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem"), nullptr);
  EXPECT_EQ(busy::Busy::w, nullptr) << "a deselecting click opens nothing";
}

TEST_F(ProjectListViewTest, ClickOpensTheProjectBehindTheBusyOverlay) {
  show();
  screen->createProject("Alpha");
  // SQLite takes a file of zero length for an empty database, so this one holds text that does not
  // begin with SQLite's header.
  writeFile(documents / "Junk.quarnel", "not a database at all, long enough to be refused by SQLite......");
  screen->drawProjectsList();
  auto [x, y] = centreOf("Alpha");
  click(x, y);
  // The overlay is up as soon as the click is handled, while the project is open only after the
  // frames that follow.
  EXPECT_NE(busy::Busy::w, nullptr);
  ASSERT_TRUE(waitForBusy());
  ASSERT_FALSE(ProjectListView::project.isNull());
  EXPECT_EQ(ProjectListView::project.get("defaultCloudSystemId").asInt(), 1);
  // The project screen took over; leaving it brings the home screen back.
  EXPECT_EQ(widgets(screen).list("projectsList"), nullptr);
  EXPECT_TRUE(screen->projectView->isBuilt());
  // The project screen is taken down first and then reports that it closed, which is what brings
  // the home screen's list back.
  screen->projectView->clearProjectView();
  screen->projectView->_onCloseProject();
  ASSERT_NE(widgets(screen).list("projectsList"), nullptr);

  // Opening another closes the first; a file that is no project says so.
  auto [jx, jy] = centreOf("Junk");
  click(jx, jy);
  ASSERT_TRUE(waitForBusy());
  // The alert may come a few frames after the overlay has gone, so up to 5 more frames are allowed
  // for it.
  ASSERT_TRUE(framesUntil([&] { return Alert::box().isOpen(); }, 5));
  EXPECT_EQ(alertText().rfind("Project load error: ", 0), 0u);
  // Null even though "Alpha" had been opened before: the failed opening leaves no project open,
  // neither the old nor the new one.
  EXPECT_TRUE(ProjectListView::project.isNull());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha", "Junk"}));
}

TEST_F(ProjectListViewTest, RenameTypedOnTheNameLine) {
  show();
  screen->createProject("Alpha");
  // A marker file in place of a real journal; its text shows later whether it was moved along
  // through the renames.
  writeFile(documents / "Alpha.quarnel-journal", "journal");
  writeFile(documents / "Other.quarnel", "");
  screen->drawProjectsList();
  longPress("Alpha");
  struct Case {
    std::string typed, alert, file;  // file: what Alpha is called afterwards
  };
  // The cases share one project and depend on their order: a refused name leaves the name the case
  // before it ended with. A typed extension is taken off before the checks, so "Other.quarnel"
  // meets the existing "Other", while "Delta.x.quarnel" becomes "Delta.x" and fails for its dot.
  // The project's own name counts as taken.
  for (const Case& c : {
           Case{"Alpha", "Project: Already exists!", "Alpha"},
           Case{"Other.quarnel", "Project: Already exists!", "Alpha"},
           Case{"SAMPLES", "Project: Name reserved for samples!", "Alpha"},
           // Nothing may reach outside the documents folder.
           Case{"../Escaped", "Error: Illigal character", "Alpha"},
           Case{"sub/dir", "Error: Illigal character", "Alpha"},
           Case{"  Gamma.quarnel  ", "", "Gamma"},
           Case{"Delta.x.quarnel", "Error: Illigal character", "Gamma"},
           Case{"Delta x", "", "Delta x"},
       }) {
    auto current = widgets(screen).item("selectedListProjectItem");
    ASSERT_NE(current, nullptr) << c.typed;
    // A copy of the file name, taken before the rename changes it.
    std::string before = current->data.toString();
    clickButton(widgets(screen).button("btnEdit"));
    // The extension ".quarnel" has 8 characters, so "Alpha.quarnel" with 13 gives the first 5,
    // "Alpha". The name line offers the name without the extension.
    EXPECT_EQ(widgets(screen).text("editField")->get_text(), before.substr(0, before.size() - 8)) << c.typed;
    typeName(c.typed);
    EXPECT_EQ(alertText(), c.alert) << c.typed;
    // Both a refusal and a success lead back to the selected state; the name line does not stay
    // open after a refused name.
    EXPECT_TRUE(selectedMode()) << c.typed;
    EXPECT_TRUE(exists(documents / (c.file + ".quarnel"))) << c.typed;
    EXPECT_EQ(widgets(screen).item("selectedListProjectItem")->data.toString(), c.file + ".quarnel") << c.typed;
    EXPECT_TRUE(widgets(screen).item("selectedListProjectItem")->getLabel()->get_border()) << c.typed;
  }
  EXPECT_EQ(listed(), (std::vector<std::string>{"Delta x", "Other"}));
  // SQLite looks for a journal under the database's name plus "-journal", so one left under the
  // old name would no longer be found for its database.
  EXPECT_EQ(fileBytes(documents / "Delta x.quarnel-journal"), "journal") << "the journal moves with its database";
  EXPECT_FALSE(exists(root / "Escaped.quarnel"));

  clickButton(widgets(screen).button("btnEdit"));
  typeName("Never", ESCAPE);
  EXPECT_TRUE(selectedMode());
  EXPECT_FALSE(exists(documents / "Never.quarnel"));
}

TEST_F(ProjectListViewTest, CloneCopiesTheFileInTheBackground) {
  show();
  screen->createProject("Alpha");
  screen->drawProjectsList();
  longPress("Alpha");
  clickButton(widgets(screen).button("btnClone"));
  // The suggested name is the project's own with "_CLONE" added; ENTER then accepts it unchanged.
  EXPECT_EQ(widgets(screen).text("editField")->get_text(), "Alpha_CLONE");
  press(ENTER);
  ASSERT_TRUE(waitForBusy());
  EXPECT_EQ(fileBytes(documents / "Alpha_CLONE.quarnel"), fileBytes(documents / "Alpha.quarnel"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha", "Alpha_CLONE"}));
  // The original stays selected after the copy appears in the list, so the next clone in this test
  // again starts from "Alpha".
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem"), row("Alpha"));

  // One name is taken by the clone just made, the other leads out of the folder. Both must be
  // refused before a copying job starts, which the missing overlay shows.
  for (auto typed : {"Alpha_CLONE", "../Outside"}) {
    clickButton(widgets(screen).button("btnClone"));
    typeName(typed);
    EXPECT_NE(alertText(), "") << typed;
    EXPECT_EQ(busy::Busy::w, nullptr) << typed;
  }
  EXPECT_FALSE(exists(root / "Outside.quarnel"));
}

TEST_F(ProjectListViewTest, DeleteAfterConfirmationTakesTheJournalToo) {
  for (auto name : {"Alpha.quarnel", "Alpha.quarnel-journal", "Beta.quarnel"}) writeFile(documents / name, "x");
  show();
  longPress("Alpha");
  clickButton(widgets(screen).button("btnDelete"));
  ASSERT_TRUE(Confirm::box().isOpen());
  // Refusing keeps both the file and the selection, so the delete button can be pressed again
  // straight away.
  press(ESCAPE);
  EXPECT_TRUE(exists(documents / "Alpha.quarnel"));
  EXPECT_TRUE(selectedMode());
  clickButton(widgets(screen).button("btnDelete"));
  press(ENTER);
  EXPECT_FALSE(exists(documents / "Alpha.quarnel"));
  // A journal left behind could be taken by SQLite for that of a later project with the same name.
  EXPECT_FALSE(exists(documents / "Alpha.quarnel-journal"));
  EXPECT_TRUE(browseMode());
  EXPECT_EQ(listed(), (std::vector<std::string>{"Beta"}));
}

TEST_F(ProjectListViewTest, RenamingTheOpenProjectClosesItFirst) {
  show();
  screen->createProject("Alpha");
  screen->drawProjectsList();
  // A project left open, as the opening job leaves it.
  ProjectListView::project = screen->openProject("Alpha.quarnel");
  // The test's own pointer keeps the connection object alive after the project is dropped. The
  // throw at the end therefore comes from a connection that was really closed, as an open one
  // would answer "SELECT 1".
  auto connection = std::dynamic_pointer_cast<db::SqliteConnection>(ProjectListView::project.get("connection").asObject());
  ASSERT_NE(connection, nullptr);
  longPress("Alpha");
  clickButton(widgets(screen).button("btnEdit"));
  typeName("Beta");
  EXPECT_TRUE(exists(documents / "Beta.quarnel"));
  EXPECT_TRUE(ProjectListView::project.isNull());
  EXPECT_ANY_THROW(connection->request("SELECT 1"));
}

// A selected project whose file goes away outside the program (removed, or
// renamed by another program) is no longer selected when the list is made
// again: the buttons that act on a selection would act on a file not there.
TEST_F(ProjectListViewTest, ASelectedProjectGoneFromTheFolderLeavesNothingSelected) {
  // One pass for a file that is deleted and one for a file that comes back under another name; the
  // second must not carry the selection over to "Gamma".
  for (bool renamed : {false, true}) {
    for (auto name : {"Alpha.quarnel", "Beta.quarnel"}) writeFile(documents / name, "");
    // A pass with renaming leaves this file behind. Removing an absent file is no error, so the
    // passes do not depend on their order.
    std::filesystem::remove(documents / "Gamma.quarnel");
    show();
    longPress("Alpha");
    ASSERT_TRUE(selectedMode()) << renamed;
    if (renamed)
      std::filesystem::rename(documents / "Alpha.quarnel", documents / "Gamma.quarnel");
    else
      std::filesystem::remove(documents / "Alpha.quarnel");
    screen->drawProjectsList();
    EXPECT_EQ(widgets(screen).item("selectedListProjectItem").get(), nullptr) << renamed;
    EXPECT_TRUE(browseMode()) << renamed;
    EXPECT_EQ(listed(), renamed ? (std::vector<std::string>{"Beta", "Gamma"}) : (std::vector<std::string>{"Beta"}));
    // No remaining row may be drawn as selected, which would happen if the selection had slid to a
    // neighbour.
    for (const auto& label : listed()) EXPECT_FALSE(row(label)->getLabel()->get_border()) << label;
    // The next pass builds a screen of its own, so this one is taken down here. The null pointer
    // tells TearDown() that nothing is left to clear.
    screen->clearProjectListView();
    screen = nullptr;
  }
}

TEST_F(ProjectListViewTest, ResizeLaysTheScreenOutAgainAndLongNamesPinTheButtons) {
  writeFile(documents / "Alpha.quarnel", "");
  show();
  const auto home = widgets(screen);
  // Both sizes differ from the 800 x 600 at the start and from each other, so each one makes the
  // screen lay itself out anew.
  for (auto [w, h] : {std::pair{1000, 500}, std::pair{640, 480}}) {
    app.window()->resize(w, h);
    app.stepFrames(1);
    EXPECT_NEAR(home.button("btnInfo")->get_x(), w - mm(6.7), 1e-9) << w;
    EXPECT_NEAR(home.button("btnAppSettings")->get_x(), w - mm(6.7) - mm(7), 1e-9) << w;
    EXPECT_NEAR(home.list("projectsList")->get_width(), w - mm(2), 1e-9) << w;
    EXPECT_NEAR(home.list("projectsList")->get_height(), h - mm(10) - mm(1), 1e-9) << w;
    EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha"}));
  }
  // The same size again does no work: the rows stay the ones there are.
  auto first = row("Alpha");
  // Sends the event without changing the window. The row must be the same object as before, which
  // shows that the list was not rebuilt.
  app.stage()->dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::RESIZE));
  EXPECT_EQ(row("Alpha"), first);

  clickButton(home.button("btnNewProject"));
  // The window is 640 wide since the last resize, and the buttons stop 0.1 mm short of its right
  // edge.
  double right = 640 - mm(0.1);
  // Two hundred letters are wider than the window, so the buttons cannot follow the end of the
  // text: Cancel stops at the right edge, OK stands 1 mm to its left, and the field takes the room
  // that remains.
  home.text("editField")->set_text(std::string(200, 'n'));
  home.text("editField")->dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::CHANGE));
  EXPECT_NEAR(home.button("btnCancel")->get_x() + home.button("btnCancel")->get_width(), right, 1e-9);
  EXPECT_NEAR(home.button("btnOk")->get_x(),
              home.button("btnCancel")->get_x() - mm(1) - home.button("btnOk")->get_width(), 1e-9);
  EXPECT_NEAR(home.text("editField")->get_width(), home.button("btnOk")->get_x() - mm(3), 1);
  home.text("editField")->set_text("short");
  home.text("editField")->dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::CHANGE));
  // With a short text OK follows the typing again, 7 mm past the end of the text, so the pinned
  // position is not kept.
  EXPECT_NEAR(home.button("btnOk")->get_x(),
              home.text("editField")->get_x() + home.text("editField")->get_textWidth() + mm(7), 1e-9);
  press(ESCAPE);
}

// A long list makes its rows' labels as they come into sight: scrolled by
// the wheel and by a drag to the middle and to the end, the rows on screen
// are those of their places, in order and drawn; a project at the end is
// selected by a long press and renamed as any other.
TEST_F(ProjectListViewTest, LongListMakesTheRowsThatComeIntoSight) {
  constexpr int COUNT = 500;
  auto nameOf = [](int i) {
    char name[16];
    // Padding to three digits makes byte order the same as number order, "P009" before "P010", so
    // names[i] is the label expected in row i.
    std::snprintf(name, sizeof name, "P%03d", i);
    return std::string(name);
  };
  std::vector<std::string> names;
  for (int i = 0; i < COUNT; ++i) names.push_back(nameOf(i));
  for (const auto& name : names) writeFile(documents / (name + ".quarnel"), "");
  show();
  auto& list = *widgets(screen).list("projectsList");
  ASSERT_EQ(list.numItems(), COUNT);
  // Reaches into the container directly, so that looking at a row does not go through the list's
  // own methods. The raw pointer is good only until the rows are rebuilt, so it is fetched anew on
  // each call.
  auto rowAt = [&](int i) { return static_cast<ui::list::ListItem*>(list.itemContainer->nmeChildren()[i].get()); };
  auto made = [&] {
    int n = 0;
    for (int i = 0; i < COUNT; ++i) n += !rowAt(i)->hasPendingContent();
    return n;
  };
  // The indexes of the rows meeting the list's area, each checked to be
  // shown, made, named for its place and right below the one before.
  auto onScreen = [&] {
    std::vector<int> shown;
    for (int i = 0; i < COUNT; ++i) {
      auto* r = rowAt(i);
      // Row positions move with the scrolling and are measured from the top of the list's area. A
      // row that only touches an edge is left out: at y -20 with a height of 20 its bottom is at
      // 0, so it is not on screen.
      if (r->get_y() + r->get_itemHeight() <= 0 || r->get_y() >= list.get_height()) continue;
      EXPECT_TRUE(r->get_visible()) << i;
      EXPECT_FALSE(r->hasPendingContent()) << i;
      // A missing label is skipped here so that the check does not follow a null pointer.
      if (r->getLabel()) {
        EXPECT_EQ(r->getLabel()->get_text(), names[i]);
      }
      if (!shown.empty()) {
        EXPECT_EQ(shown.back(), i - 1);
        EXPECT_NEAR(rowAt(i - 1)->get_y() + rowAt(i - 1)->get_itemHeight(), r->get_y(), 1e-6) << i;
      }
      shown.push_back(i);
    }
    // The callers take front() and back() of the result, which need at least one row.
    EXPECT_FALSE(shown.empty());
    return shown;
  };
  EXPECT_EQ(onScreen().front(), 0);
  // Fewer than 100 of the 500 rows may be made after the first frame.
  EXPECT_LT(made(), COUNT / 5) << "only the rows near the screen are made";

  // Whole pixels, as a pointer gives them.
  double x = std::floor(list.get_x() + 50), y = std::floor(list.get_y() + list.get_height() / 2);
  app.mouseMove(x, y);
  // Stops once the first row on screen is number 250 or later. The count only bounds the loop in
  // case the wheel does nothing. onScreen() runs its checks at each stop on the way, not just at
  // the end.
  for (int i = 0; i < COUNT && onScreen().front() < COUNT / 2; ++i) {
    app.wheel(-20);
    app.stepFrames(1);
  }
  ASSERT_GE(onScreen().front(), COUNT / 2);
  // A drag upward by about a third of the list moves the rows with it.
  auto middle = onScreen();
  // Ten moves of a thirtieth of the height make the third: a list 540 high gives steps of 18 and a
  // drag of 180. Rounding down keeps the pointer on whole pixels.
  double before = rowAt(middle.front())->get_y(), step = std::floor(list.get_height() / 30);
  app.mouseDown(x, y);
  for (int i = 1; i <= 10; ++i) app.mouseMove(x, y - i * step);
  app.mouseUp(x, y - 10 * step);
  app.stepFrames(1);
  // The row has moved by exactly the distance dragged, so nothing was added by the release or the
  // frame after it.
  EXPECT_NEAR(rowAt(middle.front())->get_y(), before - 10 * step, 1e-6);
  EXPECT_GT(onScreen().front(), middle.front());
  EXPECT_LT(made(), COUNT) << "the rows past the middle are not made yet";
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem"), nullptr) << "a drag selects nothing";

  for (int i = 0; i < COUNT && onScreen().back() < COUNT - 1; ++i) {
    app.wheel(-20);
    app.stepFrames(1);
  }
  ASSERT_EQ(onScreen().back(), COUNT - 1);
  auto* last = rowAt(COUNT - 1);
  // Aimed from the row object itself, whose y already includes the scrolling, instead of through
  // longPress(), which searches the list by label.
  double lastX = x, lastY = list.get_y() + last->get_y() + last->get_itemHeight() / 2;
  app.mouseDown(lastX, lastY);
  app.stepFrames(70);
  app.mouseUp(lastX, lastY);
  app.stepFrames(1);
  ASSERT_TRUE(selectedMode());
  ASSERT_EQ(widgets(screen).item("selectedListProjectItem").get(), last);
  EXPECT_TRUE(last->getLabel()->get_border());
  clickButton(widgets(screen).button("btnEdit"));
  EXPECT_EQ(widgets(screen).text("editField")->get_text(), nameOf(COUNT - 1));
  typeName("Zed");
  EXPECT_EQ(alertText(), "");
  EXPECT_TRUE(exists(documents / "Zed.quarnel"));
  EXPECT_FALSE(exists(documents / (nameOf(COUNT - 1) + ".quarnel")));
  // The rebuilt list keeps its place and the renamed project selected.
  names.back() = "Zed";
  // "Z" sorts after "P", so the renamed project stays in the last place and the expected names
  // need only their last entry changed. The list must also still be scrolled to its end.
  ASSERT_EQ(onScreen().back(), COUNT - 1);
  ASSERT_NE(widgets(screen).item("selectedListProjectItem"), nullptr);
  // The row is fetched again and not taken from the earlier pointer, since the rename rebuilt the
  // list.
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem").get(), rowAt(COUNT - 1));
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem")->data.toString(), "Zed.quarnel");
  ASSERT_NE(widgets(screen).item("selectedListProjectItem")->getLabel(), nullptr);
  EXPECT_EQ(widgets(screen).item("selectedListProjectItem")->getLabel()->get_text(), "Zed");
  EXPECT_TRUE(widgets(screen).item("selectedListProjectItem")->getLabel()->get_border());
}

// A project with an image and a script, opened as the home screen opens it.
class OpenedProjectTest : public ProjectListViewTest {
 protected:
  // The items are added through a separate connection, which is closed before the project is
  // opened the way the program does it. The static project is left open for the test, and the base
  // fixture's destructor closes it. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ProjectListViewTest::SetUp();
    show();
    screen->createProject("Alpha");
    auto path = (documents / "Alpha.quarnel").string();
    auto c = db::Sqlite::open(path);
    std::string png = qntest::readFixture(PNG_FIXTURE);
    c->request("INSERT INTO ProjectStructure (id, parentId, type, name, extension, content_type, flag) VALUES "
               "(10, -1, 1, 'picture', 'PNG', 'image/png', 0), (11, -1, 1, 'main', 'lua', 'text/plain', 1), "
               "(12, -1, 1, 'notes', 'bin', 'application/octet-stream', 0)");
    // The image is bound as a parameter because its bytes cannot stand in an SQL text; the two
    // short contents are plain literals.
    c->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (10, ?), (11, 'print(1)'), (12, 'x')",
               {rt::Dynamic::fromObject(rt::Bytes::ofString(png))});
    c->close();
    ProjectListView::project = screen->openProject("Alpha.quarnel");
    ASSERT_FALSE(ProjectListView::project.isNull());
  }
  static constexpr const char* PNG_FIXTURE = "e2e/home-first-start.png";
};

TEST_F(OpenedProjectTest, ImagesOpenInAPreviewWithoutOkAndOtherKindsStay) {
  // A type that is neither image nor script opens nothing, so the panel must still be closed
  // before the image is tried.
  screen->loadProjectItem(12, std::string("bin"), 0, std::string("application/octet-stream"));
  EXPECT_FALSE(ConfirmPanel::box().isOpen());
  // No content type is given, so the extension alone has to mark the item as an image, here in
  // capitals. The title shows it in small letters.
  screen->loadProjectItem(10, std::string("PNG"), 0, std::nullopt);
  ASSERT_TRUE(ConfirmPanel::box().isOpen());
  EXPECT_EQ(ConfirmPanel::box().titleField->get_text(), "Image: picture.png");
  EXPECT_EQ(ConfirmPanel::box().btnOk, nullptr);
  auto panel = ConfirmPanel::box().panelSprite;
  auto size = std::dynamic_pointer_cast<nme::text::TextField>(panel->getChildAt(0));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->get_text(), "Size: 800x600");
  auto holder = std::dynamic_pointer_cast<nme::display::Sprite>(panel->getChildAt(1));
  auto bitmap = std::dynamic_pointer_cast<nme::display::Bitmap>(holder->getChildAt(0));
  // Held by the test so that it can still be asked after the panel has gone. Closing must dispose
  // of the pixel data explicitly, not merely drop the panel's reference to it.
  auto data = bitmap->get_bitmapData();
  press(ENTER);
  EXPECT_TRUE(ConfirmPanel::box().isOpen()) << "Enter does nothing without OK";
  press(ESCAPE);
  EXPECT_FALSE(ConfirmPanel::box().isOpen());
  EXPECT_TRUE(data->nmeDisposed());
}

TEST_F(OpenedProjectTest, ScriptsOpenInTheEditScreen) {
  // Puts the project screen up in place of the home screen, as it is when a script is opened from
  // it. With the list gone, TearDown() has nothing to take down.
  screen->clearProjectListView();
  screen->projectView->switchToProjectView();
  screen->loadProjectItem(11, std::string("lua"), 1, std::string("text/plain"));
  EXPECT_EQ(screen->editView->scriptId, 11);
  EXPECT_EQ(screen->editView->flag, 1);
  EXPECT_FALSE(screen->projectView->isBuilt()) << "the project screen is down";
  screen->editView->clearEditMode();
}

// The helpers find the dialog's controls by their kind and their order among the panel's children,
// so the tests rely on that order.
class SettingsDialogTest : public ProjectListViewTest {
 protected:
  void open() {
    clickButton(widgets(screen).button("btnAppSettings"));
    ASSERT_TRUE(ConfirmPanel::box().isOpen());
  }
  // Only editable fields are collected, which leaves out captions and notes. In the application
  // settings the first is the UI scale and the second the editor font size.
  std::vector<std::shared_ptr<nme::text::TextField>> inputs() {
    std::vector<std::shared_ptr<nme::text::TextField>> out;
    auto panel = ConfirmPanel::box().panelSprite;
    for (int i = 0; i < panel->get_numChildren(); ++i)
      if (auto f = std::dynamic_pointer_cast<nme::text::TextField>(panel->getChildAt(i));
          f && f->get_type() == nme::text::TextFieldType::INPUT)
        out.push_back(f);
    return out;
  }
  // A point inside a button, on the stage.
  static std::pair<double, double> inside(const std::shared_ptr<ui::button::Button>& b) {
    // A dialog's button is placed relative to its parents, so its middle has to be converted to
    // stage coordinates before it can be clicked.
    auto p = b->localToGlobal(std::make_shared<nme::geom::Point>(b->get_width() / 2, b->get_height() / 2));
    return {p->x, p->y};
  }
  // Collects the buttons that sit directly in the panel: the three themes in the application
  // settings, or the three cloud systems in a project's settings.
  std::vector<std::shared_ptr<ui::button::Button>> toggles() {
    std::vector<std::shared_ptr<ui::button::Button>> out;
    auto panel = ConfirmPanel::box().panelSprite;
    for (int i = 0; i < panel->get_numChildren(); ++i)
      if (auto b = std::dynamic_pointer_cast<ui::button::Button>(panel->getChildAt(i))) out.push_back(b);
    return out;
  }
};

TEST_F(SettingsDialogTest, RefusedValuesChangeNothing) {
  show();
  std::string saved = fileBytes(storage / "qn_config.xml");
  struct Case {
    std::string scale, fontSize, alert;
  };
  // The numbers lie just outside the limits, and an empty text or a letter counts as out of range.
  // Where only the font size is wrong, the valid scale of 1.2 must not take effect either: both
  // values are checked before one is applied.
  for (const Case& c : {Case{"0.7499", "12", "UI scale incorrect!"}, Case{"1.31", "12", "UI scale incorrect!"},
                        Case{"", "12", "UI scale incorrect!"}, Case{"1.2", "9.99", "Editor font size incorrect!"},
                        Case{"1.2", "50.01", "Editor font size incorrect!"}, Case{"1.2", "x", "Editor font size incorrect!"}}) {
    open();
    auto fields = inputs();
    ASSERT_EQ(fields.size(), 2u);
    fields[0]->set_text(c.scale);
    fields[1]->set_text(c.fontSize);
    ConfirmPanel::okClick();
    EXPECT_EQ(alertText(), "App settings saving error: " + c.alert) << c.scale << " " << c.fontSize;
    EXPECT_EQ(Env::SCALE, 1) << c.scale << " " << c.fontSize;
    EXPECT_EQ(theme::Settings::EDITOR_FONT_SIZE, 12) << c.scale << " " << c.fontSize;
    EXPECT_EQ(fileBytes(storage / "qn_config.xml"), saved);
  }
}

// A size in force outside the range the dialog states (a file may hold any
// size) is offered brought into the range with a note that says so, OK
// saves that, and the size typed is refused as any size out of the range
// is. The first start's size is in the range already: no note for it.
TEST_F(SettingsDialogTest, ASizeInForceOutOfRangeIsOfferedInItWithANote) {
  struct Case {
    double inForce;
    std::string offered, note, saved;
  };
  show();
  for (const Case& c : {Case{9.92, "10", "9.92 in use is out of range", "10"},
                        Case{theme::Settings::defaultEditorFontSize(), "10", "", "10"},
                        Case{100, "50", "100 in use is out of range", "50"}, Case{12, "12", "", "12"}}) {
    // Set in memory only, after the pass before has saved its own value, so each case starts from
    // the size it names.
    theme::Settings::EDITOR_FONT_SIZE = c.inForce;
    open();
    ASSERT_EQ(inputs().size(), 2u);
    EXPECT_EQ(inputs()[1]->get_text(), c.offered) << c.inForce;
    // All matching texts are joined, so a second note would spoil the comparison, and an empty
    // string means there was none.
    std::string notes;
    auto panel = ConfirmPanel::box().panelSprite;
    for (int i = 0; i < panel->get_numChildren(); ++i)
      if (auto f = std::dynamic_pointer_cast<nme::text::TextField>(panel->getChildAt(i));
          f && f->get_text().find("out of range") != std::string::npos) {
        notes += f->get_text();
        EXPECT_LE(f->get_x() + f->get_width(), mm(80)) << "the note stands within the dialog's width";
        EXPECT_NEAR(f->get_y(), inputs()[1]->get_y(), 0.01) << "the note stands beside the field";
      }
    EXPECT_EQ(notes, c.note) << c.inForce;
    ConfirmPanel::okClick();
    EXPECT_EQ(alertText(), "") << c.inForce;
    auto conf = rt::Xml::parse(fileBytes(storage / "qn_config.xml"))->firstElement();
    EXPECT_EQ(conf->get("editorFontSize"), c.saved) << c.inForce;
    // Compared as text, in the form the number has in the file, so the size in force and the saved
    // one must agree.
    EXPECT_EQ(rt::NumberText::floatToString(theme::Settings::EDITOR_FONT_SIZE), c.saved) << c.inForce;
  }
  // Typed, the first start's size is refused like 9.99.
  std::string saved = fileBytes(storage / "qn_config.xml");
  open();
  inputs()[1]->set_text("9.92");
  ConfirmPanel::okClick();
  EXPECT_EQ(alertText(), "App settings saving error: Editor font size incorrect!");
  EXPECT_EQ(fileBytes(storage / "qn_config.xml"), saved);
}

TEST_F(SettingsDialogTest, AcceptedValuesAreRoundedSavedAndRebuildTheScreen) {
  show();
  open();
  auto fields = inputs();
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->get_text(), "1");
  // The letter after the number is ignored and the scale is rounded to four decimals, 1.23456 to
  // 1.2346. The font size is rounded to two, 12.345 to 12.35.
  fields[0]->set_text("1.23456x");
  fields[1]->set_text("12.345");
  auto themes = toggles();
  ASSERT_EQ(themes.size(), 3u);
  EXPECT_TRUE(themes[0]->toggle);
  auto [x0, y0] = inside(themes[0]);
  // The themes work as a group with exactly one on: clicking the one that is on does not turn it
  // off, and clicking another moves the choice there.
  click(x0, y0);
  EXPECT_TRUE(themes[0]->toggle) << "the theme that is on stays on";
  auto [x2, y2] = inside(themes[2]);
  click(x2, y2);
  EXPECT_TRUE(themes[2]->toggle);
  EXPECT_FALSE(themes[0]->toggle);
  // Keeping this pointer stops the old list from being freed, so a new list cannot get the same
  // address and the comparison below is reliable.
  auto oldList = widgets(screen).list("projectsList");
  press(ENTER);
  EXPECT_FALSE(ConfirmPanel::box().isOpen());
  EXPECT_EQ(Env::SCALE, 1.2346);
  EXPECT_EQ(theme::Settings::EDITOR_FONT_SIZE, 12.35);
  EXPECT_EQ(theme::Theme::THEME_ID, 2);
  EXPECT_NE(widgets(screen).list("projectsList"), oldList);
  EXPECT_EQ(app.stage()->color, 0xFFFFFFu);
  auto conf = rt::Xml::parse(fileBytes(storage / "qn_config.xml"))->firstElement();
  EXPECT_EQ(conf->get("uiscale"), "1.2346");
  EXPECT_EQ(conf->get("editorFontSize"), "12.35");
  EXPECT_EQ(conf->get("themeid"), "2");
}

TEST_F(SettingsDialogTest, CloudSystemChosenIsStoredInTheProject) {
  show();
  screen->createProject("Alpha");
  screen->drawProjectsList();
  // Opens and closes its own connection on each call, so it reads what was saved in the file.
  auto stored = [&] {
    auto connection = db::Sqlite::open((documents / "Alpha.quarnel").string());
    int id = connection->request("SELECT defaultCloudSystemId FROM ProjectConfiguration")->next().get(
        "defaultCloudSystemId").asInt();
    connection->close();
    return id;
  };
  longPress("Alpha");
  // A new project starts with system 1, so choosing 3 and then 2 is a real change each time. The
  // second pass also shows that the dialog opens on the choice saved by the first.
  for (int choose : {3, 2}) {
    clickButton(widgets(screen).button("btnSettings"));
    ASSERT_TRUE(waitForBusy());
    ASSERT_TRUE(ConfirmPanel::box().isOpen());
    EXPECT_EQ(ConfirmPanel::box().titleField->get_text(), "Settings: Alpha");
    auto systems = toggles();
    ASSERT_EQ(systems.size(), 3u);
    int on = 0;
    // Each button's name is the id of its system as a number. If none were on, the result would
    // stay 0 and fail the comparison.
    for (auto& t : systems)
      if (t->toggle) on = std::stoi(t->get_name());
    EXPECT_EQ(on, stored());
    // The buttons stand in the order of the ids, which begin at 1, so system 3 is the button at
    // index 2.
    auto [cx, cy] = inside(systems[choose - 1]);
    click(cx, cy);
    press(ENTER);
    EXPECT_EQ(stored(), choose);
    // The dialog needs the project's database only while it is up; after saving, no project is
    // left open.
    EXPECT_TRUE(ProjectListView::project.isNull());
  }
}

}  // namespace

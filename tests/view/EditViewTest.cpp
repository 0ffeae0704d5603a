#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "editor/JavaScriptEditor.h"
#include "editor/LuaEditor.h"
#include "editor/XmlEditor.h"
#include "db/Sqlite.h"
#include "nme/app/Application.h"
#include "nme/app/MainLoop.h"
#include "nme/display/Stage.h"
#include "nme/text/TextField.h"
#include "nme/ui/Keyboard.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "support/TestUtil.h"
#include "support/ViewProbe.h"
#include "ui/window/Confirm.h"
#include "view/ViewTestSupport.h"

namespace {

using nme::app::Headless;
using viewtest::ViewTest;

using EditViewTest = ViewTest;

// Compares the exact dynamic type, which a dynamic_cast would not: an editor of a derived class
// does not pass as editor::Editor. The null check comes first, since typeid of a null pointer's
// target throws.
template <class E>
bool is(const editor::EditorPtr& e) {
  return e && typeid(*e) == typeid(E);
}

// Listeners of other parts of the program on the shared stage (the main
// class saves on deactivation and on close); the view must leave them.
std::size_t othersListen(nme::display::Stage& stage) {
  stage.addEventListener("deactivate", [](nme::events::Event&) {});
  stage.addEventListener("close", [](nme::events::Event&) {});
  stage.addEventListener("keyDown", [](nme::events::Event&) {});
  return uitest::allListeners(stage);
}

TEST_F(EditViewTest, EachKindOpensInItsEditorWithItsTitleAndLfText) {
  const std::size_t others = othersListen(*app.stage());
  struct Case {
    int id;
    std::function<bool(const editor::EditorPtr&)> kind;
    std::string title;
    std::string text;
  };
  // The .txt and .png rows must give the plain Editor itself and no subclass. The image's bytes
  // simply appear as text.
  std::vector<Case> cases = {
      {10, is<editor::LuaEditor>, "main.lua", "print('hello')\nprint('two')\n"},
      {12, is<editor::JavaScriptEditor>, "page.js", "var a = 1;\n"},
      {13, is<editor::Editor>, "notes.txt", ""},
      {14, is<editor::XmlEditor>, "data.xml", "<a x='1'/>\n"},
      {17, is<editor::Editor>, "photo.png", "PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    open(c.id);
    ASSERT_TRUE(view->currentInstance && view->currentInstance->editor);
    EXPECT_TRUE(c.kind(view->currentInstance->editor));
    EXPECT_EQ(ed().get_text(), c.text);
    EXPECT_EQ(*view->currentInstance->title, c.title);
    EXPECT_EQ(widgets(view).text("titleTxt")->get_text(), c.title);
    EXPECT_EQ(ed().get_parent(), app.stage()) << "the editor lies on the stage";
    EXPECT_EQ(app.stage()->getChildIndex(view->currentInstance->editor), 0) << "below the rest of the screen";
    // Also drops the files kept open, so that the next case builds its editor from the database.
    view->clearEditMode(true);
    EXPECT_EQ(uitest::allListeners(*app.stage()), others);
    EXPECT_TRUE(view->quickScriptMap.empty());
  }
}

TEST_F(EditViewTest, AMissingFileFailsWithTheStartScriptMessage) {
  const std::size_t others = othersListen(*app.stage());
  // No item has this id. The view must come out unbuilt and report back once, instead of staying
  // half open.
  view->scriptId = 99;
  view->switchToEditMode();
  EXPECT_TRUE(ui::window::Alert::box().isOpen());
  EXPECT_EQ(ui::window::Alert::box().messageField->get_text(), "Can't find project start script");
  EXPECT_FALSE(view->isBuilt());
  EXPECT_EQ(backs, 1) << "back to the project view";
  // Removed before the count, so that only what the view left on the stage could change it.
  ui::window::Alert::destroy();
  EXPECT_EQ(uitest::allListeners(*app.stage()), others);
}

TEST_F(EditViewTest, StoredMarkersToggleTheirLines) {
  // Each number toggles the marker of the line holding that character. The first line has 15
  // characters with its break, so 5 falls in it and 17 in the second line: 5 switches on, 5
  // switches off, and 17 remains.
  connection->request("UPDATE ProjectStructure SET markers='5,x,5,17' WHERE id=10");
  open(10);
  auto markers = ed().getCharIndexMarkers();
  ASSERT_EQ(markers.size(), 1u) << "5 twice leaves its line unmarked; x is skipped";
  EXPECT_EQ(ed().getLineIndexOfChar(markers[0]), ed().getLineIndexOfChar(17));
}

TEST_F(EditViewTest, TypingMarksTheFileChangedAndSavingWritesItOnce) {
  sql("CREATE TABLE writes (n INTEGER)");
  sql("INSERT INTO writes VALUES (0)");
  // Counts updates of the content in the database itself, so a save that writes without need shows
  // even when the text is the same.
  sql("CREATE TRIGGER counted AFTER UPDATE ON ProjectStructureContent BEGIN "
      "UPDATE writes SET n = n + 1; END");
  open(10, 1);
  // Half transparent means there is nothing to save; the button becomes opaque with the first
  // change.
  EXPECT_EQ(widgets(view).button("btnSave")->get_alpha(), 0.5);
  focusEditor();
  ed().setSelection(0, 0);
  app.typeText("x = 1\n");
  app.stepFrames(1);
  EXPECT_TRUE(view->isChanged);
  EXPECT_EQ(widgets(view).text("titleTxt")->get_text(), "*main.lua");
  EXPECT_EQ(widgets(view).button("btnSave")->get_alpha(), 1);

  ctrl('s');
  EXPECT_FALSE(view->isChanged);
  EXPECT_EQ(widgets(view).text("titleTxt")->get_text(), "main.lua");
  EXPECT_EQ(widgets(view).button("btnSave")->get_alpha(), 0.5);
  EXPECT_EQ(content(10), "x = 1\nprint('hello')\nprint('two')\n");
  EXPECT_EQ(sql("SELECT markers FROM ProjectStructure WHERE id=10").toString(), "");
  EXPECT_FALSE(sql("SELECT modified FROM ProjectStructure WHERE id=10").isNull());
  EXPECT_FALSE(sql("SELECT modified_localtime FROM ProjectStructure WHERE id=10").isNull());

  // Two ways to save, the button and the loss of the window's focus, are tried on an unchanged
  // file.
  view->saveClick();
  app.stage()->dispatchEvent(std::make_shared<nme::events::Event>("deactivate"));
  EXPECT_EQ(sql("SELECT n FROM writes").asInt(), 1) << "nothing changed since: no SQL";

  ed().switchMarker(0);
  // With "x = 1" and its break before it, character 20 is the break that ends the second line, so
  // the two markers lie on different lines. That is why one comma is expected in the stored list.
  ed().switchMarker(20);
  ed().replaceText(0, 0, "-- ");
  app.stage()->dispatchEvent(std::make_shared<nme::events::Event>("deactivate"));
  EXPECT_EQ(sql("SELECT n FROM writes").asInt(), 2) << "losing the focus saves";
  std::string markers = sql("SELECT markers FROM ProjectStructure WHERE id=10").toString();
  EXPECT_EQ(markers.find(' '), std::string::npos);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), ','), 1) << markers;
}

// A failing statement, and a failing COMMIT, leave the database as it was,
// show the alert and keep the text; the next save goes through.
TEST_F(EditViewTest, AFailedSaveRollsBackKeepsTheChangeAndALaterSaveSucceeds) {
  struct Case {
    std::string name;
    std::vector<std::string> breakIt;
    std::vector<std::string> mendIt;
  };
  // The first trigger refuses the update of markers, so content written before it in the same save
  // has to be undone. In the second case every statement succeeds: the child row without a parent
  // is checked only at COMMIT, because the key is deferred, and the COMMIT itself fails.
  std::vector<Case> cases = {
      {"second update fails",
       {"CREATE TRIGGER refuse BEFORE UPDATE OF markers ON ProjectStructure "
        "BEGIN SELECT RAISE(ABORT, 'no'); END"},
       {"DROP TRIGGER refuse"}},
      {"commit fails",
       {"PRAGMA foreign_keys=ON", "CREATE TABLE parent (id INTEGER PRIMARY KEY)",
        "CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE "
        "INITIALLY DEFERRED)",
        "CREATE TRIGGER dangling AFTER UPDATE ON ProjectStructureContent BEGIN "
        "INSERT INTO child VALUES (7); END"},
       {"DROP TRIGGER dangling"}},
  };
  // Opened once for both cases, so the second starts from the text that the first finally saved.
  open(10, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& s : c.breakIt) sql(s);
    std::string before = content(10);
    ed().replaceText(0, 0, "-- " + c.name + "\n");
    ASSERT_TRUE(view->isChanged);
    ctrl('s');
    EXPECT_TRUE(alertShown("Save project error"));
    // Without this, the check after the retry would find the alert of the failed attempt.
    ui::window::Alert::destroy();
    EXPECT_EQ(content(10), before) << "rolled back";
    EXPECT_TRUE(view->isChanged);
    EXPECT_EQ(widgets(view).text("titleTxt")->get_text(), "*main.lua");
    EXPECT_EQ(widgets(view).button("btnSave")->get_alpha(), 1);
    for (const auto& s : c.mendIt) sql(s);
    view->saveClick();
    EXPECT_FALSE(alertShown("Save project error"));
    EXPECT_FALSE(view->isChanged);
    EXPECT_EQ(content(10), ed().get_text());
  }
}

TEST_F(EditViewTest, ASaveThatCannotBeginLeavesAnotherOperationsTransactionAlone) {
  open(10, 1);
  std::string before = content(10);
  // Another operation on the same connection is in the middle of its work.
  sql("BEGIN TRANSACTION");
  sql("UPDATE ProjectStructure SET name='renamed' WHERE id=10");
  ed().replaceText(0, 0, "-- changed\n");
  // SQLite refuses a BEGIN inside an open transaction, so this save fails at its first step. It
  // must not answer with a ROLLBACK, which would throw away the other operation's rename.
  ctrl('s');
  EXPECT_TRUE(alertShown("Save project error"));
  ui::window::Alert::destroy();
  EXPECT_TRUE(view->isChanged);
  EXPECT_EQ(content(10), before);
  // Its transaction is still open, with its change, until it commits.
  EXPECT_EQ(sql("SELECT name FROM ProjectStructure WHERE id=10").toString(), "renamed");
  sql("COMMIT");
  EXPECT_EQ(sql("SELECT name FROM ProjectStructure WHERE id=10").toString(), "renamed");
  // With the other transaction committed, the same change is saved without being typed again.
  view->saveClick();
  EXPECT_FALSE(view->isChanged);
  EXPECT_EQ(content(10), ed().get_text());
}

// Tells whether a close was accepted. The tests ask for it with app.quit() and step a frame before
// they look.
bool quitting() { return nme::app::Application::loop()->quitting(); }

// Closing the window with a change that cannot be saved keeps the window
// once, with an alert that says why and what a second close does; closing
// again while it is shown quits without the change.
TEST_F(EditViewTest, AChangeThatCannotBeSavedKeepsTheWindowOnClose) {
  open(10, 1);
  sql("CREATE TRIGGER refuse BEFORE UPDATE OF markers ON ProjectStructure BEGIN SELECT RAISE(ABORT, 'read-only'); END");
  std::string before = content(10);
  ed().replaceText(0, 0, "-- kept\n");
  // The first alert is dismissed, so the second close is refused just like the first. The second
  // alert stays open, and that is what lets the third close through.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    app.quit();
    app.stepFrames(1);
    ASSERT_FALSE(quitting());
    ASSERT_TRUE(alertShown("Can't save main.lua"));
    std::string message = ui::window::Alert::box().messageField->get_text();
    // These words come from the trigger's RAISE, so the alert must carry the database's own
    // reason.
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_NE(message.find("window stays open"), std::string::npos) << message;
    EXPECT_TRUE(view->isChanged);
    // Dismissed: the next close asks again.
    if (attempt == 0) ui::window::Alert::destroy();
  }
  app.quit();
  app.stepFrames(1);
  EXPECT_TRUE(quitting());
  EXPECT_EQ(content(10), before);
}

// A save that fails for a cause the user can mend says that cause first,
// in words, then SQLite's text; the statement goes to the log only. A
// read-only file (opened read-only; with its mode too where the tests do
// not run as root, whom modes do not stop) and a full disk (the file may
// grow no further), on a save and on the close that tries one.
TEST_F(EditViewTest, AFailedSaveLeadsWithItsCauseInWords) {
  std::vector<std::string> log;
  // The handler keeps every trace line in the local log, where the statement is expected, while
  // the alert must not show it.
  rt::setTraceHandler([&log](const rt::Dynamic& v, const rt::PosInfos&) { log.push_back(v.toString()); });
  std::string file = dir_.path("p.quarnel");
  // Replaces the fixture's connection and the shared one together, so that the view and the test's
  // own queries work on the same file in the same mode.
  auto reopen = [&](const std::string& path) {
    connection->close();
    connection = std::make_shared<db::SqliteConnection>(path);
    hlua::DefaultLuaVars::set_connection(connection);
  };
  struct Case {
    std::string name;
    std::function<void()> breakIt, mendIt;
    std::string lead;
  };
  const std::string readOnly = "The project file is read-only: the change was not saved.\n\n(SQLite: attempt to "
                               "write a readonly database)";
  std::vector<Case> cases = {
      {"opened read-only", [&] { reopen("file:" + file + "?mode=ro"); }, [&] { reopen(file); }, readOnly},
      {"disk full",
       [&] {
         // Holding the limit at the present page count stops the file from growing. The limit
         // belongs to the connection and not to the file, so reopening lifts it.
         int pages = sql("PRAGMA page_count").asInt();
         sql("PRAGMA max_page_count=" + std::to_string(pages));
       },
       [&] { reopen(file); },
       "The disk is full: the change was not saved.\n\n(SQLite: database or disk is full)"},
  };
  if (::geteuid() != 0)
    cases.push_back({"mode 0444",
                     [&] {
                       // The mode is changed before reopening, because a file already open for
                       // writing keeps that access whatever its mode becomes.
                       std::filesystem::permissions(file, std::filesystem::perms::owner_read);
                       reopen(file);
                     },
                     [&] {
                       std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
                       reopen(file);
                     },
                     readOnly});
  open(10, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakIt();
    std::string before = content(10);
    // More than the file's free pages hold.
    ed().replaceText(0, 0, "-- " + c.name + std::string(20000, '-') + "\n");
    // Keeps only the lines of the save that follows.
    log.clear();
    ctrl('s');
    ASSERT_TRUE(alertShown("Save project error"));
    std::string message = ui::window::Alert::box().messageField->get_text();
    // The alert is compared as a whole, so the statement cannot have slipped in; the log is
    // searched for it below.
    EXPECT_EQ(message, c.lead);
    std::string logged;
    for (const auto& l : log) logged += l + "\n";
    EXPECT_NE(logged.find("Save project error: Error while executing UPDATE ProjectStructureContent SET content=?"),
              std::string::npos)
        << logged;
    ui::window::Alert::destroy();
    EXPECT_TRUE(view->isChanged);
    // Closing the window tries the save again and says the same.
    app.quit();
    app.stepFrames(1);
    ASSERT_TRUE(alertShown("Can't save main.lua"));
    message = ui::window::Alert::box().messageField->get_text();
    // A search limited to position 0 is a test for a prefix: the same cause first, then the note
    // about the window.
    EXPECT_EQ(message.rfind(c.lead + "\n\nThe window stays open", 0), 0u) << message;
    ui::window::Alert::destroy();
    c.mendIt();
    EXPECT_EQ(content(10), before);
    view->saveClick();
    EXPECT_FALSE(alertShown("Save project error"));
    EXPECT_FALSE(view->isChanged);
  }
  // The handler refers to the local log, so it has to go before log does.
  rt::setTraceHandler(nullptr);
}

// The project file renamed over (another file now has its name) or removed
// while it is open: the save fails, and the alert says the file was moved
// or removed rather than only that the database is read-only.
class ProjectFileGoneTest : public EditViewTest {
 protected:
  // Edits the open file, takes its name away in one of two ways and saves. The connection still
  // has the first file open, so the loss can only be noticed by looking at the name again.
  void saveAfter(bool removed) {
    open(10, 1);
    focusEditor();
    ed().setSelection(0, 0);
    app.typeText("-- edit\n");
    app.stepFrames(1);
    std::string file = dir_.path("p.quarnel");
    if (removed) {
      // On POSIX systems this removes only the name; the file lives on for as long as the
      // connection holds it open.
      std::filesystem::remove(file);
    } else {
      // The copy has the same content, so only the file's identity differs after the rename, and
      // nothing in the data gives the exchange away.
      std::filesystem::copy_file(file, file + ".other");
      std::filesystem::rename(file + ".other", file);
    }
    ctrl('s');
    ASSERT_TRUE(alertShown("Save project error"));
    std::string message = ui::window::Alert::box().messageField->get_text();
    EXPECT_EQ(message.rfind("The project file was moved or removed while it was open: the change was not saved.\n\n"
                            "(SQLite: attempt to write a readonly database: the file " + file +
                                " was moved or removed while it was open)",
                            0),
              0u)
        << message;
    // The statement that failed is not for the user and must not be in the alert.
    EXPECT_EQ(message.find("UPDATE"), std::string::npos) << message;
    EXPECT_TRUE(view->isChanged);
  }
};

TEST_F(ProjectFileGoneTest, RenamedOver) { saveAfter(false); }
TEST_F(ProjectFileGoneTest, Removed) { saveAfter(true); }

// A run started while the change could not be saved keeps it too: closing
// the window during the run is refused in the same way.
TEST_F(EditViewTest, AChangeThatCannotBeSavedKeepsTheWindowOnCloseDuringARun) {
  open(10, 1);
  sql("CREATE TRIGGER refuse BEFORE UPDATE OF markers ON ProjectStructure BEGIN SELECT RAISE(ABORT, 'read-only'); END");
  ed().replaceText(0, 0, "-- kept\n");
  // The save before the run fails, yet the script is run with the editor's text and the view is
  // taken down with the change still unsaved.
  view->runHandler();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(view->isBuilt());
  // Clears the alert of that failed save, so that the one found below can only come from the
  // close.
  ui::window::Alert::destroy();
  app.quit();
  app.stepFrames(1);
  EXPECT_FALSE(quitting());
  EXPECT_TRUE(alertShown("Can't save main.lua"));
}

// Another window on the same project saved the file after this editor read
// it: a save asks before it overwrites, whether that window changed the
// modification time or (within the same second) only the content.
TEST_F(EditViewTest, ASaveAsksBeforeOverwritingWhatAnotherWindowSaved) {
  open(10, 1);
  // A second connection to the same file plays the other window.
  auto other = db::Sqlite::open(dir_.path("p.quarnel"));
  struct Case {
    std::string name, sql;
  };
  // The second case leaves the modification time alone, so a check of the time by itself would
  // miss it; the content has to be compared as well.
  for (const auto& c : std::vector<Case>{
           {"time and content", "UPDATE ProjectStructure SET modified='2030-01-01 00:00:00' WHERE id=10"},
           {"content only", ""},
       }) {
    SCOPED_TRACE(c.name);
    other->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=10",
                   rt::makeArray({std::string("other window: " + c.name)}));
    if (!c.sql.empty()) other->request(c.sql);
    ed().replaceText(0, 0, "-- mine\n");
    ctrl('s');
    auto& confirm = ui::window::Confirm::box();
    ASSERT_TRUE(confirm.isOpen());
    EXPECT_NE(confirm.titleField->get_text().find("Changed elsewhere"), std::string::npos);
    EXPECT_EQ(content(10), "other window: " + c.name) << "nothing overwritten unasked";
    EXPECT_TRUE(view->isChanged);
    // Cancelling keeps both sides: the database has the other text and the editor its change. The
    // next save therefore has to ask again.
    ui::window::Confirm::cancelClick();
    app.stepFrames(1);
    EXPECT_EQ(content(10), "other window: " + c.name);
    ctrl('s');
    ASSERT_TRUE(confirm.isOpen());
    ui::window::Confirm::okClick();
    // The outcome of the answer is read after a frame has passed.
    app.stepFrames(1);
    EXPECT_FALSE(view->isChanged);
    EXPECT_EQ(content(10), ed().get_text());
    // Its own save is no one else's: the next one goes through unasked.
    ed().replaceText(0, 0, "-- again\n");
    // The view must now remember what it wrote itself. Otherwise it would take its own last save
    // for another window's and ask here.
    ctrl('s');
    EXPECT_FALSE(confirm.isOpen());
    EXPECT_EQ(content(10), ed().get_text());
  }
  // On close the question keeps the window until it is answered.
  other->request("UPDATE ProjectStructureContent SET content='late' WHERE content_id=10");
  ed().replaceText(0, 0, "-- last\n");
  app.quit();
  app.stepFrames(1);
  ASSERT_FALSE(quitting());
  ASSERT_TRUE(ui::window::Confirm::box().isOpen());
  EXPECT_EQ(content(10), "late");
  // The answer saves the file but is not relied on to close the window; a further quit does that,
  // now with nothing left to save.
  ui::window::Confirm::okClick();
  app.stepFrames(1);
  app.quit();
  app.stepFrames(1);
  EXPECT_TRUE(quitting());
  EXPECT_EQ(content(10), ed().get_text());
  other->close();
}

TEST_F(EditViewTest, CopyCutAndPasteGoThroughTheClipboardByCharacters) {
  connection->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=12",
                      rt::makeArray({std::string("héllo wörld")}));
  open(12);
  view->editTabClick();
  struct Case {
    int begin, end;
    std::string copied;
  };
  // Positions count characters, not bytes. The text has 11 characters in 13 bytes of UTF-8, so 6
  // to 11 is the last word and 1 to 4 is the é with two letters. Counted in bytes, both would be
  // cut wrongly.
  for (const auto& c : std::vector<Case>{{6, 11, "wörld"}, {1, 4, "éll"}, {0, 1, "h"}}) {
    ed().setSelection(c.begin, c.end);
    // Brings the buttons up to date with the new selection, which makes copying possible again;
    // copying then dims the button to 0.5.
    view->updateEditTabButtons();
    view->copyClick();
    EXPECT_EQ(view->clipboard->getData(nme::desktop::ClipboardFormats::TEXT_FORMAT).toString(), c.copied);
    EXPECT_EQ(widgets(view).button("btnCopy")->get_alpha(), 0.5);
  }
  // Puts a foreign text on the clipboard, so that a second copy would be seen if it wrote
  // anything.
  view->clipboard->setData(nme::desktop::ClipboardFormats::TEXT_FORMAT, std::string("other"));
  view->copyClick();
  EXPECT_EQ(view->clipboard->getData(nme::desktop::ClipboardFormats::TEXT_FORMAT).toString(), "other")
      << "a second copy of the same selection is ignored";

  ed().setSelection(1, 4);
  view->cutClick();
  EXPECT_EQ(ed().get_text(), "ho wörld");
  EXPECT_EQ(view->clipboard->getData(nme::desktop::ClipboardFormats::TEXT_FORMAT).toString(), "éll");
  view->undoClick();
  EXPECT_EQ(ed().get_text(), "héllo wörld");
  // Redone because the paste below starts from the text without the three letters.
  view->redoClick();
  EXPECT_EQ(ed().get_text(), "ho wörld");

  // The paste replaces the selected "ho" with the letters cut before.
  ed().setSelection(0, 2);
  view->pasteClick();
  EXPECT_EQ(ed().get_text(), "éll wörld");
  view->updateEditTabButtons();
  EXPECT_TRUE(widgets(view).button("btnPaste")->get_visible());
  EXPECT_TRUE(widgets(view).button("btnUndo")->get_visible());
  EXPECT_EQ(widgets(view).button("btnPaste")->get_x(),
            widgets(view).button("btnRedo")->get_x() + widgets(view).button("btnRedo")->get_width() + mm(1));

  // A row of the overlay list puts its path on the clipboard when it has a use.
  view->libListSelect(rt::makeRecord({{"path", std::string("lib/a.lua")}}));
  EXPECT_EQ(view->clipboard->getData(nme::desktop::ClipboardFormats::TEXT_FORMAT).toString(), "éll");
  // Having the field is what counts, not its value: with use set to false the path is still
  // copied, while the row without the field left the clipboard alone.
  view->libListSelect(rt::makeRecord({{"use", false}, {"path", std::string("lib/a.lua")}}));
  EXPECT_EQ(view->clipboard->getData(nme::desktop::ClipboardFormats::TEXT_FORMAT).toString(), "lib/a.lua");
}

TEST_F(EditViewTest, SearchMarksEveryMatchIgnoringCaseAndClosesWithEscape) {
  connection->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=12",
                      rt::makeArray({std::string("ab\nAB (x*)\nAb\nnone")}));
  open(12);
  ctrl('f');
  EXPECT_TRUE(widgets(view).text("searchField")->get_visible());
  EXPECT_FALSE(widgets(view).sprite("navBar")->get_visible());
  EXPECT_EQ(widgets(view).text("titleTxt")->get_text(), "Search");
  // Each match is outlined by a stroke on the stage's own graphics, so counting strokes counts
  // matches.
  auto marks = [&] {
    return uitest::items(*app.stage()->get_graphics(), nme::display::Graphics::Item::StrokeItem).size();
  };
  struct Case {
    std::string text;
    std::size_t marks;
  };
  // The second text would mean something else as a regular expression; one match shows that it is
  // taken literally. The last one also has to clear the marks of the search before it.
  for (const auto& c : std::vector<Case>{{"ab", 3}, {"(x*)", 1}, {"zzz", 0}}) {
    SCOPED_TRACE(c.text);
    widgets(view).text("searchField")->set_text(c.text);
    // The test sends the change event itself after setting the text from code.
    widgets(view).text("searchField")->dispatchEvent(std::make_shared<nme::events::Event>("change"));
    settle();
    EXPECT_EQ(marks(), c.marks);
  }
  // Escape closes the search and empties the field too, so no marks stay behind.
  press(nme::ui::Keyboard::ESCAPE);
  EXPECT_FALSE(widgets(view).text("searchField")->get_visible());
  EXPECT_EQ(widgets(view).text("searchField")->get_text(), "");
  EXPECT_TRUE(widgets(view).sprite("navBar")->get_visible());
  EXPECT_EQ(marks(), 0u);
}

TEST_F(EditViewTest, RunSavesHandsTheScriptOverAndComingBackKeepsTheEditor) {
  const std::size_t others = othersListen(*app.stage());
  struct Case {
    int flag;
    bool console;
  };
  // The console is expected where the flag's bit of value 2 is clear, as in 1 and 5, and not in 3
  // and 7.
  for (const auto& c : std::vector<Case>{{1, true}, {3, false}, {5, true}, {7, false}}) {
    SCOPED_TRACE(c.flag);
    runs.clear();
    open(10, c.flag);
    ASSERT_TRUE(widgets(view).button("btnRun"));
    ed().replaceText(0, 0, "-- f\n");
    click(widgets(view).button("btnRun")->get_x() + 5, widgets(view).button("btnRun")->get_y() + 5);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].console, c.console);
    EXPECT_EQ(runs[0].text, ed().get_text());
    EXPECT_EQ(content(10), ed().get_text()) << "saved before the run";
    EXPECT_FALSE(view->isBuilt());
    EXPECT_EQ(uitest::allListeners(*app.stage()), others + 1) << "only the close guard stays while its files are open";
    EXPECT_EQ(ed().get_parent(), nullptr);

    // Back from the run: the same editor, history and all, without SQL.
    sql("DELETE FROM ProjectStructureContent WHERE content_id=10");
    auto editorBefore = view->currentInstance->editor;
    // The content row was deleted above, so the text and its undo history can only come from the
    // instance kept during the run.
    view->switchToEditMode();
    EXPECT_EQ(view->currentInstance->editor, editorBefore);
    EXPECT_TRUE(ed().hasUndo());
    ed().undo();
    EXPECT_EQ(ed().get_text().rfind("-- f\n", 0), std::string::npos);
    // Drops the kept instance, so that the next case reads the row inserted below.
    view->clearEditMode(true);
    sql("INSERT INTO ProjectStructureContent (content_id, content) VALUES (10, "
        "'print(1)')");
  }
}

TEST_F(EditViewTest, ShortcutsActOnlyWhereTheyApply) {
  open(12);  // not runnable
  EXPECT_FALSE(widgets(view).button("btnRun"));
  EXPECT_FALSE(widgets(view).button("btnQuickAccess"));
  // With neither Run nor quick access in the bar, Save takes the first place.
  EXPECT_EQ(widgets(view).button("btnSave")->get_x(), mm(1));
  ctrl('r');
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(view->isBuilt());

  // Returns whether the event was stopped, that is, whether a shortcut consumed it. Keys the view
  // has no use for must pass on to others.
  auto keyDown = [&](int keyCode, bool command) {
    auto e = std::make_shared<nme::events::KeyboardEvent>("keyDown", true, false, 0, keyCode, 0, command);
    app.stage()->dispatchEvent(e);
    return e->nmeIsStopped();
  };
  EXPECT_FALSE(keyDown(nme::ui::Keyboard::ESCAPE, false)) << "Escape with nothing open is not consumed";
  EXPECT_FALSE(keyDown('Q', true)) << "other Command keys pass";

  // Back while the file cannot be saved keeps the screen and the text.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON ProjectStructureContent BEGIN SELECT RAISE(ABORT, 'no'); END");
  ed().replaceText(0, 0, "x");
  // Going back saves first. When that fails, the view must stay built, because leaving would lose
  // the text.
  ctrl('e');
  EXPECT_TRUE(alertShown("Save project error"));
  ui::window::Alert::destroy();
  EXPECT_EQ(backs, 0);
  ASSERT_TRUE(view->isBuilt());
  EXPECT_EQ(ed().get_text(), "xvar a = 1;\n");
  sql("DROP TRIGGER refuse");

  click(widgets(view).button("btnProjectView")->get_x() + 5, widgets(view).button("btnProjectView")->get_y() + 5);
  EXPECT_EQ(backs, 1);
  EXPECT_FALSE(view->isBuilt());
  EXPECT_TRUE(view->quickScriptMap.empty());
  EXPECT_EQ(content(12), "xvar a = 1;\n") << "back saves without asking";
}

// A file's name is text wherever the picker shows it, mark-up and all.
TEST_F(EditViewTest, ThePickerShowsMarkupInNamesAsText) {
  sql("UPDATE ProjectStructure SET name='<b>x</b> &amp; <br/>y' WHERE id=13");
  open(10, 1);
  ctrl('w');
  view->openPicker();
  std::vector<std::string> labels;
  auto& rows = *widgets(view).list("quickAccessList")->itemContainer;
  // Children that are not list items are passed over by the cast.
  for (int i = 0; i < rows.get_numChildren(); ++i)
    if (auto item = std::dynamic_pointer_cast<ui::list::ListItem>(rows.getChildAt(i)))
      labels.push_back(item->_label ? item->_label->get_text() : "");
  // Only the start is compared, so a label may go on after the name and its extension.
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](const std::string& l) { return l.rfind("<b>x</b> &amp; <br/>y.txt", 0) == 0; }))
      << ::testing::PrintToString(labels);
}

TEST_F(EditViewTest, QuickAccessListsSwitchesAddsAndRemovesFiles) {
  open(10, 1);
  EXPECT_EQ(view->execScriptId, 10);
  ASSERT_EQ(view->quickScriptMap.count(11), 1u);
  EXPECT_EQ(*view->quickScriptMap[11]->title, "util.lua");
  // An entry has its title from the start but gets an editor only when it is selected.
  EXPECT_EQ(view->quickScriptMap[11]->editor, nullptr);

  ctrl('w');
  EXPECT_TRUE(widgets(view).list("quickAccessList")->get_visible());
  EXPECT_EQ(widgets(view).text("labelQuickAccess")->get_text(), "- add file");

  // Switching saves the file shown and opens the other one.
  ed().replaceText(0, 0, "-- a\n");
  view->quickAccessSelect(11);
  EXPECT_EQ(content(10).rfind("-- a\n", 0), 0u);
  EXPECT_EQ(view->scriptId, 11);
  EXPECT_EQ(ed().get_text(), "return 1\n");
  EXPECT_EQ(view->type, view::EditorType::LUA_SCRIPT);

  // Run always runs the owning script, with what its editor holds.
  view->runScript(true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "-- a\nprint('hello')\nprint('two')\n");

  // The picker offers what is not open yet and knows no unknown kinds; a
  // folder without content row can be entered and left.
  view->quickAccessToggle();
  view->openPicker();
  auto labels = [&] {
    std::vector<std::string> out;
    auto& rows = *widgets(view).list("quickAccessList")->itemContainer;
    for (int i = 0; i < rows.get_numChildren(); ++i)
      if (auto item = std::dynamic_pointer_cast<ui::list::ListItem>(rows.getChildAt(i)))
        out.push_back(item->_label ? item->_label->get_text() : "");
    return out;
  };
  // The folder comes first, then the files by name. main.lua and util.lua are missing because they
  // are already in the quick list, and photo.png because its kind is not offered.
  EXPECT_EQ(labels(), (std::vector<std::string>{"lib", "data.xml", "notes.txt", "page.js"}));
  view->quickAccessSelect(15);
  EXPECT_EQ(labels(), (std::vector<std::string>{"..", "deep.lua"}));
  // The id -1 stands for the ".." row and leads back to the top level.
  view->quickAccessSelect(-1);
  EXPECT_EQ(labels().front(), "lib");
  // While the picker is open, this call only marks the file and enables OK, whereas outside the
  // picker it switched files at once. Nothing is stored before confirmPicked.
  view->quickAccessSelect(12);
  EXPECT_EQ(widgets(view).btnOk()->get_alpha(), 1);
  view->confirmPicked();
  // The row belongs to script 10, which owns the list, although util.lua was the file on show.
  EXPECT_EQ(sql("SELECT count(*) FROM ProjectQuickAccess WHERE projectId=10 "
                "AND projectAccessId=12")
                .asInt(),
            1);
  EXPECT_EQ(view->scriptId, 12);
  EXPECT_TRUE(is<editor::JavaScriptEditor>(view->currentInstance->editor));

  view->removeQuickAccess(11);
  EXPECT_EQ(sql("SELECT count(*) FROM ProjectQuickAccess WHERE projectAccessId=11").asInt(), 0);
  EXPECT_EQ(view->quickScriptMap.count(11), 0u);

  // A failing removal keeps the entry where it was.
  sql("CREATE TRIGGER keep BEFORE DELETE ON ProjectQuickAccess BEGIN SELECT "
      "RAISE(ABORT, 'kept'); END");
  // The DELETE is refused, so the map must keep its entry as well, or the list would disagree with
  // the database until the project is read again.
  view->removeQuickAccess(12);
  EXPECT_TRUE(alertShown("Remove quick access error"));
  EXPECT_EQ(view->quickScriptMap.count(12), 1u);
  EXPECT_EQ(sql("SELECT count(*) FROM ProjectQuickAccess WHERE projectAccessId=12").asInt(), 1);
}

TEST_F(EditViewTest, CollapsedModeLastsAcrossARunAndTheLayoutFollowsTheStage) {
  open(10, 1);
  double expandedY = ed().get_y();
  click(widgets(view).sprite("tabCollapse")->get_x() + mm(2.5), widgets(view).sprite("tabCollapse")->get_y() + mm(3.5));
  EXPECT_TRUE(view->isTabCollapse);
  EXPECT_FALSE(widgets(view).sprite("navBar")->get_visible());
  EXPECT_TRUE(widgets(view).button("btnRunSmall")->get_visible());
  // Collapsing moves the editor up into the space that the navigation bar gave up.
  EXPECT_EQ(ed().get_y(), mm(7.5));
  EXPECT_LT(ed().get_y(), expandedY);

  // The run takes the view down and switchToEditMode builds it again, so the collapsed state has
  // to outlive the widgets and be applied to the new ones.
  view->runHandler();
  ASSERT_EQ(runs.size(), 1u);
  view->switchToEditMode();
  EXPECT_TRUE(view->isTabCollapse);
  EXPECT_TRUE(widgets(view).text("titleTxt")->get_visible());
  EXPECT_EQ(widgets(view).text("titleTxt")->get_text(), "main.lua");
  EXPECT_EQ(widgets(view).text("titleTxt")->get_x(),
            widgets(view).button("btnRunSmall")->get_x() + widgets(view).button("btnRunSmall")->get_width() + mm(0.5));
  EXPECT_EQ(ed().get_y(), mm(7.5));

  // The editor and the assistant bar follow the stage's size.
  app.stage()->nmeResize(600, 400);
  app.stepFrames(1);
  EXPECT_EQ(ed().get_width(), 600 - mm(7));
  // The collapsed bar above and the assistant bar below are taken off the 400, so the assistant
  // bar, placed at the editor's lower edge, ends exactly at the bottom of the stage.
  EXPECT_EQ(ed().get_height(), 400 - mm(7.5) - mm(5));
  EXPECT_EQ(widgets(view).sprite("assistantBar")->get_y(), ed().get_y() + ed().get_height());
  EXPECT_EQ(widgets(view).sprite("scriptScrollBar")->get_x(), 600 - mm(6.4));
}

// A file just opened takes the keys: the editor has the focus at its caret,
// with the assistant bar and the Edit tab; the bar's labels fit its 5 mm.
TEST_F(EditViewTest, AFileJustOpenedHasTheFocusAndTheBarsLabelsFit) {
  open(10);
  EXPECT_TRUE(app.stage()->get_focus() == ed().textField) << "the editor has no focus";
  EXPECT_EQ(ed().get_caretIndex(), 0);
  EXPECT_TRUE(widgets(view).sprite("assistantBar")->get_visible());
  EXPECT_TRUE(widgets(view).sprite("navEdit")->get_visible());
  // No click or focus call comes first, so the key reaches the text only if opening gave the
  // editor the focus. At caret 0 the x lands before the p of print.
  app.typeText("x");
  app.stepFrames(1);
  EXPECT_EQ(ed().get_text().substr(0, 2), "xp");
  auto bar = widgets(view).sprite("assistantBar");
  ASSERT_EQ(bar->get_numChildren(), 11);
  for (int i = 0; i < bar->get_numChildren(); ++i) {
    auto label = std::static_pointer_cast<nme::text::TextField>(bar->getChildAt(i));
    // The 4 allows for the margin of 2 pixels that the text field keeps above and below its text;
    // without that room the label would be clipped.
    EXPECT_LE(label->get_textHeight() + 4, mm(5) + 0.01) << label->get_text();
    EXPECT_NEAR(label->get_height(), mm(5), 0.01);
  }
}

TEST_F(EditViewTest, FocusShowsTheEditToolsOnlyForTheEditorsField) {
  open(12);
  // Sends the event that asks for a change of focus and returns whether the view stopped it, which
  // means refused. A null target stands for the focus going nowhere.
  auto focusTo = [&](const std::shared_ptr<nme::display::InteractiveObject>& target) {
    auto e = std::make_shared<nme::events::FocusEvent>("mouseFocusChange", true, false, target);
    app.stage()->dispatchEvent(e);
    return e->nmeIsStopped();
  };
  EXPECT_FALSE(focusTo(ed().textField));
  EXPECT_TRUE(widgets(view).sprite("assistantBar")->get_visible());
  EXPECT_TRUE(widgets(view).sprite("navEdit")->get_visible());
  view->editTabClick();
  EXPECT_EQ(widgets(view).sprite("activeTab"), widgets(view).sprite("tabEdit"));
  // The Save button belongs to the other tab, so it is hidden while the Edit tab is active.
  EXPECT_FALSE(widgets(view).button("btnSave")->get_visible());

  EXPECT_TRUE(focusTo(widgets(view).text("titleTxt"))) << "a text field that takes no input is refused";
  EXPECT_TRUE(focusTo(widgets(view).sprite("tabControl"))) << "so is what is no text field";
  EXPECT_FALSE(focusTo(widgets(view).text("searchField")));
  EXPECT_FALSE(widgets(view).sprite("navEdit")->get_visible()) << "the search field has no edit tools";

  // Losing the focus is allowed. It hides the assistant bar and falls back to the control tab,
  // which brings Save back.
  EXPECT_FALSE(focusTo(nullptr));
  EXPECT_FALSE(widgets(view).sprite("assistantBar")->get_visible());
  EXPECT_EQ(widgets(view).sprite("activeTab"), widgets(view).sprite("tabControl"));
  EXPECT_TRUE(widgets(view).button("btnSave")->get_visible());
}

TEST_F(EditViewTest, TheClassIsReachableByName) {
  const rt::ClassInfo* info = rt::ClassInfo::byName("view.EditView");
  ASSERT_NE(info, nullptr);
  // Made by the class record and not by the fixture, so the defaults checked here are those of an
  // instance that has opened nothing.
  rt::Dynamic made = rt::Dynamic::fromObject(info->createInstance({}));
  auto v = made.as<view::EditView>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->execScriptId, -1);
  EXPECT_EQ(v->assistantBarButtons.size(), 11u);
  v->scriptId = 12;
  made.get("switchToEditMode")();
  EXPECT_TRUE(v->isBuilt());
  // A null argument must do what true does and also empty quickScriptMap.
  made.get("clearEditMode")(rt::Dynamic());
  EXPECT_FALSE(v->isBuilt());
  EXPECT_TRUE(v->quickScriptMap.empty()) << "null counts as true";
}

}  // namespace

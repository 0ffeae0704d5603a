/*
 * Checks what editing on the project screen leaves in the database: creating, renaming, cloning,
 * moving, binning and restoring items, and storing file settings. Tests insert rows straight into
 * the tables, redraw the list so that the rows show, then work the screen through clicks, the name
 * box and the dialogs. The outcome is read back as text from the tables and compared with the
 * rows, alerts and buttons shown. The confirmation boxes are reached through shared accessors, so
 * a step closes what it opened before the next one clicks. Clones and permanent deletions run as
 * jobs and are waited for before reading.
 */
#include <gtest/gtest.h>

#include <functional>

#include "view/ProjectViewTestSupport.h"

using projecttest::ProjectViewTest;
using rt::Dynamic;

namespace {

// The screen is built in the constructor, before a test has added its rows. A test that adds rows
// therefore calls drawProjectItemList(-1) before it looks for them in the list.
class EditTest : public ProjectViewTest {
 protected:
  EditTest() { build(); }

  // One ProjectStructure row as text: type|name|extension|content_type|flag.
  std::string item(int id) {
    // The text goes on after the flag with parentId, and with "|deleted" for a row in the bin: a
    // script at the root reads "1|Main|lua|text/plain|NULL|-1". SQL NULL is spelled out so that it
    // cannot pass for an empty string.
    auto r = rows("SELECT type, name, extension, content_type, flag, parentId, deleted FROM ProjectStructure WHERE id=" +
                  std::to_string(id));
    if (r.empty()) return "absent";
    auto text = [](const Dynamic& v) { return v.isNull() ? std::string("NULL") : v.toString(); };
    return text(r[0].get("type")) + "|" + text(r[0].get("name")) + "|" + text(r[0].get("extension")) + "|" +
           text(r[0].get("content_type")) + "|" + text(r[0].get("flag")) + "|" + text(r[0].get("parentId")) +
           (r[0].get("deleted").isNull() ? "" : "|deleted");
  }
  std::string content(int id) {
    // The cast reads the content back as text even where it is stored as a blob. Folders have no
    // row in this table and give "absent", which keeps them apart from a file whose content is
    // empty.
    auto r = rows("SELECT CAST(content AS TEXT) AS c FROM ProjectStructureContent WHERE content_id=" + std::to_string(id));
    return r.empty() ? "absent" : r[0].get("c").toString();
  }
  // Rows in the bin count too, so moving an item to the bin leaves this number as it was.
  int items() { return scalar("SELECT count(*) AS n FROM ProjectStructure"); }
  // Takes the highest id for the row made last. That holds right after a successful insert; after
  // a refused one it names an older row, which is why callers compare counts or ids first.
  int newest() { return scalar("SELECT max(id) AS n FROM ProjectStructure"); }

  // The chooser's OK button, in the band at its top.
  ui::button::ButtonPtr chooserOk() {
    auto list = widgets(view).list("projFolderList");
    // The button is a direct child of the list and not one of its items, so the search goes over
    // the children. The chooser has to be open, because the list is used without a null check.
    for (int i = 0; i < list->get_numChildren(); ++i)
      if (auto b = std::dynamic_pointer_cast<ui::button::Button>(list->getChildAt(i))) return b;
    return nullptr;
  }
  // Returns with the outcome still on screen: an alert for a refused name, the settings panel for
  // an accepted one. The caller has to close it before clicking on.
  void newScript(const std::string& name) {
    clickOn(widgets(view).button("btnNewScript"));
    enterName(name);
  }
  void newFolder(const std::string& name) {
    clickOn(widgets(view).button("btnNewFolder"));
    enterName(name);
  }
  // The settings panel that follows a new script is left with Cancel.
  void cancelPanel() {
    // Does nothing to the box when no panel is open, so it can follow a creation whatever came of
    // it. The frame lets the screen settle before the next click.
    if (ui::window::ConfirmPanel::box().isOpen()) ui::window::ConfirmPanel::box().cancelClick();
    app.stepFrames(1);
  }
};

// The cases run in order on one database, and later ones build on earlier ones: "Main.lua" is
// refused because "Main" has already become Main.lua.
TEST_F(EditTest, NewScriptsSplitNameAndExtension) {
  struct Case {
    const char* typed;
    const char* row;      // the ProjectStructure row made, or "" for none
    const char* content;  // its content
    const char* alert;
  };
  // A name without a dot gets the extension lua, and surrounding blanks are dropped. The comment
  // line as first content goes with the extension lua in lower case: Big.LUA starts empty, as
  // Notes.txt does. More than one dot, or nothing before or after the dot, is refused, while
  // letters outside ASCII, digits, blanks, dashes and underscores pass.
  const Case cases[] = {
      {"Main", "1|Main|lua|text/plain|NULL|-1", "-- Main.lua\n", ""},
      {"  Notes.txt ", "1|Notes|txt|text/plain|NULL|-1", "", ""},
      {"Big.LUA", "1|Big|LUA|", "", ""},
      {"Main.lua", "", "", "New Script / Already exists!"},
      {"a.b.c", "", "", "Error / Illigal character"},
      {"x.", "", "", "Error / Illigal character"},
      {".x", "", "", "Error / Illigal character"},
      {"Ünïcode 名前-1_2", "1|Ünïcode 名前-1_2|lua|text/plain|NULL|-1", "-- Ünïcode 名前-1_2.lua\n", ""},
  };
  for (const Case& c : cases) {
    int before = items();
    newScript(c.typed);
    // Without an alert the text is empty, so the accepted names also prove that nothing was
    // reported.
    EXPECT_EQ(alertText(), c.alert) << c.typed;
    closeAlert();
    if (*c.row) {
      // An assertion and not an expectation, since without a new row newest() would describe the
      // wrong item below.
      ASSERT_EQ(items(), before + 1) << c.typed;
      // A match at position 0 makes c.row a prefix. Big.LUA uses this to leave its content type
      // and the rest of the row open.
      EXPECT_EQ(item(newest()).rfind(c.row, 0), 0u) << c.typed << ": " << item(newest());
      EXPECT_EQ(content(newest()), c.content) << c.typed;
      EXPECT_TRUE(ui::window::ConfirmPanel::box().isOpen()) << "the settings follow a new script";
      cancelPanel();
    } else {
      EXPECT_EQ(items(), before) << c.typed;
    }
    EXPECT_TRUE(widgets(view).button("btnNewScript")->get_visible()) << "the name box is closed";
  }
  // Four of the eight names were accepted, and the list shows them sorted by name and not in the
  // order they were made.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Big.LUA", "Main.lua", "Notes.txt", "Ünïcode 名前-1_2.lua"}));
}

TEST_F(EditTest, NewFoldersAndCancel) {
  newFolder("Main");
  int main = newest();
  // A folder is type 0 and has neither extension, content type nor flag, in contrast to a script's
  // type 1.
  EXPECT_EQ(item(main), "0|Main|NULL|NULL|NULL|-1");
  EXPECT_EQ(content(main), "absent");
  newFolder("Main");
  EXPECT_EQ(alertText(), "Folder / Already exists!");
  closeAlert();
  newScript("Main");  // a script may share a folder's name
  cancelPanel();
  // The folder and Main.lua; the refused second folder left no row.
  EXPECT_EQ(items(), 2);
  // In the bin, a name blocks nothing.
  connection()->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP WHERE id=?", {main});
  newFolder("Main");
  // The binned folder, Main.lua and the new folder, which could take the name again because the
  // clash check passes over binned rows.
  EXPECT_EQ(items(), 3);
  clickOn(widgets(view).button("btnNewFolder"));
  // The text is put in without confirming it, so Cancel has something to throw away.
  widgets(view).text("editField")->set_text("Other");
  clickOn(widgets(view).button("btnCancel"));
  EXPECT_EQ(items(), 3);
  EXPECT_TRUE(widgets(view).button("btnNewFolder")->get_visible());
  EXPECT_FALSE(widgets(view).text("editField")->get_visible());
}

// One file is renamed several times, and the refused attempts come first. Each refusal has to
// leave the selection in place, otherwise the next click on btnEdit would find no file to rename.
TEST_F(EditTest, RenameKeepsExtensionContentAndRefusesClashes) {
  int main = addFile("Main", "lua", -1, "print(1)");
  addFolder("Start");
  int other = addFile("Other", "lua");
  view->drawProjectItemList(-1);
  select("Main.lua");
  clickOn(widgets(view).button("btnEdit"));
  // Child 0 of the tab is its label, which names the running operation while the name box is open.
  EXPECT_EQ(
      std::dynamic_pointer_cast<nme::text::TextField>(widgets(view).sprite("tabProject")->getChildAt(0))->get_text(),
      "Rename");
  // The box offers the name without its extension, and the extension stays out of reach: a dot in
  // the new name is refused as an illegal character.
  EXPECT_EQ(widgets(view).text("editField")->get_text(), "Main");
  enterName("Start");  // a folder without extension clashes
  EXPECT_EQ(alertText(), "Rename error / Already exists!");
  closeAlert();
  clickOn(widgets(view).button("btnEdit"));
  // This clash is between files of equal extension, as the result would be a second Other.lua.
  enterName("Other");
  EXPECT_EQ(alertText(), "Rename error / Already exists!");
  closeAlert();
  clickOn(widgets(view).button("btnEdit"));
  enterName("Bad.name");
  EXPECT_EQ(alertText(), "Error / Illigal character");
  closeAlert();
  clickOn(widgets(view).button("btnEdit"));
  enterName("Begin");
  EXPECT_EQ(item(main), "1|Begin|lua|text/plain|0|-1");
  EXPECT_EQ(content(main), "print(1)");
  // A rename has to stamp both times, the GMT one and the local one, so the count is 1 only if
  // neither is NULL.
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure WHERE id=" + std::to_string(main) +
                   " AND modified IS NOT NULL AND modified_localtime IS NOT NULL"),
            1);
  // row() looks the row up in the redrawn list, so the two are equal only if the selection was
  // carried over to the new row object.
  EXPECT_EQ(widgets(view).item("selectedListProjectItem"), row("Begin.lua")) << "the selection survives";
  // The unchanged name is no clash with itself.
  clickOn(widgets(view).button("btnEdit"));
  enterName("Begin");
  EXPECT_EQ(alertText(), "");
  EXPECT_EQ(item(other), "1|Other|lua|text/plain|0|-1");
}

// The source sits in a subfolder and has a flag, markers and a cloud link, so that the copy shows
// which of these it takes over: parent, flag, markers and content, but not the link.
TEST_F(EditTest, CloneCopiesRowAndContentBesideTheSource) {
  int lib = addFolder("lib");
  int main = addFile("Main", "lua", lib, "print(2)");
  connection()->request("UPDATE ProjectStructure SET flag=3, markers='1,2' WHERE id=?", {main});
  connection()->request("INSERT INTO CloudStructure (projectId, cloudId, cloudKey) VALUES (?, 1, 'k')", {main});
  view->drawProjectItemList(-1);
  clickOn(row("lib"));
  select("Main.lua");
  clickOn(widgets(view).button("btnClone"));
  EXPECT_EQ(widgets(view).text("editField")->get_text(), "Main_CLONE");
  // The copy would be Main.lua in the same folder, so the source itself is what it clashes with.
  enterName("Main");
  EXPECT_EQ(alertText(), "Clone error / Already exists!");
  closeAlert();
  clickOn(widgets(view).button("btnClone"));
  enterName("Main_CLONE");
  // The copy is written by a job; read earlier, newest() could still be the source.
  waitForJobs();
  int copy = newest();
  // Before cloning, main had the highest id. If no row was added, newest() returns main and the
  // checks below would compare the source with itself.
  ASSERT_NE(copy, main);
  EXPECT_EQ(item(copy), "1|Main_CLONE|lua|text/plain|3|" + std::to_string(lib));
  EXPECT_EQ(content(copy), "print(2)");
  EXPECT_EQ(rows("SELECT markers FROM ProjectStructure WHERE id=" + std::to_string(copy))[0].get("markers").toString(),
            "1,2");
  // The cloud link belongs to the source; a copied one would tie two projects to the same cloud
  // entry.
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM CloudStructure WHERE projectId=" + std::to_string(copy)), 0);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"..", "Main.lua", "Main_CLONE.lua"}));
  EXPECT_EQ(widgets(view).item("selectedListProjectItem"), row("Main.lua"));
}

// The stored flag adds 1 for the first check box and 2 for the second, so both ticked give 3.
TEST_F(EditTest, SettingsStoreTrimmedLowerCaseValuesAndFlags) {
  int main = addFile("Main", "lua");
  view->drawProjectItemList(-1);
  select("Main.lua");
  struct Case {
    const char* extension;
    const char* contentType;
    bool executable, noConsole;
    const char* stored;
  };
  // Each case opens the panel on what the one before stored. The third asks for the second box
  // without the first and gets 0, since that box is hidden then. The fourth asks for both, but txt
  // is not a script and its flag is 0.
  const Case cases[] = {
      {"lua", "text/x-lua", true, false, "1|Main|lua|text/x-lua|1|-1"},
      {" LUA ", " Text/X-Lua ", true, true, "1|Main|lua|text/x-lua|3|-1"},
      {"lua", "<b>a</b>", false, true, "1|Main|lua|<b>a</b>|0|-1"},
      {"txt", "text/plain", true, true, "1|Main|txt|text/plain|0|-1"},
  };
  auto& box = ui::window::ConfirmPanel::box();
  for (const Case& c : cases) {
    clickOn(widgets(view).button("btnSettings"));
    ASSERT_TRUE(box.isOpen());
    // Taken anew after each opening, because the children are found by position: 1 is the
    // extension, 3 the content type, 4 and 6 the check boxes.
    auto panel = box.panelSprite;
    auto field = [&](int i) { return std::dynamic_pointer_cast<nme::text::TextField>(panel->getChildAt(i)); };
    auto check = [&](int i) { return std::dynamic_pointer_cast<ui::button::Button>(panel->getChildAt(i)); };
    field(1)->set_text(c.extension);
    // Sent by hand, as typing would, so that the panel adapts its check boxes to the new extension
    // before they are looked at.
    field(1)->dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::CHANGE));
    field(3)->set_text(c.contentType);
    if (check(4)->get_visible()) {
      // A click flips the box, so it is made only when the state differs. In the second case the
      // first box is already on from flag 1 and is left alone.
      if (check(4)->toggle != c.executable) clickOn(check(4));
      EXPECT_EQ(check(6)->get_visible(), c.executable) << "the second box follows the first";
      if (check(6)->get_visible() && check(6)->toggle != c.noConsole) clickOn(check(6));
    }
    box.okClick();
    app.stepFrames(1);
    EXPECT_EQ(item(main), c.stored) << c.extension << " " << c.contentType;
  }
  // The stored mark-up comes back as the text it is.
  clickOn(widgets(view).button("btnSettings"));
  // Written while the panel is open. Cancel must not put the panel's older value back, and the
  // next opening has to read the table again to show the new one.
  connection()->request("UPDATE ProjectStructure SET content_type='<b>a</b>' WHERE id=?", {main});
  box.cancelClick();
  clickOn(widgets(view).button("btnSettings"));
  EXPECT_EQ(std::dynamic_pointer_cast<nme::text::TextField>(box.panelSprite->getChildAt(3))->get_text(), "<b>a</b>");
  box.cancelClick();
  EXPECT_EQ(item(main), "1|Main|txt|<b>a</b>|0|-1");
}

TEST_F(EditTest, MoveChoosesALiveFolderAndRefusesClashes) {
  int lib = addFolder("lib");
  int sub = addFolder("sub", lib);
  int bin = addFolder("old");
  connection()->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP WHERE id=?", {bin});
  addFile("x", Dynamic(), sub);
  int x = addFolder("x");
  addFile("note", "txt");
  view->drawProjectItemList(-1);
  select("x");
  clickOn(widgets(view).button("btnMove"));
  // The chooser exists only while it is open, so a null list means closed, and the calls below
  // need it.
  ASSERT_NE(widgets(view).list("projFolderList"), nullptr);
  EXPECT_EQ(rowTexts(widgets(view).list("projFolderList")), std::vector<std::string>{"lib"})
      << "no files, no bin, not itself";
  auto chooserRow = [&](const std::string& text) {
    auto list = widgets(view).list("projFolderList");
    // Goes over the list's items, so the OK button in its band is not among them. Gives null if no
    // row has this text.
    for (int i = 0; i < list->numItems(); ++i)
      if (list->getItemAtIndex(i)->getLabel()->get_text() == text) return list->getItemAtIndex(i);
    return ui::list::ListItemPtr();
  };
  clickOn(chooserRow("lib"));
  EXPECT_EQ(rowTexts(widgets(view).list("projFolderList")), (std::vector<std::string>{"..", "sub"}));
  clickOn(chooserRow("sub"));
  clickOn(chooserOk());
  EXPECT_EQ(alertText(), "Can't move x / x already exists here (/lib/sub/)!") << "a file without extension clashes";
  closeAlert();
  // The refused move leaves the chooser open in sub, so ".." leads up to lib, where no x exists.
  clickOn(chooserRow(".."));
  auto& box = ui::window::ConfirmPanel::box();
  clickOn(chooserOk());
  ASSERT_TRUE(box.isOpen());
  box.okClick();
  app.stepFrames(1);
  EXPECT_EQ(widgets(view).list("projFolderList"), nullptr);
  EXPECT_EQ(item(x), "0|x|NULL|NULL|NULL|" + std::to_string(lib));
  // The tree comes back at the folder shown before, the root, and no longer at the place the
  // chooser had reached.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"lib", "note.txt"}));
  // The moved row has left the folder on view, so no row remains that the selection could point
  // to.
  EXPECT_EQ(widgets(view).item("selectedListProjectItem"), nullptr);
  // A press outside closes the chooser, a second click on Move too.
  select("note.txt");
  clickOn(widgets(view).button("btnMove"));
  clickOn(widgets(view).button("btnMove"));
  EXPECT_EQ(widgets(view).list("projFolderList"), nullptr);
  clickOn(widgets(view).button("btnMove"));
  clickOn(widgets(view).sprite("tabProject"));
  EXPECT_EQ(widgets(view).list("projFolderList"), nullptr);
}

// Follows items into the bin and out of it in one long run, so each part relies on what the part
// before left there.
TEST_F(EditTest, RecycleBinDeletesRestoresAndEmpties) {
  int lib = addFolder("lib");
  int inner = addFile("inner", "lua", lib, "x");
  int main = addFile("main", "lua", -1, "y");
  int other = addFolder("other");
  view->drawProjectItemList(-1);
  auto& confirmBox = ui::window::Confirm::box();
  for (const char* name : {"lib", "main.lua"}) {
    select(name);
    clickOn(widgets(view).button("btnDelete"));
    ASSERT_TRUE(confirmBox.isOpen());
    confirmBox.okClick();
    app.stepFrames(1);
    // Selecting a folder hides the cloud tab, so the deletion has to show it again although its
    // row is gone.
    EXPECT_TRUE(widgets(view).sprite("tabCloud")->get_visible()) << "the cloud tab is back once " << name << " is gone";
  }
  EXPECT_EQ(item(lib), "0|lib|NULL|NULL|NULL|-1|deleted");
  // The file keeps its parent and stays unstamped, so restoring the folder's row alone brings it
  // back as well.
  EXPECT_EQ(item(inner), "1|inner|lua|text/plain|0|" + std::to_string(lib)) << "only the folder's row is stamped";
  EXPECT_EQ(rowTexts(), std::vector<std::string>{"other"});
  EXPECT_TRUE(widgets(view).button("btnNewScript")->get_visible());

  clickOn(widgets(view).button("btnGarbage"));
  ASSERT_TRUE(widgets(view).list("garbageList")->get_visible());
  EXPECT_FALSE(widgets(view).list("projectItemList")->get_visible()) << "the tree does not show through the bin";
  EXPECT_EQ(widgets(view).text("labelGarbage")->get_text(), "- empty bin");
  // Full alpha marks a bin with something in it; 0.5 further down marks the empty one.
  EXPECT_EQ(widgets(view).button("btnGarbageEmptyAll")->get_alpha(), 1);
  auto binRows = rowTexts(widgets(view).list("garbageList"));
  // Sorted here because the check is about which rows are in the bin, not their order.
  std::sort(binRows.begin(), binRows.end());
  EXPECT_EQ(binRows, (std::vector<std::string>{"lib", "main.lua"}));
  // The details of the folder, then restoring it into the folder shown.
  view->drawGarbageList(lib);
  EXPECT_EQ(widgets(view).text("labelGarbage")->get_text(), "- restore");
  EXPECT_EQ(rowTexts(widgets(view).list("garbageList"))[1].rfind("Folder: lib", 0), 0u);
  EXPECT_NE(rowTexts(widgets(view).list("garbageList"))[1].find("Modified (GMT):  -"), std::string::npos);
  // This click closes the bin so that the tree can be used to enter "other"; the bin is then
  // opened again from there.
  clickOn(widgets(view).button("btnGarbage"));
  clickOn(row("other"));
  clickOn(widgets(view).button("btnGarbage"));
  view->drawGarbageList(lib);
  clickOn(widgets(view).button("btnRestore"));
  EXPECT_FALSE(widgets(view).list("garbageList")->get_visible());
  EXPECT_TRUE(widgets(view).list("projectItemList")->get_visible());
  // The folder was deleted from the root but comes back in "other", as a restore goes into the
  // folder on view and not to the old parent.
  EXPECT_EQ(item(lib), "0|lib|NULL|NULL|NULL|" + std::to_string(other));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"..", "lib"}));
  // A live item of the same name blocks a restore.
  addFile("main", "lua", other);
  clickOn(widgets(view).button("btnGarbage"));
  view->drawGarbageList(main);
  clickOn(widgets(view).button("btnRestore"));
  EXPECT_EQ(alertText(), "Restore error / The same name already exists!");
  closeAlert();
  // For good: the row's delete button, then the whole bin.
  view->drawGarbageList(-1);
  // With lib restored, main is the one row left in the bin, so index 0 is sure to be it.
  clickOn(widgets(view).list("garbageList")->getItemAtIndex(0)->getButton());
  waitForJobs();
  EXPECT_EQ(item(main), "absent");
  EXPECT_EQ(content(main), "absent");
  EXPECT_EQ(widgets(view).button("btnGarbageEmptyAll")->get_alpha(), 0.5);
  // By now "other" holds lib, with inner in it, and the live main.lua. Binning it puts four rows
  // under one bin entry.
  connection()->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP WHERE id=?", {other});
  int keep = addFile("keep", "txt");
  view->drawGarbageList(-1);
  clickOn(widgets(view).button("btnGarbageEmptyAll"));
  waitForJobs();
  // Out of five rows four go: other, lib, inner and the second main. Only keep, which lies at the
  // root, is left.
  EXPECT_EQ(items(), 1) << "everything below the entry goes with it, live or not";
  EXPECT_EQ(item(keep), "1|keep|txt|text/plain|0|-1");
  EXPECT_EQ(item(lib), "absent");
  EXPECT_EQ(content(inner), "absent");
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructureContent"), 1);
}

// The bin and the move chooser take the tree's place: the tree's toolbar
// goes while they show, all but the button that closes them, and a click
// where one of its buttons was does nothing; closing brings it back as it
// was.
TEST_F(EditTest, ListsOfTheirOwnTakeTheToolbarWithTheTree) {
  // Both lists go through the same steps. The bin has to come first: the second case selects a
  // file, and a selection hides the bin button.
  addFolder("lib");
  addFile("note", "txt");
  view->drawProjectItemList(-1);
  const auto w = widgets(view);
  const std::vector<std::pair<const char*, const char*>> toolbar = {
      {"new script", "btnNewScript"}, {"new folder", "btnNewFolder"}, {"import", "btnDownloadFile"},
      {"export", "btnUploadFile"},    {"edit", "btnEdit"},            {"clone", "btnClone"},
      {"move", "btnMove"},            {"settings", "btnSettings"},    {"delete", "btnDelete"},
      {"bin", "btnGarbage"}};
  // Joins the names of the visible buttons in the order of the table. With a file selected that is
  // "import export edit clone move settings delete". One comparison thus covers the whole toolbar.
  auto shown = [&] {
    std::string out;
    for (auto& [name, b] : toolbar)
      if (w.button(b)->get_visible()) out += std::string(out.empty() ? "" : " ") + name;
    return out;
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* toggle;
    std::function<bool()> open;
    const char* kept;
    const char* covered;  // a button of the toolbar the list would leave live
  };
  // The two lists differ in how they show that they are open: the bin's list stays in place and is
  // made visible, the chooser's exists only while open.
  const Case cases[] = {
      {"bin", [] {}, "btnGarbage", [&] { return w.list("garbageList")->get_visible(); }, "bin", "btnNewScript"},
      {"move chooser", [&] { select("note.txt"); }, "btnMove", [&] { return w.list("projFolderList") != nullptr; },
       "move", "btnDelete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const std::string was = shown();
    ASSERT_TRUE(w.button(c.covered)->get_visible());
    // Taken while the button still shows, because the click below goes to the bare position and
    // not to a widget.
    auto where = centre(w.button(c.covered));
    clickOn(w.button(c.toggle));
    ASSERT_TRUE(c.open());
    EXPECT_FALSE(w.list("projectItemList")->get_visible()) << "the tree shows through";
    EXPECT_EQ(shown(), c.kept);
    // Where the covered button was, a click starts nothing.
    click(where->x, where->y);
    EXPECT_FALSE(w.text("editField")->get_visible()) << "no name box";
    EXPECT_FALSE(ui::window::Confirm::box().isOpen()) << "no delete question";
    // The click may have closed the list already, if it fell outside it. Using the toggle then
    // would open the list again.
    if (c.open()) clickOn(w.button(c.toggle));
    EXPECT_FALSE(c.open());
    EXPECT_TRUE(w.list("projectItemList")->get_visible());
    EXPECT_EQ(shown(), was) << "the toolbar as it was";
  }
}

}  // namespace

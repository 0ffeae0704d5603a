/*
 * Checks how the project screen is built, laid out, torn down and worked by taps, long presses and
 * keys. The screen is not built by the fixture: tests add their rows first and then call build(),
 * so that the first drawing already shows them. Files that the screen opens and its closing are
 * recorded by the fixture in opened and closed. The gesture tests further down use the same
 * fixture under a second suite name and depend on app time: a press is an open, or a selection
 * once it has lasted 1000 ms.
 */
#include <gtest/gtest.h>

#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "theme/Theme.h"
#include "ui/throbber/ArcThrobber.h"
#include "view/ProjectViewTestSupport.h"

using projecttest::ProjectViewTest;
using rt::Dynamic;

namespace {

using ScreenTest = ProjectViewTest;

// Creates the view by its class name, as code working through reflection would. The count and the
// first and last names pin the order of the fields, so a new field means adjusting them here. The
// view is not built, which is why btnOk is still null.
TEST_F(ScreenTest, ReflectionListsTheFieldsInOrder) {
  const rt::ClassInfo* cls = rt::Type::resolveClass("view.ProjectView");
  ASSERT_NE(cls, nullptr);
  Dynamic args[] = {opener, closer};
  Dynamic made = rt::Type::createInstance(*cls, args);
  auto fields = rt::Reflect::fields(made);
  ASSERT_EQ(fields.size(), 45u);
  EXPECT_EQ(fields.front(), "projectSprite");
  EXPECT_EQ(fields.back(), "savedScroll");
  EXPECT_EQ(made.get("selectedGarbageItemId").asInt(), -1);
  EXPECT_EQ(made.get("currentFolderId").asInt(), -1);
  EXPECT_TRUE(made.get("btnOk").isNull());
  EXPECT_EQ(cls->value().get("PROGRESS_CHUNK").asInt(), 524288);
  EXPECT_TRUE(made.get("drawProjectItemList").isFunction());
}

// The ids 1, 2 and 3 are known; 0, 4 and null stand for a value just below, just above and
// missing. The check has to come before the first widget, so that a refused build leaves the stage
// as it was.
TEST_F(ScreenTest, UnknownCloudSystemStopsTheBuildBeforeAnyWidget) {
  int before = app.stage()->get_numChildren();
  for (Dynamic id : {Dynamic(0), Dynamic(4), Dynamic()}) {
    record.set("defaultCloudSystemId", id);
    EXPECT_EQ(qntest::errorOf([&] { view->switchToProjectView(); }), "Unknown cloud system");
    EXPECT_FALSE(view->isBuilt());
    EXPECT_EQ(app.stage()->get_numChildren(), before);
  }
  for (int id : {1, 2, 3}) {
    record.set("defaultCloudSystemId", id);
    build();
    // Each build needs a torn-down view to start from.
    view->clearProjectView();
  }
}

// Positions are computed from millimetres and a stage 800 pixels wide, with small tolerances for
// rounding.
TEST_F(ScreenTest, BuildLaysTheToolbarOutUnderTheTabs) {
  build();
  auto v = widgets(view);
  double tabHeight = v.sprite("tabProject")->get_height();
  auto label = std::dynamic_pointer_cast<nme::text::TextField>(v.sprite("tabProject")->getChildAt(0));
  EXPECT_NEAR(tabHeight, mm(5) + label->get_textHeight(), 0.01) << "2 mm + label + 3 mm";
  EXPECT_NEAR(v.sprite("tabCloud")->get_x(), mm(2) + v.sprite("tabProject")->get_width(), 0.5);
  // Nothing selected: new script, new folder and Open File side by side.
  EXPECT_NEAR(v.button("btnNewScript")->get_x(), mm(1), 0.01);
  // Margin 1, first button 7.4 and gap 1 put the second button at 9.4 mm. Its width of 7.6 and
  // another gap put the third at 18 mm.
  EXPECT_NEAR(v.button("btnNewFolder")->get_x(), mm(1) + mm(7.4) + mm(1), 0.01);
  EXPECT_NEAR(v.button("btnDownloadFile")->get_x(), mm(1) + mm(7.4) + mm(1) + mm(7.6) + mm(1), 0.01);
  EXPECT_NEAR(v.panel("projectSprite")->top, tabHeight, 0.5);
  for (const char* b : {"btnEdit", "btnClone", "btnMove", "btnSettings", "btnUploadFile", "btnDelete"})
    EXPECT_FALSE(v.button(b)->get_visible()) << b;
  EXPECT_NEAR(v.button("btnGarbage")->get_x(), 800 - mm(7.5), 0.01);
  // The list starts on a whole pixel, so the expected value is rounded half up as well.
  EXPECT_EQ(v.list("projectItemList")->get_y(), std::floor(mm(10) + v.sprite("tabProject")->get_height() + 0.5));
  // Child 0 is drawn first, so everything else on the stage covers the list.
  EXPECT_EQ(app.stage()->getChildAt(0), v.list("projectItemList")) << "the item list lies beneath everything";
  EXPECT_NEAR(v.list("projectItemList")->get_width(), 800 - mm(2), 0.01);
  EXPECT_EQ(v.text("pathTxt")->get_text(), "/");
  EXPECT_FALSE(v.panel("cloudSprite")->get_visible());
  EXPECT_FALSE(v.list("garbageList")->get_visible());
}

TEST_F(ScreenTest, TeardownTakesOnlyTheScreenOffTheStage) {
  auto stage = app.stage();
  int children = stage->get_numChildren();
  // Listeners of others on the stage: the main class, an open box.
  stage->addEventListener(nme::events::Event::RESIZE, [](nme::events::Event&) {});
  stage->addEventListener(nme::events::KeyboardEvent::KEY_DOWN, [](nme::events::KeyboardEvent&) {});
  // Counted after the foreign listeners were added and before the build: a leftover of the screen
  // would raise the number, a removed foreign listener would lower it.
  std::size_t listeners = uitest::allListeners(*stage);
  addFolder("lib");
  build();
  clickOn(widgets(view).button("btnNewScript"));  // the name box is open at teardown
  view->clearProjectView();
  EXPECT_EQ(stage->get_numChildren(), children);
  EXPECT_EQ(uitest::allListeners(*stage), listeners);
  // Goes over the reflected fields, so a field added to the view is checked too: the teardown has
  // to null it, or it needs an exception here. Folder, scroll offset and active tab are exempt.
  for (const auto& name : rt::Reflect::fields(Dynamic(view))) {
    if (name == "currentFolderId" || name == "savedScroll" || name == "activeTab") continue;
    Dynamic v = Dynamic(view).get(name);
    if (name == "selectedGarbageItemId")
      EXPECT_EQ(v.asInt(), -1);
    else
      EXPECT_TRUE(v.isNull()) << name;
  }
}

TEST_F(ScreenTest, ListShowsFoldersFirstAndThePath) {
  int lib = addFolder("lib");
  int util = addFolder("util", lib);
  addFile("zeta", Dynamic(), util);
  addFile("alpha", "lua", util);
  addFolder("beta", util);
  int gone = addFile("gone", "lua", util);
  connection()->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP WHERE id=?", {gone});
  // The lock shows below only in the colour of the row's label.
  connection()->request("UPDATE ProjectStructure SET locked=1 WHERE name='zeta'");
  build();
  EXPECT_EQ(rowTexts(), std::vector<std::string>{"lib"});
  view->currentFolderId = util;
  view->drawProjectItemList(util);
  // The folder beta comes before the files although alpha sorts first, and the binned file is left
  // out.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"..", "beta", "alpha.lua", "zeta"}));
  EXPECT_EQ(widgets(view).text("pathTxt")->get_text(), "/lib/util");
  EXPECT_EQ(row("zeta")->getLabel()->get_defaultTextFormat()->color, theme::Theme::LIST_DISABLED_TEXT_COLOR);
  // Parent links that loop end the walk.
  connection()->request("UPDATE ProjectStructure SET parentId=? WHERE id=?", {util, lib});
  view->drawProjectItemList(util);
  EXPECT_EQ(widgets(view).text("pathTxt")->get_text(), "/lib/util");
}

TEST_F(ScreenTest, TapsOpenFilesAndEnterFolders) {
  int lib = addFolder("lib");
  int main = addFile("main", "lua", lib);
  int locked = addFile("busy", "txt", lib);
  connection()->request("UPDATE ProjectStructure SET locked=1 WHERE id=?", {locked});
  build();
  clickOn(row("lib"));
  EXPECT_EQ(view->currentFolderId, lib);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"..", "busy.txt", "main.lua"}));
  // The locked file is tapped first, while opened is still empty, so an entry for it could not be
  // missed.
  clickOn(row("busy.txt"));
  EXPECT_TRUE(opened.empty()) << "a locked file does not open";
  clickOn(row("main.lua"));
  EXPECT_EQ(opened, std::vector<int>{main});
  clickOn(row(".."));
  EXPECT_EQ(view->currentFolderId, -1);
  EXPECT_EQ(widgets(view).text("pathTxt")->get_text(), "/");
}

// Goes through both kinds of selection, file and folder, and checks the set of buttons for each.
TEST_F(ScreenTest, LongPressSelectsAndTheToolbarFollows) {
  addFolder("lib");
  addFile("main", "lua");
  build();
  // Released before 1000 ms: a plain open.
  holdOn(row("main.lua"), 600);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(widgets(view).item("selectedListProjectItem"), nullptr);

  select("main.lua");
  EXPECT_EQ(opened.size(), 1u) << "a completed long press opens nothing";
  ASSERT_EQ(widgets(view).item("selectedListProjectItem"), row("main.lua"));
  EXPECT_TRUE(row("main.lua")->getLabel()->get_border());
  auto v = widgets(view);
  for (const char* b : {"btnEdit", "btnMove", "btnSettings", "btnClone", "btnDownloadFile", "btnUploadFile",
                  "btnDelete"})
    EXPECT_TRUE(v.button(b)->get_visible()) << b;
  for (const char* b : {"btnNewScript", "btnNewFolder", "btnGarbage"}) EXPECT_FALSE(v.button(b)->get_visible()) << b;
  // Another row does nothing; a tap on the selected one clears it.
  clickOn(row("lib"));
  EXPECT_EQ(view->currentFolderId, -1);
  clickOn(row("main.lua"));
  EXPECT_EQ(widgets(view).item("selectedListProjectItem"), nullptr);
  EXPECT_FALSE(row("main.lua")->getLabel()->get_border());
  EXPECT_TRUE(v.button("btnNewScript")->get_visible());
  EXPECT_EQ(opened.size(), 1u);

  // A folder: no settings, clone or file transfers, and the Cloud tab hides.
  select("lib");
  EXPECT_TRUE(v.button("btnEdit")->get_visible());
  for (const char* b : {"btnSettings", "btnClone", "btnDownloadFile", "btnUploadFile"})
    EXPECT_FALSE(v.button(b)->get_visible()) << b;
  EXPECT_FALSE(v.sprite("tabCloud")->get_visible());
}

TEST_F(ScreenTest, SelectionSurvivesARedrawAndTheWayBack) {
  int lib = addFolder("lib");
  // Forty files make the list longer than its view, so there is something to scroll.
  for (int i = 0; i < 40; ++i) addFile("f" + std::to_string(100 + i), "lua", lib);
  build();
  clickOn(row("lib"));
  widgets(view).list("projectItemList")->set_scroll(-120);
  // The teardown keeps the folder and the offset, and the next build takes them up again.
  view->clearProjectView();
  build();
  EXPECT_EQ(view->currentFolderId, lib);
  EXPECT_EQ(widgets(view).list("projectItemList")->scroll, -120);
  EXPECT_EQ(widgets(view).text("pathTxt")->get_text(), "/lib");
  // Closing forgets folder and offset and hands back to the project list.
  clickOn(widgets(view).button("btnClose"));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(view->isBuilt());
  EXPECT_EQ(view->currentFolderId, -1);
  EXPECT_EQ(view->savedScroll, 0);
  // Closing also lets go of the database connection, both in the record and in the defaults for
  // Lua.
  EXPECT_TRUE(record.get("connection").isNull());
  EXPECT_EQ(hlua::DefaultLuaVars::get_connection(), nullptr);
}

TEST_F(ScreenTest, TabsResizeAndKeys) {
  build();
  auto v = widgets(view);
  clickOn(v.sprite("tabCloud"));
  EXPECT_EQ(v.sprite("activeTab"), v.sprite("tabCloud"));
  EXPECT_FALSE(v.panel("projectSprite")->get_visible());
  EXPECT_TRUE(v.panel("cloudSprite")->get_visible());
  clickOn(v.sprite("tabProject"));
  EXPECT_TRUE(v.panel("projectSprite")->get_visible());
  // Sixty pixels are less than what the tabs and the toolbar take up, so the list's height would
  // come out below zero if it were not limited.
  app.window()->resize(500, 60);
  app.stepFrames(2);
  EXPECT_NEAR(v.list("projectItemList")->get_width(), 500 - mm(2), 0.01);
  EXPECT_EQ(v.list("projectItemList")->get_height(), 0) << "never negative";
  EXPECT_NEAR(v.button("btnGarbage")->get_x(), 500 - mm(7.5), 0.01);
  // Enter and Escape reach the name box only while it is open.
  int passed = 0;
  // Counts the keys that get past the view to other listeners on the stage. With no name box open,
  // Escape has to arrive here.
  app.stage()->addEventListener(nme::events::KeyboardEvent::KEY_DOWN,
                                [&](nme::events::KeyboardEvent&) { ++passed; });
  press(27);
  EXPECT_EQ(passed, 1);
  clickOn(widgets(view).button("btnNewScript"));
  EXPECT_TRUE(v.text("editField")->get_visible());
  press(27);
  EXPECT_FALSE(v.text("editField")->get_visible());
  EXPECT_TRUE(v.button("btnNewScript")->get_visible());
}

}  // namespace

namespace {

using GestureTest = projecttest::ProjectViewTest;

TEST_F(GestureTest, PressIndicatorGrowsAndGoesWithTheRelease) {
  addFile("main", "lua");
  build();
  auto r = row("main.lua");
  auto p = centre(r);
  app.mouseMove(p->x, p->y);
  app.mouseDown(p->x, p->y);
  // Half a second lies between the 300 ms after which the arc is drawn and the 1000 ms at which
  // the press would select.
  double until = app.time() + 0.5;
  while (app.time() < until) app.stepFrames(1);
  // Held here so that the indicator can still be asked for its parent after the row has dropped
  // it.
  std::shared_ptr<ui::throbber::ArcThrobber> indicator;
  for (int i = 0; i < r->get_numChildren(); ++i)
    if (auto a = std::dynamic_pointer_cast<ui::throbber::ArcThrobber>(r->getChildAt(i))) indicator = a;
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->get_graphics()->nmeItems().empty()) << "the arc is drawn after 300 ms";
  app.mouseUp(p->x, p->y);
  app.stepFrames(1);
  EXPECT_EQ(indicator->get_parent(), nullptr);
  EXPECT_EQ(opened.size(), 1u) << "released early: opened";
}

// Makes the same long press with the name box open and again with nothing open. The second one has
// to select, which shows that the first failed because of the box.
TEST_F(GestureTest, NoLongPressWhileTheNameBoxOrTheBinIsOpen) {
  addFile("main", "lua");
  build();
  clickOn(widgets(view).button("btnNewScript"));
  select("main.lua");
  EXPECT_EQ(widgets(view).item("selectedListProjectItem"), nullptr);
  press(27);
  clickOn(widgets(view).button("btnGarbage"));
  EXPECT_TRUE(widgets(view).list("garbageList")->get_visible());
  holdOn(widgets(view).sprite("tabProject"));  // a press outside the bin list hides it
  EXPECT_FALSE(widgets(view).list("garbageList")->get_visible());
  clickOn(widgets(view).button("btnGarbage"));
  clickOn(widgets(view).button("btnGarbage"));
  EXPECT_FALSE(widgets(view).list("garbageList")->get_visible()) << "the bin button toggles the list";
  select("main.lua");
  EXPECT_EQ(widgets(view).item("selectedListProjectItem"), row("main.lua"));
}

TEST_F(GestureTest, LongNamesPushTheButtonsToTheRightEdgeOnly) {
  build();
  clickOn(widgets(view).button("btnNewScript"));
  auto v = widgets(view);
  // OK follows the measured width of the text and not the width of the field, so it moves as the
  // name grows.
  EXPECT_NEAR(v.button("btnOk")->get_x(), v.text("editField")->get_x() + v.text("editField")->get_textWidth() + mm(7),
              0.01);
  EXPECT_NEAR(v.button("btnCancel")->get_x(), v.button("btnOk")->get_x() + v.button("btnOk")->get_width() + mm(1),
              0.01);
  app.stage()->set_focus(v.text("editField"));
  // Selecting the whole text first makes the typing replace it, so the field holds just the 300
  // letters.
  v.text("editField")->setSelection(0, v.text("editField")->get_length());
  app.typeText(std::string(300, 'W'));
  app.stepFrames(1);
  // The text is far wider than the stage, so the buttons stop with Cancel's right edge 0.1 mm
  // before 800, and the field gets the room up to 3 mm short of OK's position.
  EXPECT_NEAR(v.button("btnCancel")->get_x() + v.button("btnCancel")->get_width(), 800 - mm(0.1), 0.01);
  EXPECT_NEAR(v.text("editField")->get_width(), v.button("btnOk")->get_x() - mm(3), 0.01);
}

}  // namespace

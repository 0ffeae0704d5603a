/*
 * Builds the screen of one open project on the stage, lays it out, answers its tabs, bin and keys,
 * and takes it down again. switchToProjectView runs the build steps in a fixed order, since later
 * steps use sizes and widgets from earlier ones, and ends with a forced relayout that fills the
 * visible lists. What belongs to one showing of the screen is kept in a Screen record, and screen_
 * being null means that no screen stands. The project record and its database connection are asked
 * of projectSource at each use. Long work goes through startJob, whose jobRunning_ flag stops
 * relayout from querying the database until the job has ended.
 */
#include "view/ProjectView.h"

#include <cmath>

#include "busy/Busy.h"
#include "cloud/ICloudAPI.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "theme/Theme.h"
#include "ui/Stage.h"
#include "view/ProjectViewSupport.h"
#include "view/ViewHelpers.h"

namespace view {

using env::Env;
using nme::events::Event;
using nme::events::EventDispatcher;
using nme::events::KeyboardEvent;
using nme::events::MouseEvent;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;

int ProjectView::PROGRESS_CHUNK = 524288;
// May be empty. Each use here tests it first, because calling an empty std::function throws, and
// treats an empty source like a null record.
std::function<rt::Dynamic()> ProjectView::projectSource;

ProjectView::ProjectView(const rt::Dynamic& onLoadProjectItem, const rt::Dynamic& onCloseProject)
    : _onLoadProjectItem(onLoadProjectItem), _onCloseProject(onCloseProject) {}

// Listeners on the stage and on the widgets capture a bare this, so a screen still standing must
// be taken down before the object goes. After closeProject or an explicit clear, screen_ is null
// and nothing is left to do.
ProjectView::~ProjectView() {
  if (screen_) clearProjectView();
}

// Throws instead of returning null, so callers may use the result without a test. A missing
// source, a null record and a record without a connection end in the same error; the last is the
// state closeProject leaves behind.
std::shared_ptr<db::SqliteConnection> ProjectView::connection() const {
  rt::Dynamic record = projectSource ? projectSource() : rt::Dynamic();
  auto c = record.isNull() ? nullptr : record.get("connection").as<db::SqliteConnection>();
  if (!c) throw rt::Error("Null Object Reference");
  return c;
}

// Gives 0 when there is no project, no id or an id that is not a number. The comparison is made on
// the double before the cast, so 2.5 matches none of the ids and gives 0 instead of being cut down
// to 2.
int ProjectView::cloudSystemId() const {
  rt::Dynamic record = projectSource ? projectSource() : rt::Dynamic();
  rt::Dynamic id = record.isNull() ? rt::Dynamic() : record.get("defaultCloudSystemId");
  if (!id.isNumber()) return 0;
  double v = id.asFloat();
  // Written into statement text: only the ids the program knows.
  return v == 1 || v == 2 || v == 3 ? static_cast<int>(v) : 0;
}

// ---------------------------------------------------------------------------
// Build

ui::button::ButtonPtr ProjectView::makeButton(const char* icon, double sizeMm, bool visible) {
  // The button is square, with its side given in millimetres and converted by mm(). Placing it,
  // adding it to a parent and hooking its click are left to the caller.
  auto b = std::make_shared<ui::button::Button>(rt::makeRecord({{"color", theme::Theme::BUTTON_COLOR}}));
  b->set_borderThick(0);
  b->set_width(mm(sizeMm));
  b->set_height(mm(sizeMm));
  b->set_svg(nme::Assets::getText(icon));
  b->set_visible(visible);
  return b;
}

namespace {

nme::text::TextFieldPtr makeTabLabel(const std::string& text, const nme::text::TextFormatPtr& format) {
  auto label = std::make_shared<TextField>();
  label->set_defaultTextFormat(format);
  label->set_autoSize(TextFieldAutoSize::LEFT);
  label->set_selectable(false);
  label->set_background(false);
  label->set_border(false);
  label->set_wordWrap(false);
  // With the mouse off, the label is not the target of a click on the caption; the tab sprite that
  // holds it is.
  label->mouseEnabled = false;
  label->set_text(text);
  return label;
}

nme::display::SpritePtr makeTab(const nme::text::TextFieldPtr& label, double height) {
  auto tab = std::make_shared<nme::display::Sprite>();
  label->set_x(mm(3));
  label->set_y(mm(2));
  tab->addChild(label);
  auto g = tab->get_graphics();
  // The fill has alpha 0, so it shows nothing, but it gives the tab a clickable area that includes
  // the padding around the caption. With mm(3) equal to 12 and a text 60 wide, the area is 2 * 12
  // + 60 = 84 wide.
  g->beginFill(0xFFFFFF, 0);
  g->drawRect(0, 0, 2 * mm(3) + label->get_textWidth(), height);
  g->endFill();
  tab->buttonMode = true;
  return tab;
}

ui::panel::PanelPtr makeToolbar(double top) {
  auto panel = std::make_shared<ui::panel::Panel>();
  panel->left = mm(1);
  panel->top = top;
  panel->gap = mm(1);
  return panel;
}

// A template, so that it takes both button and sprite pointers. The callback gets no event;
// handlers that need the event's target, such as the row handlers of the lists, add their own
// listener instead.
template <class B>
void onClick(const B& target, std::function<void()> f) {
  target->addEventListener(MouseEvent::CLICK, listener(std::move(f)));
}

}  // namespace

void ProjectView::switchToProjectView() {
  auto stage = ui::currentStage();
  // Checked before anything is made, so that a call without a stage leaves no widgets and no
  // screen_ behind.
  if (!stage) throw rt::Error("Null Object Reference");
  auto s = std::make_unique<Screen>();
  s->stage = stage;
  s->lastStageWidth = stage->get_stageWidth();
  s->lastStageHeight = stage->get_stageHeight();
  chooseCloudProvider();
  makeFormats(*s);
  buildTabs(*s, stage);
  buildToolbarPanels(*s, stage);
  // The record is handed over before the remaining steps because buildNameBox ends in
  // placeEditButtons, which reads the stage width through screen_. From here on sc refers to the
  // same record that the handlers see.
  screen_ = std::move(s);
  Screen& sc = *screen_;
  buildNewItemButtons();
  buildBin(sc, stage);
  buildItemButtons();
  buildNameBox(sc, stage);
  buildCloudToolbar();
  buildLists(sc, stage);
  buildBottomBar(sc);
  listenToStage(sc, stage);
  // Must be the forced form. The stage size was recorded at the start of the build, so
  // relayout(true) would find it unchanged and return without sizing or filling the lists.
  relayout(false);
}

// The cloud provider of the project, for as long as the screen stands.
void ProjectView::chooseCloudProvider() {
  // One provider under two members: cloudApi_ is typed for the C++ code, and cloudAPI is the same
  // object wrapped for scripts, or null when no provider was made. clearProjectView drops both.
  cloudApi_ = makeCloudProvider(cloudSystemId());
  cloudAPI = cloudApi_ ? rt::Dynamic(std::dynamic_pointer_cast<rt::Object>(cloudApi_)) : rt::Dynamic();
}

// The formats of the tab captions and of folder, file and locked file rows.
void ProjectView::makeFormats(Screen& s) {
  s.tabFormat = projectview::makeFormat(Env::defaultSystemFontName, Env::defaultSystemFontSize,
                                        theme::Theme::MENU_FONT_COLOR, false);
  s.activeTabFormat = projectview::makeFormat(Env::defaultSystemBoldFontName, Env::defaultSystemFontSize,
                                              theme::Theme::MENU_FONT_COLOR, true);
  auto rowFormat = [](const std::string& font, bool bold, int color) {
    auto f = projectview::makeFormat(font, Env::defaultSystemFontSize, color, bold);
    f->align = "left";
    f->leftMargin = 3;
    f->rightMargin = 3;
    return f;
  };
  folderFormat = rowFormat(Env::defaultSystemBoldFontName, true, theme::Theme::LIST_TEXT_COLOR);
  fileFormat = rowFormat(Env::defaultSystemFontName, false, theme::Theme::LIST_TEXT_COLOR);
  fileFormatLocked = rowFormat(Env::defaultSystemFontName, false, theme::Theme::LIST_DISABLED_TEXT_COLOR);
}

// The "Project" and "Cloud" tabs. The bottom bar goes on the stage first,
// under them; its contents come at the end.
void ProjectView::buildTabs(Screen& s, const std::shared_ptr<nme::display::Stage>& stage) {
  bottomPanel = std::make_shared<nme::display::Sprite>();
  stage->addChild(bottomPanel);

  s.projectLabel = makeTabLabel("Project", s.activeTabFormat);
  s.cloudLabel = makeTabLabel("Cloud", s.tabFormat);
  // The label sits mm(2) below the tab's top, so this leaves mm(3) free beneath the text. The
  // toolbars, the name box and both item lists take their vertical position from this height.
  s.tabHeight = mm(2) + s.projectLabel->get_textHeight() + mm(3);
  tabProject = makeTab(s.projectLabel, s.tabHeight);
  stage->addChild(tabProject);
  onClick(tabProject, [this] { showProjectTab(); });
  tabCloud = makeTab(s.cloudLabel, s.tabHeight);
  // The start of the second tab is the width makeTab gave the first one plus a gap of mm(2). At 4
  // pixels to the millimetre and a caption 50 wide, the first tab is 24 + 50 = 74 wide and the
  // second starts at 82.
  tabCloud->set_x(mm(2) + 2 * mm(3) + s.projectLabel->get_textWidth());
  stage->addChild(tabCloud);
  onClick(tabCloud, [this] { showCloudTab(); });
  // Set directly, without showProjectTab: the labels were made with the formats of this state, and
  // buildToolbarPanels hides the cloud toolbar.
  activeTab = tabProject;
}

// The two toolbars under the tabs, the name box's format and the top of
// the lists.
void ProjectView::buildToolbarPanels(Screen& s, const std::shared_ptr<nme::display::Stage>& stage) {
  // Both toolbars lie in the same place, so at most one may be visible. The tab handlers swap
  // them.
  projectSprite = makeToolbar(s.tabHeight);
  stage->addChild(projectSprite);
  cloudSprite = makeToolbar(s.tabHeight);
  cloudSprite->set_visible(false);
  stage->addChild(cloudSprite);

  s.editFieldFormat = projectview::makeFormat(Env::defaultSystemFontName, Env::defaultSystemFontSize, 0);
  s.editFieldFormat->letterSpacing = 1;
  s.editFieldFormat->leftMargin = mm(2);
  s.editFieldFormat->rightMargin = mm(2);
  // Adding 0.5 before floor rounds to the nearest whole pixel. With mm(10) equal to 40 and a tab
  // height of 43.6, the sum 83.6 becomes 84.
  s.listTop = static_cast<int>(std::floor(mm(10) + s.tabHeight + 0.5));
}

void ProjectView::buildNewItemButtons() {
  btnNewScript = makeButton("assets/icons/new_file.svg", 7.4, true);
  onClick(btnNewScript, [this] { newItemClicked(true); });
  projectSprite->addChild(btnNewScript);
  btnNewFolder = makeButton("assets/icons/new_folder.svg", 7.6, true);
  onClick(btnNewFolder, [this] { newItemClicked(false); });
  projectSprite->addChild(btnNewFolder);
}

// The bin's toggle button and its list, with Empty, Restore and the
// heading in the list's top band. A click outside the list, but for the
// toggle, hides it.
void ProjectView::buildBin(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage) {
  btnGarbage = makeButton("assets/icons/bin.svg", 7, true);
  btnGarbage->set_y(sc.tabHeight);
  onClick(btnGarbage, [this] { toggleGarbageList(); });
  stage->addChild(btnGarbage);

  btnGarbageEmptyAll = makeButton("assets/icons/circle_minus.svg", 7, false);
  btnGarbageEmptyAll->set_x(mm(1));
  btnGarbageEmptyAll->set_y(mm(1));
  onClick(btnGarbageEmptyAll, [this] {
    // An alpha of 0.5 serves as the mark of a disabled Empty button, and a click is then ignored.
    // The comparison is exact, so code that dims the button has to use this very value.
    if (btnGarbageEmptyAll->get_alpha() != 0.5) emptyGarbageBinItem();
  });
  // Placed on the same spot as the Empty button, so showing one calls for hiding the other.
  btnRestore = makeButton("assets/icons/restore.svg", 7, false);
  btnRestore->set_x(mm(1));
  btnRestore->set_y(mm(1));
  onClick(btnRestore, [this] { restoreClicked(); });
  sc.binLabelFormat = projectview::makeFormat(Env::defaultSystemFontName, Env::defaultSystemFontSize,
                                              theme::Theme::MENU_FONT_COLOR, true);
  labelGarbage = std::make_shared<TextField>();
  labelGarbage->set_defaultTextFormat(sc.binLabelFormat);
  labelGarbage->set_autoSize(TextFieldAutoSize::LEFT);
  labelGarbage->set_selectable(false);
  labelGarbage->set_x(mm(8.5));
  labelGarbage->set_y(mm(1.6));
  garbageList = std::make_shared<ui::list::List>(mm(9), rt::makeFunction(
                                                            [this](rt::DynamicArgs args) {
                                                              auto clicked = rt::arg(args, 0);
                                                              // The toggle has its own click handler. If this one
                                                              // acted on it too, the toggle would fail in either
                                                              // order: a bin hidden here first would be opened
                                                              // again, and one just opened by the toggle would be
                                                              // hidden at once.
                                                              if (!clicked.same(rt::Dynamic(btnGarbage)))
                                                                hideGarbageList();
                                                              return rt::Dynamic();
                                                            },
                                                            1));
  garbageList->set_x(mm(2));
  garbageList->set_y(mm(10) + sc.tabHeight - mm(1));
  garbageList->set_visible(false);
  garbageList->set_scrollbarGap(mm(0.5));
  garbageList->set_scrollbarWidth(mm(0.5));
  garbageList->set_scroll(0);
  garbageList->addEventListener(Event::SELECT, [this](Event& e) { garbageRowSelected(e); });
  stage->addChild(garbageList);
  // As children of the list the two buttons and the heading hide and move with it, and their
  // positions count from its corner. They fit in the top mm(9), the height passed to the list's
  // constructor and painted by relayout.
  garbageList->addChild(btnGarbageEmptyAll);
  garbageList->addChild(btnRestore);
  garbageList->addChild(labelGarbage);
}

// The rest of the project toolbar: the buttons that act on the selected
// item, Open File and Delete.
void ProjectView::buildItemButtons() {
  btnEdit = makeButton("assets/icons/pencil.svg", 7, false);
  onClick(btnEdit, [this] { renameOrCloneClicked(false); });
  projectSprite->addChild(btnEdit);
  btnClone = makeButton("assets/icons/clone.svg", 7, false);
  onClick(btnClone, [this] { renameOrCloneClicked(true); });
  projectSprite->addChild(btnClone);
  btnMove = makeButton("assets/icons/move.svg", 7, false);
  onClick(btnMove, [this] { showMoveChooser(); });
  projectSprite->addChild(btnMove);
  btnSettings = makeButton("assets/icons/gear_settings.svg", 7, false);
  onClick(btnSettings, [this] {
    // The row's data holds the item's id. Without a selected row, or with a row that carries no
    // id, the click does nothing.
    if (selectedListProjectItem && !selectedListProjectItem->data.isNull())
      showFileSettings(selectedListProjectItem->data.asInt());
  });
  projectSprite->addChild(btnSettings);
  btnDownloadFile = makeButton("assets/icons/download-arrow.svg", 7, true);
  onClick(btnDownloadFile, [this] { openFileClicked(); });
  projectSprite->addChild(btnDownloadFile);
  btnUploadFile = makeButton("assets/icons/upload-arrow.svg", 7, false);
  onClick(btnUploadFile, [this] { saveFileClicked(); });
  projectSprite->addChild(btnUploadFile);
  btnDelete = makeButton("assets/icons/trash.svg", 7, false);
  onClick(btnDelete, [this] { deleteClicked(); });
  projectSprite->addChild(btnDelete);
}

// The name box with its OK and Cancel buttons, hidden until an action
// asks for a name.
void ProjectView::buildNameBox(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage) {
  editField = std::make_shared<TextField>();
  editField->set_type(nme::text::TextFieldType::INPUT);
  editField->set_defaultTextFormat(sc.editFieldFormat);
  editField->set_autoSize(TextFieldAutoSize::LEFT);
  editField->set_selectable(true);
  editField->set_border(true);
  editField->set_wordWrap(false);
  editField->set_multiline(false);
  editField->set_background(true);
  editField->set_x(mm(1));
  // Centres the field on the height of the toolbar buttons, which is why buildNewItemButtons has
  // to run before this step. With a tab height of 40, a button 30 high and a field 22 high, y is
  // 40 + 8 / 2 = 44.
  editField->set_y(sc.tabHeight + (btnNewScript->get_height() - editField->get_height()) / 2);
  editField->addEventListener(Event::CHANGE, [this](Event&) { placeEditButtons(); });
  editField->set_visible(false);
  stage->addChild(editField);
  // OK and Cancel get no click handler here, unlike the other buttons, because their action
  // depends on what the name is for. keyDown finds the current actions in screen_->okHandler and
  // screen_->cancelHandler.
  btnOk = makeButton("assets/icons/circle_ok.svg", 7, false);
  btnOk->set_y(sc.tabHeight);
  stage->addChild(btnOk);
  btnCancel = makeButton("assets/icons/circle_cancel.svg", 7, false);
  btnCancel->set_y(sc.tabHeight);
  stage->addChild(btnCancel);
  placeEditButtons();
}

void ProjectView::buildCloudToolbar() {
  // Download is the one cloud button shown from the start. The other three start hidden, which is
  // also the state resetSelection brings back.
  btnCloudDownload = makeButton("assets/icons/cloud_download.svg", 7, true);
  onClick(btnCloudDownload, [this] { cloudDownloadClicked(); });
  cloudSprite->addChild(btnCloudDownload);
  btnCloudUpload = makeButton("assets/icons/cloud_upload.svg", 7, false);
  onClick(btnCloudUpload, [this] { cloudUploadClicked(); });
  cloudSprite->addChild(btnCloudUpload);
  btnCloudRemoveLink = makeButton("assets/icons/cloud_remove.svg", 7, false);
  onClick(btnCloudRemoveLink, [this] { cloudRemoveLinkClicked(); });
  cloudSprite->addChild(btnCloudRemoveLink);
  btnCloudDiff = makeButton("assets/icons/cloud_diff.svg", 7, false);
  onClick(btnCloudDiff, [this] { cloudDiffClicked(); });
  cloudSprite->addChild(btnCloudDiff);
}

// The item list, at the bottom of the stage's stack and scrolled where it
// was left, and the cloud list of the other tab.
void ProjectView::buildLists(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage) {
  // The two functions govern a long press: the first decides whether a press on a row may start,
  // the second is called with the row and a whole number as the press goes on. The closing 1 and 2
  // match the number of arguments each function reads.
  projectItemList = std::make_shared<ui::list::List>(
      0, rt::Dynamic(),
      rt::makeFunction(
          [this](rt::DynamicArgs args) {
            return rt::Dynamic(allowLongPress(rt::arg(args, 0).as<ui::list::ListItem>()));
          },
          1),
      rt::makeFunction(
          [this](rt::DynamicArgs args) {
            return rt::Dynamic(longPress(rt::arg(args, 0).as<ui::list::ListItem>(), rt::arg(args, 1).asInt()));
          },
          2));
  projectItemList->set_name("projectItemList");
  projectItemList->set_x(mm(1));
  projectItemList->set_y(sc.listTop);
  projectItemList->set_scrollbarGap(mm(0.5));
  projectItemList->set_scrollbarWidth(mm(0.5));
  // clearProjectView stores this value and closeProject sets it back to 0. Leaving for another
  // screen and returning therefore keeps the place, while a project opened after a close starts at
  // the top.
  projectItemList->set_scroll(savedScroll);
  projectItemList->addEventListener(Event::SELECT,
                                    [this](Event& e) { openRow(e.targetAs<ui::list::ListItem>()); });
  stage->addChildAt(projectItemList, 0);

  cloudItemList = std::make_shared<ui::list::List>();
  cloudItemList->set_name("cloudItemList");
  cloudItemList->set_x(mm(1));
  cloudItemList->set_y(sc.listTop);
  cloudItemList->set_visible(false);
  cloudItemList->set_scrollbarGap(mm(0.5));
  cloudItemList->set_scrollbarWidth(mm(0.5));
  cloudItemList->set_scroll(0);
  cloudItemList->addEventListener(Event::SELECT, [this](Event& e) { cloudRowSelected(e); });
  stage->addChild(cloudItemList);
}

// Close and the path of the folder shown, in the bottom bar.
void ProjectView::buildBottomBar(Screen& sc) {
  btnClose = makeButton("assets/icons/exit.svg", 7, true);
  btnClose->set_x(mm(1));
  btnClose->set_y(mm(2));
  onClick(btnClose, [this] { closeProject(); });
  bottomPanel->addChild(btnClose);
  pathTxt = std::make_shared<TextField>();
  pathTxt->set_defaultTextFormat(sc.tabFormat);
  pathTxt->set_autoSize(TextFieldAutoSize::LEFT);
  pathTxt->set_selectable(false);
  pathTxt->set_wordWrap(false);
  pathTxt->set_multiline(false);
  pathTxt->set_text("/");
  pathTxt->set_x(btnClose->get_x() + btnClose->get_width() + mm(2));
  pathTxt->set_y(btnClose->get_y() + (btnClose->get_height() - pathTxt->get_height()) / 2);
  bottomPanel->addChild(pathTxt);
}

// The keyboard shortcuts and the layout on resize, kept so that the
// screen's teardown removes exactly these.
void ProjectView::listenToStage(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage) {
  sc.onKeyDown = EventDispatcher::makeListener([this](KeyboardEvent& e) { keyDown(e); });
  sc.onResize = EventDispatcher::makeListener([this](Event&) { relayout(true); });
  stage->addEventListener(KeyboardEvent::KEY_DOWN, sc.onKeyDown);
  stage->addEventListener(Event::RESIZE, sc.onResize);
}

void ProjectView::clearProjectView() {
  // Makes a second call harmless, as when the destructor runs after closeProject has already
  // cleared the screen.
  if (!screen_) return;
  // A comparison still running has no screen to open its window on.
  if (cancelCompare_) std::exchange(cancelCompare_, nullptr)();
  // The stage is held weakly and may already be gone, so both uses of it below are tested. The
  // widgets are released either way.
  auto stage = screen_->stage.lock();
  auto detach = [](const nme::display::DisplayObjectPtr& o) {
    if (!o) return;
    if (auto parent = o->get_parent()) parent->removeChild(o);
  };
  if (chooser_) closeMoveChooser(rt::Dynamic());
  // Dropped without restoring, since the buttons are about to be destroyed. Entries left here
  // would keep the old buttons alive and make hideToolbar return at once on the next screen.
  hiddenToolbar_.clear();
  // Has to be read before the list is destroyed below.
  savedScroll = projectItemList->scroll;
  if (stage) stage->set_focus(nullptr);
  selectedListProjectItem = nullptr;
  selectedCloudNode = selectedCloudOnFolder = selectedCloudOnFile = rt::Dynamic();
  btnClose->destroy();
  btnClose = nullptr;
  detach(bottomPanel);
  detach(pathTxt);
  pathTxt->set_text("");
  pathTxt = nullptr;
  bottomPanel = nullptr;
  for (auto* list : {&projectItemList, &cloudItemList}) {
    detach(*list);
    (*list)->removeAllEvents();
    (*list)->destroy();
    *list = nullptr;
  }
  for (auto* panel : {&projectSprite, &cloudSprite}) {
    (*panel)->destroy();
    detach(*panel);
    *panel = nullptr;
  }
  for (auto* tab : {&tabProject, &tabCloud}) {
    (*tab)->removeAllEvents();
    detach(*tab);
    while ((*tab)->get_numChildren() > 0) (*tab)->removeChildAt(0)->removeAllEvents();
    *tab = nullptr;
  }
  auto destroy = [](ui::button::ButtonPtr& b) {
    if (b) b->destroy();
    b = nullptr;
  };
  for (auto* b : {&btnNewScript, &btnNewFolder, &btnDownloadFile, &btnUploadFile, &btnGarbage}) destroy(*b);
  editField->removeAllEvents();
  detach(editField);
  editField = nullptr;
  for (auto* b : {&btnOk, &btnCancel, &btnRestore, &btnGarbageEmptyAll}) destroy(*b);
  detach(labelGarbage);
  labelGarbage = nullptr;
  detach(garbageList);
  garbageList->removeAllEvents();
  garbageList->destroy();
  garbageList = nullptr;
  // The selected bin item is forgotten with the list, so that the next screen does not draw the
  // bin with an old selection; -1 stands for none.
  selectedGarbageItemId = -1;
  selectedGarbageItemName = selectedGarbageItemExt = std::nullopt;
  for (auto* b : {&btnDelete, &btnEdit, &btnClone, &btnMove, &btnSettings, &btnCloudDownload, &btnCloudUpload,
                  &btnCloudRemoveLink, &btnCloudDiff})
    destroy(*b);
  // Only the screen's own stage listeners go: the main class, open boxes
  // and a running job keep theirs.
  if (stage) {
    stage->removeEventListener(KeyboardEvent::KEY_DOWN, screen_->onKeyDown);
    stage->removeEventListener(Event::RESIZE, screen_->onResize);
  }
  folderFormat = fileFormat = fileFormatLocked = nullptr;
  cloudAPI = rt::Dynamic();
  cloudApi_ = nullptr;
  // Comes last, because the lines above still take the stage listeners from the record. A job that
  // ends later finds screen_ null and skips its held back redraw.
  screen_.reset();
}

// ---------------------------------------------------------------------------
// The screen's own handlers

void ProjectView::showProjectTab() {
  // A click on the tab already active changes nothing. Otherwise the toolbars and the caption
  // formats are swapped; the visibility of the two item lists is not touched here.
  if (activeTab == tabProject) return;
  activeTab = tabProject;
  projectSprite->set_visible(true);
  cloudSprite->set_visible(false);
  // The format is applied to the whole range of existing characters, because a default format
  // takes effect only for text set after it.
  screen_->cloudLabel->setTextFormat(screen_->tabFormat, 0, screen_->cloudLabel->get_length());
  screen_->projectLabel->setTextFormat(screen_->activeTabFormat, 0, screen_->projectLabel->get_length());
}

void ProjectView::showCloudTab() {
  if (activeTab == tabCloud) return;
  activeTab = tabCloud;
  projectSprite->set_visible(false);
  cloudSprite->set_visible(true);
  screen_->cloudLabel->setTextFormat(screen_->activeTabFormat, 0, screen_->cloudLabel->get_length());
  screen_->projectLabel->setTextFormat(screen_->tabFormat, 0, screen_->projectLabel->get_length());
}

// Keeps OK and Cancel just behind the typed text until they would leave the stage, then pins them
// to the right edge and fixes the field's width. It runs on each change of the text and on
// relayout while the field is visible.
void ProjectView::placeEditButtons() {
  // Automatic sizing is turned on again first, so that a field fixed by an earlier long text can
  // shrink once the text gets shorter.
  editField->set_autoSize(TextFieldAutoSize::LEFT);
  btnOk->set_x(editField->get_x() + editField->get_textWidth() + mm(7));
  btnCancel->set_x(btnOk->get_x() + btnOk->get_width() + mm(1));
  double right = screen_->lastStageWidth - mm(0.1);
  // Take 4 pixels to the millimetre, a stage 400 wide, buttons 28 wide and a text of 330 at x 4.
  // OK would stand at 362 and Cancel at 394, ending at 422, past 399.6. So Cancel goes to 371.6,
  // OK to 339.6, and the field becomes 327.6 wide.
  if (btnCancel->get_x() + btnCancel->get_width() > right) {
    editField->set_autoSize(TextFieldAutoSize::NONE);
    btnCancel->set_x(right - btnCancel->get_width());
    btnOk->set_x(btnCancel->get_x() - mm(1) - btnOk->get_width());
    editField->set_width(btnOk->get_x() - mm(3));
  }
}

void ProjectView::relayout(bool fromEvent) {
  Screen& s = *screen_;
  auto stage = s.stage.lock();
  if (!stage) return;
  // Drops resize events that bring no new size, which would redraw the lists for nothing. Callers
  // that need a redraw at an unchanged size pass false.
  if (fromEvent && stage->get_stageWidth() == s.lastStageWidth && stage->get_stageHeight() == s.lastStageHeight)
    return;
  s.lastStageWidth = stage->get_stageWidth();
  s.lastStageHeight = stage->get_stageHeight();
  // While a job holds the connection the lists are only resized; the job's
  // end redraws them.
  bool canQuery = !jobRunning_;
  // Remembered for the end of the job, when startJob's finished step sees the flag and calls
  // relayout(false).
  if (!canQuery) s.redrawPending = true;
  projectItemList->set_width(s.lastStageWidth - 2 * mm(1));
  // The lower bound keeps the height from going negative on a very low stage. With a stage 800
  // high, the list top at 84 and 4 pixels to the millimetre, the height is 800 - 84 - 4 - 36 =
  // 676.
  projectItemList->set_height(std::max(0.0, s.lastStageHeight - s.listTop - mm(1) - mm(9)));
  if (projectItemList->get_visible() && canQuery) drawProjectItemList(currentFolderId);
  cloudItemList->set_width(s.lastStageWidth - 2 * mm(1));
  cloudItemList->set_height(std::max(0.0, s.lastStageHeight - s.listTop - mm(1) - mm(10)));
  // The cloud list needs a selected node to draw from, so it stays as it is until there is one.
  if (cloudItemList->get_visible() && canQuery && !selectedCloudNode.isNull())
    drawCloudItemList(selectedCloudNode, selectedCloudOnFolder, selectedCloudOnFile);
  // Follows the list's bottom edge, so the list must be sized first. In the example of 676 the bar
  // starts at 760, which leaves it 40 pixels, or mm(10).
  bottomPanel->set_y(projectItemList->get_y() + projectItemList->get_height());
  btnGarbage->set_x(s.lastStageWidth - mm(7.5));
  if (editField->get_visible()) placeEditButtons();
  garbageList->set_width(s.lastStageWidth - mm(4));
  garbageList->set_height(s.lastStageHeight - garbageList->get_y() - mm(2));
  if (garbageList->get_visible()) {
    auto g = garbageList->get_graphics();
    g->beginFill(static_cast<std::uint32_t>(theme::Theme::BACKGROUND_COLOR), 1);
    g->drawRect(0, 0, garbageList->get_width(), mm(9));
    g->endFill();
    if (canQuery) drawGarbageList(selectedGarbageItemId);
  }
}

void ProjectView::toggleGarbageList() {
  if (garbageList->get_visible()) {
    hideGarbageList();
    return;
  }
  // Shown before the relayout below, because relayout fills the bin only when it is visible.
  garbageList->set_visible(true);
  // The bin takes the tree's place: the tree's rows and icons would show
  // through it, and its toolbar would act on a tree not shown.
  projectItemList->set_visible(false);
  hideToolbar(btnGarbage);
  if (auto stage = screen_->stage.lock()) stage->set_focus(stage);
  relayout(false);
}

// Also called for clicks outside the list, when the bin may not be open at all.
void ProjectView::hideGarbageList() {
  // Noted before the list is hidden. Without this test, a click anywhere would bring back a tree
  // and toolbar that something other than the bin had hidden.
  bool shown = garbageList->get_visible();
  garbageList->clearItems();
  garbageList->set_visible(false);
  if (shown) {
    projectItemList->set_visible(true);
    restoreToolbar();
  }
}

void ProjectView::hideToolbar(const ui::button::ButtonPtr& keep) {
  // A snapshot already taken must stand. A second one would find the buttons hidden, record that
  // as their normal state, and restoreToolbar would then leave them all invisible.
  if (!hiddenToolbar_.empty()) return;
  for (const auto* b : {&btnNewScript, &btnNewFolder, &btnDownloadFile, &btnUploadFile, &btnEdit, &btnClone, &btnMove,
                        &btnSettings, &btnDelete, &btnGarbage}) {
    if (!*b || *b == keep) continue;
    hiddenToolbar_.emplace_back(*b, (*b)->get_visible());
    (*b)->set_visible(false);
  }
}

void ProjectView::restoreToolbar() {
  for (auto& [button, visible] : hiddenToolbar_) button->set_visible(visible);
  // Emptying the snapshot is what allows hideToolbar to take a new one.
  hiddenToolbar_.clear();
}

void ProjectView::resetSelection() {
  // Does nothing while the tree is hidden, as it is under the open bin, so the selection and the
  // buttons survive until the tree is back.
  if (!projectItemList->get_visible() || !selectedListProjectItem) return;
  if (auto label = selectedListProjectItem->getLabel()) {
    label->set_border(false);
    label->set_borderColor(0);
  }
  selectedListProjectItem = nullptr;
  // A visible OK button means that a name is being asked for. That entry belongs to the selection
  // being dropped, so its handlers are unhooked and the name box is closed with it.
  if (btnOk->get_visible()) {
    unhookNameBox();
    editField->set_visible(false);
    btnOk->set_visible(false);
    btnCancel->set_visible(false);
  }
  // From here the buttons return to the state in which the build made them: those that act on a
  // selected item are hidden, while new script, new folder, cloud download and the bin are shown.
  for (auto* b : {&btnEdit, &btnClone, &btnMove, &btnSettings, &btnDelete}) (*b)->set_visible(false);
  tabCloud->set_visible(true);
  btnCloudDownload->set_visible(true);
  for (auto* b : {&btnCloudUpload, &btnCloudRemoveLink, &btnCloudDiff}) (*b)->set_visible(false);
  btnNewFolder->set_visible(true);
  btnNewScript->set_visible(true);
  btnUploadFile->set_visible(false);
  btnGarbage->set_visible(true);
}

void ProjectView::removeIndicator() {
  if (auto indicator = screen_->pressIndicator) {
    if (auto parent = indicator->get_parent()) parent->removeChild(indicator);
    screen_->pressIndicator = nullptr;
  }
}

// Refuses a press while a name is being typed or the bin is open. It also refuses one on any row
// other than the selected one, so a selection has to be dropped before another row can take its
// place.
bool ProjectView::allowLongPress(const ui::list::ListItemPtr& row) {
  if (btnOk->get_visible() || garbageList->get_visible()) return false;
  if (selectedListProjectItem && selectedListProjectItem != row) return false;
  removeIndicator();
  // The row is recognised by its label text, and it cannot be picked by a long press.
  if (row && row->getLabel() && row->getLabel()->get_text() == "..") {
    resetSelection();
    return false;
  }
  return true;
}

void ProjectView::closeProject() {
  rt::Dynamic record = projectSource ? projectSource() : rt::Dynamic();
  // Fetched before anything is changed: without an open connection this throws, and the screen
  // stays as it was.
  auto c = connection();
  c->close();
  // Lua programs must not go on reading a project that is closed.
  if (hlua::DefaultLuaVars::get_connection() == c) hlua::DefaultLuaVars::set_connection(nullptr);
  // Cleared in the record, so that connection() throws for this project from now on instead of
  // handing out a closed connection.
  record.set("connection", rt::Dynamic());
  clearProjectView();
  currentFolderId = -1;
  // Must follow clearProjectView, which has just stored the list's scroll position here.
  savedScroll = 0;
  // Called last, when the widgets and stage listeners are gone, so the callback can put up another
  // screen.
  if (_onCloseProject.isFunction()) _onCloseProject();
}

// Keys are tried in order of precedence: Escape (27) for a running comparison, then a running job,
// then Enter (13) and Escape for the name box. A key that none of these handles goes on to other
// listeners.
void ProjectView::keyDown(KeyboardEvent& event) {
  if (cancelCompare_ && event.keyCode == 27) {
    // Moved to a local and cleared before the call, so that code run by the cancel function sees
    // no comparison pending. The explicit nullptr is needed because a moved-from std::function has
    // no specified state.
    auto cancel = std::move(cancelCompare_);
    cancelCompare_ = nullptr;
    cancel();
    event.stopPropagation();
    return;
  }
  // While a job runs the name box gets no keys. Escape just raises the flag shared with the job;
  // stopping is up to the job's own code.
  if (jobRunning_) {
    if (event.keyCode == 27 && cancelJob_) *cancelJob_ = true;
    return;
  }
  if (btnOk->get_visible() && event.keyCode == 13) {
    if (screen_->okHandler.isFunction()) screen_->okHandler(rt::Dynamic());
  } else if (btnCancel && btnCancel->get_visible() && event.keyCode == 27) {
    if (screen_->cancelHandler.isFunction()) screen_->cancelHandler(rt::Dynamic());
  } else {
    return;
  }
  event.stopPropagation();
}

// Turns a share between 0 and 1 into degrees of the progress arc: 0.25 gives 90, and 1 gives the
// full 360.
void ProjectView::jobProgress(double share) { busy::Busy::progressFromThread(0, share * 360); }

// Runs work through Busy and then onComplete or onError, provided the view still exists. The view
// must be owned by a shared_ptr, or shared_from_this throws. With keepOverlay, clearing the busy
// overlay after success is left to onComplete.
void ProjectView::startJob(std::function<void()> work, std::function<void()> onComplete,
                           std::function<void(const rt::Dynamic&)> onError, bool keepOverlay) {
  jobRunning_ = true;
  // A weak pointer lets the view be destroyed while the job runs. The closing steps then find it
  // gone and call neither callback.
  std::weak_ptr<ProjectView> weak = std::static_pointer_cast<ProjectView>(shared_from_this());
  // The job has handed the connection back: redraws held back meanwhile run.
  auto finished = [weak] {
    auto self = weak.lock();
    if (!self) return self;
    // Lowered before the relayout below, which would otherwise see a running job, skip the drawing
    // and mark the redraw as pending again.
    self->jobRunning_ = false;
    self->cancelJob_.reset();
    if (self->screen_ && self->screen_->redrawPending) {
      self->screen_->redrawPending = false;
      self->relayout(false);
    }
    return self;
  };
  busy::Busy::start(
      std::move(work),
      [finished, keepOverlay, onComplete = std::move(onComplete)] {
        if (!keepOverlay) busy::Busy::clear();
        // finished() stands first in the test so that the flag is lowered and pending redraws run
        // even when no callback was given. If onComplete does not run, nobody else would take down
        // a kept overlay, so it is cleared here.
        if (finished() && onComplete)
          onComplete();
        else if (keepOverlay)
          busy::Busy::clear();
      },
      [finished, onError = std::move(onError)](const rt::Dynamic& error) {
        if (finished() && onError) onError(error);
      });
}

// ---------------------------------------------------------------------------
// Reflection

QN_REGISTER_CLASS(ProjectView, "view.ProjectView", rt::Object) { ProjectView::describe(c); }

// The strings are the names by which scripts reach the members, so renaming a C++ member must not
// change its string.
void ProjectView::describe(rt::ClassBuilder<ProjectView>& c) {
  using T = ProjectView;
  c.ctor<rt::Dynamic, rt::Dynamic>(rt::declared, rt::declared);
  c.staticField("PROGRESS_CHUNK", &T::PROGRESS_CHUNK);
  c.field("projectSprite", &T::projectSprite);
  c.field("cloudSprite", &T::cloudSprite);
  c.field("btnNewScript", &T::btnNewScript);
  c.field("btnNewFolder", &T::btnNewFolder);
  c.field("btnDownloadFile", &T::btnDownloadFile);
  c.field("btnUploadFile", &T::btnUploadFile);
  c.field("btnGarbage", &T::btnGarbage);
  c.field("garbageList", &T::garbageList);
  c.field("btnGarbageEmptyAll", &T::btnGarbageEmptyAll);
  c.field("labelGarbage", &T::labelGarbage);
  c.field("selectedGarbageItemId", &T::selectedGarbageItemId);
  c.field("selectedGarbageItemName", &T::selectedGarbageItemName);
  c.field("selectedGarbageItemExt", &T::selectedGarbageItemExt);
  c.field("btnRestore", &T::btnRestore);
  c.field("editField", &T::editField);
  c.field("btnOk", &T::btnOk);
  c.field("btnCancel", &T::btnCancel);
  c.field("btnEdit", &T::btnEdit);
  c.field("btnClone", &T::btnClone);
  c.field("btnMove", &T::btnMove);
  c.field("btnSettings", &T::btnSettings);
  c.field("btnDelete", &T::btnDelete);
  c.field("btnCloudUpload", &T::btnCloudUpload);
  c.field("btnCloudDownload", &T::btnCloudDownload);
  c.field("btnCloudRemoveLink", &T::btnCloudRemoveLink);
  c.field("btnCloudDiff", &T::btnCloudDiff);
  c.field("projectItemList", &T::projectItemList);
  c.field("cloudItemList", &T::cloudItemList);
  c.field("projFolderList", &T::projFolderList);
  c.field("tabProject", &T::tabProject);
  c.field("tabCloud", &T::tabCloud);
  c.field("activeTab", &T::activeTab);
  c.field("bottomPanel", &T::bottomPanel);
  c.field("btnClose", &T::btnClose);
  c.field("pathTxt", &T::pathTxt);
  c.field("currentFolderId", &T::currentFolderId);
  c.field("selectedListProjectItem", &T::selectedListProjectItem);
  c.field("selectedCloudNode", &T::selectedCloudNode);
  c.field("selectedCloudOnFolder", &T::selectedCloudOnFolder);
  c.field("selectedCloudOnFile", &T::selectedCloudOnFile);
  c.field("folderFormat", &T::folderFormat);
  c.field("fileFormat", &T::fileFormat);
  c.field("fileFormatLocked", &T::fileFormatLocked);
  c.field("cloudAPI", &T::cloudAPI);
  c.field("savedScroll", &T::savedScroll);
  c.method("clearProjectView", &T::clearProjectView);
  c.method("switchToProjectView", &T::switchToProjectView);
  c.method("drawProjectItemList", &T::drawProjectItemList);
  c.method("drawSelectedListItem", &T::drawSelectedListItem);
  c.method("insertFile", &T::insertFile);
  c.method("reservContentSpaceAndLockFile", &T::reservContentSpaceAndLockFile);
  c.method("markAsUnlocked", &T::markAsUnlocked);
  c.method("downloadFile", &T::downloadFile);
  c.method("uploadFile", &T::uploadFile);
  c.method("createScript", &T::createScript);
  c.method("createFolder", &T::createFolder);
  c.method("renameProjectItem", &T::renameProjectItem);
  c.method("cloneProjectItem", &T::cloneProjectItem);
  c.method("updateFileSettings", &T::updateFileSettings);
  c.method("moveItem", &T::moveItem);
  c.method("markAsDeleted", &T::markAsDeleted);
  c.method("drawGarbageList", &T::drawGarbageList);
  c.method("restoreGarbageBinItem", &T::restoreGarbageBinItem);
  c.method("deleteGarbageBinItem", &T::deleteGarbageBinItem);
  c.method("emptyGarbageBinItem", &T::emptyGarbageBinItem);
  c.method("drawCloudItemList", &T::drawCloudItemList);
  c.method("downloadFromCloud", &T::downloadFromCloud);
  c.method("linkProjectToCloudFileIfNotExists", &T::linkProjectToCloudFileIfNotExists);
  c.method("updateCloudDownloadProgress", &T::updateCloudDownloadProgress);
  c.method("updateFileContent", &T::updateFileContent);
  c.method("removeLinkToCloudFile", &T::removeLinkToCloudFile);
  // The two callbacks are registered through getters alone, unlike the plain fields above, with no
  // setter given for them.
  c.prop("_onCloseProject", [](const ProjectView* o) -> const auto& { return o->_onCloseProject; });
  c.prop("_onLoadProjectItem", [](const ProjectView* o) -> const auto& { return o->_onLoadProjectItem; });
  c.method("resetSelection", &T::resetSelection);
  c.method("showFileSettings", &T::showFileSettings);
}

}  // namespace view

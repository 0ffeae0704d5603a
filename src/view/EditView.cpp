/*
 * Builds the editing screen on the stage, loads a project file from SQLite into an editor chosen
 * by the file's kind, and writes text and markers back. switchToEditMode runs the build steps in
 * an order the later ones lean on, and clearEditMode undoes them, keeping the open editors when
 * told to. What belongs to one build lives in build_, while quickScriptMap and currentInstance can
 * outlast it. The editor's change event sets isChanged, without which save does nothing. Toolbar,
 * window deactivation, close request and display loss all lead to save, which compares the stored
 * row with the state last seen before it overwrites.
 */
#include "view/EditView.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "db/ResultSet.h"
#include "db/SqliteConnection.h"
#include "editor/JavaScriptEditor.h"
#include "editor/LuaEditor.h"
#include "editor/XmlEditor.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "nme/backend/window/DisplayLoss.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"
#include "nme/geom/Rectangle.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Trace.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/list/ListItem.h"
#include "ui/window/Alert.h"
#include "ui/window/Box.h"
#include "ui/window/Confirm.h"
#include "view/ProjectHelper.h"
#include "view/ProjectViewSupport.h"
#include "view/StageListeners.h"
#include "view/ViewHelpers.h"

namespace view {

using nme::display::Sprite;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using nme::text::TextFormat;

namespace {

// Keeps a database NULL apart from an empty string: NULL becomes nullopt, "" stays a value.
std::optional<std::string> optString(const rt::Dynamic& v) {
  if (v.isNull()) return std::nullopt;
  return v.toString();
}

// "main" with "lua" gives "main.lua"; a null or empty extension gives "main" with no trailing dot.
std::string titleOf(const rt::Dynamic& name, const rt::Dynamic& extension) {
  std::string ext = extension.isNull() ? std::string() : extension.toString();
  return name.toString() + (ext.empty() ? std::string() : "." + ext);
}

// The format goes in before the text, as a default format applies to text set after it. LEFT
// auto-sizing fits the field to its text, so callers can measure the label straight away.
nme::text::TextFieldPtr makeLabel(const nme::text::TextFormatPtr& format, const std::string& text) {
  auto t = std::make_shared<TextField>();
  t->set_defaultTextFormat(format);
  t->set_autoSize(TextFieldAutoSize::LEFT);
  t->set_selectable(false);
  t->set_background(false);
  t->set_border(false);
  t->set_wordWrap(false);
  t->set_text(text);
  return t;
}

// The standard integer parse of a marker piece: optional sign, digits.
std::optional<int> parseInt(const std::string& piece) {
  std::size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
  std::size_t start = i;
  if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) ++i;
  std::size_t digits = i;
  while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i;
  // No digits after the optional sign means no number: "", "-" and "abc" all end here, while "
  // 12abc" goes on and gives 12.
  if (i == digits) return std::nullopt;
  // stoi throws on a number beyond int, such as 99999999999; that piece then counts as no number
  // instead of stopping the load.
  try {
    return std::stoi(piece.substr(start, i - start));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Takes the first child until none is left, so indexes that shift on removal don't matter.
// Listeners go as well, because those of this screen capture the view and a child held elsewhere
// could still call it.
void removeChildren(nme::display::DisplayObjectContainer& c) {
  while (c.get_numChildren() > 0) {
    auto child = c.removeChildAt(0);
    if (auto d = std::dynamic_pointer_cast<nme::events::EventDispatcher>(child)) d->removeAllEvents();
  }
}

// Does nothing for a null child or one without a parent, which lets the teardown call it on parts
// that were never put on the stage.
void detach(const nme::display::DisplayObjectPtr& child) {
  if (!child) return;
  if (auto p = child->get_parent()) p->removeChild(child);
}

}  // namespace

EditView::EditView(RunCallback onRun, BackCallback onBack)
    : assistantBarButtons{"=", "(", ")", "[", "]", "'", "\"", "+", "-", "*", "/"},
      _onRun(std::move(onRun)),
      _onBack(std::move(onBack)) {
  // Remembers the window's title so that startBuild can put it back. A title that can't be read is
  // no reason to fail; startBuild skips an empty one.
  if (auto s = nme::display::Stage::current(); s && !s->window.isNull()) {
    try {
      wtitle = s->window.get("title").toString();
    } catch (const std::exception&) {
    }
  }
  selectorR = mm(3);
}

EditView::~EditView() {
  // The close listener and the display-loss saver capture this and stay registered through
  // clearEditMode(false), so they have to be withdrawn before the view goes.
  if (auto st = stage(); st && !closeGuard_.isNull()) st->removeEventListener("close", closeGuard_);
  if (displayLossSaver_) nme::backend::removeDisplayLossSaver(*displayLossSaver_);
  for (auto& [id, file] : quickScriptMap)
    if (file->editor) file->editor->dispose();
}

// Turns a theme colour such as "#abc" into a number: the first character is dropped whatever it
// is, three digits are doubled to "aabbcc", and the result is 0xAABBCC. Text shorter than two
// characters or not readable as hex gives nullopt, leaving the fallback to the caller.
std::optional<std::uint32_t> EditView::themeColor(const std::string& text) {
  if (text.size() < 2) return std::nullopt;
  std::string hex = text.substr(1);
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  try {
    std::size_t used = 0;
    unsigned long v = std::stoul(hex, &used, 16);
    // stoul stops quietly at the first bad character and would read "12xy56" as 0x12, so the count
    // of characters used must cover the whole text.
    if (used != hex.size()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Asked for anew at each use and not kept in the view. It can be null when no project is open,
// which transaction, loadFile and changedElsewhere test for.
std::shared_ptr<db::SqliteConnection> EditView::projectConnection() { return hlua::DefaultLuaVars::get_connection(); }

std::shared_ptr<nme::display::Stage> EditView::stage() const { return nme::display::Stage::current(); }

// Null both when no file is open and when the open file has no editor yet. The pointer is borrowed
// from currentInstance, so don't keep it across a clearEditMode.
editor::Editor* EditView::currentEditor() const {
  return currentInstance && currentInstance->editor ? currentInstance->editor.get() : nullptr;
}

// Gives a borderless button 7 mm square. Callers set the place, and may shrink it as
// buildRunButtons does for the small Run.
ui::button::ButtonPtr EditView::makeButton(const std::string& icon, const std::string& color) const {
  auto b = std::make_shared<ui::button::Button>(rt::makeRecord({{"color", color}}));
  b->set_borderThick(0);
  b->set_width(mm(7));
  b->set_height(mm(7));
  b->set_svg(nme::Assets::getText(icon));
  return b;
}

namespace {

// SQLite's own text in a failure of one of the statements, which the
// connection gives as "Error while executing " + statement + " (" + text +
// ")"; any other failure's text as it stands.
std::string sqliteText(const std::string& message, const std::vector<std::string>& statements) {
  static const std::string PREFIX = "Error while executing ";
  // rfind with position 0 matches at the start only, so this is a test for the prefix. The last
  // character must be the bracket that closes SQLite's text.
  if (message.rfind(PREFIX, 0) != 0 || message.empty() || message.back() != ')') return message;
  std::string_view rest = std::string_view(message).substr(PREFIX.size());
  for (const std::string& sql : statements) {
    // Looking for the first " (" would not do, since the SQL holds brackets of its own; the whole
    // known statement is matched instead. For "COMMIT (disk I/O error)" the rest is 23 characters
    // long and the statement 6, so 23 - 6 - 3 = 14 characters from position 8 give "disk I/O
    // error".
    if (rest.size() > sql.size() + 3 && rest.substr(0, sql.size()) == sql && rest.substr(sql.size(), 2) == " (")
      return std::string(rest.substr(sql.size() + 2, rest.size() - sql.size() - 3));
  }
  return message;
}

// A failed write of the project as its user reads it: the cause first, in
// words, then SQLite's text. A file taken away while open shows as read-only
// to SQLite; the connection's text says which it was.
std::string writeFailureText(const std::string& text) {
  // The first match wins, and the moved file is tested ahead of the read-only case because its
  // message may carry both texts. A failure that matches none is shown with SQLite's text alone.
  auto has = [&text](const char* part) { return text.find(part) != std::string::npos; };
  std::string cause;
  if (has("was moved or removed while it was open"))
    cause = "The project file was moved or removed while it was open";
  else if (has("attempt to write a readonly database"))
    cause = "The project file is read-only";
  else if (has("database or disk is full"))
    cause = "The disk is full";
  if (cause.empty()) return "The change was not saved: " + text;
  return cause + ": the change was not saved.\n\n(SQLite: " + text + ")";
}

}  // namespace

// Runs the statements in their order within one db::inTransaction call and hands its result on;
// save takes false to mean that the change is still unsaved. With no project open it alerts and
// returns false before running anything.
bool EditView::transaction(const std::string& alertTitle,
                           const std::vector<std::pair<std::string, rt::Dynamic>>& statements,
                           const std::string& alertAddition) const {
  auto alert = [&](const std::string& message) {
    ui::window::Alert::show(alertTitle, message + alertAddition, mm(100), mm(100));
  };
  auto connection = projectConnection();
  if (!connection) {
    alert("No project is open");
    return false;
  }
  return db::inTransaction(
      *connection, [&] { for (const auto& [sql, params] : statements) connection->request(sql, params); },
      [&](db::TransactionStep, const std::exception_ptr& error) {
        // The statement is the program's business: it goes to the log.
        std::string message = projectview::errorText(error);
        QN_TRACE(alertTitle + ": " + message);
        // Opening and committing the transaction can fail too, so their statements join the list:
        // sqliteText can strip only a statement it is given.
        std::vector<std::string> sql = {"BEGIN TRANSACTION", "COMMIT"};
        for (const auto& statement : statements) sql.push_back(statement.first);
        alert(writeFailureText(sqliteText(message, sql)));
      });
}

// ---------------------------------------------------------------- the screen

void EditView::switchToEditMode() {
  auto st = stage();
  startBuild(st);
  buildTabBar(st);
  buildLibList();
  // A file that cannot be read leaves no screen behind.
  if (!openFile()) return;
  buildCollapseToggle(st);
  buildScrollHandle();
  listenToPointerAndWindow(st);
  st->addChild(scriptScrollBar);
  // Known only now that the file has set the editor kind.
  build_.runnable = type == EditorType::LUA_SCRIPT && (flag & 1) != 0;
  // Needs a Lua script and the lowest bit of flag: a flag of 3 passes (3 & 1 is 1), a flag of 2
  // does not.
  if (build_.runnable) {
    buildRunButtons(st);
    buildQuickAccessPanel(st);
    buildQuickAccessButton();
  }
  buildControlToolbar(st);
  buildEditToolbar();
  buildAssistantBar(st);
  finishBuild(st);
}

// Fresh build state, the window's title and the text formats of the screen.
void EditView::startBuild(const std::shared_ptr<nme::display::Stage>& st) {
  // Replacing build_ forgets the stage listeners it lists, and that list is what clearEditMode
  // removes them by. An earlier screen must therefore be cleared before a new build begins.
  build_ = Build{};
  st->set_focus(st);
  clipboard = nme::desktop::Clipboard::get_generalClipboard();
  if (!st->window.isNull() && !wtitle.empty()) {
    try {
      st->window.set("title", wtitle);
    } catch (const std::exception&) {
    }
  }
  // Made this early, though it joins the stage in buildAssistantBar, because loading the file
  // calls placeEditor, which already moves the bar under the editor.
  assistantBar = std::make_shared<Sprite>();

  const std::string& font = env::Env::defaultSystemFontName;
  const std::string& bold = env::Env::defaultSystemBoldFontName;
  double size = env::Env::defaultSystemFontSize;
  folderFormat = std::make_shared<TextFormat>(bold, size, theme::Theme::LIST_TEXT_COLOR, true, std::nullopt,
                                              std::nullopt, std::nullopt, std::nullopt, "left", 3.0, 3.0);
  fileFormat = std::make_shared<TextFormat>(font, size, theme::Theme::LIST_TEXT_COLOR, false, std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt, "left", 3.0, 3.0);
  build_.titleFormat = std::make_shared<TextFormat>(font, size, theme::Theme::MENU_FONT_COLOR, false);
  build_.activeFormat = std::make_shared<TextFormat>(bold, size, theme::Theme::MENU_FONT_COLOR, true);
}

// The tab bar with its "Control" and "Edit" tabs, and the title line of
// the collapsed mode.
void EditView::buildTabBar(const std::shared_ptr<nme::display::Stage>& st) {
  navBar = std::make_shared<Sprite>();
  // The tab bar and the title line take turns: isTabCollapse shows one and hides the other.
  navBar->set_visible(!isTabCollapse);
  st->addChild(navBar);

  titleTxt = makeLabel(build_.titleFormat, "");
  titleTxt->set_multiline(false);
  titleTxt->set_x(mm(3));
  titleTxt->set_y(mm(1.5));
  titleTxt->set_visible(isTabCollapse);
  st->addChild(titleTxt);

  build_.controlLabel = makeLabel(build_.activeFormat, "Control");
  // Lets the click pass through the label to the tab sprite, which has the listener.
  build_.controlLabel->mouseEnabled = false;
  // The bar's height is 2 mm above the text, the text itself and 3 mm below. At 4 pixels to the
  // millimetre and a text 16 high that makes 8 + 16 + 12 = 36, which also becomes the y of the
  // buttons under the tabs.
  double T = mm(2) + build_.controlLabel->get_textHeight() + mm(3);
  build_.tabBarHeight = T;
  auto makeTab = [&](const nme::text::TextFieldPtr& label) {
    auto tab = std::make_shared<Sprite>();
    auto g = tab->get_graphics();
    // A fill with alpha 0 can't be seen but still takes the pointer, so the whole tab can be
    // clicked and not just its letters.
    g->beginFill(0xFFFFFF, 0);
    g->drawRect(0, 0, 2 * mm(3) + label->get_textWidth(), T);
    g->endFill();
    tab->buttonMode = true;
    label->set_x(mm(3));
    label->set_y(mm(2));
    tab->addChild(label);
    return tab;
  };
  tabControl = makeTab(build_.controlLabel);
  navBar->addChild(tabControl);
  tabControl->addEventListener("click", [this](nme::events::MouseEvent&) { controlTabClick(); });
  activeTab = tabControl;

  // Holds the Edit tab together with the buttons that buildEditToolbar adds, so that one
  // visibility flag shows or hides them all.
  navEdit = std::make_shared<Sprite>();
  build_.editLabel = makeLabel(build_.titleFormat, "Edit");
  build_.editLabel->mouseEnabled = false;
  tabEdit = makeTab(build_.editLabel);
  tabEdit->set_x(2 * mm(3) + build_.controlLabel->get_textWidth() + mm(2));
  navEdit->addChild(tabEdit);
  navBar->addChild(navEdit);
  navEdit->set_visible(false);
  tabEdit->addEventListener("click", [this](nme::events::MouseEvent&) { editTabClick(); });
}

// The library list; it goes on the stage last, over everything else.
void EditView::buildLibList() {
  libList = std::make_shared<ui::list::List>();
  // targetAs gives null for an event that doesn't come from a list item, and such an event is
  // ignored.
  libList->addEventListener("select", [this](nme::events::Event& e) {
    if (auto item = e.targetAs<ui::list::ListItem>()) libListSelect(item->data);
  });
  libList->set_backgroundAlpha(0.92);
  libList->set_visible(false);
}

// The file and its editor. One that cannot be read takes the screen down
// again, tells the user and goes back to the project: false then.
bool EditView::openFile() {
  try {
    loadFile();
  } catch (const std::exception& e) {
    // loadFile enters an empty OpenFile in quickScriptMap before it reads the row. The full
    // teardown drops that entry along with the half-built screen, so a later attempt starts
    // afresh.
    clearEditMode(true);
    ui::window::Alert::show("Open file error", e.what(), mm(100), mm(100));
    if (_onBack) _onBack();
    return false;
  }
  return true;
}

void EditView::buildCollapseToggle(const std::shared_ptr<nme::display::Stage>& st) {
  tabCollapse = std::make_shared<Sprite>();
  tabCollapse->set_cacheAsBitmap(true);
  tabCollapse->buttonMode = true;
  st->addChild(tabCollapse);
  drawTabCollapse();
  tabCollapse->addEventListener("click", [this](nme::events::MouseEvent&) { tabCollapseClick(); });
}

// The scroll handle at the editor's right edge, drawn once.
void EditView::buildScrollHandle() {
  scriptScrollBar = std::make_shared<Sprite>();
  scriptScrollBar->set_cacheAsBitmap(true);
  if (auto* ed = currentEditor()) scriptScrollBar->set_y(ed->get_y());
  auto g = scriptScrollBar->get_graphics();
  // A theme colour that can't be read falls back to 0, black.
  g->lineStyle(2, themeColor(theme::Theme::BUTTON_COLOR).value_or(0), 1);
  // The clear fill lets the inside of the 6 mm square take the pointer, though only the outline
  // and the arrow are drawn.
  g->beginFill(0x000000, 0);
  g->drawRoundRect(0, 0, mm(6), mm(6), mm(6) / 5, std::nullopt);
  g->moveTo(mm(1.5), mm(2));
  g->lineTo(mm(3), mm(4));
  g->lineTo(mm(4.5), mm(2));
  g->endFill();
  scriptScrollBar->buttonMode = true;
}

// Focus, pointer and window listeners on the stage.
void EditView::listenToPointerAndWindow(const std::shared_ptr<nme::display::Stage>& st) {
  // Each of these listeners is recorded in build_.stageListeners. The stage outlives the screen,
  // so one added without that record would go on calling the view after clearEditMode.
  listenOnStage(*st, build_.stageListeners, "mouseFocusChange", [this](nme::events::FocusEvent& e) { focusChange(e); });
  listenOnStage(*st, build_.stageListeners, "mouseDown", [this](nme::events::MouseEvent& e) { pointerDown(e); });
  listenOnStage(*st, build_.stageListeners, "mouseUp", [this](nme::events::MouseEvent& e) { pointerUp(e); });
  listenOnStage(*st, build_.stageListeners, "mouseMove", [this](nme::events::MouseEvent& e) { pointerMove(e); });
  listenOnStage(*st, build_.stageListeners, "activate", [this](nme::events::Event&) { updateEditTabButtons(); });
  // Leaving the window saves the file; with nothing changed, save returns at once.
  listenOnStage(*st, build_.stageListeners, "deactivate", [this](nme::events::Event&) { saveClick(); });
  // Ahead of the main class's own close listener, which saves through
  // "deactivate" with the general alert.
  if (closeGuard_.isNull()) {
    // These two are registered once and kept out of stageListeners: clearEditMode(false) leaves
    // editors open whose text may be unsaved, and the guard must go on covering them. The test on
    // closeGuard_ keeps the next build from adding a second pair.
    closeGuard_ = st->addEventListener("close", [this](nme::events::Event& e) { closeRequested(e); }, false, 1);
    displayLossSaver_ = nme::backend::addDisplayLossSaver([this] { saveAtDisplayLoss(); });
  }
}

// Run and the small Run of the collapsed mode, for a runnable script; the
// first such script becomes the one Run executes.
void EditView::buildRunButtons(const std::shared_ptr<nme::display::Stage>& st) {
  const std::string& color = theme::Theme::BUTTON_COLOR;
  double T = build_.tabBarHeight;
  // A value of -1 means that no script has been chosen yet; a full clearEditMode sets it back.
  // Opening a second script therefore leaves Run on the first.
  if (execScriptId == -1) {
    execScriptId = scriptId;
    loadQuickAccess();
  }
  btnRun = makeButton("assets/icons/run.svg", color);
  btnRun->set_x(mm(1));
  btnRun->set_y(T);
  navBar->addChild(btnRun);
  // One listener serves both Run buttons, so the full and the collapsed mode start a script the
  // same way.
  build_.runListener = nme::events::EventDispatcher::makeListener([this](nme::events::MouseEvent&) { runHandler(); });
  btnRun->addEventListener("click", build_.runListener);

  btnRunSmall = makeButton("assets/icons/run.svg", color);
  btnRunSmall->set_x(mm(1));
  btnRunSmall->set_y(mm(1));
  // At 5.5 mm the button leaves 1 mm above and below it in the 7.5 mm that placeEditor keeps free
  // in the collapsed mode.
  btnRunSmall->set_width(mm(7.5) - mm(2));
  btnRunSmall->set_height(mm(7.5) - mm(2));
  btnRunSmall->set_visible(isTabCollapse);
  st->addChild(btnRunSmall);
  btnRunSmall->addEventListener("click", build_.runListener);
  // In the collapsed mode the title makes room for the small Run: 1 + 5.5 + 0.5 puts it 7 mm from
  // the left. Otherwise it goes back to 3 mm.
  titleTxt->set_x(isTabCollapse ? btnRunSmall->get_x() + btnRunSmall->get_width() + mm(0.5) : mm(3));
}

// The quick-access panel with its header: OK, add and the title line. A
// click outside it, but for its own toggle button, closes it.
void EditView::buildQuickAccessPanel(const std::shared_ptr<nme::display::Stage>& st) {
  const std::string& color = theme::Theme::BUTTON_COLOR;
  // OK and add stand on the same spot. OK's visibility also tells the panel's mode: while it
  // shows, relayout fills the list with project items, otherwise with the quick-access scripts.
  btnOk = makeButton("assets/icons/circle_ok.svg", color);
  btnOk->set_x(mm(1));
  btnOk->set_y(mm(1));
  btnOk->set_visible(false);
  btnOk->addEventListener("click", [this](nme::events::MouseEvent&) { confirmPicked(); });

  btnQuickAccessAdd = makeButton("assets/icons/circle_plus.svg", color);
  btnQuickAccessAdd->set_x(mm(1));
  btnQuickAccessAdd->set_y(mm(1));
  btnQuickAccessAdd->addEventListener("click", [this](nme::events::MouseEvent&) { openPicker(); });

  labelQuickAccess = makeLabel(std::make_shared<TextFormat>(env::Env::defaultSystemFontName,
                                                            env::Env::defaultSystemFontSize,
                                                            theme::Theme::MENU_FONT_COLOR, true),
                               "");
  labelQuickAccess->set_x(mm(8.5));
  labelQuickAccess->set_y(mm(1.6));

  auto outside = rt::makeFunction(
      [this](rt::DynamicArgs a) {
        rt::Dynamic clicked = a.empty() ? rt::Dynamic() : a[0];
        // A click on the toggle button is left to that button's own handler, which must find the
        // panel as the user saw it. Closing it here first would make the toggle see a closed
        // panel.
        if (btnQuickAccess && clicked.isObject() && clicked.asObject() == btnQuickAccess) return rt::Dynamic();
        // This function is made before the list is assigned, and clearEditMode sets the list to
        // null, hence the test.
        if (quickAccessList) {
          quickAccessList->clearItems();
          quickAccessList->set_visible(false);
        }
        return rt::Dynamic();
      },
      1);
  // The 9 mm equals the height of the band that relayout paints behind the header.
  quickAccessList = std::make_shared<ui::list::List>(mm(9), outside);
  quickAccessList->set_x(mm(2));
  quickAccessList->set_visible(false);
  quickAccessList->set_scrollbarGap(mm(0.5));
  quickAccessList->set_scrollbarWidth(mm(0.5));
  quickAccessList->set_scroll(0);
  quickAccessList->addEventListener("select", [this](nme::events::Event& e) {
    if (auto item = e.targetAs<ui::list::ListItem>()) quickAccessSelect(item->data);
  });
  st->addChild(quickAccessList);
  // As children of the list, the header's parts move, show and hide with it.
  quickAccessList->addChild(labelQuickAccess);
  quickAccessList->addChild(btnQuickAccessAdd);
  quickAccessList->addChild(btnOk);
}

// Reads btnRun's place and width, so buildRunButtons has to come first.
void EditView::buildQuickAccessButton() {
  btnQuickAccess = makeButton("assets/icons/quick_access.svg", theme::Theme::BUTTON_COLOR);
  btnQuickAccess->set_x(btnRun->get_x() + btnRun->get_width() + mm(1));
  btnQuickAccess->set_y(build_.tabBarHeight);
  navBar->addChild(btnQuickAccess);
  btnQuickAccess->addEventListener("click", [this](nme::events::MouseEvent&) { quickAccessToggle(); });
}

// Save, Search (with its field and Cancel) and Back to the project, after
// Run and Quick access when those are there.
void EditView::buildControlToolbar(const std::shared_ptr<nme::display::Stage>& st) {
  const std::string& color = theme::Theme::BUTTON_COLOR;
  double T = build_.tabBarHeight;
  btnSave = makeButton("assets/icons/save.svg", color);
  btnSave->set_y(T);
  // In millimetres, Run stands at 1 and quick access at 1 + 7 + 1 = 9, which puts Save at 17.
  // Without them Save takes the first place, at 1.
  btnSave->set_x(btnQuickAccess ? btnQuickAccess->get_x() + btnQuickAccess->get_width() + mm(1) : mm(1));
  // isChanged can outlast a build, so the look is taken from it and not assumed. The dimmed button
  // still answers a click, and save then returns without writing.
  btnSave->set_alpha(isChanged ? 1 : 0.5);
  navBar->addChild(btnSave);
  btnSave->addEventListener("click", [this](nme::events::MouseEvent&) { saveClick(); });

  btnSearch = makeButton("assets/icons/search.svg", color);
  btnSearch->set_x(btnSave->get_x() + btnSave->get_width() + mm(1));
  btnSearch->set_y(T);
  navBar->addChild(btnSearch);
  btnSearch->addEventListener("click", [this](nme::events::MouseEvent&) { openSearch(); });

  searchField = std::make_shared<TextField>();
  {
    auto f = std::make_shared<TextFormat>(env::Env::defaultSystemFontName, env::Env::defaultSystemFontSize, 0x000000,
                                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, mm(2), mm(2));
    f->letterSpacing = 1;
    searchField->set_defaultTextFormat(f);
  }
  searchField->set_autoSize(TextFieldAutoSize::LEFT);
  searchField->set_type(nme::text::TextFieldType::INPUT);
  searchField->set_selectable(true);
  searchField->set_border(true);
  searchField->set_background(true);
  searchField->set_wordWrap(false);
  searchField->set_multiline(false);
  searchField->set_x(mm(1));
  searchField->set_visible(false);
  searchField->addEventListener("change", [this](nme::events::Event&) { searchTyping(); });
  // The field and its Cancel button are put on the stage and not into navBar, so hiding the tab
  // bar doesn't hide them.
  st->addChild(searchField);

  btnCancel = makeButton("assets/icons/circle_cancel.svg", color);
  btnCancel->set_visible(false);
  btnCancel->addEventListener("click", [this](nme::events::MouseEvent&) { closeSearch(); });
  st->addChild(btnCancel);

  btnProjectView = makeButton("assets/icons/exit.svg", color);
  btnProjectView->set_x(btnSearch->get_x() + btnSearch->get_width() + mm(1));
  btnProjectView->set_y(T);
  navBar->addChild(btnProjectView);
  build_.backListener = btnProjectView->addEventListener("click", [this](nme::events::MouseEvent&) { backHandler(); });
}

// Undo, Redo, Copy, Cut and Paste under the "Edit" tab, hidden until the
// editor has the focus.
void EditView::buildEditToolbar() {
  const std::string& color = theme::Theme::BUTTON_COLOR;
  double T = build_.tabBarHeight;
  // Makes a hidden button in navEdit whose click calls the given member function. The caller sets
  // x, because several buttons share a place.
  auto editButton = [&](const std::string& icon, void (EditView::*action)()) {
    auto b = makeButton(icon, color);
    b->set_y(T);
    b->set_visible(false);
    navEdit->addChild(b);
    b->addEventListener("click", [this, action](nme::events::MouseEvent&) { (this->*action)(); });
    return b;
  };
  btnUndo = editButton("assets/icons/undo.svg", &EditView::undoClick);
  btnUndo->set_x(mm(1));
  btnRedo = editButton("assets/icons/redo.svg", &EditView::redoClick);
  btnRedo->set_x(btnUndo->get_x() + btnUndo->get_width() + mm(1));
  btnCopy = editButton("assets/icons/copy.svg", &EditView::copyClick);
  // Copy and Cut get the same places as Undo and Redo, 1 mm and 9 mm from the left, so the two
  // pairs can't be shown together without overlapping. Paste has the third place to itself, at 17
  // mm.
  btnCopy->set_x(mm(1));
  btnCut = editButton("assets/icons/cut.svg", &EditView::cutClick);
  btnCut->set_x(btnCopy->get_x() + btnCopy->get_width() + mm(1));
  btnPaste = editButton("assets/icons/paste.svg", &EditView::pasteClick);
  btnPaste->set_x(btnRedo->get_x() + btnRedo->get_width() + mm(1));
}

// The row of insert labels under the editor.
void EditView::buildAssistantBar(const std::shared_ptr<nme::display::Stage>& st) {
  assistantBar->set_visible(false);
  auto labelFormat = std::make_shared<TextFormat>(env::Env::defaultSystemFontName, env::Env::defaultSystemFontSize,
                                                  theme::Theme::ASSISTANTBAR_TEXT_COLOR, std::nullopt, std::nullopt,
                                                  std::nullopt, std::nullopt, std::nullopt, "center");
  // The labels stand in the bar's 5 mm with their fields' gutters: where
  // the system font's lines are taller than that (a low resolution), a
  // smaller size keeps the brackets' lowest pixels inside the bar.
  {
    auto probe = makeLabel(labelFormat, "([)]");
    const double gutters = probe->get_height() - probe->get_textHeight();
    // The gutters stay the same while the text shrinks, so they are measured once. The loop ends
    // when the label fits, after 20 tries, or when the size is down to 1.
    for (int tries = 0; tries < 20 && probe->get_textHeight() + gutters > mm(5) && *labelFormat->size > 1; ++tries) {
      // Scales the size by the room over the height. With 20 pixels for the bar, gutters of 4 and
      // a text 20 high at size 16, the next size is 16 * 16 / 20 = 12.8. The step is at least
      // 0.25, so rounded line heights can't stall the loop.
      double size = *labelFormat->size * (mm(5) - gutters) / (probe->get_textHeight());
      labelFormat->size = std::min(size, *labelFormat->size - 0.25);
      probe = makeLabel(labelFormat, "([)]");
    }
  }
  for (const auto& text : assistantBarButtons) {
    auto label = makeLabel(labelFormat, text);
    // relayout sets the width and height of each label, which an auto-sizing field would not keep.
    label->set_autoSize(TextFieldAutoSize::NONE);
    label->addEventListener("click", [this, text](nme::events::MouseEvent&) { insertLabel(text); });
    assistantBar->addChild(label);
    // Kept in the order of the bar, since relayout lays the labels out from left to right by this
    // list.
    build_.assistantLabels.push_back(label);
  }
  st->addChild(assistantBar);
}

// The library list on top, the keyboard and resize listeners, and the
// first layout.
void EditView::finishBuild(const std::shared_ptr<nme::display::Stage>& st) {
  st->addChild(libList);
  listenOnStage(*st, build_.stageListeners, "keyDown", [this](nme::events::KeyboardEvent& e) { keyDown(e); });
  listenOnStage(*st, build_.stageListeners, "resize", [this](nme::events::Event&) { relayout(true); });
  relayout(false);
  // The file opened takes the keys at once, at the caret it has, with the
  // tools that go with the editor's focus.
  if (auto* ed = currentEditor()) {
    // Selection and scroll are read before the focus moves and put back after it, because taking
    // the focus may change them. Without this a file opened again could lose its place.
    int begin = ed->get_selectionBeginIndex(), end = ed->get_selectionEndIndex(), scrollV = ed->get_scrollV();
    st->set_focus(ed->textField);
    ed->setSelection(begin, end);
    ed->set_scrollV(scrollV);
    assistantBar->set_visible(true);
    navEdit->set_visible(true);
  }
}

void EditView::relayout(bool fromEvent) {
  auto st = stage();
  // The editor's soft keyboard events call this as well, so it has to bear being called while no
  // complete screen stands.
  if (!st || !isBuilt()) return;
  int W = st->get_stageWidth(), H = st->get_stageHeight();
  // A resize event that brings no new size is dropped. A direct call with false always goes
  // through, because the soft keyboard changes the room for the editor while the stage keeps its
  // size.
  if (fromEvent && W == build_.lastStageWidth && H == build_.lastStageHeight) return;
  build_.lastStageWidth = W;
  build_.lastStageHeight = H;

  auto g = assistantBar->get_graphics();
  // Without the clear, each layout would draw over the bar left by the one before.
  g->clear();
  g->beginFill(theme::Theme::ASSISTANTBAR_BACKGROUND_COLOR, 1);
  g->drawRect(0, 0, W, mm(5));
  g->lineStyle(1, theme::Theme::ASSISTANTBAR_LINE_COLOR, 1);
  g->moveTo(0, 0);
  g->lineTo(W, 0);
  g->endFill();
  double x = 0;
  auto n = build_.assistantLabels.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto& label = build_.assistantLabels[i];
    label->set_x(x);
    // Each label gets an equal share of the room still left, but no less than its text needs. For
    // a width of 120 and least widths of 20, 60 and 20, the first gets 120 / 3 = 40, the second is
    // raised from 80 / 2 = 40 to 60, and the last gets the remaining 20. Dividing what is left,
    // not the whole width, makes later labels pay for a wide one.
    double width = (W - x) / static_cast<double>(n - i);
    double least = std::round(label->get_textWidth()) + 4;
    if (width < least) width = least;
    label->set_width(width);
    label->set_height(mm(5));
    x += label->get_width();
  }

  // Comes before the lines below because it moves the assistant bar, whose y gives the library
  // list its height, and sets the editor's bounds, which the scroll handle follows.
  placeEditor();
  scriptScrollBar->set_x(W - mm(6.4));
  tabCollapse->set_x(W - mm(5) - mm(0.86));
  libList->set_height(assistantBar->get_y() - mm(2));
  libList->set_width(W - mm(2));
  libList->set_x(mm(1));
  libList->set_y(mm(1));
  placeScrollBar();
  drawSelector();
  if (searchField->get_visible()) {
    searchTyping();
  }
  if (quickAccessList && quickAccessList->get_visible()) {
    if (auto* ed = currentEditor()) quickAccessList->set_y(ed->get_y() - mm(1));
    quickAccessList->set_width(W - mm(4));
    // Reaches to 2 mm above the stage's lower edge, which is why y is set first.
    quickAccessList->set_height(H - quickAccessList->get_y() - mm(2));
    auto lg = quickAccessList->get_graphics();
    lg->beginFill(theme::Theme::BACKGROUND_COLOR, 1);
    lg->drawRect(0, 0, quickAccessList->get_width(), mm(9));
    lg->endFill();
    if (btnOk->get_visible())
      drawProjectItemList(currentFolderId);
    else
      drawQickAccessList();
  }
}

void EditView::placeEditor() {
  auto* ed = currentEditor();
  auto st = stage();
  if (!ed || !st) return;
  // The collapsed mode keeps 7.5 mm for the title line. Otherwise the 10 mm under the tabs hold
  // the 7 mm buttons and a gap of 3.
  double y = isTabCollapse ? mm(7.5) : build_.tabBarHeight + mm(10);
  ed->set_y(y);
  // The 7 mm left free at the right are for the scroll handle, which relayout puts 6.4 mm from the
  // edge.
  ed->set_width(st->get_stageWidth() - mm(7));
  double keyboard = 0;
  if (auto r = st->get_softKeyboardRect()) keyboard = r->height;
  // For a stage 800 high, a keyboard of 300, y at 100 and 20 pixels for 5 mm, the editor gets 500
  // - 100 - 20 = 380. The assistant bar then starts at 480 and ends at 500, right above the
  // keyboard.
  ed->set_height((st->get_stageHeight() - keyboard) - y - mm(5));
  if (assistantBar) assistantBar->set_y(ed->get_y() + ed->get_height());
}

void EditView::placeScrollBar() {
  auto* ed = currentEditor();
  if (!ed || !scriptScrollBar) return;
  int scrollV = ed->get_scrollV();
  // scrollV counts from 1, so the formula below would put the first line a little under the top;
  // that case is set by hand.
  if (scrollV == 1) {
    scriptScrollBar->set_y(ed->get_y());
    return;
  }
  double h = scriptScrollBar->get_height();
  // At least 1, since this is the divisor below.
  int maxScrollV = std::max(1, ed->get_maxScrollV());
  double y = ed->get_y() + (ed->get_height() - h) * scrollV / maxScrollV;
  if (y + h > ed->get_y() + ed->get_height()) y = ed->get_y() + ed->get_height() - h;
  // Tested last, so in an editor lower than the handle the top edge wins.
  if (y < ed->get_y()) y = ed->get_y();
  scriptScrollBar->set_y(y);
}

// Takes the screen down. True or no value also disposes of the open editors and forgets the run
// script and the file kind; false keeps them with their text, so that loadFile can activate an
// editor again without reading the database.
void EditView::clearEditMode(std::optional<bool> removeScripts) {
  bool all = removeScripts.value_or(true);
  auto st = stage();
  clipboard = nullptr;
  if (st) st->set_focus(nullptr);
  // Runs while currentInstance is still set, because the full teardown below lets go of the
  // editor.
  if (currentEditor()) clearSelector();
  if (all) {
    if (st && !closeGuard_.isNull()) st->removeEventListener("close", closeGuard_);
    closeGuard_ = rt::Dynamic();
    // The exchange empties the member as the saver is removed, so the destructor won't remove it a
    // second time.
    if (displayLossSaver_) nme::backend::removeDisplayLossSaver(*std::exchange(displayLossSaver_, std::nullopt));
    for (auto& [id, file] : quickScriptMap)
      if (file->editor) file->editor->dispose();
    quickScriptMap.clear();
    // Emptied in place and not just released, so that another holder of the same OpenFile isn't
    // left with a disposed editor.
    if (currentInstance) {
      currentInstance->title.reset();
      currentInstance->editor.reset();
    }
    currentInstance = nullptr;
    execScriptId = -1;
    // loadRow sets type only when it is empty, so without this reset the next file would inherit
    // the old kind.
    type.reset();
  } else if (auto* ed = currentEditor()) {
    // A kept editor loses its listeners here because loadFile wires it again on return; left in
    // place, each change would be handled twice. onDrawScroll is cleared because the scroll handle
    // it moves is about to go.
    ed->deactivate();
    ed->removeAllEvents();
    ed->onDrawScroll = nullptr;
  }
  if (st)
    for (const auto& [type, listener] : build_.stageListeners) st->removeEventListener(type, listener);
  build_.stageListeners.clear();

  // Null-safe throughout: a build that failed half-way is torn down too.
  auto destroy = [](ui::button::ButtonPtr& b) {
    if (!b) return;
    b->destroy();
    detach(b);
    // Setting the member to null matters beyond a repeated teardown: buildControlToolbar tests
    // btnQuickAccess to place Save, and a button left over from a runnable script would push Save
    // to the right.
    b = nullptr;
  };
  auto drop = [](auto& object) {
    if (!object) return;
    object->removeAllEvents();
    detach(object);
    object = nullptr;
  };
  if (tabControl) {
    tabControl->removeAllEvents();
    detach(tabControl);
    removeChildren(*tabControl);
    tabControl = nullptr;
  }
  if (tabEdit) {
    tabEdit->removeAllEvents();
    detach(navEdit);
    detach(tabEdit);
    removeChildren(*tabEdit);
    tabEdit = nullptr;
  }
  activeTab = nullptr;
  drop(tabCollapse);
  destroy(btnRun);
  destroy(btnRunSmall);
  destroy(btnQuickAccess);
  destroy(btnQuickAccessAdd);
  destroy(btnOk);
  detach(labelQuickAccess);
  labelQuickAccess = nullptr;
  if (quickAccessList) {
    detach(quickAccessList);
    quickAccessList->removeAllEvents();
    quickAccessList->destroy();
    quickAccessList = nullptr;
  }
  destroy(btnSave);
  destroy(btnSearch);
  drop(searchField);
  destroy(btnCancel);
  destroy(btnProjectView);
  drop(scriptScrollBar);
  if (libList) {
    detach(libList);
    libList->removeAllEvents();
    libList->destroy();
  }
  if (assistantBar) {
    // Takes the labels' click listeners along with the labels; those listeners capture the view.
    removeChildren(*assistantBar);
    detach(assistantBar);
  }
  build_.assistantLabels.clear();
  destroy(btnUndo);
  destroy(btnRedo);
  destroy(btnCopy);
  destroy(btnCut);
  destroy(btnPaste);
  detach(titleTxt);
  titleTxt = nullptr;
  detach(navBar);
  fileFormat = folderFormat = nullptr;
  navEdit = navBar = nullptr;
  if (st) st->get_graphics()->clear();
}

// ---------------------------------------------------------------- files

void EditView::loadFile() {
  if (!currentInstance) {
    auto file = std::make_shared<OpenFile>();
    // Entered under scriptId even before the read succeeds; openFile clears the map again if it
    // fails.
    quickScriptMap[scriptId] = file;
    currentInstance = file;
  }
  // An editor that is already there is only activated. Its text isn't read again, so unsaved edits
  // survive, and the stored state stays the one last seen, which lets changedElsewhere notice a
  // save made in the meantime.
  if (currentInstance->editor) {
    currentInstance->editor->activate();
  } else {
    auto connection = projectConnection();
    if (!connection) throw rt::Error("Can't find project start script");
    std::string id = std::to_string(scriptId);
    std::string sql =
        "SELECT markers, name, extension, content_type, modified, c.content FROM "
        "ProjectStructure s, ProjectStructureContent c "
        "WHERE id=" +
        id + " and content_id = " + id;
    // The join needs both the item's row and its content row, so a deleted file gives a count of
    // 0. The throw ends up in openFile, which shows the text and goes back.
    env::Env::selectResultSet(
        connection, 1, sql,
        [](int count) {
          if (count != 1) throw rt::Error("Can't find project start script");
        },
        [this](const rt::Dynamic& row) { loadRow(row); }, nullptr);
  }
  if (titleTxt && currentInstance->title) titleTxt->set_text(*currentInstance->title);
  // Needed for a new and for a reactivated editor alike, since clearEditMode(false) strips the
  // listeners.
  wireEditor();
}

void EditView::loadRow(const rt::Dynamic& row) {
  auto extension = optString(row.get("extension"));
  auto contentType = optString(row.get("content_type"));
  EditorType kind = ProjectHelper::getEditorType(extension, contentType);
  // Filled only when empty, while the editor below is chosen by this row's own kind.
  if (!type) type = kind;
  double margin = std::round(mm(1.5));
  const std::string& font = env::Env::defaultSystemFontName;
  const std::string& bold = env::Env::defaultSystemBoldFontName;
  double size = theme::Settings::EDITOR_FONT_SIZE;
  int text = theme::Theme::EDITOR_RIGHT_TEXT_COLOR;
  using Q = theme::Theme;
  editor::EditorPtr ed;
  switch (kind) {
    case EditorType::LUA_SCRIPT:
      ed = std::make_shared<editor::LuaEditor>(font, bold, size, text, margin, Q::EDITOR_RIGHT_TEXT_COMMENT_COLOR,
                                               Q::EDITOR_RIGHT_TEXT_STRING_COLOR, Q::EDITOR_RIGHT_TEXT_KEYWORD_COLOR,
                                               Q::EDITOR_RIGHT_TEXT_OPERATOR_COLOR);
      break;
    case EditorType::JAVA_SCRIPT:
      ed = std::make_shared<editor::JavaScriptEditor>(
          font, bold, size, text, margin, Q::EDITOR_RIGHT_TEXT_COMMENT_COLOR, Q::EDITOR_RIGHT_TEXT_STRING_COLOR,
          Q::EDITOR_RIGHT_TEXT_KEYWORD_COLOR, Q::EDITOR_RIGHT_TEXT_OPERATOR_COLOR);
      break;
    case EditorType::XML:
      ed = std::make_shared<editor::XmlEditor>(font, bold, size, text, margin, Q::EDITOR_RIGHT_TEXT_COMMENT_COLOR,
                                               Q::EDITOR_RIGHT_TEXT_STRING_COLOR, Q::EDITOR_RIGHT_TEXT_TAG_COLOR,
                                               Q::EDITOR_RIGHT_TEXT_ATTR_COLOR, Q::EDITOR_RIGHT_TEXT_CDATA_COLOR);
      break;
    default:
      // Any other kind gets the plain editor, which is given no syntax colours.
      ed = std::make_shared<editor::Editor>(font, bold, size, text, margin);
  }
  // Must be stored before placeEditor, which finds the editor through currentInstance and would
  // otherwise do nothing.
  currentInstance->editor = ed;
  placeEditor();
  ed->searchCallback = [this](int number, int charIndex, int line) { searchMark(number, charIndex, line); };
  // Index 0 puts the editor beneath what is already on the stage, such as the tab bar and the
  // title.
  stage()->addChildAt(ed, 0);
  currentInstance->title = titleOf(row.get("name"), row.get("extension"));
  rt::Dynamic content = row.get("content"), modified = row.get("modified");
  std::string stored = content.isNull() ? std::string() : content.toString();
  // The digest is taken from the text as stored, before withoutCrLf changes it, because storedNow
  // hashes the raw content as well. Hashing the editor's text would make a file with CR LF line
  // ends look changed elsewhere at its first save.
  currentInstance->stored =
      OpenFile::Stored{modified.isNull() ? std::string() : modified.toString(), std::hash<std::string>{}(stored)};
  // Set before wireEditor adds the change listener, so loading doesn't mark the file as changed,
  // and before the markers, which are character positions in this text.
  ed->set_text(withoutCrLf(stored));
  rt::Dynamic markers = row.get("markers");
  if (markers.isNull()) return;
  std::string all = markers.toString();
  std::size_t start = 0;
  while (true) {
    std::size_t comma = all.find(',', start);
    // "12,40,x" sets markers at 12 and 40 and skips the "x". An empty string makes one empty
    // piece, which is skipped the same way.
    if (auto v = parseInt(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start)))
      ed->switchMarker(*v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

void EditView::wireEditor() {
  auto* ed = currentEditor();
  if (!ed) return;
  ed->addEventListener("softKeyboardActivate", [this](nme::events::Event&) {
    // Looked up again when the event comes and not captured, as the current file may have changed
    // since the wiring.
    auto* e = currentEditor();
    if (!e) return;
    int line = e->getLineIndexOfChar(e->get_caretIndex());
    // Shrinks the editor to the room above the keyboard first; the test of the visible lines below
    // depends on the new height.
    relayout(false);
    // The line index counts from 0 and the scroll values from 1, hence the + 1. A caret line that
    // is still in view needs no scrolling.
    if (line + 1 >= e->get_scrollV() && line < e->get_bottomScrollV()) return;
    e->set_scrollV(line + 1);
    e->set_scrollV(e->get_scrollV() -
                   static_cast<int>(std::round((e->get_bottomScrollV() - e->get_scrollV() - 1) * 0.5)));
  });
  ed->addEventListener("softKeyboardDeactivate", [this](nme::events::Event&) { relayout(false); });
  ed->addEventListener("change", [this](nme::events::Event&) {
    clearSelector();
    updateEditTabButtons();
    // The title and the Save button change at the first edit only; later edits stop here until a
    // save resets the flag.
    if (isChanged) return;
    if (btnSave) btnSave->set_alpha(1);
    isChanged = true;
    showTitle();
  });
  ed->addEventListener("keyUp", [this](nme::events::KeyboardEvent& e) {
    if (!e.currentTargetAs<editor::Editor>()) return;
    // Plain typing is left out, since it arrives through the change event. Shift, a command
    // combination or key codes 33 to 40 bring the selector and the edit buttons up to date.
    if (!(isCommand(e) || e.shiftKey || (e.keyCode >= 33 && e.keyCode <= 40))) return;
    drawSelector();
    updateEditTabButtons();
  });
  // Keeps the handle in step however the editor was scrolled, by calling placeScrollBar whenever
  // the editor reports it.
  ed->onDrawScroll = [this] { placeScrollBar(); };
}

void EditView::showTitle() {
  // The title stays untouched while the search field is showing.
  if (!currentInstance || !titleTxt || (searchField && searchField->get_visible())) return;
  std::string title = currentInstance->title.value_or("");
  titleTxt->set_text(isChanged ? "*" + title : title);
}

void EditView::closeRequested(nme::events::Event& event) {
  // Closed again while the refusal is on screen: the user has read that the
  // change goes and quits anyway.
  bool askedAgain =
      closeRefused_ && (ui::window::Alert::box().isOpen() || ui::window::Confirm::box().isOpen());
  // The refusal counts for one further request. If the user has dismissed the message in the
  // meantime, the next close is treated as a first one and tries to save again.
  closeRefused_ = false;
  if (!isChanged || askedAgain) return;
  std::string title = currentInstance ? currentInstance->title.value_or("") : "";
  ui::window::Alert::destroy();
  save("Can't save " + title,
       "\n\nThe window stays open so that the change is not lost: save it once the cause is mended, copy the text "
       "elsewhere, or close the window again to quit without it.");
  // save returns nothing, so isChanged is the sign of success: it is cleared only after the write.
  // It also stays set when save merely asked about an overwrite, and the window then has to stay
  // open for the answer.
  if (!isChanged) return;
  event.preventDefault();
  closeRefused_ = true;
}

void EditView::saveClick() { save("Save project error", ""); }

void EditView::saveAtDisplayLoss() {
  if (!isChanged) return;
  std::string title = currentInstance ? currentInstance->title.value_or("") : "";
  // If the file was changed elsewhere, save asks instead of writing. isChanged then stays set and
  // the message below says that the change was not saved.
  save("Can't save " + title, "");
  // Nothing can be shown any more: what became of the change is said where
  // the end's own message goes.
  if (isChanged)
    std::fprintf(stderr, "The change to %s could not be saved before the end.\n", title.c_str());
  else
    std::fprintf(stderr, "The change to %s was saved before the end.\n", title.c_str());
}

namespace {

// Reads the state that save compares. CURRENT_TIMESTAMP counts whole seconds, so two saves within
// one second carry the same time and the digest tells them apart. std::hash promises equal results
// only within one run of the program, so the digest must not be stored.
OpenFile::Stored storedNow(const std::shared_ptr<db::SqliteConnection>& connection, int id) {
  auto result = connection->request(
      "SELECT s.modified, c.content FROM ProjectStructure s, ProjectStructureContent c WHERE s.id=? AND "
      "c.content_id=s.id",
      rt::makeArray({id}));
  OpenFile::Stored stored;
  // A file deleted meanwhile: a state no read can match.
  if (!result || !result->hasNext()) return {"(deleted)", 0};
  rt::Dynamic row = result->next();
  rt::Dynamic modified = row.get("modified"), content = row.get("content");
  stored.modified = modified.isNull() ? std::string() : modified.toString();
  // A null content counts as empty text, just as in loadRow; both places must agree, or an
  // untouched file would look changed.
  stored.digest = std::hash<std::string>{}(content.isNull() ? std::string() : content.toString());
  return stored;
}

}  // namespace

bool EditView::changedElsewhere() const {
  auto connection = projectConnection();
  // With no remembered state there is nothing to compare, and the answer is false, so the save
  // goes ahead.
  if (!currentInstance || !currentInstance->stored || !connection) return false;
  try {
    return storedNow(connection, scriptId) != *currentInstance->stored;
  } catch (const std::exception&) {
    // The save that follows meets the same fault and reports it.
    return false;
  }
}

void EditView::askToOverwrite(const std::string& addition) {
  // The question can stay open longer than the view, so its answer holds only a weak pointer. The
  // id is kept for the same reason: if another file has been opened by then, the answer must not
  // save that one.
  std::weak_ptr<EditView> self = std::static_pointer_cast<EditView>(shared_from_this());
  int id = scriptId;
  std::string title = currentInstance ? currentInstance->title.value_or("") : "";
  ui::window::Confirm::show(
      "Changed elsewhere",
      title + " was saved elsewhere (another window on this project) after it was opened here. Saving this text "
              "would overwrite that change. Overwrite it?" + addition,
      rt::makeFunction(
          [self, id](rt::DynamicArgs) {
            // The editor outlives a run that follows the question: still saved.
            if (auto v = self.lock(); v && v->scriptId == id) v->save("Save project error", "", true);
            return rt::Dynamic();
          },
          0),
      rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); }, 0), mm(100), mm(100), false);
}

// Writes the current text unless nothing changed or the stored row differs from the state last
// seen. In the latter case it only asks, and a yes comes back here with overwrite set, which skips
// the comparison.
void EditView::save(const std::string& alertTitle, const std::string& alertAddition, bool overwrite) {
  if (!isChanged) return;
  auto* ed = currentEditor();
  if (!ed) return;
  if (!overwrite && changedElsewhere()) {
    // Only a close request passes an addition, so the hint about closing the window again appears
    // just there.
    askToOverwrite(alertAddition.empty() ? "" : " (Cancel keeps the window open with the text unsaved; closing "
                                                 "the window again quits without it.)");
    return;
  }
  std::string markers;
  for (int index : ed->getCharIndexMarkers()) {
    if (!markers.empty()) markers += ",";
    // Positions 12 and 40 become "12,40", the form loadRow splits at the commas; no markers give
    // an empty string.
    markers += std::to_string(index);
  }
  // Text and markers go in one transaction, because the markers are positions in exactly this
  // text. The new modified time is also what another window on the project notices.
  bool saved = transaction(alertTitle, {{"UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
                                                   rt::makeArray({ed->get_text(), scriptId})},
                                                  {"UPDATE ProjectStructure SET markers=?, modified=CURRENT_TIMESTAMP, "
                                                   "modified_localtime=datetime('now','localtime') WHERE id=?",
                                                   rt::makeArray({markers, scriptId})}},
                           alertAddition);
  if (!saved) return;
  try {
    // Read back from the database because SQLite sets the time itself. Without this the next save
    // would take its own write for a change made elsewhere.
    currentInstance->stored = storedNow(projectConnection(), scriptId);
  } catch (const std::exception&) {
    // Saved but not read back: the next save does not compare.
    currentInstance->stored.reset();
  }
  // Cleared only after the write has succeeded, since closeRequested and saveAtDisplayLoss judge
  // the outcome by it.
  isChanged = false;
  if (titleTxt && currentInstance) titleTxt->set_text(currentInstance->title.value_or(""));
  if (btnSave) btnSave->set_alpha(0.5);
}

// Runs the script in execScriptId, which need not be the one on screen, and takes the text from
// its open editor, so unsaved edits run too. Without a callback or an open editor for that script
// nothing happens.
void EditView::runScript(bool console) {
  if (!_onRun) return;
  auto it = quickScriptMap.find(execScriptId);
  if (it == quickScriptMap.end() || !it->second->editor) return;
  _onRun(it->second->editor->get_text(), console);
}

// ---------------------------------------------------------------- registration

QN_REGISTER_CLASS(EditView, "view.EditView", rt::Object) { EditView::describe(c); }

// Describes the view to the rt object system. State that callers may set goes in as fields, the
// screen's parts as getters.
void EditView::describe(rt::ClassBuilder<EditView>& c) {
  using T = EditView;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        rt::Dynamic run = a.size() > 0 ? a[0] : rt::Dynamic();
        rt::Dynamic back = a.size() > 1 ? a[1] : rt::Dynamic();
        T::RunCallback onRun;
        T::BackCallback onBack;
        // An argument that isn't a function leaves its callback empty; runScript and openFile test
        // for that before calling.
        if (run.isFunction()) onRun = [run](const std::string& text, bool console) { run(text, console); };
        if (back.isFunction()) onBack = [back] { back(); };
        return std::make_shared<T>(onRun, onBack);
      },
      2);
  c.field("scriptId", &T::scriptId);
  c.field("flag", &T::flag);
  c.field("execScriptId", &T::execScriptId);
  c.field("isChanged", &T::isChanged);
  c.field("currentFolderId", &T::currentFolderId);
  c.field("isTabCollapse", &T::isTabCollapse);
  c.field("assistantBarButtons", &T::assistantBarButtons);
  c.field("wtitle", &T::wtitle);
  c.field("selectorR", &T::selectorR);
  c.field("selectorScrollV", &T::selectorScrollV);
  // Wrapped by hand so that a missing or null argument becomes nullopt, which clearEditMode takes
  // as true.
  c.methodFn("clearEditMode", 1, [](rt::Object* o, rt::DynamicArgs a) {
    rt::Dynamic all = a.empty() ? rt::Dynamic() : a[0];
    static_cast<T*>(o)->clearEditMode(all.isNull() ? std::optional<bool>() : std::optional<bool>(all.asBool()));
    return rt::Dynamic();
  });
  c.method("clearSelector", &T::clearSelector);
  c.method("drawSelector", &T::drawSelector);
  c.method("updateEditTabButtons", &T::updateEditTabButtons);
  c.method("runScript", &T::runScript);
  c.method("drawTabCollapse", &T::drawTabCollapse);
  c.method("switchToEditMode", &T::switchToEditMode);
  c.method("saveClick", &T::saveClick);
  c.method("drawProjectItemList", &T::drawProjectItemList);
  c.method("drawQickAccessList", &T::drawQickAccessList);
  // From here on the members are given through getters alone, without a setter. They are null
  // while no screen is built or, for the Run and quick-access parts, when the file isn't runnable.
  c.prop("type", [](const EditView* o) -> const auto& { return o->type; });
  c.prop("assistantBar", [](const EditView* o) -> const auto& { return o->assistantBar; });
  c.prop("btnPaste", [](const EditView* o) -> const auto& { return o->btnPaste; });
  c.prop("clipboard", [](const EditView* o) -> const auto& { return o->clipboard; });
  c.prop("labelQuickAccess", [](const EditView* o) -> const auto& { return o->labelQuickAccess; });
  c.prop("libList", [](const EditView* o) -> const auto& { return o->libList; });
  c.prop("quickAccessList", [](const EditView* o) -> const auto& { return o->quickAccessList; });
  c.prop("selectedLibListData", [](const EditView* o) -> const auto& { return o->selectedLibListData; });
  c.prop("selectedQuickScript", [](const EditView* o) -> const auto& { return o->selectedQuickScript; });
  c.prop("tabCollapse", [](const EditView* o) -> const auto& { return o->tabCollapse; });
  c.prop("fileFormat", [](const EditView* o) -> const auto& { return o->fileFormat; });
  c.prop("btnCopy", [](const EditView* o) -> const auto& { return o->btnCopy; });
  c.prop("btnCut", [](const EditView* o) -> const auto& { return o->btnCut; });
  c.prop("btnRedo", [](const EditView* o) -> const auto& { return o->btnRedo; });
  c.prop("btnUndo", [](const EditView* o) -> const auto& { return o->btnUndo; });
  c.prop("navBar", [](const EditView* o) -> const auto& { return o->navBar; });
  c.prop("navEdit", [](const EditView* o) -> const auto& { return o->navEdit; });
  c.prop("scriptScrollBar", [](const EditView* o) -> const auto& { return o->scriptScrollBar; });
  c.prop("searchField", [](const EditView* o) -> const auto& { return o->searchField; });
  c.prop("tabControl", [](const EditView* o) -> const auto& { return o->tabControl; });
  c.prop("tabEdit", [](const EditView* o) -> const auto& { return o->tabEdit; });
  c.prop("titleTxt", [](const EditView* o) -> const auto& { return o->titleTxt; });
  c.prop("activeTab", [](const EditView* o) -> const auto& { return o->activeTab; });
  c.prop("folderFormat", [](const EditView* o) -> const auto& { return o->folderFormat; });
  c.prop("btnRun", [](const EditView* o) -> const auto& { return o->btnRun; });
  c.prop("btnRunSmall", [](const EditView* o) -> const auto& { return o->btnRunSmall; });
  c.prop("btnQuickAccessAdd", [](const EditView* o) -> const auto& { return o->btnQuickAccessAdd; });
  c.prop("btnQuickAccess", [](const EditView* o) -> const auto& { return o->btnQuickAccess; });
  c.prop("btnSave", [](const EditView* o) -> const auto& { return o->btnSave; });
  c.prop("btnSearch", [](const EditView* o) -> const auto& { return o->btnSearch; });
  c.prop("btnProjectView", [](const EditView* o) -> const auto& { return o->btnProjectView; });
  // The open files, read-only, as records {title, editor}; the quick-access
  // ones by project item id (as text).
  auto openFile = [](const OpenFilePtr& f) -> rt::Dynamic {
    // No open file reads as null and not as an empty record.
    if (!f) return rt::Dynamic();
    auto r = std::make_shared<rt::Record>();
    r->set("title", rt::Conv<std::optional<std::string>>::to(f->title));
    r->set("editor", rt::Dynamic::fromObject(f->editor));
    return rt::Dynamic::fromObject(r);
  };
  c.propFn("currentInstance", [openFile](rt::Object* o) { return openFile(static_cast<EditView*>(o)->currentInstance); });
  // Builds new records at each read, so changing one doesn't touch the view's own map; the editor
  // inside is the live object. Ids become text because record keys are strings: 7 is found under
  // "7".
  c.propFn("quickScriptMap", [openFile](rt::Object* o) {
    auto r = std::make_shared<rt::Record>();
    for (const auto& [id, f] : static_cast<EditView*>(o)->quickScriptMap) r->set(std::to_string(id), openFile(f));
    return rt::Dynamic::fromObject(r);
  });
}

}  // namespace view

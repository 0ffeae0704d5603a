/*
 * Runs the home screen: it lists the project files of the documents folder, opens one on a click,
 * and creates, renames, clones, deletes or configures them. switchToProjectListView builds the
 * widgets and clearProjectListView takes them down, so most members are null while another screen
 * is shown. A long press selects a row and swaps the browsing buttons for those that act on it;
 * the name line replaces both groups while a name is typed. The open project sits in the static
 * record project, and closeOpenProject runs before its file is replaced, moved, copied or deleted.
 * Slow work goes through Busy, with weak pointers back to this screen.
 */
#include "view/ProjectListView.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "busy/Busy.h"
#include "db/ResultSet.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "nme/app/MainLoop.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/filesystem/File.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/utils/Timer.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"
#include "sys/FileSystem.h"
#include "sys/io/File.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/Stage.h"
#include "ui/button/Button.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"
#include "ui/throbber/ArcThrobber.h"
#include "ui/window/Alert.h"
#include "ui/window/Confirm.h"
#include "ui/window/ConfirmPanel.h"
#include "view/EditView.h"
#include "view/ProjectHelper.h"
#include "view/ProjectListDialog.h"
#include "view/ProjectView.h"
#include "view/ProjectViewSupport.h"
#include "view/RunView.h"
#include "view/TemporaryFile.h"
#include "view/ViewHelpers.h"

namespace view {

using env::Env;
using nme::events::Event;
using nme::events::KeyboardEvent;
using nme::events::MouseEvent;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using nme::text::TextFormat;
using ui::button::Button;
using ui::list::List;
using ui::list::ListItem;

// The record of the open project, or null when none is open. It is static, so the project screen
// reads it through projectSource without holding this screen; the jobs given to Busy fill it, and
// the functions that follow them read it.
rt::Dynamic ProjectListView::project;

namespace {

// Compared with the lower-cased name, so "Samples" and "SAMPLES" are refused as well.
constexpr const char* RESERVED_NAME = "samples";
constexpr const char* WEB_PAGE = "https://www.brindle.example/quarnel";
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

std::string assetText(const char* id) { return nme::Assets::getText(id).value_or(""); }

void alert(const std::string& title, const std::string& message, double maxHeightMm) {
  ui::window::Alert::show(title, message, mm(100), mm(maxHeightMm));
}

bool endsWith(const std::string& s, const std::string& end) {
  // The size test comes first because the subtraction is unsigned: with a text shorter than the
  // ending it would wrap round to a huge position and compare would throw.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The project's name, as its row shows it: the file name without ".quarnel".
std::string projectNameOf(const std::string& fileName) {
  const std::string extension = ProjectListView::EXTENSION;
  return endsWith(fileName, extension) ? fileName.substr(0, fileName.size() - extension.size()) : fileName;
}

// Letters, digits, underscore, hyphen and space, at least one: the names a
// project file may have. Nothing else can reach outside the documents
// folder or make a name the file system treats specially.
bool isProjectName(const std::string& name) {
  if (name.empty()) return false;
  // The ranges are plain ASCII, independent of the locale. Each byte of a UTF-8 letter such as "é"
  // lies outside them, so such names are refused, and so is a dot.
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ' ';
  });
}

// The selected row's label has a blue border.
void markRow(ListItem& row, bool selected) {
  // A row that has not come into sight has no label yet and is passed over here; its content maker
  // marks it when the label is made.
  if (auto field = row.getLabel()) {
    field->set_border(selected);
    field->set_borderColor(selected ? 0x0000FF : 0);
  }
}

// A failed delete is traced rather than thrown, as the caller is in the middle of reporting
// another error.
void deleteIfThere(const std::string& path) {
  if (!sys::FileSystem::exists(path)) return;
  try {
    sys::FileSystem::deleteFile(path);
  } catch (const std::exception& e) {
    QN_TRACE("Can't delete " + path + " " + errorText(e));
  }
}

// Accepts null and traces a failing close, so callers can go on with their clean-up. The caller's
// own pointer keeps its value and has to be reset there if it could be closed again.
void closeConnection(const std::shared_ptr<db::SqliteConnection>& connection) {
  if (!connection) return;
  try {
    connection->close();
  } catch (const std::exception& e) {
    QN_TRACE("Can't close connection " + errorText(e));
  }
}

// Null when no project is open, and also when the record's connection is an object of another
// class.
std::shared_ptr<db::SqliteConnection> connectionOf(const rt::Dynamic& record) {
  if (record.isNull()) return nullptr;
  return std::dynamic_pointer_cast<db::SqliteConnection>(record.get("connection").asObject());
}

}  // namespace

// Creates the project, edit and run screens once and wires them together; nothing is shown before
// switchToProjectListView. The callbacks capture this because no shared_ptr owns the object yet
// during construction, so a weak pointer to it can't be made here.
ProjectListView::ProjectListView() {
  // The screens are this screen's own and call back only while it lives.
  ProjectView::projectSource = [] { return project; };
  projectView = std::make_shared<ProjectView>(
      rt::makeFunction(
          [this](rt::DynamicArgs a) {
            // Turns a null argument into nullopt, so that loadProjectItem can tell an item without
            // an extension from one whose extension is an empty text.
            auto text = [&](std::size_t i) {
              const rt::Dynamic& v = rt::arg(a, i);
              return v.isNull() ? std::optional<std::string>() : std::optional<std::string>(v.toString());
            };
            loadProjectItem(rt::arg(a, 0).asInt(), text(1), rt::arg(a, 2).asInt(), text(3));
            return rt::Dynamic();
          },
          4),
      noArgs([this] { switchToProjectListView(); }));
  editView = std::make_shared<EditView>(
      [this](const std::string& text, bool console) {
        // The run screen is set up first and the script starts 100 ms later from the timer,
        // outside this call. The text is copied into the timer's function, and the weak pointer
        // makes the start lapse if the run screen is gone by then.
        runView->switchToRunMode(console);
        std::weak_ptr<RunView> run = runView;
        nme::utils::Timer::delay(
            [run, text] {
              if (auto r = run.lock()) r->runLua(text, "main");
            },
            100);
      },
      [this] { projectView->switchToProjectView(); });
  // When the run screen is left, again decides the way: true runs the script once more through the
  // edit screen, with the same console choice, and false goes back to editing.
  runView = std::make_shared<RunView>([this](int, bool again, bool console) {
    if (again)
      editView->runScript(console);
    else
      editView->switchToEditMode();
  });
}

ProjectListView::~ProjectListView() = default;

std::string ProjectListView::documentsPath() {
  return nme::filesystem::File::get_documentsDirectory()->get_nativePath();
}

// Callers run this before they open, rename, copy or delete a project file, so that at most one
// project is open here and none holds a file that is about to move. With no project open it does
// nothing.
void ProjectListView::closeOpenProject() {
  closeConnection(connectionOf(project));
  project = rt::Dynamic();
}

// Makes a function value from a member function, with a weak pointer so that a listener doesn't
// keep the screen alive and does nothing once it is gone. Each call makes a new value: whoever
// wants to remove the listener later must keep the one it added, as okHandler_ and cancelHandler_
// do.
rt::Dynamic ProjectListView::handler(Handler method) {
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  return noArgs([self, method] {
    if (auto me = self.lock()) (me.get()->*method)();
  });
}

// The order matters: the formats are used by everything after them, the name line takes its place
// from btnNewProject, and the layout needs all the widgets. Called again after
// clearProjectListView, it builds the screen afresh with the theme and scale then in force.
void ProjectListView::switchToProjectListView() {
  auto stage = ui::currentStage();
  if (!stage) rt::throwNullReference();
  stageWidth_ = stage->get_stageWidth();
  stageHeight_ = stage->get_stageHeight();
  topBarHeight_ = mm(10);
  makeFormats();
  // One colour record for every button of the screen.
  rt::Dynamic colors = rt::makeRecord({{"color", rt::Dynamic(theme::Theme::BUTTON_COLOR)}});
  buildTopBar(stage, colors);
  buildNameLine(stage, colors);
  buildProjectsList(stage);
  listenToStage(stage);
  // A null event forces the layout. The stage size was stored above, so a real resize event would
  // be taken for no change and the list would stay empty and unsized.
  onStageResize(nullptr);
}

// The format of the list's rows and the name line's; no name entry open.
void ProjectListView::makeFormats() {
  projectFormat = std::make_shared<TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize,
                                               theme::Theme::LIST_TEXT_COLOR, true);
  projectFormat->align = "left";
  projectFormat->leftMargin = 3;
  projectFormat->rightMargin = 3;
  editFormat_ = std::make_shared<TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize, 0);
  editFormat_->letterSpacing = 1;
  editFormat_->leftMargin = mm(2);
  editFormat_->rightMargin = mm(2);
  okHandler_ = rt::Dynamic();
  cancelHandler_ = rt::Dynamic();
}

// x and y are in pixels, but size is in millimetres and converted here. With a null onClick the
// button gets no listener; OK and Cancel are made that way, as beginNameEntry gives them new ones
// for each entry.
std::shared_ptr<Button> ProjectListView::makeBarButton(const std::shared_ptr<nme::display::Stage>& stage,
                                                       const rt::Dynamic& colors, const char* icon, double x, double y,
                                                       double size, bool visible, Handler onClick) {
  auto b = std::make_shared<Button>(colors);
  b->set_backgroundAlpha(0);
  b->set_x(x);
  b->set_y(y);
  b->set_width(mm(size));
  b->set_height(mm(size));
  b->set_svg(assetText(icon));
  b->set_visible(visible);
  if (onClick) b->addEventListener(MouseEvent::CLICK, handler(onClick));
  stage->addChild(b);
  return b;
}

// The browsing buttons and, in their place while a project is selected,
// the buttons that act on it.
void ProjectListView::buildTopBar(const std::shared_ptr<nme::display::Stage>& stage, const rt::Dynamic& colors) {
  auto button = [&](const char* icon, double x, double y, double size, bool visible, Handler onClick) {
    return makeBarButton(stage, colors, icon, x, y, size, visible, onClick);
  };
  btnNewProject = button("assets/icons/add_document.svg", mm(1), mm(1), 7, true, &ProjectListView::newProjectEntry);
  // The x of 0 is provisional for this button and the next: both hang on the right edge, and
  // onStageResize places them.
  btnAppSettings = button("assets/icons/gear_settings.svg", 0, mm(1.5), 6, true, &ProjectListView::appSettings);
  btnInfo = button("assets/icons/info.svg", 0, mm(1.5), 6, true, &ProjectListView::about);
  // The selection's buttons start at the same x as btnNewProject, on top of the browsing ones, so
  // the two groups must not be visible together.
  double x = btnNewProject->get_x();
  btnEdit = button("assets/icons/pencil.svg", x, mm(1), 7, false, &ProjectListView::renameEntry);
  x = btnEdit->get_x() + btnEdit->get_width() + mm(1);
  btnClone = button("assets/icons/clone.svg", x, mm(1), 7, false, &ProjectListView::cloneEntry);
  x = btnClone->get_x() + btnClone->get_width() + mm(1);
  btnSettings = button("assets/icons/gear_settings.svg", x, mm(1), 7, false, &ProjectListView::cloudSettings);
  x = btnSettings->get_x() + btnSettings->get_width() + mm(1);
  btnDelete = button("assets/icons/delete_document.svg", x, mm(1), 7, false, &ProjectListView::deleteProject);
}

// The name line, hidden until a name is asked for, with its OK and Cancel.
void ProjectListView::buildNameLine(const std::shared_ptr<nme::display::Stage>& stage, const rt::Dynamic& colors) {
  editField = std::make_shared<TextField>();
  editField->set_defaultTextFormat(editFormat_);
  editField->set_type(nme::text::TextFieldType::INPUT);
  editField->set_autoSize(TextFieldAutoSize::LEFT);
  editField->set_selectable(true);
  editField->set_border(true);
  editField->set_background(true);
  editField->set_multiline(false);
  editField->set_wordWrap(false);
  // A blank stands in for a name while the field is measured, so that the auto-sized field has the
  // height of a line when it is centred on the button's height. It is emptied again afterwards.
  editField->set_text(" ");
  editField->set_x(btnNewProject->get_x());
  editField->set_y(btnNewProject->get_y() + (btnNewProject->get_height() - editField->get_height()) / 2);
  editField->set_text("");
  editField->set_visible(false);
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  // Each edit of the text moves OK and Cancel, which stand to the right of what is typed. The
  // listener runs when beginNameEntry dispatches CHANGE as well.
  onEditChange_ = nme::events::EventDispatcher::makeListener([self](Event&) {
    if (auto me = self.lock()) me->layoutNameLine();
  });
  editField->addEventListener(Event::CHANGE, onEditChange_);
  stage->addChild(editField);
  btnOk = makeBarButton(stage, colors, "assets/icons/circle_ok.svg",
                        editField->get_x() + editField->get_textWidth() + mm(7), mm(1), 7, false, nullptr);
  btnCancel = makeBarButton(stage, colors, "assets/icons/circle_cancel.svg",
                            btnOk->get_x() + btnOk->get_width() + mm(1), mm(1), 7, false, nullptr);
}

// The list of project files under the top bar, scrolled where it was left.
void ProjectListView::buildProjectsList(const std::shared_ptr<nme::display::Stage>& stage) {
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  // The list's two questions during a press on a row: attempt asks whether the press may count at
  // all, and progress is told the time passed. Both answer false once this screen is gone or when
  // the argument is no row.
  auto attempt = rt::makeFunction(
      [self](rt::DynamicArgs a) {
        auto me = self.lock();
        auto row = std::dynamic_pointer_cast<ListItem>(rt::arg(a, 0).asObject());
        return rt::Dynamic(me && row && me->onLongPressAttempt(row));
      },
      1);
  auto progress = rt::makeFunction(
      [self](rt::DynamicArgs a) {
        auto me = self.lock();
        auto row = std::dynamic_pointer_cast<ListItem>(rt::arg(a, 0).asObject());
        return rt::Dynamic(me && row && me->onLongPressProgress(row, rt::arg(a, 1).asInt()));
      },
      2);
  projectsList = std::make_shared<List>(0, rt::Dynamic(), attempt, progress);
  projectsList->set_x(mm(1));
  projectsList->set_y(topBarHeight_);
  projectsList->set_scrollbarGap(mm(0.5));
  projectsList->set_scrollbarWidth(mm(0.5));
  // savedScroll is set by clearProjectListView, so coming back from a project shows the same part
  // of the list.
  projectsList->set_scroll(savedScroll);
  onSelect_ = nme::events::EventDispatcher::makeListener([self](Event& e) {
    if (auto me = self.lock()) me->onProjectSelect(e);
  });
  projectsList->addEventListener(Event::SELECT, onSelect_);
  stage->addChild(projectsList);
}

// The keyboard and resize listeners, kept so that the teardown removes
// exactly these.
void ProjectListView::listenToStage(const std::shared_ptr<nme::display::Stage>& stage) {
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  onKeyDown_ = nme::events::EventDispatcher::makeListener([self](KeyboardEvent& e) {
    if (auto me = self.lock()) me->onStageKeyDown(e);
  });
  onResize_ = nme::events::EventDispatcher::makeListener([self](Event& e) {
    if (auto me = self.lock()) me->onStageResize(&e);
  });
  stage->addEventListener(KeyboardEvent::KEY_DOWN, onKeyDown_);
  stage->addEventListener(Event::RESIZE, onResize_);
}

// Takes the screen down. The scroll is read before the list is destroyed, and the press indicator
// leaves its row while the row still exists. Widgets are tested for null and the members reset, so
// a second call finds nothing to remove, and late callbacks such as drawProjectsList see a null
// list and return.
void ProjectListView::clearProjectListView() {
  auto stage = ui::currentStage();
  if (projectsList) savedScroll = projectsList->scroll;
  if (stage) stage->set_focus(nullptr);
  selectedListProjectItem = nullptr;
  removePressIndicator();
  // Takes the member itself by reference, so that the member is null afterwards and not just a
  // copy of it.
  auto drop = [&](std::shared_ptr<Button>& b) {
    if (!b) return;
    if (auto parent = b->get_parent()) parent->removeChild(b);
    b->destroy();
    b = nullptr;
  };
  if (projectsList) {
    if (auto parent = projectsList->get_parent()) parent->removeChild(projectsList);
    projectsList->removeAllEvents();
    projectsList->destroy();
    projectsList = nullptr;
  }
  drop(btnNewProject);
  drop(btnInfo);
  drop(btnAppSettings);
  if (editField) {
    editField->set_text("");
    if (auto parent = editField->get_parent()) parent->removeChild(editField);
    editField->removeAllEvents();
    editField = nullptr;
  }
  for (auto* b : {&btnOk, &btnCancel, &btnDelete, &btnEdit, &btnClone, &btnSettings}) drop(*b);
  // Only the screen's own stage listeners go: boxes that are open keep theirs.
  if (stage) {
    stage->removeEventListener(KeyboardEvent::KEY_DOWN, onKeyDown_);
    stage->removeEventListener(Event::RESIZE, onResize_);
  }
  projectFormat = nullptr;
}

// Rebuilds all rows from the folder, so it runs after each change to the files and after a resize,
// whose new width the labels need. Rows are replaced, so the selection is carried over by file
// name. If the folder can't be read, the names gathered so far are shown and the error is traced.
void ProjectListView::drawProjectsList() {
  if (!projectsList) return;
  std::optional<std::string> remembered;
  if (selectedListProjectItem) remembered = selectedListProjectItem->data.toString();
  projectsList->clearItems();
  std::vector<std::string> names;
  try {
    for (auto& name : sys::FileSystem::readDirectory(documentsPath()))
      if (endsWith(name, EXTENSION)) names.push_back(std::move(name));
  } catch (const std::exception& e) {
    QN_TRACE(errorText(e));
  }
  // Byte-wise, case-sensitive: capitals come first.
  std::sort(names.begin(), names.end());
  double labelWidth = projectsList->get_width() - mm(3);
  double labelX = mm(1), rowPadding = mm(2);
  auto format = projectFormat;
  // The label maker holds its own pointer to the format, because it is called later, as rows come
  // into sight, and the member is reset when the screen is taken down.
  auto label = [format, labelWidth, labelX](const std::string& text) {
    auto field = std::make_shared<TextField>();
    field->set_defaultTextFormat(format);
    // Wrapping first: an auto-sized field without it would shrink to its
    // (still empty) text and keep that width.
    field->set_wordWrap(true);
    field->set_width(labelWidth);
    field->set_autoSize(TextFieldAutoSize::LEFT);
    field->set_selectable(false);
    field->set_x(labelX);
    field->mouseEnabled = false;
    field->set_text(text);
    return field;
  };
  // Rows get their labels as they come into sight, standing in until then
  // with the height of one line (a name that wraps corrects it).
  double lineRowHeight = label("Xg")->get_height() + rowPadding;
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  for (const auto& name : names) {
    auto row = std::make_shared<ListItem>();
    row->set_itemHeight(lineRowHeight);
    row->data = rt::Dynamic(name);
    row->buttonMode = true;
    // This may run long after the loop. It marks the selected row itself, since
    // drawSelectedListItem has no label to mark before this point.
    row->setContentMaker([self, label, rowPadding, name](ListItem& r) {
      auto field = label(name.substr(0, name.size() - std::string(EXTENSION).size()));
      r.setLabel(field);
      r.set_itemHeight(field->get_height() + rowPadding);
      auto me = self.lock();
      if (me && me->selectedListProjectItem.get() == &r) markRow(r, true);
    });
    if (remembered && *remembered == name) selectedListProjectItem = row;
    projectsList->addItem(row);
    if (selectedListProjectItem == row) drawSelectedListItem();
  }
  // The selected project is gone from the folder (removed or renamed
  // outside): its row went with the old list, so nothing stays selected
  // and the buttons acting on a selection go too.
  if (remembered && !std::binary_search(names.begin(), names.end(), *remembered)) clearSelection();
}

void ProjectListView::drawSelectedListItem() {
  if (selectedListProjectItem) markRow(*selectedListProjectItem, true);
}

rt::Dynamic ProjectListView::openProject(const std::string& fileName) {
  try {
    // A null record is how callers learn of a failure: they test project.isNull() and stop without
    // a message of their own, as the box is posted from here.
    return ProjectHelper::openProject(documentsPath() + "/" + fileName);
  } catch (const std::exception& e) {
    // The job runs on the worker; the box is drawn on the main thread.
    std::string text = errorText(e);
    nme::app::MainLoop::post([text] { alert("Project load error", text, 100); });
    return rt::Dynamic();
  }
}

// Checks the name before a path is built from it, since the path is a plain concatenation. Each
// refusal shows its own box and leaves the folder unchanged.
void ProjectListView::createProject(const std::string& name) {
  if (!isProjectName(name)) {
    alert("Error", "Illigal character", 50);
    return;
  }
  std::string path = documentsPath() + "/" + name + EXTENSION;
  if (sys::FileSystem::exists(path)) {
    alert("Project", "Already exists!", 50);
    return;
  }
  if (rt::StringTools::toLowerCase(name) == RESERVED_NAME) {
    alert("Project", "Name reserved for samples!", 50);
    return;
  }
  // The project is made under a name of its own beside its file and takes
  // the file's name once whole: no one (another program, a backup, this
  // list) ever finds a half-made project there, nor after a kill.
  std::shared_ptr<db::SqliteConnection> connection;
  std::unique_ptr<TemporaryFile> file;
  try {
    file = std::make_unique<TemporaryFile>(path);
    connection = db::Sqlite::open(file->path());
    Env::runSQL(connection, ProjectHelper::newProjectScript(), false, true);
    // The database is closed before its file is moved. The exchange empties the variable first, so
    // the handler below doesn't close the same connection again if the move throws.
    closeConnection(std::exchange(connection, nullptr));
    // False means that the file's name was taken between the check above and the move; the other
    // file then stays as it is.
    if (!file->moveToTarget()) alert("Project", "Already exists!", 50);
  } catch (const std::exception& e) {
    closeConnection(connection);
    if (file) deleteIfThere(file->path() + "-journal");
    ui::window::Alert::show("Create project error", errorText(e), mm(100), mm(100));
  }
}

// ---- modes and the name line

void ProjectListView::showBrowseButtons(bool visible) {
  btnNewProject->set_visible(visible);
  btnInfo->set_visible(visible);
  btnAppSettings->set_visible(visible);
}

void ProjectListView::showSelectedButtons(bool visible) {
  btnEdit->set_visible(visible);
  btnClone->set_visible(visible);
  btnSettings->set_visible(visible);
  btnDelete->set_visible(visible);
}

void ProjectListView::showNameLine(bool visible) {
  editField->set_visible(visible);
  btnOk->set_visible(visible);
  btnCancel->set_visible(visible);
}

// Opens the name line for one question: new project, rename or clone. Both button groups are
// hidden so that no other action can start meanwhile. ok and cancel stay in the members for the
// Enter and Escape keys and for removal, and each entry must be closed by endNameEntry or
// clearSelection before the next, or the old listeners would stay on the buttons.
void ProjectListView::beginNameEntry(const std::string& text, Handler ok, Handler cancel) {
  showBrowseButtons(false);
  showSelectedButtons(false);
  showNameLine(true);
  editField->set_text(text);
  // Sent by hand so that layoutNameLine places OK and Cancel for the text just set.
  editField->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  okHandler_ = handler(ok);
  btnOk->addEventListener(MouseEvent::CLICK, okHandler_);
  cancelHandler_ = handler(cancel);
  btnCancel->addEventListener(MouseEvent::CLICK, cancelHandler_);
  if (auto stage = ui::currentStage()) {
    stage->set_focus(editField);
    // The whole proposal is selected, so typing replaces it.
    editField->setSelection(0, editField->get_length());
  }
}

// selectedMode tells which buttons come back: true after a rename or clone, whose row is still
// selected, false after a new project. The field is hidden but keeps its text, so callers may read
// the typed name after this call.
void ProjectListView::endNameEntry(bool selectedMode) {
  btnOk->removeEventListener(MouseEvent::CLICK, okHandler_);
  btnCancel->removeEventListener(MouseEvent::CLICK, cancelHandler_);
  showNameLine(false);
  if (auto stage = ui::currentStage(); stage && stage->get_focus() == editField) stage->set_focus(nullptr);
  if (selectedMode)
    showSelectedButtons(true);
  else
    showBrowseButtons(true);
}

// Keeps OK and Cancel right of the text for as long as they fit on the stage. On a stage 60 mm
// wide, with the field at 1 mm and 7 mm buttons, they stop fitting at about 36.9 mm of text.
// Cancel then stays at 52.9 mm and OK at 44.9 mm, and the field gets a fixed width of 41.9 mm.
void ProjectListView::layoutNameLine() {
  if (!editField) return;
  // An earlier pass may have fixed the width; auto-sizing returns first, so that the line can
  // shrink again when text is deleted.
  editField->set_autoSize(TextFieldAutoSize::LEFT);
  btnOk->set_x(editField->get_x() + editField->get_textWidth() + mm(7));
  btnCancel->set_x(btnOk->get_x() + btnOk->get_width() + mm(1));
  double right = stageWidth_ - mm(0.1);
  if (btnCancel->get_x() + btnCancel->get_width() > right) {
    editField->set_autoSize(TextFieldAutoSize::NONE);
    btnCancel->set_x(right - btnCancel->get_width());
    btnOk->set_x(btnCancel->get_x() - mm(1) - btnOk->get_width());
    editField->set_width(btnOk->get_x() - mm(3));
  }
}

void ProjectListView::onStageResize(Event* event) {
  auto stage = ui::currentStage();
  if (!stage || !projectsList) return;
  // An event that brings no new size is dropped, which spares rebuilding the rows. The stored size
  // is also what layoutNameLine measures against.
  if (event && stage->get_stageWidth() == stageWidth_ && stage->get_stageHeight() == stageHeight_) return;
  stageWidth_ = stage->get_stageWidth();
  stageHeight_ = stage->get_stageHeight();
  // The button is 6 mm wide, so 0.7 mm stay free at the right edge. The settings button stands
  // left of it with a gap of 1 mm.
  btnInfo->set_x(stageWidth_ - mm(6.7));
  btnAppSettings->set_x(btnInfo->get_x() - mm(1) - mm(6));
  projectsList->set_width(stageWidth_ - 2 * mm(1));
  projectsList->set_height(stageHeight_ - topBarHeight_ - mm(1));
  drawProjectsList();
  if (editField->get_visible()) layoutNameLine();
}

// Enter and Escape stand for OK and Cancel while the name line shows; other keys pass on
// untouched. The handler is called through a copy, so the function stays alive during the call
// whatever happens to the member.
void ProjectListView::onStageKeyDown(KeyboardEvent& event) {
  if (btnOk && btnOk->get_visible() && event.keyCode == KEY_ENTER) {
    rt::Dynamic ok = okHandler_;
    event.stopPropagation();
    ok();
  } else if (btnCancel && btnCancel->get_visible() && event.keyCode == KEY_ESCAPE) {
    rt::Dynamic cancel = cancelHandler_;
    event.stopPropagation();
    cancel();
  }
}

// ---- selection by long press, opening by click

void ProjectListView::clearSelection() {
  if (!selectedListProjectItem) return;
  markRow(*selectedListProjectItem, false);
  selectedListProjectItem = nullptr;
  // The selected row can vanish while its new name is being typed. The line is then closed here
  // and not by endNameEntry, because both groups of buttons are set below.
  if (btnOk->get_visible()) {
    btnOk->removeEventListener(MouseEvent::CLICK, okHandler_);
    btnCancel->removeEventListener(MouseEvent::CLICK, cancelHandler_);
    showNameLine(false);
  }
  showSelectedButtons(false);
  showBrowseButtons(true);
}

void ProjectListView::removePressIndicator() {
  if (!pressIndicator_) return;
  if (auto parent = pressIndicator_->get_parent()) parent->removeChild(pressIndicator_);
  pressIndicator_ = nullptr;
}

bool ProjectListView::onLongPressAttempt(const std::shared_ptr<ListItem>& row) {
  // No press counts while a name is being typed, as the rename or clone in progress belongs to the
  // selected row.
  if (btnOk->get_visible()) return false;
  // While a row is selected, a press on another one is refused: the first selection has to be
  // cleared before a new one can start.
  if (selectedListProjectItem && selectedListProjectItem != row) return false;
  removePressIndicator();
  if (row->getLabel() && row->getLabel()->get_text() == "..") {
    clearSelection();
    return false;
  }
  return true;
}

bool ProjectListView::onLongPressProgress(const std::shared_ptr<ListItem>& row, int milliseconds) {
  // The press was long enough: this row becomes the selected one. clearSelection has to come
  // before the buttons are set, as it brings the browsing group back when a row was selected.
  if (milliseconds >= LONG_PRESS_MS) {
    removePressIndicator();
    clearSelection();
    showSelectedButtons(true);
    showBrowseButtons(false);
    selectedListProjectItem = row;
    drawSelectedListItem();
    return true;
  }
  if (milliseconds == 0) {
    removePressIndicator();
    // Noted before clearSelection resets the member; the answer tells the list whether the row was
    // the selected one.
    bool wasSelected = row == selectedListProjectItem;
    clearSelection();
    return wasSelected;
  }
  // The first tick of a press. On the selected row it ends the selection, which is how a user gets
  // back to browsing; on another row the indicator appears and later ticks turn it.
  if (milliseconds == List::TIMER_INCREMENT) {
    if (row == selectedListProjectItem) {
      clearSelection();
      return true;
    }
    auto field = row->getLabel();
    double s = (field ? field->get_height() : mm(5)) / 2;
    pressIndicator_ = std::make_shared<ui::throbber::ArcThrobber>(s, 0, 0x0000FF);
    pressIndicator_->set_cacheAsBitmap(true);
    pressIndicator_->set_y((field ? field->get_y() : 0) + s / 2);
    pressIndicator_->set_x(projectsList->get_width() - s - mm(3));
    row->addChild(pressIndicator_);
    return false;
  }
  // Turns the time into degrees, 0.45 for each millisecond after the first 100: 100 ms gives 0,
  // 500 ms gives 180 and 900 ms the full 360. The indicator is missing when the press was refused
  // or already ended.
  if (pressIndicator_) pressIndicator_->update(0, static_cast<double>(milliseconds * 360 - 36000) / 800);
  return false;
}

// Opens the clicked project. While a row is selected a click opens nothing, as it is part of the
// selection. The previous project is closed first, since the job overwrites the record that holds
// its connection.
void ProjectListView::onProjectSelect(Event& event) {
  if (selectedListProjectItem) return;
  auto row = event.targetAs<ListItem>();
  if (!row || row->data.isNull()) return;
  std::string fileName = row->data.toString();
  closeOpenProject();
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  busy::Busy::start([self, fileName] {
    auto me = self.lock();
    // Runs as the Busy job, and the screens read project after it. If this screen is gone the
    // record is set to null, which the next function takes as a failure.
    project = me ? me->openProject(fileName) : rt::Dynamic();
  },
                   [self, fileName] {
                     busy::Busy::clear();
                     auto me = self.lock();
                     if (!me || project.isNull()) return;
                     // The list goes before the project screen is built on the same stage. If that
                     // building throws, projectScreenFailed brings the list back.
                     me->clearProjectListView();
                     try {
                       me->projectView->switchToProjectView();
                     } catch (const std::exception& e) {
                       me->projectScreenFailed(fileName, errorText(e));
                     }
                   });
}

namespace {

// A value of the project's configuration as the user would find it there.
std::string configValue(const rt::Dynamic& v) {
  // The quotes show the type: a number 2 is written 2, while the text 2 is written '2', which
  // looks right in a message but is another value.
  if (v.isNull()) return "NULL";
  if (v.isString()) return "'" + v.toString() + "'";
  return v.toString();
}

}  // namespace

// Returns to the list after the project screen failed to build. The cloud system is read before
// closeOpenProject drops the record, a screen that was already built is cleared, and the box comes
// last so that it lies over the rebuilt list.
void ProjectListView::projectScreenFailed(const std::string& fileName, const std::string& error) {
  rt::Dynamic cloudSystem = project.isNull() ? rt::Dynamic() : project.get("defaultCloudSystemId");
  closeOpenProject();
  if (projectView->isBuilt()) projectView->clearProjectView();
  switchToProjectListView();
  std::string name = projectNameOf(fileName);
  std::string message = "Can't open the project " + name + ": " + error;
  if (error == ProjectView::UNKNOWN_CLOUD_SYSTEM)
    message = "Can't open the project " + name + ": its configuration names the cloud system " +
              configValue(cloudSystem) +
              " (defaultCloudSystemId), which is none of 1 Google Drive, 2 OneDrive and 3 Dropbox. "
              "Choose one in the project's settings.";
  // Plain text: the name and the value come from the file.
  ui::window::Alert::show("Project load error", message, mm(100), mm(100));
}

// ---- items opened from the project screen

void ProjectListView::loadProjectItem(int id, const std::optional<std::string>& extension, int flag,
                                      const std::optional<std::string>& contentType) {
  // An item with a known editor type, or without an extension, goes to the edit screen. scriptId
  // and flag are set before switchToEditMode, which takes no arguments. Of the rest, images get a
  // preview and other kinds are left alone.
  if (ProjectHelper::getEditorType(extension, contentType) != EditorType::UNKNOWN || !extension) {
    editView->scriptId = id;
    editView->flag = flag;
    projectView->clearProjectView();
    editView->switchToEditMode();
    return;
  }
  // Lower-cased because getEditorType is case-sensitive: "PNG" gets this far and is still shown as
  // an image. A content type that begins with "image/" is enough as well, whatever the extension.
  std::string kind = rt::StringTools::toLowerCase(*extension);
  bool image = kind == "png" || kind == "jpeg" || kind == "jpg" || kind == "gif" ||
               (contentType && contentType->rfind("image/", 0) == 0);
  if (image) showImagePreview(id, kind);
}

void ProjectListView::showImagePreview(int id, const std::string& extension) {
  std::string name;
  std::shared_ptr<nme::display::Bitmap> bitmap;
  try {
    Env::selectResultSet(
        connectionOf(project), 1, "SELECT name FROM ProjectStructure WHERE id = ? and deleted IS NULL and type != 0",
        [id](int count) {
          // Throwing here leads to the handler below, so a missing or deleted item is traced and
          // no box is shown.
          if (count <= 0) throw rt::Error("Content not found id: " + std::to_string(id));
        },
        [&](const rt::Dynamic& row) {
          name = row.get("name").toString();
          // Bytes that don't decode give no data; bitmap then stays null and the preview is given
          // up without a message.
          auto data = nme::display::BitmapData::loadFromBytes(hlua::DefaultLuaVars::getIDContent(id));
          if (data) bitmap = std::make_shared<nme::display::Bitmap>(data, nme::display::PixelSnapping::AUTO, true);
        },
        nullptr, rt::makeArray({id}));
  } catch (const std::exception& e) {
    QN_TRACE(errorText(e));
    return;
  }
  if (!bitmap) return;
  auto panel = std::make_shared<nme::display::Sprite>();
  auto format = std::make_shared<TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize, 0);
  auto size = panelLabel(format, "");
  size->set_text("Size: " + rt::Dynamic(bitmap->get_bitmapData()->get_width()).toString() + "x" +
                 rt::Dynamic(bitmap->get_bitmapData()->get_height()).toString());
  size->set_x(mm(1));
  size->set_y(mm(1));
  panel->addChild(size);
  // The bitmap sits in a sprite of its own. The clean-up below recognises the holder by its single
  // child, so a second child in it would keep the bitmap from being disposed of.
  auto holder = std::make_shared<nme::display::Sprite>();
  holder->mouseEnabled = false;
  holder->mouseChildren = false;
  holder->addChild(bitmap);
  holder->set_x(mm(1));
  holder->set_y(size->get_height() + mm(2));
  panel->addChild(holder);
  // Weak, because the window holds both the panel and the clean-up function, and a strong pointer
  // in the function would keep the panel alive with it.
  std::weak_ptr<nme::display::Sprite> weakPanel = panel;
  ui::window::ConfirmPanel::show("Image: " + name + "." + extension, panel, rt::Dynamic(), noArgs([weakPanel] {
                                   auto p = weakPanel.lock();
                                   while (p && p->get_numChildren() > 0) {
                                     auto child = p->removeChild(p->getChildAt(0));
                                     if (auto button = std::dynamic_pointer_cast<Button>(child)) {
                                       button->destroy();
                                     } else if (auto sprite = std::dynamic_pointer_cast<nme::display::Sprite>(child);
                                                sprite && sprite->get_numChildren() == 1) {
                                       auto shown = std::dynamic_pointer_cast<nme::display::Bitmap>(
                                           sprite->removeChild(sprite->getChildAt(0)));
                                       // The decoded image is released here and not left to the
                                       // last pointer. The size label has no bitmap to release and
                                       // just loses its listeners.
                                       if (shown) Env::disposeBitmap(shown);
                                     } else if (child) {
                                       child->removeAllEvents();
                                     }
                                   }
                                 }),
                                 rt::Dynamic(), std::nullopt, std::nullopt);
}

// ---- new project, application settings, about

void ProjectListView::newProjectEntry() {
  beginNameEntry("NewProject", &ProjectListView::newProjectOk, &ProjectListView::newProjectCancel);
}

// The list is redrawn whether or not the project was made, so it also picks up a file that caused
// an "Already exists!" refusal. The typed text goes in unshortened: "Demo.quarnel" is refused for
// its dot.
void ProjectListView::newProjectOk() {
  std::string name = rt::StringTools::trim(editField->get_text());
  endNameEntry(false);
  createProject(name);
  drawProjectsList();
}

void ProjectListView::newProjectCancel() { endNameEntry(false); }

void ProjectListView::appSettings() {
  // dialog_ serves both settings dialogs and doubles as the guard against opening a second one, so
  // every way out of a dialog must reset it.
  if (dialog_) return;
  dialog_ = ProjectListDialog::appSettings(editFormat_);
  ui::window::ConfirmPanel::show("App Settings", dialog_->content(), handler(&ProjectListView::applyAppSettings),
                                 handler(&ProjectListView::cleanUpAppSettings), noArgs([] {}), mm(80), mm(60));
}

// Empties the dialog before letting it go, since the toggles' listeners hold a bare pointer to it.
// It may run again after an apply, when dialog_ is already null.
void ProjectListView::cleanUpAppSettings() {
  if (dialog_) dialog_->clear();
  dialog_ = nullptr;
}

// Saves and then rebuilds the screen, because sizes and colours are read when the widgets are
// made. updateTheme comes before the rebuild so that makeFormats finds the new colours. A refused
// or failed save closes the dialog too and shows the reason.
void ProjectListView::applyAppSettings() {
  if (!dialog_) return;
  try {
    dialog_->saveAppSettings();
  } catch (const std::exception& e) {
    QN_TRACE(errorText(e));
    cleanUpAppSettings();
    ui::window::Alert::show("App settings saving error", errorText(e), mm(100), mm(100));
    return;
  }
  cleanUpAppSettings();
  theme::Theme::updateTheme();
  clearProjectListView();
  switchToProjectListView();
}

void ProjectListView::about() {
  ui::window::Alert::show("Info",
                          "<br/><p align='center'>Quarnel\nv" + theme::Settings::VERSION +
                              "</p><br/><p align='center'>Check for <u><font color='#0000FF'><a href='" + WEB_PAGE +
                              "' target='_blank'>more details here</a></font></u></p>",
                          mm(100), mm(50), true);
}

// ---- rename, clone, delete

std::string ProjectListView::typedProjectName() {
  std::string name = rt::StringTools::trim(editField->get_text());
  auto dot = name.find('.');
  // Drops an extension the user typed: "Demo.quarnel" gives "Demo". Only the last part goes, so
  // "a.b.c" gives "a.b", and a leading dot as in ".x" stays; isProjectName then refuses both.
  if (dot != std::string::npos && dot >= 1) name = name.substr(0, name.rfind('.'));
  return name;
}

// Shared by rename and clone; each refusal shows its box. An unchanged name is refused too, since
// its file exists.
bool ProjectListView::acceptNewName(const std::string& name, const std::string& path) {
  if (!isProjectName(name)) {
    alert("Error", "Illigal character", 50);
    return false;
  }
  if (sys::FileSystem::exists(path)) {
    alert("Project", "Already exists!", 50);
    return false;
  }
  if (rt::StringTools::toLowerCase(name) == RESERVED_NAME) {
    alert("Project", "Name reserved for samples!", 50);
    return false;
  }
  return true;
}

void ProjectListView::renameEntry() {
  if (!selectedListProjectItem) return;
  beginNameEntry(selectedListProjectItem->getLabel()->get_text(), &ProjectListView::renameOk,
                 &ProjectListView::nameCancel);
}

// The entry is closed first, with the row still selected, so that the boxes and the redraw find
// the screen back in its selected state.
void ProjectListView::renameOk() {
  endNameEntry(true);
  if (!selectedListProjectItem) return;
  std::string name = typedProjectName();
  std::string path = documentsPath() + "/" + name + EXTENSION;
  if (acceptNewName(name, path)) {
    // A database is never moved while a connection holds it.
    closeOpenProject();
    std::string old = documentsPath() + "/" + selectedListProjectItem->data.toString();
    try {
      sys::FileSystem::rename(old, path);
      // SQLite finds a journal by the database's name. Left behind under the old name, it could no
      // longer roll back a change that broke off.
      if (sys::FileSystem::exists(old + "-journal")) sys::FileSystem::rename(old + "-journal", path + "-journal");
    } catch (const std::exception& e) {
      // If the new file is there, the project itself has moved and just the journal made trouble,
      // so no box is shown.
      if (!sys::FileSystem::exists(path)) alert("Rename project error", errorText(e), 100);
    }
    // The redraw looks the selection up by file name. With the old name in the row it would find
    // nothing and clear the selection.
    if (sys::FileSystem::exists(path)) selectedListProjectItem->data = rt::Dynamic(name + EXTENSION);
  }
  drawProjectsList();
}

void ProjectListView::cloneEntry() {
  if (!selectedListProjectItem) return;
  // Proposes a name that differs from the source, "Demo_CLONE" for "Demo", as the unchanged one
  // would be refused.
  beginNameEntry(selectedListProjectItem->getLabel()->get_text() + "_CLONE", &ProjectListView::cloneOk,
                 &ProjectListView::nameCancel);
}

void ProjectListView::cloneOk() {
  endNameEntry(true);
  if (!selectedListProjectItem) return;
  std::string name = typedProjectName();
  std::string path = documentsPath() + "/" + name + EXTENSION;
  if (!acceptNewName(name, path)) return;
  // An open connection may hold changes in its journal: the copy is taken
  // from a closed file.
  closeOpenProject();
  std::string source = documentsPath() + "/" + selectedListProjectItem->data.toString();
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  // The job gets copies of both paths, since it can outlast this call. The redraw afterwards shows
  // the new file and keeps the source selected.
  busy::Busy::start([source, path] { sys::io::File::copy(source, path); },
                   [self] {
                     busy::Busy::clear();
                     if (auto me = self.lock()) me->drawProjectsList();
                   },
                   [path](const rt::Dynamic& error) {
                     if (!sys::FileSystem::exists(path)) alert("Rename project error", error.toString(), 100);
                   });
}

// Rename and clone both start from a selected row, so its buttons come back.
void ProjectListView::nameCancel() { endNameEntry(true); }

void ProjectListView::deleteProject() {
  if (!selectedListProjectItem) return;
  // The box names the project, and OK deletes the one it names: the row
  // selected is not always the one the user pointed at last.
  std::string fileName = selectedListProjectItem->data.toString();
  std::string name = projectNameOf(fileName);
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  // The box reads its text as mark-up, and a file put into the folder by another program can have
  // characters such as "&" in its name, hence the escape.
  ui::window::Confirm::show("Confirm",
                            "Delete project " + rt::StringTools::htmlEscape(name) +
                                " <font color=\"#FF0000\">PERMANENTLY</font>?",
                            noArgs([self, fileName] {
                              if (auto me = self.lock()) me->deleteConfirmed(fileName);
                            }),
                            rt::Dynamic(), mm(100), mm(50));
}

// Runs when the box is confirmed, which can be after the selection was cleared; nothing is deleted
// then. The file name is the one the box showed and not the current row's.
void ProjectListView::deleteConfirmed(const std::string& fileName) {
  if (!selectedListProjectItem) return;
  closeOpenProject();
  std::string path = documentsPath() + "/" + fileName;
  try {
    sys::FileSystem::deleteFile(path);
  } catch (const std::exception& e) {
    // A box appears only if the file is still there; when it had already gone, the wish is
    // fulfilled.
    if (sys::FileSystem::exists(path)) alert("Delete project error", errorText(e), 100);
  }
  // A journal left behind would be taken by SQLite for that of a later project with the same name.
  if (sys::FileSystem::exists(path + "-journal")) {
    try {
      sys::FileSystem::deleteFile(path + "-journal");
    } catch (const std::exception& e) {
      QN_TRACE("Can't delete journal " + errorText(e));
    }
  }
  showSelectedButtons(false);
  showBrowseButtons(true);
  // Reset before the redraw, which would otherwise look for the deleted file as the remembered
  // selection.
  selectedListProjectItem = nullptr;
  drawProjectsList();
}

// ---- default cloud system of a project

void ProjectListView::cloudSettings() {
  if (!selectedListProjectItem || selectedListProjectItem->data.isNull()) return;
  std::string fileName = selectedListProjectItem->data.toString();
  closeOpenProject();
  std::weak_ptr<ProjectListView> self = std::static_pointer_cast<ProjectListView>(shared_from_this());
  busy::Busy::start([self, fileName] {
    auto me = self.lock();
    project = me ? me->openProject(fileName) : rt::Dynamic();
  },
                   [self] {
                     if (auto me = self.lock())
                       me->showCloudDialog();
                     else
                       busy::Busy::clear();
                   });
}

void ProjectListView::showCloudDialog() {
  busy::Busy::clear();
  // With a null project openProject has already posted its box, so nothing more is said here.
  if (project.isNull() || !selectedListProjectItem) return;
  if (dialog_) return;
  dialog_ = ProjectListDialog::cloudSystems(connectionOf(project), project.get("defaultCloudSystemId"));
  std::string fileName = selectedListProjectItem->data.toString();
  auto dot = fileName.rfind('.');
  std::string name = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  ui::window::ConfirmPanel::show("Settings: " + name, dialog_->content(),
                                 handler(&ProjectListView::saveCloudSettings),
                                 handler(&ProjectListView::cleanUpCloudDialog), noArgs([] {}), mm(80), mm(60));
}

void ProjectListView::saveCloudSettings() {
  // Nothing is written when no toggle is on or the project is gone; the dialog is cleaned up all
  // the same.
  if (auto chosen = dialog_ ? dialog_->chosen() : std::nullopt; chosen && !project.isNull()) {
    rt::Dynamic id = *chosen;
    auto connection = connectionOf(project);
    // The database is touched only when the choice differs from the stored id. The UPDATE has no
    // WHERE, so it sets every row of ProjectConfiguration.
    if (!(id == project.get("defaultCloudSystemId")) && connection) {
      db::inTransaction(
          *connection, [&] { connection->request("UPDATE ProjectConfiguration SET defaultCloudSystemId = ?", {id}); },
          [](db::TransactionStep step, const std::exception_ptr& error) {
            // The title tells a failed commit from an error in an earlier or other step.
            alert(step == db::TransactionStep::commit ? "Settings save error" : "Settings error",
                  projectview::errorText(error), 100);
          });
    }
  }
  cleanUpCloudDialog();
}

// Ends the cloud dialog after a save as well as a cancel, and closes the project that was opened
// for it. With the dialog and the project already gone it does nothing.
void ProjectListView::cleanUpCloudDialog() {
  if (dialog_) dialog_->clear();
  dialog_ = nullptr;
  if (!project.isNull()) {
    auto connection = connectionOf(project);
    if (!connection) QN_TRACE(std::string("Can't close connection Null Object Reference"));
    closeConnection(connection);
    project.set("connection", rt::Dynamic());
  }
  project = rt::Dynamic();
}

QN_REGISTER_CLASS(ProjectListView, "view.ProjectListView", rt::Object) { ProjectListView::describe(c); }

// The strings are the names under which members are found at run time, so renaming a C++ member
// must leave them alone. The three screens are given with a getter and no setter, as they are made
// once in the constructor.
void ProjectListView::describe(rt::ClassBuilder<ProjectListView>& c) {
  c.ctor<>();
  c.field("projectsList", &ProjectListView::projectsList);
  c.field("projectFormat", &ProjectListView::projectFormat);
  c.field("btnNewProject", &ProjectListView::btnNewProject);
  c.field("btnInfo", &ProjectListView::btnInfo);
  c.field("btnAppSettings", &ProjectListView::btnAppSettings);
  c.field("editField", &ProjectListView::editField);
  c.field("btnOk", &ProjectListView::btnOk);
  c.field("btnCancel", &ProjectListView::btnCancel);
  c.field("btnEdit", &ProjectListView::btnEdit);
  c.field("btnClone", &ProjectListView::btnClone);
  c.field("btnSettings", &ProjectListView::btnSettings);
  c.field("btnDelete", &ProjectListView::btnDelete);
  c.field("selectedListProjectItem", &ProjectListView::selectedListProjectItem);
  c.field("savedScroll", &ProjectListView::savedScroll);
  c.staticField("project", &ProjectListView::project);
  c.method("switchToProjectListView", &ProjectListView::switchToProjectListView);
  c.method("clearProjectListView", &ProjectListView::clearProjectListView);
  c.method("drawProjectsList", &ProjectListView::drawProjectsList);
  c.method("drawSelectedListItem", &ProjectListView::drawSelectedListItem);
  c.method("openProject", &ProjectListView::openProject);
  c.method("createProject", &ProjectListView::createProject);
  c.prop("editView", [](const ProjectListView* o) -> const auto& { return o->editView; });
  c.prop("projectView", [](const ProjectListView* o) -> const auto& { return o->projectView; });
  c.prop("runView", [](const ProjectListView* o) -> const auto& { return o->runView; });
  c.method("endNameEntry", &ProjectListView::endNameEntry);
}

}  // namespace view

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "nme/desktop/Clipboard.h"
#include "nme/display/Sprite.h"
#include "nme/events/Event.h"
#include "nme/events/FocusEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Object.h"
#include "ui/button/Button.h"
#include "ui/list/List.h"
#include "view/EditorType.h"

namespace db {
class SqliteConnection;
}
namespace rt {
template <class T>
class ClassBuilder;
}
namespace nme::display {
class Stage;
}

namespace view {

// One file opened in the edit view: its display name and its editor (null
// until the file is loaded). The editor lives while the view keeps the
// file open, across runs and switches between files.
struct OpenFile {
  std::optional<std::string> title;
  editor::EditorPtr editor;
  // The file as the project held it when this editor last read or wrote
  // it: its modification time and a digest of its content. A save finds
  // out by it whether someone else (another window) wrote in between.
  struct Stored {
    std::string modified;
    std::size_t digest = 0;
    bool operator==(const Stored&) const = default;
  };
  std::optional<Stored> stored;
};
using OpenFilePtr = std::shared_ptr<OpenFile>;

// The screen on which the files of a project are edited: a tab bar with the
// "Control" tools (run, quick access, save, search, back) and the "Edit"
// tools (undo, redo, copy, cut, paste), the code editor, its scroll handle
// and the assistant bar of insert labels. It saves into the project
// database and hands the runnable script to the run view.
//
// Everything runs on the main thread. A screen lives between
// switchToEditMode and clearEditMode, which removes every listener the
// build added (the stage's included) and destroys its widgets.
class EditView : public rt::Object {
  QN_OBJECT(EditView)
 public:
  using RunCallback = std::function<void(const std::string& text, bool console)>;
  using BackCallback = std::function<void()>;

  EditView(RunCallback onRun = nullptr, BackCallback onBack = nullptr);
  ~EditView() override;

  // The connection of the open project; null when none is open.
  static std::shared_ptr<db::SqliteConnection> projectConnection();
  // A theme colour text ("#abc" or "#aabbcc") as 0xAABBCC; nullopt when it is none.
  static std::optional<std::uint32_t> themeColor(const std::string& text);

  // ---- the file shown and the files open
  int scriptId = 0;
  int flag = 0;
  int execScriptId = -1;
  std::optional<EditorType> type;
  bool isChanged = false;
  std::map<int, OpenFilePtr> quickScriptMap;
  OpenFilePtr currentInstance;
  int currentFolderId = -1;
  std::optional<int> selectedQuickScript;
  bool isTabCollapse = false;
  std::vector<std::string> assistantBarButtons;
  std::string wtitle;
  double selectorR = 0;
  int selectorScrollV = 0;

  rt::Dynamic selectedLibListData;
  nme::desktop::ClipboardPtr clipboard;

  RunCallback _onRun;
  BackCallback _onBack;

  // ---- the screen
  void switchToEditMode();
  void clearEditMode(std::optional<bool> removeScripts = true);
  bool isBuilt() const { return navBar != nullptr; }

  // ---- files
  void saveClick();
  // The display is gone and the program ends: the open file is saved as a
  // close that cannot be refused saves it, with no one left to ask.
  void saveAtDisplayLoss();
  void runScript(bool console);

  // ---- selection and tab buttons
  void clearSelector();
  void drawSelector();
  void updateEditTabButtons();
  void drawTabCollapse();

  // ---- quick access
  void drawQickAccessList();
  void drawProjectItemList(int id);

  // ---- handlers (public for the reflection table and for tests)
  void relayout(bool fromEvent = false);
  void runHandler();
  void backHandler();
  void openSearch();
  void closeSearch();
  void searchTyping();
  void searchLayout();
  void undoClick();
  void redoClick();
  void copyClick();
  void cutClick();
  void pasteClick();
  void controlTabClick();
  void editTabClick();
  void tabCollapseClick();
  void quickAccessToggle();
  void openPicker();
  void confirmPicked();
  void quickAccessSelect(const rt::Dynamic& data);
  void removeQuickAccess(int id);
  void keyDown(nme::events::KeyboardEvent& event);
  void libListSelect(const rt::Dynamic& data);

  // The table by which scripts reach the fields and methods by name.
  static void describe(rt::ClassBuilder<EditView>& c);

 private:
  friend struct ViewProbe;

  // ---- widgets of the screen (null while it is not built)
  nme::display::SpritePtr navBar, navEdit, tabControl, tabEdit, activeTab, tabCollapse;
  nme::display::SpritePtr scriptScrollBar, assistantBar;
  nme::text::TextFieldPtr titleTxt, searchField, labelQuickAccess;
  nme::text::TextFormatPtr folderFormat, fileFormat;
  ui::button::ButtonPtr btnRun, btnRunSmall, btnOk, btnQuickAccessAdd, btnQuickAccess, btnSave, btnSearch, btnCancel,
      btnProjectView, btnUndo, btnRedo, btnCopy, btnCut, btnPaste;
  ui::list::ListPtr quickAccessList;
  // An overlay list whose rows carry {use, path}; selecting one copies its path.
  ui::list::ListPtr libList;

  // Values shared by the handlers of one build.
  struct Build {
    int lastStageWidth = 0;
    int lastStageHeight = 0;
    double tabBarHeight = 0;
    bool scrollDrag = false;
    double lastX = 0;
    double lastY = 0;
    bool runnable = false;
    // The editor's caret when the search opened, where closing it puts the
    // focus back; -1 while no search is open.
    int searchCaret = -1;
    // The Run and Back listeners, which remove themselves when they run.
    rt::Dynamic runListener, backListener;
    // What this view put on the stage, which it takes off again (and
    // nothing else: the stage is shared with the other screens).
    std::vector<std::pair<std::string, rt::Dynamic>> stageListeners;
    nme::text::TextFieldPtr controlLabel, editLabel;
    nme::text::TextFormatPtr titleFormat, activeFormat;
    std::vector<nme::text::TextFieldPtr> assistantLabels;
  };

  std::shared_ptr<nme::display::Stage> stage() const;
  editor::Editor* currentEditor() const;
  ui::button::ButtonPtr makeButton(const std::string& icon, const std::string& color) const;
  // Runs statements in one transaction; a failure rolls back and shows the
  // alert with the title. True when committed.
  bool transaction(const std::string& alertTitle, const std::vector<std::pair<std::string, rt::Dynamic>>& statements,
                   const std::string& alertAddition = "") const;
  // Saves a changed file; a failure shows the alert with the title and the
  // cause followed by the addition, and leaves the file marked changed.
  void save(const std::string& alertTitle, const std::string& alertAddition, bool overwrite = false);
  // Whether the project now holds another version of the file than the one
  // the editor read or wrote last.
  bool changedElsewhere() const;
  void askToOverwrite(const std::string& addition);
  // The window is to close: a change that cannot be saved refuses it once,
  // with an alert that says so (on the editor's screen or a run's).
  void closeRequested(nme::events::Event& event);
  void loadFile();
  void loadRow(const rt::Dynamic& row);
  void placeEditor();
  void placeScrollBar();
  void showTitle();
  void wireEditor();
  void loadQuickAccess();
  void searchMark(int number, int charIndex, int line);
  void focusChange(nme::events::FocusEvent& event);
  void pointerDown(nme::events::MouseEvent& event);
  void pointerUp(nme::events::MouseEvent& event);
  void pointerMove(nme::events::MouseEvent& event);
  void insertLabel(const std::string& text);
  void switchToFile(int id);
  bool editorHasFocus() const;

  // Steps of the screen's build, in the order switchToEditMode runs them.
  void startBuild(const std::shared_ptr<nme::display::Stage>& st);
  void buildTabBar(const std::shared_ptr<nme::display::Stage>& st);
  void buildLibList();
  bool openFile();
  void buildCollapseToggle(const std::shared_ptr<nme::display::Stage>& st);
  void buildScrollHandle();
  void listenToPointerAndWindow(const std::shared_ptr<nme::display::Stage>& st);
  void buildRunButtons(const std::shared_ptr<nme::display::Stage>& st);
  void buildQuickAccessPanel(const std::shared_ptr<nme::display::Stage>& st);
  void buildQuickAccessButton();
  void buildControlToolbar(const std::shared_ptr<nme::display::Stage>& st);
  void buildEditToolbar();
  void buildAssistantBar(const std::shared_ptr<nme::display::Stage>& st);
  void finishBuild(const std::shared_ptr<nme::display::Stage>& st);

  Build build_;
  // The stage's "close" listener, there from the first build until the
  // files are closed: a run in between keeps the unsaved text too.
  rt::Dynamic closeGuard_;
  // Registered with the close guard, for a close by the display's loss.
  std::optional<int> displayLossSaver_;
  // The last close was refused because the change could not be saved.
  bool closeRefused_ = false;
};

using EditViewPtr = std::shared_ptr<EditView>;

}  // namespace view

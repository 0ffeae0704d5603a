#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"
#include "ui/button/Button.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"
#include "ui/panel/Panel.h"

namespace cloud {
class ICloudAPI;
}
namespace db {
class SqliteConnection;
}
namespace rt {
class Bytes;
template <class T>
class ClassBuilder;
}
namespace nme::display {
class Stage;
}
namespace nme::events {
class Event;
class KeyboardEvent;
}  // namespace nme::events

namespace view {

// The project screen: the folder tree of the open project with its toolbar,
// the recycle bin, the inline name box, the cloud tab and the bottom strip.
// One instance lives for the whole run; switchToProjectView builds the
// widgets (the view's own) and clearProjectView takes them down again
// (each build is followed by exactly one teardown). The widgets and the
// selection are null whenever the screen is not shown; the folder and the
// scroll offset are kept for the way back from the edit view.
//
// The open project and its connection belong to the project list; every
// statement of the screen runs on that connection, on the main thread, or
// on a background job's worker while the job holds it.
//
// Writes run in their own transaction; a failure is rolled back and shown
// in an alert whose title names the operation; nothing reaches the caller
// except a failing "BEGIN TRANSACTION".
class ProjectView : public rt::Object {
  QN_OBJECT(ProjectView)
 public:
  // Size of one piece of a copy between a content BLOB and a disk file.
  static int PROGRESS_CHUNK;

  // onLoadProjectItem(id, extension, flag, contentType); onCloseProject().
  explicit ProjectView(const rt::Dynamic& onLoadProjectItem = rt::Dynamic(),
                       const rt::Dynamic& onCloseProject = rt::Dynamic());
  ~ProjectView() override;

  rt::Dynamic _onLoadProjectItem;
  rt::Dynamic _onCloseProject;

  int selectedGarbageItemId = -1;
  std::optional<std::string> selectedGarbageItemName;
  std::optional<std::string> selectedGarbageItemExt;
  int currentFolderId = -1;
  rt::Dynamic selectedCloudNode;
  rt::Dynamic selectedCloudOnFolder;
  rt::Dynamic selectedCloudOnFile;
  rt::Dynamic cloudAPI;
  double savedScroll = 0;

  // Screen.
  void switchToProjectView();
  void clearProjectView();
  bool isBuilt() const { return screen_ != nullptr; }
  // A comparison with the cloud copy runs on its own thread.
  bool comparing() const { return bool(cancelCompare_); }

  // Item list.
  void drawProjectItemList(int folderId);
  void drawSelectedListItem();

  // Import from and export to the disk.
  int insertFile(int parentId, const std::string& name, const std::optional<std::string>& extension,
                 const std::string& contentType);
  bool reservContentSpaceAndLockFile(int id, std::int64_t size);
  void markAsUnlocked(int id);
  // Copy jobs behind the busy window; Escape cancels them.
  void downloadFile(int id, const std::string& path);
  void uploadFile(int id, const std::string& path);

  // New items, renaming, cloning, settings, moves.
  int createScript(int parentId, const std::string& name, const std::string& extension);
  void createFolder(int parentId, const std::string& name);
  void renameProjectItem(int id, const std::string& name);
  void cloneProjectItem(int id, const std::string& name);
  void updateFileSettings(int id, const std::string& extension, const std::string& contentType, int flag);
  void moveItem(int itemId, int newParentId);

  // Recycle bin.
  void markAsDeleted(int itemId);
  void drawGarbageList(int id);
  void restoreGarbageBinItem(int parentId, int itemId);
  void deleteGarbageBinItem(int itemId);
  void emptyGarbageBinItem();

  // Cloud tab. The provider of a cloud system id; null for a system whose
  // provider this build does not have yet. Throws "Unknown cloud system"
  // for an id the program does not know.
  static std::shared_ptr<cloud::ICloudAPI> makeCloudProvider(int cloudSystemId);
  static constexpr const char* UNKNOWN_CLOUD_SYSTEM = "Unknown cloud system";
  // One level of the cloud tree: node is a CloudItemNode.
  void drawCloudItemList(const rt::Dynamic& node, const rt::Dynamic& onFolder, const rt::Dynamic& onFile);
  // Brings a cloud file into project file id; true when a transfer job was
  // started (it goes on after the call returns).
  bool downloadFromCloud(int id, std::int64_t cloudSize, const std::optional<std::string>& cloudMofidied,
                         std::int64_t cloudDownloadProgress, const rt::Dynamic& item,
                         const std::optional<std::string>& extension, const std::optional<std::string>& contentType);
  bool linkProjectToCloudFileIfNotExists(int id, const std::string& cloudKey);
  bool updateCloudDownloadProgress(int id, const std::string& cloudKey, std::int64_t progress, bool unlock);
  bool updateFileContent(int id, const std::shared_ptr<rt::Bytes>& content, const rt::Dynamic& item);
  bool removeLinkToCloudFile(int id, const std::string& cloudKey);

  // Where the open-project record comes from ({connection,
  // defaultCloudSystemId, ...}); the project list's record by default.
  static std::function<rt::Dynamic()> projectSource;

  // The table by which scripts reach the fields and methods by name.
  static void describe(rt::ClassBuilder<ProjectView>& c);

 private:
  // The widgets of the screen, their text formats and the selected row.
  ui::panel::PanelPtr projectSprite;
  ui::panel::PanelPtr cloudSprite;
  ui::button::ButtonPtr btnNewScript;
  ui::button::ButtonPtr btnNewFolder;
  ui::button::ButtonPtr btnDownloadFile;
  ui::button::ButtonPtr btnUploadFile;
  ui::button::ButtonPtr btnGarbage;
  ui::list::ListPtr garbageList;
  ui::button::ButtonPtr btnGarbageEmptyAll;
  nme::text::TextFieldPtr labelGarbage;
  ui::button::ButtonPtr btnRestore;
  nme::text::TextFieldPtr editField;
  ui::button::ButtonPtr btnOk;
  ui::button::ButtonPtr btnCancel;
  ui::button::ButtonPtr btnEdit;
  ui::button::ButtonPtr btnClone;
  ui::button::ButtonPtr btnMove;
  ui::button::ButtonPtr btnSettings;
  ui::button::ButtonPtr btnDelete;
  ui::button::ButtonPtr btnCloudUpload;
  ui::button::ButtonPtr btnCloudDownload;
  ui::button::ButtonPtr btnCloudRemoveLink;
  ui::button::ButtonPtr btnCloudDiff;
  ui::list::ListPtr projectItemList;
  ui::list::ListPtr cloudItemList;
  ui::list::ListPtr projFolderList;
  nme::display::SpritePtr tabProject;
  nme::display::SpritePtr tabCloud;
  nme::display::SpritePtr activeTab;
  nme::display::SpritePtr bottomPanel;
  ui::button::ButtonPtr btnClose;
  nme::text::TextFieldPtr pathTxt;
  ui::list::ListItemPtr selectedListProjectItem;
  nme::text::TextFormatPtr folderFormat;
  nme::text::TextFormatPtr fileFormat;
  nme::text::TextFormatPtr fileFormatLocked;

  // Steps of the screen reached by name.
  void resetSelection();
  void showFileSettings(int id);

  struct Screen;
  struct MoveChooser;

  std::shared_ptr<db::SqliteConnection> connection() const;
  int cloudSystemId() const;

  // A list of the view's own (the bin, the move chooser) takes the tree's
  // place: the tree's toolbar goes while it shows, all but the button that
  // toggles that list, and comes back as it was.
  void hideToolbar(const ui::button::ButtonPtr& keep);
  void restoreToolbar();
  std::vector<std::pair<ui::button::ButtonPtr, bool>> hiddenToolbar_;

  // Steps of the screen's build, in the order switchToProjectView runs them.
  void chooseCloudProvider();
  void makeFormats(Screen& s);
  void buildTabs(Screen& s, const std::shared_ptr<nme::display::Stage>& stage);
  void buildToolbarPanels(Screen& s, const std::shared_ptr<nme::display::Stage>& stage);
  void buildNewItemButtons();
  void buildBin(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage);
  void buildItemButtons();
  void buildNameBox(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage);
  void buildCloudToolbar();
  void buildLists(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage);
  void buildBottomBar(Screen& sc);
  void listenToStage(Screen& sc, const std::shared_ptr<nme::display::Stage>& stage);

  // Build pieces and the screen's own handlers.
  ui::button::ButtonPtr makeButton(const char* icon, double sizeMm, bool visible);
  nme::text::TextFieldPtr makeRowLabel(const nme::text::TextFormatPtr& format, double width, double x,
                                       const std::string& text);
  void addRow(const ui::list::ListPtr& list, const nme::text::TextFormatPtr& format, const std::string& text,
              const rt::Dynamic& data);
  void showProjectTab();
  void showCloudTab();
  void placeEditButtons();
  void relayout(bool fromEvent);
  void toggleGarbageList();
  void hideGarbageList();
  bool allowLongPress(const ui::list::ListItemPtr& row);
  bool longPress(const ui::list::ListItemPtr& row, int time);
  void openRow(const ui::list::ListItemPtr& row);
  void applySelectionToolbar(const rt::Dynamic& record);
  void closeProject();
  void keyDown(nme::events::KeyboardEvent& event);
  void removeIndicator();

  // The name box shared by new items, rename and clone.
  void openNameBox(const rt::Dynamic& onOk, const rt::Dynamic& onCancel);
  void unhookNameBox();
  void newItemClicked(bool script);
  void closeNewItemBox();
  void newItemOk(bool script);
  void renameOrCloneClicked(bool clone);
  void closeRenameBox();

  void showMoveChooser();
  void closeMoveChooser(const rt::Dynamic& clicked);
  void layoutMoveChooser();
  void showChooserFolder(int folderId);
  void moveTargetSelected(nme::events::Event& event);
  void moveOk();

  void openFileClicked();
  void openFileSelected(const std::string& chosen);
  void importNewFile(const std::string& path);
  void startImport(std::optional<int> id, const std::string& path, const std::string& name,
                   const std::optional<std::string>& extension);
  void saveFileClicked();

  void deleteClicked();
  void restoreClicked();
  void garbageRowSelected(nme::events::Event& event);
  void garbageRowDelete(nme::events::Event& event);
  void addGarbageListingRow(const rt::Dynamic& row);
  void addGarbageDetailsRow(const rt::Dynamic& row);
  void runPermanentDeletion(const std::string& sql, const std::string& errorTitle);

  // Cloud tab actions.
  struct CloudTransfer;
  std::shared_ptr<cloud::ICloudAPI> cloudProvider();
  void cloudRowSelected(nme::events::Event& event);
  void cloudDownloadClicked();
  void cloudUploadClicked();
  void cloudDiffClicked();
  void cloudRemoveLinkClicked();
  void openCloudPicker(std::function<void()> onOk, std::function<void()> onCancel, bool okDimsOnFolder);
  void closeCloudPicker(bool showUpload);
  void refreshLinkedButtons(const std::optional<std::string>& extension, const std::optional<std::string>& contentType);
  void sendToCloud(int id, const std::optional<std::string>& key, const rt::Dynamic& parentNode,
                   const std::string& name, const std::optional<std::string>& contentType,
                   const std::optional<std::string>& extension, bool link);
  void startRange(const std::shared_ptr<CloudTransfer>& t);
  bool rangeArrived(const std::shared_ptr<CloudTransfer>& t);
  bool storeRange(const std::shared_ptr<CloudTransfer>& t, const std::shared_ptr<rt::Bytes>& buffer,
                  std::int64_t from, std::int64_t to);
  void wholeFileFinish(int id, const std::shared_ptr<rt::Bytes>& content, const rt::Dynamic& item,
                       const std::optional<std::string>& extension, const std::optional<std::string>& contentType);

  // A job that uses the connection; redraws asked for meanwhile wait for it.
  // progress takes the share done, from the job's thread.
  // keepOverlay leaves the busy window up for onComplete, which then
  // starts the next job on it or clears it.
  void startJob(std::function<void()> work, std::function<void()> onComplete,
                std::function<void(const rt::Dynamic&)> onError, bool keepOverlay = false);
  static void jobProgress(double share);

  std::unique_ptr<Screen> screen_;
  std::unique_ptr<MoveChooser> chooser_;
  bool jobRunning_ = false;
  std::shared_ptr<std::atomic<bool>> cancelJob_;
  // Cancels the cloud comparison that runs; empty when none does.
  std::function<void()> cancelCompare_;
  std::shared_ptr<cloud::ICloudAPI> cloudApi_;
};

using ProjectViewPtr = std::shared_ptr<ProjectView>;

}  // namespace view

#pragma once

// The tests' way to the widgets that the screens keep to themselves: an icon
// button has no text by which a test could find it on the stage as a user
// finds it by looking. Each screen names this struct its friend.
//   widgets(view).btnOk()->get_visible()

#include <memory>

#include "view/EditView.h"
#include "view/ProjectListView.h"
#include "view/ProjectView.h"
#include "view/RunView.h"

namespace view {

#define QN_WIDGET(name) \
  auto& name() const { return v.name; }

struct ViewProbe {
  struct Home {
    ProjectListView& v;
    QN_WIDGET(projectsList)
    QN_WIDGET(projectFormat)
    QN_WIDGET(btnNewProject)
    QN_WIDGET(btnInfo)
    QN_WIDGET(btnAppSettings)
    QN_WIDGET(editField)
    QN_WIDGET(btnOk)
    QN_WIDGET(btnCancel)
    QN_WIDGET(btnEdit)
    QN_WIDGET(btnClone)
    QN_WIDGET(btnSettings)
    QN_WIDGET(btnDelete)
    QN_WIDGET(selectedListProjectItem)
  };
  struct Project {
    ProjectView& v;
    QN_WIDGET(projectSprite)
    QN_WIDGET(cloudSprite)
    QN_WIDGET(btnNewScript)
    QN_WIDGET(btnNewFolder)
    QN_WIDGET(btnDownloadFile)
    QN_WIDGET(btnUploadFile)
    QN_WIDGET(btnGarbage)
    QN_WIDGET(garbageList)
    QN_WIDGET(btnGarbageEmptyAll)
    QN_WIDGET(labelGarbage)
    QN_WIDGET(btnRestore)
    QN_WIDGET(editField)
    QN_WIDGET(btnOk)
    QN_WIDGET(btnCancel)
    QN_WIDGET(btnEdit)
    QN_WIDGET(btnClone)
    QN_WIDGET(btnMove)
    QN_WIDGET(btnSettings)
    QN_WIDGET(btnDelete)
    QN_WIDGET(btnCloudUpload)
    QN_WIDGET(btnCloudDownload)
    QN_WIDGET(btnCloudRemoveLink)
    QN_WIDGET(btnCloudDiff)
    QN_WIDGET(projectItemList)
    QN_WIDGET(cloudItemList)
    QN_WIDGET(projFolderList)
    QN_WIDGET(tabProject)
    QN_WIDGET(tabCloud)
    QN_WIDGET(activeTab)
    QN_WIDGET(bottomPanel)
    QN_WIDGET(btnClose)
    QN_WIDGET(pathTxt)
    QN_WIDGET(selectedListProjectItem)
    QN_WIDGET(folderFormat)
    QN_WIDGET(fileFormat)
    QN_WIDGET(fileFormatLocked)
  };
  struct Edit {
    EditView& v;
    QN_WIDGET(navBar)
    QN_WIDGET(navEdit)
    QN_WIDGET(tabControl)
    QN_WIDGET(tabEdit)
    QN_WIDGET(activeTab)
    QN_WIDGET(tabCollapse)
    QN_WIDGET(scriptScrollBar)
    QN_WIDGET(assistantBar)
    QN_WIDGET(titleTxt)
    QN_WIDGET(searchField)
    QN_WIDGET(labelQuickAccess)
    QN_WIDGET(folderFormat)
    QN_WIDGET(fileFormat)
    QN_WIDGET(btnRun)
    QN_WIDGET(btnRunSmall)
    QN_WIDGET(btnOk)
    QN_WIDGET(btnQuickAccessAdd)
    QN_WIDGET(btnQuickAccess)
    QN_WIDGET(btnSave)
    QN_WIDGET(btnSearch)
    QN_WIDGET(btnCancel)
    QN_WIDGET(btnProjectView)
    QN_WIDGET(btnUndo)
    QN_WIDGET(btnRedo)
    QN_WIDGET(btnCopy)
    QN_WIDGET(btnCut)
    QN_WIDGET(btnPaste)
    QN_WIDGET(quickAccessList)
    QN_WIDGET(libList)
  };
  struct Run {
    RunView& v;
    QN_WIDGET(luaSprite)
    QN_WIDGET(consoleSprite)
    QN_WIDGET(btnSwitchToEdit)
    QN_WIDGET(btnClearLog)
    QN_WIDGET(txtCounter)
    QN_WIDGET(consoleLogSprite)
    QN_WIDGET(messages)
  };

  static Home of(ProjectListView& v) { return {v}; }
  static Project of(ProjectView& v) { return {v}; }
  static Edit of(EditView& v) { return {v}; }
  static Run of(RunView& v) { return {v}; }
};

#undef QN_WIDGET

// The widgets of a screen.
template <class V>
auto widgets(V& screen) {
  return ViewProbe::of(screen);
}
template <class V>
auto widgets(std::shared_ptr<V>& screen) {
  return ViewProbe::of(*screen);
}
template <class V>
auto widgets(const std::shared_ptr<V>& screen) {
  return ViewProbe::of(*screen);
}

}  // namespace view

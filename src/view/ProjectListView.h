#pragma once

#include <memory>
#include <optional>
#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {
template <class T>
class ClassBuilder;
}
namespace nme::text {
class TextField;
class TextFormat;
}
namespace nme::display {
class Stage;
}
namespace nme::events {
class Event;
class KeyboardEvent;
}
namespace ui::button {
class Button;
}
namespace ui::list {
class List;
class ListItem;
}
namespace ui::throbber {
class ArcThrobber;
}

namespace view {

class ProjectView;
class EditView;
class RunView;
class ProjectListDialog;

// The home screen: the project files of the documents folder in a list
// under a bar of icon buttons, with a name line (a text field with OK and
// Cancel) for new, renamed and cloned projects. A long press selects a
// project for rename, clone, its cloud settings and delete; a click opens
// it. The widgets are children of the stage from switchToProjectListView
// until clearProjectListView.
//
// The screen is in one of four modes: browse (new, settings, about), selected
// (rename, clone, cloud settings, delete), a new name being typed, or a new
// name for the selected project being typed.
class ProjectListView : public rt::Object {
  QN_OBJECT(ProjectListView)
 public:
  ProjectListView();
  ~ProjectListView() override;

  // The other screens, made once by the constructor with the callbacks that
  // move between them.
  std::shared_ptr<ProjectView> projectView;
  std::shared_ptr<RunView> runView;
  std::shared_ptr<EditView> editView;
  double savedScroll = 0;

  // What a project file's name ends with.
  static constexpr const char* EXTENSION = ".quarnel";

  // The project opened last: {connection, config_startId,
  // defaultCloudSystemId}, or null.
  static rt::Dynamic project;

  void switchToProjectListView();
  void clearProjectListView();
  // Lists the documents folder's project files again; the selected project
  // stays selected by file name.
  void drawProjectsList();
  void drawSelectedListItem();
  // The project record of the file in the documents folder; null after the
  // alert "Project load error".
  rt::Dynamic openProject(const std::string& fileName);
  // A new project file from the schema scripts, or an alert saying why not;
  // a failed creation leaves no file behind.
  void createProject(const std::string& name);

  // An item the project screen opens: editable kinds (and items without an
  // extension) in the edit screen, images in a preview over the project
  // screen; anything else is left alone.
  void loadProjectItem(int id, const std::optional<std::string>& extension, int flag,
                       const std::optional<std::string>& contentType);

  // The documents folder's native path.
  static std::string documentsPath();
  // Closes the connection of the project opened last and forgets it; a
  // failure is logged.
  static void closeOpenProject();

  // The table by which scripts reach the fields and methods by name.
  static void describe(rt::ClassBuilder<ProjectListView>& c);

 private:
  // The widgets of the screen, the rows' format and the selected row; null
  // while the screen is not shown.
  std::shared_ptr<ui::list::List> projectsList;
  std::shared_ptr<nme::text::TextFormat> projectFormat;
  std::shared_ptr<ui::button::Button> btnNewProject;
  std::shared_ptr<ui::button::Button> btnInfo;
  std::shared_ptr<ui::button::Button> btnAppSettings;
  std::shared_ptr<nme::text::TextField> editField;
  std::shared_ptr<ui::button::Button> btnOk;
  std::shared_ptr<ui::button::Button> btnCancel;
  std::shared_ptr<ui::button::Button> btnEdit;
  std::shared_ptr<ui::button::Button> btnClone;
  std::shared_ptr<ui::button::Button> btnSettings;
  std::shared_ptr<ui::button::Button> btnDelete;
  std::shared_ptr<ui::list::ListItem> selectedListProjectItem;

  // Ends the name line's entry, back to the selected or the browsing buttons.
  void endNameEntry(bool selectedMode);
  void showImagePreview(int id, const std::string& extension);
  using Handler = void (ProjectListView::*)();
  rt::Dynamic handler(Handler method);

  // Steps of the screen's build, in the order switchToProjectListView runs them.
  void makeFormats();
  void buildTopBar(const std::shared_ptr<nme::display::Stage>& stage, const rt::Dynamic& colors);
  void buildNameLine(const std::shared_ptr<nme::display::Stage>& stage, const rt::Dynamic& colors);
  void buildProjectsList(const std::shared_ptr<nme::display::Stage>& stage);
  void listenToStage(const std::shared_ptr<nme::display::Stage>& stage);
  // An icon button of the top bar or the name line, put on the stage.
  std::shared_ptr<ui::button::Button> makeBarButton(const std::shared_ptr<nme::display::Stage>& stage,
                                                    const rt::Dynamic& colors, const char* icon, double x, double y,
                                                    double size, bool visible, Handler onClick);

  void showBrowseButtons(bool visible);
  void showSelectedButtons(bool visible);
  void showNameLine(bool visible);
  void beginNameEntry(const std::string& text, Handler ok, Handler cancel);
  void clearSelection();
  bool onLongPressAttempt(const std::shared_ptr<ui::list::ListItem>& row);
  bool onLongPressProgress(const std::shared_ptr<ui::list::ListItem>& row, int milliseconds);
  void removePressIndicator();
  void onProjectSelect(nme::events::Event& event);
  // The project screen of the file opened could not be built: the project
  // is closed and the home screen comes back under an alert that says why.
  void projectScreenFailed(const std::string& fileName, const std::string& error);
  void layoutNameLine();
  void onStageResize(nme::events::Event* event);
  void onStageKeyDown(nme::events::KeyboardEvent& event);

  void newProjectEntry();
  void newProjectOk();
  void newProjectCancel();
  void appSettings();
  void applyAppSettings();
  void cleanUpAppSettings();
  void about();

  // The name typed for a rename or clone, without blanks around it and
  // without its last extension.
  std::string typedProjectName();
  // The checks a typed rename or clone name passes first; false after the alert.
  bool acceptNewName(const std::string& name, const std::string& path);
  void renameEntry();
  void renameOk();
  void cloneEntry();
  void cloneOk();
  void nameCancel();
  void deleteProject();
  // Deletes the project file named, the one the confirmation named.
  void deleteConfirmed(const std::string& fileName);

  void cloudSettings();
  void showCloudDialog();
  void saveCloudSettings();
  void cleanUpCloudDialog();

  rt::Dynamic okHandler_, cancelHandler_;
  rt::Dynamic onSelect_, onResize_, onKeyDown_, onEditChange_;
  int stageWidth_ = 0, stageHeight_ = 0;
  double topBarHeight_ = 0;
  std::shared_ptr<nme::text::TextFormat> editFormat_;
  std::shared_ptr<ui::throbber::ArcThrobber> pressIndicator_;
  // The open settings or cloud dialog.
  std::unique_ptr<ProjectListDialog> dialog_;
};

}  // namespace view

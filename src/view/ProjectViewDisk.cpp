/*
 * Copies file contents between the disk and the project database, in both directions. A click
 * opens a file dialog, whose SELECT event hands a path to checks on the path and on the project
 * row; a refusal ends there, and a clash asks for confirmation first. What passes reaches
 * startImport or uploadFile, which run ContentCopy inside startJob and redraw the current folder
 * when the copy is done. Each of these two puts a fresh cancel flag in cancelJob_ and shares it
 * with its job. The short database writes at the top insert, lock and unlock file rows, each in a
 * transaction of its own.
 */
#include "db/SqliteConnection.h"
#include "nme/events/Event.h"
#include "nme/filesystem/File.h"
#include "rt/Utf8.h"
#include "rt/Array.h"
#include "rt/StringTools.h"
#include "sys/FileSystem.h"
#include "view/ProjectHelper.h"
#include "nme/app/MainLoop.h"
#include "rt/MainThread.h"
#include "view/ContentCopy.h"
#include "view/ProjectView.h"
#include "view/ProjectViewSupport.h"

// File rows and contents for copies between the disk and the project.

namespace view {

namespace {

// Alerts of a copy's worker are shown on the main thread.
void alertFromAnyThread(const std::string& title, const std::exception_ptr& error) {
  if (rt::isMainThread()) {
    projectview::alertError(title, error);
    return;
  }
  // The text is built before posting, so the queued callback holds two plain strings and no
  // exception object.
  std::string text = projectview::errorText(error);
  nme::app::MainLoop::post([title, text] { projectview::refuse(title, text, 100); });
}

// The statements of a write in one transaction (db::inTransaction), any
// failure shown on the main thread.
bool guarded(const std::shared_ptr<db::SqliteConnection>& c, const std::string& title,
             const std::function<void()>& body) {
  // The failing step is ignored: whichever one fails, the alert has the same title.
  return db::inTransaction(*c, body,
                           [&](db::TransactionStep, const std::exception_ptr& error) { alertFromAnyThread(title, error); });
}

}  // namespace

// Adds a file as two rows, one in ProjectStructure and one in ProjectStructureContent tied to it
// by content_id. The row starts with locked = 1, and saveFileClicked refuses it until that is
// cleared. Returns the new id, or -1 when the write failed.
int ProjectView::insertFile(int parentId, const std::string& name, const std::optional<std::string>& extension,
                            const std::string& contentType) {
  auto c = connection();
  int id = -1;
  // A COMMIT that fails leaves no row behind, so no copy may start with
  // its id.
  bool ok = projectview::runWrite(c, "Insert file error", [&] {
    c->request(
        "INSERT INTO ProjectStructure (parentId, type, name, extension, content_type, locked) VALUES (?,?,?,?,?,?)",
        {parentId, 1, name, projectview::toDynamic(extension), contentType, 1});
    // Read before the second INSERT, which can change the last insert id.
    id = c->lastInsertId();
    c->request("INSERT INTO ProjectStructureContent (content_id) VALUES (?)", {id});
  });
  return ok ? id : -1;
}

bool ProjectView::reservContentSpaceAndLockFile(int id, std::int64_t size) {
  auto c = connection();
  return guarded(c, "Can't reserve space for file in DB", [&] { ContentCopy::lockAndReserve(c, id, size); });
}

// The result of the transaction is dropped, so a failure shows only as an alert and the caller
// cannot tell.
void ProjectView::markAsUnlocked(int id) {
  auto c = connection();
  guarded(c, "Unlock error", [&] { ContentCopy::unlock(c, id); });
}

}  // namespace view

// ---------------------------------------------------------------------------
// Open File and Save File

namespace view {

namespace {

const char* const NOTHING_SELECTED = "Nothing selected!";

// notes.txt: notes and txt; a.b.lua: b and lua; .profile.lua: .profile and
// lua; Makefile: Makefile and none.
std::pair<std::string, std::optional<std::string>> nameOfDiskFile(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  // No dot gives no extension at all, which differs from an empty one: "notes." yields "notes" and
  // "".
  if (dot == std::string::npos) return {file, std::nullopt};
  std::string name = file.substr(0, dot);
  std::size_t inner = name.rfind('.');
  // For a.b.lua the name is first "a.b", with its dot at 1, and becomes "b". For .profile.lua the
  // dot is at 0, so the name stays whole instead of losing its leading dot.
  if (inner != std::string::npos && inner > 0) name = name.substr(inner + 1);
  return {name, file.substr(dot + 1)};
}

// Gives an empty string when the event's target is not a File or its path is blank; callers treat
// that as nothing selected.
std::string chosenPath(const nme::events::Event& event) {
  auto file = event.targetAs<nme::filesystem::File>();
  return file ? rt::StringTools::trim(file->get_nativePath()) : std::string();
}

// Ends in an open comparison: callers append the selected id, an integer turned into text.
const char* const OPEN_QUERY =
    "SELECT ps.id, ps.type, ps.name, ps.extension, ps.flag, ps.content_type, ps.locked\r\n"
    "                         FROM ProjectStructure ps WHERE ps.Id=";

}  // namespace

void ProjectView::openFileClicked() {
  auto file = std::make_shared<nme::filesystem::File>();
  // The dialog may answer after the screen, or the view, is gone.
  std::weak_ptr<ProjectView> weak = std::static_pointer_cast<ProjectView>(shared_from_this());
  file->addEventListener(nme::events::Event::SELECT, [weak](nme::events::Event& e) {
    auto self = weak.lock();
    if (self && self->screen_) self->openFileSelected(chosenPath(e));
  });
  file->browseForOpen("Open File");
}

// With no project item selected the disk file is imported as a new one into the current folder.
// Otherwise its content replaces that of the selected file, whose own name stays.
void ProjectView::openFileSelected(const std::string& path) {
  if (path.empty()) {
    projectview::refuse("Message:", NOTHING_SELECTED);
    return;
  }
  if (!sys::FileSystem::exists(path)) {
    projectview::refuse("Error:", "Can't find: " + path);
    return;
  }
  if (!selectedListProjectItem || selectedListProjectItem->data.isNull()) {
    importNewFile(path);
    return;
  }
  auto extension = nameOfDiskFile(path).second;
  projectview::selectRows(connection(), 1, OPEN_QUERY + std::to_string(selectedListProjectItem->data.asInt()),
                          rt::Dynamic(), [&](const rt::Dynamic& row) {
                            int type = row.get("type").asInt();
                            if (type == 0) {
                              projectview::refuse("Error:", "Can't update folder.");
                            } else if (type == 1) {
                              auto own = projectview::optText(row.get("extension"));
                              // Only extensions are compared, exactly and with case: for a
                              // selected main.lua, other.lua is accepted, while other.txt,
                              // other.LUA and a file without extension are refused.
                              if (own != extension) {
                                projectview::refuse("Error:", "File extension should be the same as " +
                                                                  own.value_or(""));
                                return;
                              }
                              int id = row.get("id").asInt();
                              projectview::confirm("Overwrite local file content from " + path + "?",
                                                   [this, id, path] { downloadFile(id, path); });
                            }
                          });
}

void ProjectView::importNewFile(const std::string& path) {
  auto [name, extension] = nameOfDiskFile(path);
  // A disk name becomes a project path segment: nothing in it may split or
  // end a path.
  if (!projectview::isPathSafeName(name) || (extension && extension->find_first_of("/\\") != std::string::npos)) {
    projectview::refuse("Error", "Illigal character");
    return;
  }
  // Names are text everywhere in the project (lists, titles, the cloud):
  // a name in another encoding would show as garbage or break a peer.
  if (!rt::Utf8::validate(name) || (extension && !rt::Utf8::validate(*extension))) {
    projectview::refuse("Error", "The file name is not UTF-8 text: rename the file before importing it.");
    return;
  }
  // A file without extension matches one without extension: two live
  // siblings never share a name.
  bool exists = false;
  // IS is needed for that, since in SQL "extension = NULL" is never true. Folders and deleted rows
  // do not count as a clash.
  projectview::selectRows(
      connection(), 1,
      "SELECT id FROM ProjectStructure WHERE parentId = ? AND type!=0 AND name=? AND extension IS ? AND deleted IS NULL",
      rt::makeArray({currentFolderId, name, projectview::toDynamic(extension)}), [&](const rt::Dynamic& row) {
        // Set as soon as a row matches, whatever the user then answers, so declining the overwrite
        // does not import a second file of that name.
        exists = true;
        int id = row.get("id").asInt();
        projectview::confirm("File " + name + " already exists! Overwrite from " + path + "?",
                             [this, id, path] { downloadFile(id, path); });
      });
  if (!exists) startImport(std::nullopt, path, name, extension);
}

// Despite the name, the copy goes from disk into the project, over the content of an existing
// file. Name and extension stay blank because startImport reads them only when there is no id.
void ProjectView::downloadFile(int id, const std::string& path) { startImport(id, path, "", std::nullopt); }

// Without an id a new file is described for the job to create; with one, newFile stays empty and
// the existing row is the target. The job thus gets either newFile and -1, or no newFile and a
// real id.
void ProjectView::startImport(std::optional<int> id, const std::string& path, const std::string& name,
                              const std::optional<std::string>& extension) {
  std::optional<ContentCopy::NewFile> newFile;
  if (!id) {
    std::string type = extension ? ProjectHelper::getMimeType("." + *extension) : "application/octet-stream";
    // The parent folder is fixed here, so moving to another folder during the copy does not change
    // where the file lands.
    newFile = ContentCopy::NewFile{currentFolderId, name, extension, type};
  }
  auto c = connection();
  // The job's lambda holds its own reference, which keeps the flag alive behind the raw pointer
  // given to ContentCopy even after a later job replaces cancelJob_.
  auto cancel = cancelJob_ = std::make_shared<std::atomic<bool>>(false);
  startJob([c, newFile, id, path, cancel] {
             ContentCopy::importFile(c, newFile, id.value_or(-1), path, PROGRESS_CHUNK, jobProgress, cancel.get());
           },
           [this] {
             // Draws the folder that is current by now, which may differ from the one the copy
             // began in.
             if (screen_) drawProjectItemList(currentFolderId);
           },
           [](const rt::Dynamic& error) {
             // A cancelled copy arrives here as an error with a known text and is passed over in
             // silence.
             if (error.toString() != ContentCopy::CANCELLED) projectview::refuse("Error:", error.toString(), 100);
           });
}

void ProjectView::saveFileClicked() {
  if (!selectedListProjectItem || selectedListProjectItem->data.isNull()) {
    projectview::refuse("Message:", NOTHING_SELECTED);
    return;
  }
  projectview::selectRows(
      connection(), 1, OPEN_QUERY + std::to_string(selectedListProjectItem->data.asInt()), rt::Dynamic(),
      [&](const rt::Dynamic& row) {
        int type = row.get("type").asInt();
        if (type == 0) {
          projectview::refuse("Error:", "Can't save folder.");
          return;
        }
        if (type != 1) return;
        if (row.get("locked").asInt() == 1) {
          projectview::refuse("Message:", "File locked! Something went wrong before.");
          return;
        }
        std::string suggested = projectview::optText(row.get("name")).value_or("");
        auto extension = projectview::optText(row.get("extension"));
        // "main" with "lua" gives "main.lua"; an empty extension adds no trailing dot.
        if (extension && !extension->empty()) suggested += "." + *extension;
        // The name is joined to the folder the user picks: it must stay in it.
        if (!projectview::isPathSafeName(suggested)) {
          projectview::refuse("Error", "Illigal character");
          return;
        }
        int id = row.get("id").asInt();
        auto file = std::make_shared<nme::filesystem::File>(suggested);
        std::weak_ptr<ProjectView> weak = std::static_pointer_cast<ProjectView>(shared_from_this());
        file->addEventListener(nme::events::Event::SELECT, [weak, id, suggested](nme::events::Event& e) {
          auto self = weak.lock();
          if (!self || !self->screen_) return;
          std::string path = chosenPath(e);
          if (path.empty()) {
            projectview::refuse("Message:", NOTHING_SELECTED);
            return;
          }
          // A chosen folder gets the suggested name: /home/u and /home/u/ both become
          // /home/u/main.lua. This must come before the test for an existing file, or the folder
          // itself would be taken for the file to overwrite. The path is not empty here, so back()
          // is valid.
          if (sys::FileSystem::isDirectory(path)) path += (path.back() == '/' ? "" : "/") + suggested;
          if (sys::FileSystem::exists(path))
            projectview::confirm("Attempt to update existing file. Overwrite?", [weak, id, path] {
              // The answer comes later, so the view is looked up again instead of being kept alive
              // by the question.
              if (auto view = weak.lock()) view->uploadFile(id, path);
            });
          else
            self->uploadFile(id, path);
        });
        file->browseForSave("Save File");
      });
}

// The counterpart of downloadFile: content goes from the project to the disk, replacing a file
// already at the path, so callers ask first.
void ProjectView::uploadFile(int id, const std::string& path) {
  auto c = connection();
  auto cancel = cancelJob_ = std::make_shared<std::atomic<bool>>(false);
  startJob([c, id, path, cancel] { ContentCopy::exportFile(c, id, path, PROGRESS_CHUNK, jobProgress, cancel.get()); },
           [this] {
             if (screen_) drawProjectItemList(currentFolderId);
           },
           [](const rt::Dynamic& error) {
             if (error.toString() != ContentCopy::CANCELLED) projectview::refuse("Error:", error.toString(), 100);
           });
}

}  // namespace view

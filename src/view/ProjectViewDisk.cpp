#include "db/SqliteConnection.h"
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
  std::string text = projectview::errorText(error);
  nme::app::MainLoop::post([title, text] { projectview::refuse(title, text, 100); });
}

// The statements of a write in one transaction; a failure before COMMIT is
// rolled back and shown; true once the statements ran (the COMMIT follows).
bool guarded(const std::shared_ptr<db::SqliteConnection>& c, const std::string& title,
             const std::function<void()>& body) {
  c->request("BEGIN TRANSACTION");
  try {
    body();
  } catch (...) {
    auto error = std::current_exception();
    try {
      c->request("ROLLBACK");
    } catch (...) {
    }
    alertFromAnyThread(title, error);
    return false;
  }
  return true;
}

}  // namespace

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
    id = c->lastInsertId();
    c->request("INSERT INTO ProjectStructureContent (content_id) VALUES (?)", {id});
  });
  return ok ? id : -1;
}

bool ProjectView::reservContentSpaceAndLockFile(int id, std::int64_t size) {
  auto c = connection();
  if (!guarded(c, "Can't reserve space for file in DB", [&] {
        ContentCopy::lockAndReserve(c, id, size);
      }))
    return false;
  c->request("COMMIT");
  return true;
}

void ProjectView::markAsUnlocked(int id) {
  auto c = connection();
  if (!guarded(c, "Unlock error", [&] { ContentCopy::unlock(c, id); }))
    return;
  c->request("COMMIT");
}

}  // namespace view

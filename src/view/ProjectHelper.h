#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/Object.h"
#include "view/EditorType.h"

namespace db {
class SqliteConnection;
}

namespace view {

// Projects as files: opening and upgrading a project database, project
// paths and item ids, and the kinds and MIME types of files.
class ProjectHelper : public rt::Object {
  QN_OBJECT(ProjectHelper)
 public:
  // Values of the flag column of ProjectStructure.
  static int FILE_EXECUTABLE;
  static int FILE_EXECUTABLE_NO_CONSOLE;

  // Opens the project file, makes it the project that Lua programs read,
  // brings its schema one step up to date when it is old and returns the
  // record {connection, config_startId, defaultCloudSystemId}. On failure
  // the connection is closed; an upgrade is in the file whole or not at all
  // (a failure after its commit leaves it upgraded).
  static rt::Dynamic openProject(const std::string& path);

  // "/" for the root (-1), "/lib/util/" for a folder, "/lib/util/json.lua"
  // for a file; null when the item, or one of its folders, is not live.
  static std::optional<std::string> getProjectPathFromID(const std::shared_ptr<db::SqliteConnection>& connection,
                                                         std::optional<int> id);
  // The id of the live item that the path segments name, -1 when none;
  // empty segments are skipped.
  static int getProjectIDFromPath(const std::shared_ptr<db::SqliteConnection>& connection,
                                  const std::vector<std::string>& segments);
  // The id of the item at an absolute path ("\" counts as "/"), -1 when none.
  static int getProjectPathID(const std::shared_ptr<db::SqliteConnection>& connection,
                              const std::optional<std::string>& path);

  // By extension (without its dot) and content type; exact, case-sensitive.
  static EditorType getEditorType(const std::optional<std::string>& extension,
                                  const std::optional<std::string>& contentType);
  // The content type of a new script with this extension.
  static std::string getScriptContentTypeByExtension(const std::optional<std::string>& extension);
  // By extension, with or without its dot; "application/octet-stream" for
  // anything unknown.
  static std::string getMimeType(const std::optional<std::string>& extension);

  // The extension-to-MIME-type table as a record, readable and replaceable
  // by name as "_mappings".
  static rt::Dynamic get__mappings();
  static void set__mappings(const rt::Dynamic& mappings);

  // The script that gives a new project file its schema: the first schema
  // script and both upgrades, in order.
  static std::string newProjectScript();
};

// The cloud providers name a file's type from this class's table, which
// stands above them. Calling it again changes nothing.
void installMimeTypes();

// An authorisation of a cloud service that made no link is said in the
// window, in an alert over whatever screen is shown. Calling it again
// changes nothing.
void installCloudReports();

}  // namespace view

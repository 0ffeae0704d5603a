#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace db {
class SqliteConnection;
}

namespace hlua {

class LuaInstance;
class LuaManager;

// The global table of every session, and the reading of project files.
class DefaultLuaVars : public rt::Object {
  QN_OBJECT(DefaultLuaVars)
 public:
  // The open project, whose file contents Lua programs read; null when none.
  // Set on the main thread while Lua threads and background jobs may read
  // it, hence the accessors (reachable by name as "connection").
  static std::shared_ptr<db::SqliteConnection> get_connection();
  static void set_connection(std::shared_ptr<db::SqliteConnection> connection);

  // {Lib = {...}}: new tables for the session on every call. A null record
  // raises the null-reference error.
  static rt::Dynamic getNME(const std::shared_ptr<LuaManager>& luaManager,
                            const std::shared_ptr<LuaInstance>& luaInstance);
  // The same tables one by one: each field of Lib with the function that
  // builds it, to be called when a script first reads it. The functions
  // hold the manager and the record weakly (the engine that keeps them
  // belongs to the record); once either is gone they raise the
  // null-reference error.
  using LibField = std::pair<std::string, std::function<rt::Dynamic()>>;
  static std::vector<LibField> libFields(const std::shared_ptr<LuaManager>& luaManager,
                                         const std::shared_ptr<LuaInstance>& luaInstance);
  // Trimmed, "\" as "/", beginning with "/"; raises "Empty path" or
  // "Incorrect path: " with the path.
  static std::string normalizePath(const rt::Dynamic& path);
  // Raises "Project not connected." or "Path not found: " with the path.
  static std::shared_ptr<rt::Bytes> getPathContent(const rt::Dynamic& path);
  static std::shared_ptr<rt::Bytes> getIDContent(int id);
  // The ProjectStructure id of the item the path pieces name, walking
  // folders by name from the root (empty pieces skipped); -1 when there is
  // none. The project helper's getProjectIDFromPath.
  static int getProjectIDFromPath(const std::shared_ptr<db::SqliteConnection>& connection,
                                  const std::vector<std::string>& pieces);
};

}  // namespace hlua

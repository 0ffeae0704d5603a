/*
 * Opens project databases and answers questions about the items in them: their paths and ids, the
 * editor that suits them and their MIME type. Opening checks the single configuration row, runs at
 * most one schema upgrade and hands the connection to the Lua defaults, which lose it again if
 * opening fails. Path lookups go to the ProjectStructure table, upwards through parentId for a
 * path and downwards through the Lua layer for an id. The MIME table is the one state kept here,
 * an immutable snapshot swapped as a whole. The registration at the end makes these functions
 * callable by name from scripts.
 */
#include "view/ProjectHelper.h"

#include <atomic>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "cloud/MimeTypes.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Trace.h"
#include "sys/FileSystem.h"
#include "view/MimeMappings.h"

namespace view {

int ProjectHelper::FILE_EXECUTABLE = 1;
int ProjectHelper::FILE_EXECUTABLE_NO_CONSOLE = 3;

namespace {

// Versions compare as plain numbers, so 1.1 counts as newer than 1.02.
constexpr double SCHEMA_1_01 = 1.01;
constexpr double SCHEMA_1_02 = 1.02;  // the newest this program knows
constexpr const char* BROKEN_CONFIGURATION = "Broken project configuration structure";
constexpr const char* OCTET_STREAM = "application/octet-stream";

// Loads a schema script, and throws with its name if it is missing or blank, so that an upgrade
// can't pass as done after running nothing.
std::string schemaScript(const std::string& id) {
  std::optional<std::string> text = nme::Assets::getText(id);
  if (!text) throw rt::Error("Missing schema script " + id);
  if (text->find_first_not_of(" \t\r\n") == std::string::npos) throw rt::Error("Empty schema script " + id);
  return *text;
}

// Runs the query with page size 1 and hands over its rows; returns the count.
int eachRow(const std::shared_ptr<db::SqliteConnection>& connection, const std::string& sql, rt::Dynamic params,
            const std::function<void(const rt::Dynamic&)>& onRow) {
  int count = 0;
  env::Env::selectResultSet(
      connection, 1, sql, [&](int n) { count = n; }, onRow, nullptr, params);
  return count;
}

// The configuration table must hold exactly one row: a count of 0 or 2 throws, and openProject
// then closes the connection.
void readConfiguration(const std::shared_ptr<db::SqliteConnection>& connection,
                       const std::function<void(const rt::Dynamic&)>& onRow) {
  env::Env::selectResultSet(
      connection, 1, "SELECT * FROM ProjectConfiguration",
      [](int n) {
        if (n != 1) throw rt::Error(BROKEN_CONFIGURATION);
      },
      onRow, nullptr, rt::Dynamic());
}

// Space and the codes 9 to 13, tab to carriage return, whatever the locale. Bytes of multi-byte
// characters never match.
bool isSpace(char ch) { return ch == ' ' || (ch >= 9 && ch <= 13); }

// Two views of one table: ordered keeps the sequence for get__mappings, byExtension serves
// lookups. When a key is added twice, the lookup gives the later value.
struct Mappings {
  std::vector<std::pair<std::string, std::string>> ordered;
  std::unordered_map<std::string, std::string> byExtension;
  void add(std::string key, std::string value) {
    // This copy must come first, since the next line moves key and value away.
    byExtension[key] = value;
    ordered.emplace_back(std::move(key), std::move(value));
  }
};

// Replaceable by name while other threads (cloud transfers) look types up.
std::atomic<std::shared_ptr<const Mappings>>& mappings() {
  // Built on first use, which C++ makes thread-safe for a local static. Later changes replace the
  // pointer and leave the table it points to untouched.
  static std::atomic<std::shared_ptr<const Mappings>> m = [] {
    auto built = std::make_shared<Mappings>();
    for (const auto& [key, value] : MIME_MAPPINGS) built->add(key, value);
    return std::shared_ptr<const Mappings>(std::move(built));
  }();
  return m;
}

}  // namespace

// Returns a record with the connection and the two configuration values, or throws. After a
// failure past the open, the connection is closed and withdrawn from Lua before the error goes on.
rt::Dynamic ProjectHelper::openProject(const std::string& path) {
  auto record = std::make_shared<rt::Record>();
  record->set("connection", rt::Dynamic());
  record->set("config_startId", -1);
  record->set("defaultCloudSystemId", rt::Dynamic());
  // Opening would create a missing file and leave it behind.
  if (!sys::FileSystem::exists(path)) throw rt::Error("Project file not found: " + path);
  std::shared_ptr<db::SqliteConnection> connection = db::Sqlite::open(path);
  record->set("connection", rt::Dynamic(connection));
  try {
    hlua::DefaultLuaVars::set_connection(connection);
    auto takeValues = [&](const rt::Dynamic& row) {
      rt::Dynamic startId = row.get("startId");
      // A null startId becomes 0, which keeps it apart from the initial -1.
      record->set("config_startId", startId.isNull() ? 0 : startId.asInt());
      record->set("defaultCloudSystemId", row.get("defaultCloudSystemId"));
    };
    bool upgraded = false;
    readConfiguration(connection, [&](const rt::Dynamic& row) {
      rt::Dynamic version = row.get("schemaVersion");
      // Anything but a number counts as older than every versioned schema.
      double v = version.isNumber() ? version.asFloat() : -1;
      // Version 1 gets the 1_01 script, 1.01 gets the 1_02 script, and 1.02 or above gets none. A
      // version stored as text counts as -1 and so starts with 1_01.
      const char* script = v < SCHEMA_1_01 ? "assets/initProject_1_01.sql"
                           : v < SCHEMA_1_02 ? "assets/initProject_1_02.sql"
                                             : nullptr;
      if (script) {
        env::Env::runSQL(connection, schemaScript(script), false);
        // The row in hand was read before the script ran, so its values aren't taken. The flag
        // asks for a fresh read once this query is over.
        upgraded = true;
      } else {
        // A newer schema keeps the tables and columns this program reads.
        takeValues(row);
      }
    });
    // One step per opening: a project two versions behind takes two openings.
    if (upgraded) readConfiguration(connection, takeValues);
  } catch (...) {
    // A failure to close is only traced, so the caller still gets the error that stopped the
    // opening.
    try {
      connection->close();
    } catch (const rt::Error& e) {
      QN_TRACE(std::string("Can't close broken connection ") + e.message());
    }
    // Lua programs must not read a project that failed to open.
    hlua::DefaultLuaVars::set_connection(nullptr);
    throw;
  }
  return rt::Dynamic::fromObject(record);
}

// Climbs from the item to the root, putting each folder's name in front. For main.lua in the top
// folder src, path is "main.lua", then "src/main.lua", and the result is "/src/main.lua". A
// folder's own path ends in a slash, and -1 is the root itself.
std::optional<std::string> ProjectHelper::getProjectPathFromID(const std::shared_ptr<db::SqliteConnection>& connection,
                                                               std::optional<int> id) {
  if (id && *id == -1) return "/";
  std::string path;
  // A missing id is bound as null. In SQL no row equals null, so the first query finds nothing and
  // the result is nullopt.
  rt::Dynamic current = id ? rt::Dynamic(*id) : rt::Dynamic();
  // A parentId chain that comes back to an item it passed never reaches the root.
  std::unordered_set<int> visited;
  for (;;) {
    if (current.isNumber() && !visited.insert(current.asInt()).second) return std::nullopt;
    rt::Dynamic row;
    int count = eachRow(connection, "SELECT parentId, type, name, extension FROM ProjectStructure WHERE id=? and deleted IS NULL",
                        rt::makeArray({current}), [&](const rt::Dynamic& r) { row = r; });
    // Covers the ancestors too: an item inside a deleted folder has no path.
    if (count != 1 || row.isNull()) return std::nullopt;
    rt::Dynamic parentId = row.get("parentId");
    if (parentId.isNull()) return std::nullopt;
    rt::Dynamic extension = row.get("extension");
    std::string segment = row.get("name").toString() + (extension.isNull() ? "" : "." + extension.toString());
    // Type 0 is a folder. Any other type is taken as the end of the path, so what was gathered
    // below it is dropped.
    path = row.get("type").asInt() != 0 ? segment : segment + "/" + path;
    if (parentId.isNumber() && parentId.asInt() == -1) return "/" + path;
    current = parentId;
  }
}

int ProjectHelper::getProjectIDFromPath(const std::shared_ptr<db::SqliteConnection>& connection,
                                        const std::vector<std::string>& segments) {
  // The sessions' content reader walks the same way, a layer below.
  return hlua::DefaultLuaVars::getProjectIDFromPath(connection, segments);
}

// Turns a typed path into an id, with -1 for every kind of failure. Outer blanks are cut and
// backslashes count as slashes, but a relative path is refused.
int ProjectHelper::getProjectPathID(const std::shared_ptr<db::SqliteConnection>& connection,
                                    const std::optional<std::string>& path) {
  if (!connection || !path) return -1;
  std::size_t b = 0, e = path->size();
  while (b < e && isSpace((*path)[b])) ++b;
  while (e > b && isSpace((*path)[e - 1])) --e;
  std::string p = path->substr(b, e - b);
  if (p.empty()) return -1;
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  if (p[0] != '/') return -1;
  std::vector<std::string> segments;
  for (std::size_t start = 0;;) {
    std::size_t slash = p.find('/', start);
    // The leading slash yields an empty first segment: "/src/main.lua" becomes "", "src",
    // "main.lua". A trailing slash adds an empty last one.
    segments.push_back(p.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  int id = getProjectIDFromPath(connection, segments);
  if (id < 0) return -1;
  // Stays -1 unless the table really has a row with the id found.
  int confirmed = -1;
  eachRow(connection, "SELECT id FROM ProjectStructure WHERE Id=?", rt::makeArray({id}),
          [&](const rt::Dynamic& row) { confirmed = row.get("id").asInt(); });
  return confirmed;
}

// The first match wins, so the order is the rule: js and lua beat any content type, while
// text/plain beats html, and page.html stored as text/plain opens as TEXT. Comparison is exact, so
// "JS" or a type with a charset suffix doesn't match.
EditorType ProjectHelper::getEditorType(const std::optional<std::string>& extension,
                                        const std::optional<std::string>& contentType) {
  auto extIs = [&](std::initializer_list<std::string_view> values) {
    if (!extension) return false;
    for (std::string_view v : values)
      if (*extension == v) return true;
    return false;
  };
  auto typeIs = [&](std::initializer_list<std::string_view> values) {
    if (!contentType) return false;
    for (std::string_view v : values)
      if (*contentType == v) return true;
    return false;
  };
  if (extIs({"js"})) return EditorType::JAVA_SCRIPT;
  if (extIs({"lua"})) return EditorType::LUA_SCRIPT;
  if (typeIs({"text/plain", "application/json"})) return EditorType::TEXT;
  if (typeIs({"text/javascript", "application/javascript", "application/x-javascript"})) return EditorType::JAVA_SCRIPT;
  if (extIs({"txt"})) return EditorType::TEXT;
  if (typeIs({"text/xml", "application/xml", "text/html", "application/xhtml+xml", "image/svg+xml"}) ||
      extIs({"xml", "htm", "html", "shtm", "shtml", "xhtml", "svg"}))
    return EditorType::XML;
  return EditorType::UNKNOWN;
}

// Extensions come without a dot and in lower case. Whatever isn't listed, "lua" or none included,
// is text/plain, not the octet-stream that getMimeType falls back to.
std::string ProjectHelper::getScriptContentTypeByExtension(const std::optional<std::string>& extension) {
  static const std::unordered_map<std::string, std::string> types = {
      {"js", "application/javascript"}, {"xml", "text/xml"},   {"htm", "text/html"},
      {"html", "text/html"},            {"shtm", "text/html"}, {"shtml", "text/html"},
      {"xhtml", "application/xhtml+xml"}, {"svg", "image/svg+xml"},
  };
  if (extension) {
    auto it = types.find(*extension);
    if (it != types.end()) return it->second;
  }
  return "text/plain";
}

std::string ProjectHelper::getMimeType(const std::optional<std::string>& extension) {
  if (!extension) return OCTET_STREAM;
  // Table keys start with a dot, so "png" and ".png" find the same entry.
  std::string key = !extension->empty() && (*extension)[0] == '.' ? *extension : "." + *extension;
  // Holding the snapshot keeps the iterator below valid even if set__mappings swaps the table
  // meanwhile.
  std::shared_ptr<const Mappings> m = mappings().load();
  auto it = m->byExtension.find(key);
  return it == m->byExtension.end() ? OCTET_STREAM : it->second;
}

rt::Dynamic ProjectHelper::get__mappings() {
  auto record = std::make_shared<rt::Record>();
  for (const auto& [key, value] : mappings().load()->ordered) record->set(key, value);
  return rt::Dynamic::fromObject(record);
}

// Replaces the whole table and merges nothing. A value that isn't a record leaves it empty, and
// getMimeType then answers octet-stream for everything. Keys need their leading dot to be found.
void ProjectHelper::set__mappings(const rt::Dynamic& value) {
  auto m = std::make_shared<Mappings>();
  if (const rt::Record* r = value.asRecord())
    for (const auto& [key, type] : r->entries()) m->add(key, type.toString());
  // Published only when complete, so a reader sees the old table or the new one, never a
  // half-filled one.
  mappings().store(std::move(m));
}

// The base script comes first and the upgrades follow in version order, as each step builds on the
// one before. The line breaks keep a script's last line from running into the next.
std::string ProjectHelper::newProjectScript() {
  return schemaScript("assets/initProject.sql") + "\n" + schemaScript("assets/initProject_1_01.sql") + "\n" +
         schemaScript("assets/initProject_1_02.sql");
}

// Connects the cloud layer's type lookup to the table here. Each call loads the current table, so
// a later set__mappings takes effect without installing again.
void installMimeTypes() {
  cloud::setMimeTypeLookup([](const std::string& extension) { return ProjectHelper::getMimeType(extension); });
}

QN_REGISTER_CLASS(ProjectHelper, "view.ProjectHelper", rt::Object) {
  c.staticField("FILE_EXECUTABLE", &ProjectHelper::FILE_EXECUTABLE);
  c.staticField("FILE_EXECUTABLE_NO_CONSOLE", &ProjectHelper::FILE_EXECUTABLE_NO_CONSOLE);
  c.staticProp("_mappings", &ProjectHelper::get__mappings, &ProjectHelper::set__mappings);
  c.staticMethod("openProject", &ProjectHelper::openProject);
  c.staticMethod("getProjectPathFromID", &ProjectHelper::getProjectPathFromID);
  // Bound by hand so that null segments raise a null reference error before they are converted to
  // a vector.
  c.staticFn("getProjectIDFromPath", 2, [](rt::DynamicArgs a) {
    if (rt::argAt<rt::Dynamic>(a, 1).isNull()) rt::throwNullReference();
    return rt::Dynamic(ProjectHelper::getProjectIDFromPath(rt::argAt<std::shared_ptr<db::SqliteConnection>>(a, 0),
                                                           rt::argAt<std::vector<std::string>>(a, 1)));
  });
  c.staticMethod("getProjectPathID", &ProjectHelper::getProjectPathID);
  c.staticMethod("getEditorType", &ProjectHelper::getEditorType);
  c.staticMethod("getScriptContentTypeByExtension", &ProjectHelper::getScriptContentTypeByExtension);
  c.staticMethod("getMimeType", &ProjectHelper::getMimeType);
}

}  // namespace view

/*
 * Supplies the library tables that Lua sessions see and reads file contents out of the open
 * project's database. The tables come as named builder functions, which a caller may run one by
 * one or all at once through getNME. A file read normalizes the path, walks its pieces down the
 * ProjectStructure tree to an id, and copies that id's blob into memory. The project connection is
 * shared by all threads through one atomic pointer.
 */
#include "hlua/DefaultLuaVars.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "db/SqliteBlob.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaMedia.h"
#include "hlua/declare/LuaOAuth.h"
#include "hlua/declare/LuaQ3D.h"
#include "hlua/declare/LuaReflect.h"
#include "hlua/declare/LuaSQLight.h"
#include "hlua/declare/LuaStringTools.h"
#include "hlua/declare/LuaSys.h"
#include "hlua/declare/LuaTables.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/MainThread.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/ScopeGuard.h"

namespace hlua {
namespace {

// Loading the pointer gives the reader its own reference, so a connection in use stays alive when
// another thread stores a new one.
std::atomic<std::shared_ptr<db::SqliteConnection>>& projectConnection() {
  static std::atomic<std::shared_ptr<db::SqliteConnection>> c;
  return c;
}

constexpr int CONTENT_PIECE = 2048;

// Space and the codes 9 to 13, which are tab, line feed, vertical tab, form feed and carriage
// return. Bytes of multi-byte UTF-8 characters never match.
bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// "name.ext" splits at its last "."; a piece whose first "." is its first
// character (or that has none) is all name.
std::pair<std::string, std::optional<std::string>> splitPiece(const std::string& piece) {
  std::size_t first = piece.find('.');
  // "a.tar.gz" splits into "a.tar" and "gz", while ".profile" stays whole. "name." gives an
  // extension that is present but empty, which is not the same as none.
  if (first == std::string::npos || first == 0) return {piece, std::nullopt};
  std::size_t last = piece.rfind('.');
  return {piece.substr(0, last), piece.substr(last + 1)};
}

}  // namespace

int DefaultLuaVars::getProjectIDFromPath(const std::shared_ptr<db::SqliteConnection>& connection,
                                         const std::vector<std::string>& pieces) {
  // Items at the top level have parentId -1. For /img/logo.png the first query looks for "img"
  // under -1, and the second for "logo" with extension "png" under the id found. A path without
  // any non-empty piece therefore returns -1, the same as not found.
  int current = -1;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    auto [name, extension] = splitPiece(piece);
    std::optional<int> found;
    auto take = [&](const rt::Dynamic& row) { found = row.get("id").asInt(); };
    // Page size 1: the rows come one at a time, as every reader of the
    // project's tree takes them.
    if (extension) {
      env::Env::selectResultSet(
          connection, 1, "SELECT id FROM ProjectStructure WHERE parentId=? and name=? and extension=? and deleted IS NULL",
          nullptr, take, nullptr, rt::makeArray({current, name, *extension}));
    } else {
      // A query of its own, because in SQL a comparison with NULL by "=" is never true.
      env::Env::selectResultSet(
          connection, 1,
          "SELECT id FROM ProjectStructure WHERE parentId=? and name=? and extension IS NULL and deleted IS NULL",
          nullptr, take, nullptr, rt::makeArray({current, name}));
    }
    // One missing piece ends the walk; going on would search under the wrong parent.
    if (!found) return -1;
    current = *found;
  }
  return current;
}

std::shared_ptr<db::SqliteConnection> DefaultLuaVars::get_connection() { return projectConnection().load(); }

void DefaultLuaVars::set_connection(std::shared_ptr<db::SqliteConnection> connection) {
  projectConnection().store(std::move(connection));
}

std::vector<DefaultLuaVars::LibField> DefaultLuaVars::libFields(const std::shared_ptr<LuaManager>& luaManager,
                                                                const std::shared_ptr<LuaInstance>& luaInstance) {
  // A null record raises here, before any builder is made.
  const LuaInstance& record = rt::deref(luaInstance);
  // The builders that need the project hold it strongly, unlike the manager and the record.
  rt::Dynamic project = record.luaProject;
  std::weak_ptr<LuaManager> weakManager = luaManager;
  std::weak_ptr<LuaInstance> weakInstance = luaInstance;
  // Builders of the manager and the record, and of the record alone.
  auto both = [weakManager, weakInstance](rt::Dynamic (*build)(const std::shared_ptr<LuaManager>&,
                                                                const std::shared_ptr<LuaInstance>&)) {
    return [weakManager, weakInstance, build] {
      auto instance = weakInstance.lock();
      // Only the record is checked here; the manager is passed on as lock returns it, null once it
      // is gone. The local pointer keeps the record alive while the table is built.
      if (!instance) rt::throwNullReference();
      return build(weakManager.lock(), instance);
    };
  };
  auto ofRecord = [weakInstance](rt::Dynamic (*build)(const std::shared_ptr<LuaInstance>&)) {
    return [weakInstance, build] {
      auto instance = weakInstance.lock();
      if (!instance) rt::throwNullReference();
      return build(instance);
    };
  };
  std::vector<LibField> fields;
  // The 3D engine lives on the main thread: sessions of Lua threads and
  // served pages, which run elsewhere, get no 3D table here; their prelude
  // puts one in its place that refuses use.
  if (rt::isMainThread()) fields.emplace_back("Q3D", [project] { return declare::LuaQ3D::getDeclaration(project); });
  fields.emplace_back("Media", both(&declare::LuaMedia::getDeclaration));
  fields.emplace_back("OAuth", [] { return declare::LuaOAuth::getDeclaration(); });
  fields.emplace_back("Reflect", [] { return declare::LuaReflect::getDeclaration(); });
  fields.emplace_back("Str", [] { return declare::LuaStringTools::getDeclaration(); });
  fields.emplace_back("SQLight", ofRecord(&declare::LuaSQLight::getDeclaration));
  fields.emplace_back("Sys", both(&declare::LuaSys::getDeclaration));
  fields.emplace_back("Tool", ofRecord(&declare::LuaTool::getDeclaration));
  fields.emplace_back("Web", ofRecord(&declare::LuaWeb::getDeclaration));
  fields.emplace_back("WebServer", both(&declare::LuaServer::getDeclaration));
  fields.emplace_back("WebView", [] { return declare::LuaWebView::getDeclaration(); });
  fields.emplace_back("Project", [project] { return project; });
  return fields;
}

rt::Dynamic DefaultLuaVars::getNME(const std::shared_ptr<LuaManager>& luaManager,
                                   const std::shared_ptr<LuaInstance>& luaInstance) {
  std::vector<rt::Record::Field> lib;
  for (const LibField& field : libFields(luaManager, luaInstance)) lib.emplace_back(field.first, field.second());
  // Off the main thread libFields leaves Q3D out, so a null entry takes its place at the front and
  // the field order stays the same on every thread.
  if (!rt::isMainThread()) lib.insert(lib.begin(), rt::Record::Field{"Q3D", rt::Dynamic()});
  return rt::makeRecord({{"Lib", rt::Dynamic::fromObject(std::make_shared<rt::Record>(std::move(lib)))}});
}

std::string DefaultLuaVars::normalizePath(const rt::Dynamic& path) {
  if (path.isNull()) throw rt::Error("Empty path");
  std::string p = path.toString();
  auto first = std::find_if_not(p.begin(), p.end(), isBlank);
  auto last = std::find_if_not(p.rbegin(), p.rend(), isBlank).base();
  // For text that is all blanks the two searches cross, first at the end and last at the
  // beginning, and the comparison turns that into an empty string instead of an invalid range.
  p = first < last ? std::string(first, last) : std::string();
  if (p.empty()) throw rt::Error("Empty path");
  // Has to precede the check of the first character, so that "\img\a.png" is accepted as
  // "/img/a.png". A relative "img/a.png" is refused.
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p[0] != '/') throw rt::Error("Incorrect path: " + p);
  return p;
}

std::shared_ptr<rt::Bytes> DefaultLuaVars::getPathContent(const rt::Dynamic& path) {
  auto connection = get_connection();
  // Checked before the path, so without a project even a malformed path reports the missing
  // connection.
  if (!connection) throw rt::Error("Project not connected.");
  std::string normalized = normalizePath(path);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = normalized.find('/', start);
    // "/img/a.png" gives "", "img" and "a.png". The empty piece before the leading slash, like
    // those from doubled or trailing slashes, is skipped by the lookup.
    pieces.push_back(normalized.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  int id = getProjectIDFromPath(connection, pieces);
  if (id < 0) throw rt::Error("Path not found: " + normalized);
  return getIDContent(id);
}

std::shared_ptr<rt::Bytes> DefaultLuaVars::getIDContent(int id) {
  auto blob = db::SqliteBlob::open(get_connection(), "ProjectStructureContent", "content", id);
  // Closes the blob on every way out, including when the allocation or a read throws.
  auto release = rt::onExit([&] { blob->close(); });
  int size = blob->size();
  auto bytes = rt::Bytes::alloc(static_cast<std::size_t>(size));
  // The last piece is cut to what remains: 5000 bytes are read as 2048, 2048 and 904. An empty
  // blob skips the loop and gives zero bytes. The offset is passed twice, as the position in the
  // buffer and in the blob are the same.
  for (int offset = 0; offset < size; offset += CONTENT_PIECE)
    blob->read(bytes, std::min(CONTENT_PIECE, size - offset), offset, offset);
  return bytes;
}

QN_REGISTER_CLASS(DefaultLuaVars, "hlua.DefaultLuaVars", rt::Object) {
  // Access by name goes through the same atomic accessors as C++ callers use. libFields and
  // getProjectIDFromPath are not registered here and are reached from C++ only.
  c.staticProp("connection", &DefaultLuaVars::get_connection, &DefaultLuaVars::set_connection);
  c.staticMethod("getNME", &DefaultLuaVars::getNME);
  c.staticMethod("normalizePath", &DefaultLuaVars::normalizePath);
  c.staticMethod("getPathContent", &DefaultLuaVars::getPathContent);
  c.staticMethod("getIDContent", &DefaultLuaVars::getIDContent);
}

}  // namespace hlua

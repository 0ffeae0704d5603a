/*
 * Checks how Lua sessions reach project files: paths are normalised, looked up in an SQLite
 * project file and read as bytes, and each session gets its own set of library tables. The project
 * connection is static state of DefaultLuaVars, so the fixture sets it before each of its tests
 * and clears it afterwards. The plain tests either do not need a project or clear the connection
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "db/SqliteConnection.h"
#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaManager.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "support/TestUtil.h"

using hlua::DefaultLuaVars;

namespace {

// A project file with a folder "dir" holding "a.lua" and a 5000-byte "big.bin",
// and a deleted "old.lua" at the root.
class ProjectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // QN_STORAGE_DIR has to be set, since a std::string cannot be built from a null pointer.
    path = std::string(std::getenv("QN_STORAGE_DIR")) + "/lua-vars.quarnel";
    // A file left by an interrupted run would make the CREATE TABLE statements fail.
    std::remove(path.c_str());
    connection = std::make_shared<db::SqliteConnection>(path);
    // A parentId of -1 marks an entry at the root, and content rows share the id of their
    // structure row. The folder has no content row, and the deleted file keeps both of its rows,
    // so only its flag tells it apart.
    for (const char* sql : {
             "CREATE TABLE ProjectStructure (id INTEGER PRIMARY KEY, parentId INTEGER, name TEXT, extension TEXT, "
             "flag INTEGER, deleted INTEGER)",
             "CREATE TABLE ProjectStructureContent (content_id INTEGER PRIMARY KEY, content BLOB)",
             "INSERT INTO ProjectStructure VALUES (1, -1, 'dir', NULL, 0, NULL)",
             "INSERT INTO ProjectStructure VALUES (2, 1, 'a', 'lua', 1, NULL)",
             "INSERT INTO ProjectStructure VALUES (3, 1, 'big', 'bin', 0, NULL)",
             "INSERT INTO ProjectStructure VALUES (4, -1, 'old', 'lua', 1, 1)",
             "INSERT INTO ProjectStructureContent VALUES (2, CAST('return 1' AS BLOB))",
             "INSERT INTO ProjectStructureContent VALUES (3, randomblob(5000))",
             "INSERT INTO ProjectStructureContent VALUES (4, CAST('old' AS BLOB))",
         })
      connection->request(sql);
    DefaultLuaVars::set_connection(connection);
  }
  void TearDown() override {
    // Cleared before the connection is closed, so that the static state never refers to a closed
    // one.
    DefaultLuaVars::set_connection(nullptr);
    connection->close();
    std::remove(path.c_str());
  }

  std::string path;
  std::shared_ptr<db::SqliteConnection> connection;
};

std::string errorOf(const std::function<void()>& f) { return qntest::errorOf(f); }

}  // namespace

TEST(DefaultLuaVars, NormalizePath) {
  struct Case {
    rt::Dynamic path;
    // One column serves both outcomes, because a case either returns a path or throws.
    std::string result;  // or the error
  };
  // Outer whitespace is trimmed and backslashes become slashes before the path is judged, so the
  // error for x\y already shows x/y. Repeated slashes and dot segments are left as they are.
  const Case cases[] = {
      {" \t\\dir\\a.lua \n", "/dir/a.lua"},
      {"/a//./b", "/a//./b"},
      {"a.lua", "Incorrect path: a.lua"},
      {" x\\y ", "Incorrect path: x/y"},
      {"   ", "Empty path"},
      {"", "Empty path"},
      {rt::Dynamic(), "Empty path"},
  };
  for (const Case& c : cases) {
    std::string got;
    std::string err = errorOf([&] { got = DefaultLuaVars::normalizePath(c.path); });
    // The helper returns "(no error)" when nothing was thrown, and only then does got hold a
    // result.
    EXPECT_EQ(err == "(no error)" ? got : err, c.result) << c.path.toString();
  }
}

TEST(DefaultLuaVars, WithoutAProjectEveryPathReportsTheMissingProject) {
  // The connection is checked before the path: even the empty path reports the missing project and
  // not "Empty path".
  DefaultLuaVars::set_connection(nullptr);
  for (const char* p : {"/dir/a.lua", "", "relative"})
    EXPECT_EQ(errorOf([&] { DefaultLuaVars::getPathContent(p); }), "Project not connected.") << p;
}

TEST_F(ProjectFiles, PathContentReadsTheStoredFile) {
  EXPECT_EQ(DefaultLuaVars::getPathContent("\\dir\\a.lua")->toString(), "return 1");
  auto big = DefaultLuaVars::getPathContent("/dir/big.bin");
  // The content is random, so the expected bytes are read back through a plain query. SQLite's
  // hex() writes upper-case digits, which the loop below has to match.
  auto direct = connection->request("SELECT hex(content) AS h FROM ProjectStructureContent WHERE content_id = 3")->next();
  ASSERT_EQ(big->length(), 5000u);
  std::string hex;
  for (std::uint8_t b : big->data) {
    static const char* digits = "0123456789ABCDEF";
    // High half first: the byte 0xA3 gives A and then 3.
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  EXPECT_EQ(hex, direct.get("h").asString());
  // A folder has no content row: the BLOB layer's error passes through.
  EXPECT_EQ(errorOf([&] { DefaultLuaVars::getPathContent("/dir"); }), "no such rowid: 1");
  // One path was never stored, one is marked deleted although its content is still there, and one
  // lacks the extension that belongs to the name.
  for (const char* missing : {"/missing.lua", "/old.lua", "/dir/a"})
    EXPECT_EQ(errorOf([&] { DefaultLuaVars::getPathContent(missing); }), std::string("Path not found: ") + missing);
  EXPECT_TRUE(connection->get_blobs().empty()) << "every BLOB handle is closed again";
}

TEST(DefaultLuaVars, EachSessionGetsItsOwnTables) {
  auto manager = std::make_shared<hlua::LuaManager>();
  rt::Dynamic project = rt::makeRecord({{"getText", rt::Dynamic()}});
  auto record = manager->makeLuaInstance(rt::Dynamic(), "main", nullptr, rt::Dynamic(), rt::Dynamic(), rt::Dynamic(),
                                         project);
  rt::Dynamic a = DefaultLuaVars::getNME(manager, record), b = DefaultLuaVars::getNME(manager, record);
  rt::Dynamic libA = a.get("Lib"), libB = b.get("Lib");
  EXPECT_EQ(rt::Reflect::fields(a).size(), 1u);
  EXPECT_EQ(rt::Reflect::fields(libA).size(), 12u);
  // The project is handed through as the very object the session was made with, which is why the
  // loop below leaves it out.
  EXPECT_TRUE(libA.get("Project").same(project));
  for (const std::string& key : rt::Reflect::fields(libA))
    if (key != "Project") {
      // Compares identity, not content: a table shared by two calls would let one session's
      // changes show up in another.
      EXPECT_FALSE(libA.get(key).same(libB.get(key))) << key;
    }
  EXPECT_EQ(errorOf([&] { DefaultLuaVars::getNME(manager, nullptr); }), "Null Object Reference");
  manager->terminateLuaInstance(record);
}

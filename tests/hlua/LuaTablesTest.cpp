/*
 * Checks the string, reflection, tool and project tables that scripts see under Lib, mostly by
 * evaluating expressions and comparing the text shown for each result. The luac test reads the
 * results itself, because it also looks at the file written, and one test calls luac straight from
 * C++. The project tests build a small SQLite database and hand its connection to DefaultLuaVars,
 * a static setting that outlives a test and so has to be cleared afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/SqliteConnection.h"
#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaInstance.h"
#include "hlua/ExpressionCases.h"
#include "hlua/declare/LuaProject.h"
#include "rt/Array.h"
#include "support/TestUtil.h"

namespace {

using qntest::Cases;

// Adds nothing to the base fixture; it names the suite and is the base of LuaProjectTable.
class LuaTables : public qntest::ExpressionTest {};

// Positions are byte offsets from zero, unlike those of Lua's own string functions. '\195\169' is
// one character in UTF-8 but has length 2, with codes 195 and 169. Splitting by '' goes by
// character instead and gives one piece. Case changes leave these two bytes as they are.
TEST_F(LuaTables, StrCountsBytesFromZero) {
  // substr and substring differ on odd arguments. substr counts a negative start from the end, so
  // -2 gives "ef", and a length of -2 drops the last two bytes. substring swaps its bounds when
  // they are reversed, so 5, 2 gives "cde", and takes a negative start as 0. For fromCharCode,
  // 1114112 is 0x110000, one past the last Unicode code point.
  expectAll({
      {"Lib.Str.length('\\195\\169')", "2"},
      {"Lib.Str.length(nil)", "0"},
      {"Lib.Str.charCodeAt('\\195\\169', 0) .. ',' .. Lib.Str.charCodeAt('\\195\\169', 1)", "195,169"},
      {"Lib.Str.charCodeAt('ab', 2)", "nil"},
      {"Lib.Str.charCodeAt('ab', -1)", "nil"},
      {"Lib.Str.charAt('\\195\\169', 0) == '\\195'", "true"},
      {"Lib.Str.charAt('ab', 5)", ""},
      {"Lib.Str.indexOf('hello', 'hello')", "0"},
      {"Lib.Str.indexOf('abcabc', 'c', 3)", "5"},
      {"Lib.Str.indexOf('abc', 'c', -7)", "2"},
      {"Lib.Str.indexOf('abc', '', 9)", "3"},
      {"Lib.Str.indexOf(nil, 'a')", "-1"},
      {"Lib.Str.lastIndexOf('abcabc', 'b')", "4"},
      {"Lib.Str.lastIndexOf('abcabc', 'b', 3)", "1"},
      {"Lib.Str.lastIndexOf('abcabc', 'b', -1)", "-1"},
      {"Lib.Str.lastIndexOf('ab', 'abc')", "-1"},
      {"Lib.Str.lastIndexOf(nil, 'a')", "-1"},
      {"Lib.Str.substr('abcdef', -2)", "ef"},
      {"Lib.Str.substr('abcdef', 0, -2)", "abcd"},
      {"Lib.Str.substr('abcdef', 3, -2)", ""},
      {"Lib.Str.substr('abcdef', 4, 10)", "ef"},
      {"Lib.Str.substring('abcdef', 5, 2)", "cde"},
      {"Lib.Str.substring('abcdef', 2, 5)", "cde"},
      {"Lib.Str.substring('abcdef', -3)", "abcdef"},
      {"Lib.Str.split('a,b,,', ',')", "{a|b||}"},
      {"Lib.Str.split('', ',')", "{}"},
      {"Lib.Str.split('abc', ',')", "{abc}"},
      {"#Lib.Str.split('\\195\\169', '')", "1"},
      {"Lib.Str.split('a::b', '::')", "{a|b}"},
      {"Lib.Str.parseInt('0x1F')", "31"},
      {"Lib.Str.parseInt('  -12abc')", "-12"},
      {"Lib.Str.parseInt('abc')", "nil"},
      {"Lib.Str.parseInt(nil)", "nil"},
      {"Lib.Str.parseFloat('1e3')", "1000"},
      {"Lib.Str.parseFloat('nan')", "nil"},
      {"Lib.Str.parseFloat('x')", "nil"},
      {"Lib.Str.fromCharCode(233) == '\\195\\169'", "true"},
      {"Lib.Str.fromCharCode(65)", "A"},
      {"Lib.Str.fromCharCode(1114112)", "error: Invalid char code"},
      {"Lib.Str.fromCharCode(-1)", "error: Invalid char code"},
      {"Lib.Str.toUpperCase('ab\\195\\169z')", "AB\xC3\xA9Z"},
      {"Lib.Str.toLowerCase('AbC')", "abc"},
      {"Lib.Str.string(nil)", "null"},
      {"Lib.Str.string(12)", "12"},
      {"Lib.Str.join({'a', 'b', 'c'}, '-')", "a-b-c"},
      {"Lib.Str.join(nil, '-')", "error: Null Object Reference"},
      {"Lib.Str.join('abc', '-')", "error: Null Object Reference"},
      {"Lib.Str._.trim('  x  ')", "x"},
      {"Lib.Str._.urlEncode('a b')", "a%20b"},
      {"Lib.Str.parseUrl('http://u:p@host:81/dir/f.txt?q=1#top').host", "host"},
      {"Lib.Str.parseUrl('http://u:p@host:81/dir/f.txt?q=1#top').port", "81"},
      {"Lib.Str.parseUrl('http://u:p@host:81/dir/f.txt?q=1#top').file", "f.txt"},
      {"Lib.Str.parseUrl('http://u:p@host:81/dir/f.txt?q=1#top').query", "q=1"},
  });
}

// The conversions every table function applies to its arguments.
TEST_F(LuaTables, ArgumentsConvertByKindWithoutFailing) {
  // A position of 3.9 becomes 3, which is "d". '2xy' gives its leading number 2, while 'xy' and a
  // table give 0, and true gives 1. A number passed as text is its digits, so 12345 has length 5.
  // A nil for an optional argument acts as if it were left out, and surplus arguments are ignored.
  expectAll({
      {"Lib.Str.charAt('abcd', 3.9)", "d"},
      {"Lib.Str.charCodeAt('abcd', -3.9)", "nil"},
      {"Lib.Str.charAt('abcd', '2xy')", "c"},
      {"Lib.Str.charAt('abcd', 'xy')", "a"},
      {"Lib.Str.charAt('abcd', {})", "a"},
      {"Lib.Str.charAt('abcd', true)", "b"},
      {"Lib.Str.length(12345)", "5"},
      {"Lib.Str.indexOf('abc', 'c', nil, 'extra', 'ignored')", "2"},
      {"Lib.Str.substr('abcdef', 1, nil)", "bcdef"},
  });
}

TEST_F(LuaTables, ReflectCallsMembersByName) {
  // A missing member and a nil object raise the same error. The Url text is cut to its first 15
  // characters, exactly "For Url -> http", and the number of fields is only checked from below, so
  // neither case depends on the rest of the Url.
  expectAll({
      {"Lib.Reflect.callMethod(Lib.Media.Geom.Point.new(3, 4), 'clone', {}).y", "4"},
      {"Lib.Reflect.callMethod(Lib.Str.parseUrl('http://a/b'), 'toString', {}):sub(1, 15)", "For Url -> http"},
      {"Lib.Reflect.callMethod(Lib.Media.Display.Sprite.new(), 'noSuchMember', {})", "error: Null Object Reference"},
      {"Lib.Reflect.callMethod(nil, 'toString', {})", "error: Null Object Reference"},
      {"Lib.Reflect._.hasField(Lib.Str.parseUrl('http://a/b'), 'host')", "true"},
      {"Lib.Reflect._.field(Lib.Str.parseUrl('http://a/b'), 'host')", "a"},
      {"#Lib.Reflect._.fields(Lib.Str.parseUrl('http://a/b')) >= 15", "true"},
      {"Lib.Reflect._.isFunction(Lib.Reflect.callMethod)", "true"},
      {"Lib.Reflect._.compare(1, 2)", "-1"},
  });
}

TEST_F(LuaTables, LuacCompilesInProcessAndReportsFailuresAsErrors) {
  qntest::TempDir tmp("luac");
  std::string dir = tmp.dir().string();
  std::string good = dir + "/luac-good.lua", bad = dir + "/luac-bad.lua", out = dir + "/luac-good.out";
  // The second script is a syntax error, as the operator has no operand.
  for (const auto& [path, text] : {std::pair{good, "return 1 + 1"}, std::pair{bad, "return +"}}) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  // Makes sure that the file examined at the end was written by this run.
  std::remove(out.c_str());
  // The expected halves stay empty because the results are checked one by one below. The third
  // call names the same output as the first but an input that does not exist, so its failure must
  // also leave the compiled file intact.
  std::vector<std::string> shown = evaluate({
      {"Lib.Tool.luac({'-o', '" + out + "', '" + good + "'})", ""},
      {"Lib.Tool.luac({'-p', '" + bad + "'})", ""},
      {"Lib.Tool.luac({'-o', '" + out + "', '" + dir + "/luac-missing.lua'})", ""},
      {"Lib.Tool.luac('not a list')", ""},
  });
  // Has to stop the test when it fails, as the lines below index four results.
  ASSERT_EQ(shown.size(), 4u) << console.all();
  EXPECT_EQ(shown[0], "nil");
  EXPECT_NE(shown[1].find("error: "), std::string::npos) << shown[1];
  EXPECT_NE(shown[2].find("error: "), std::string::npos) << shown[2];
  // What luac answers to a bad argument is left open; it only has to come back instead of ending
  // the process.
  EXPECT_NE(shown[3], "") << "the program is still running";
  std::FILE* compiled = std::fopen(out.c_str(), "rb");
  ASSERT_NE(compiled, nullptr);
  char head[4] = {};
  EXPECT_EQ(std::fread(head, 1, 4, compiled), 4u);
  std::fclose(compiled);
  // A precompiled Lua chunk begins with the escape byte 0x1b and "Lua", so this tells bytecode
  // from a copy of the source.
  EXPECT_EQ(std::string(head, 4), "\x1bLua");
}

TEST_F(LuaTables, LuacWithoutAnEngineIsANullReference) {
  auto record = make();
  rt::Dynamic lib = hlua::DefaultLuaVars::getNME(manager, record).get("Lib");
  // No script of this record is running when C++ makes the call, and luac must raise an error for
  // that.
  EXPECT_EQ(qntest::errorOf([&] { lib.get("Tool").get("luac")(rt::makeArray({})); }), "Null Object Reference");
  manager->terminateLuaInstance(record);
}

TEST_F(LuaTables, LaterTablesArePresentAndEmpty) {
  // next answers a table's first key, or nil if it has none. So nil shows that Lib.Web is there
  // and empty, since next on a missing table would raise an error.
  expectAll({
      {"type(Lib.OAuth.OAuth2.connect)", "function"},
      {"next(Lib.Web)", "nil"},
      // The web view's class, which says it is not supported here.
      {"next(Lib.WebView)", "_"},
  });
}

// A project database with "/dir/a.lua" and a 5000-byte "/dir/big.bin",
// read through the project table a session gets.
class LuaProjectTable : public LuaTables {
 protected:
  // Opens the database but does not set it as the current connection; each test decides that, and
  // the test without a project relies on it.
  void SetUp() override {
    LuaTables::SetUp();
    path = tmp.path("lua-project-table.quarnel");
    connection = std::make_shared<db::SqliteConnection>(path);
    // Names and extensions are stored apart, and a parentId of -1 puts an entry at the top, so row
    // 2 under row 1 is /dir/a.lua. Content is keyed by the same id, and the folder has none. The
    // CAST matters because SQLite would otherwise keep the script as text in the BLOB column.
    for (const char* sql : {
             "CREATE TABLE ProjectStructure (id INTEGER PRIMARY KEY, parentId INTEGER, name TEXT, extension TEXT, "
             "flag INTEGER, deleted INTEGER)",
             "CREATE TABLE ProjectStructureContent (content_id INTEGER PRIMARY KEY, content BLOB)",
             "INSERT INTO ProjectStructure VALUES (1, -1, 'dir', NULL, 0, NULL)",
             "INSERT INTO ProjectStructure VALUES (2, 1, 'a', 'lua', 1, NULL)",
             "INSERT INTO ProjectStructure VALUES (3, 1, 'big', 'bin', 0, NULL)",
             "INSERT INTO ProjectStructure VALUES (4, -1, 'empty', 'txt', 0, NULL)",
             "INSERT INTO ProjectStructureContent VALUES (2, CAST('return 41 + 1' AS BLOB))",
             "INSERT INTO ProjectStructureContent VALUES (3, zeroblob(5000))",
             "INSERT INTO ProjectStructureContent VALUES (4, zeroblob(0))",
         })
      connection->request(sql);
    project = hlua::declare::LuaProject::getDeclaration();
  }
  // The shared setting is cleared first, so that no later test finds this connection. The
  // connection itself is closed last, once the base fixture is down.
  void TearDown() override {
    hlua::DefaultLuaVars::set_connection(nullptr);
    LuaTables::TearDown();
    connection->close();
  }

  // Declared before connection and therefore destroyed after it, so the folder object outlives the
  // connection to the file in it.
  qntest::TempDir tmp{"lua-project-table"};
  std::string path;
  std::shared_ptr<db::SqliteConnection> connection;
};

// The third case passes ' \dir\a.lua ' once both levels of escaping are undone: spaces are trimmed
// and backslashes count as slashes. A path without a leading slash is refused. An empty file reads
// as '', whereas a missing one raises an error. require runs the stored script, so 41 + 1 arrives
// as 42.
TEST_F(LuaProjectTable, ReadsTheOpenProjectsFiles) {
  hlua::DefaultLuaVars::set_connection(connection);
  expectAll({
      {"Lib.Project.isExported", "false"},
      {"Lib.Project.getText('/dir/a.lua')", "return 41 + 1"},
      {"Lib.Project.getText(' \\\\dir\\\\a.lua ')", "return 41 + 1"},
      {"Lib.Project.getText('/empty.txt')", ""},
      {"Lib.Project.getBytes('/dir/big.bin').length", "5000"},
      {"Lib.Project.getBytes('/dir/big.bin').readByte()", "0"},
      {"require('/dir/a.lua')", "42"},
      {"Lib.Project.getText('dir/a.lua')", "error: Incorrect path: dir/a.lua"},
      {"Lib.Project.getText('')", "error: Empty path"},
      {"Lib.Project.getText(nil)", "error: Empty path"},
      {"Lib.Project.getText('/dir/none.lua')", "error: Path not found: /dir/none.lua"},
  });
}

// Even '' and 'x' report the missing connection, though an open project answers '' with "Empty
// path". The connection is thus checked before the path.
TEST_F(LuaProjectTable, WithoutAnOpenProjectEveryPathReportsIt) {
  expectAll({
      {"Lib.Project.getText('/dir/a.lua')", "error: Project not connected."},
      {"Lib.Project.getText('')", "error: Project not connected."},
      {"Lib.Project.getBytes('x')", "error: Project not connected."},
  });
}

}  // namespace

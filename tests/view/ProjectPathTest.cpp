/*
 * Checks the mapping between project paths and item ids in both directions, on a small tree
 * written with plain SQL into a new project file. The fixture keeps the row ids of the items it
 * inserts and then marks one file and one folder as deleted, so that the tests can tell live items
 * from those in the bin. Paths and ids then go through the helper, directly and by its registered
 * name, and the answers are compared with the stored ids. The tree is built anew for every test,
 * so damage done by one test does not reach the next.
 */
#include <gtest/gtest.h>

#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "view/ProjectTestSupport.h"

using qntest::errorOf;
using rt::Dynamic;
using view::ProjectHelper;

namespace {

// lib/            util/ json.lua        readme (no extension)   gone.lua (bin)
// a.b/            .hidden.txt (name ".hidden", extension "txt")
// old/ (bin)      x.lua
class ProjectPath : public ::testing::Test {
 protected:
  // Parents go in before their children, since the id an insert returns becomes the parentId of
  // the next. The value -1 means the root, which has no row of its own.
  void SetUp() override {
    projecttest::createProject(dir_.path("p.quarnel"));
    c_ = db::Sqlite::open(dir_.path("p.quarnel"));
    lib_ = folder(-1, "lib");
    util_ = folder(lib_, "util");
    json_ = file(util_, "json", "lua");
    readme_ = file(lib_, "readme", Dynamic());
    gone_ = file(lib_, "gone", "lua");
    dotted_ = folder(-1, "a.b");
    hidden_ = file(-1, ".hidden", "txt");
    old_ = folder(-1, "old");
    x_ = file(old_, "x", "lua");
    // The file x keeps its own deleted column NULL. A lookup that finds nothing for x must
    // therefore have looked at the folder above it.
    for (int id : {gone_, old_})
      c_->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP, deleted_localtime=datetime('now','localtime') "
                  "WHERE id=?",
                  {id});
  }
  void TearDown() override { c_->close(); }

  int folder(int parent, const std::string& name) {
    c_->request("INSERT INTO ProjectStructure (parentId, type, name) VALUES (?, ?, ?)", {parent, 0, name});
    return c_->lastInsertId();
  }
  // The extension is a Dynamic so that a null can be bound and stored as SQL NULL, as for readme,
  // which differs from an empty text.
  int file(int parent, const std::string& name, const Dynamic& extension) {
    c_->request("INSERT INTO ProjectStructure (parentId, type, name, extension, content_type) VALUES (?, ?, ?, ?, ?)",
                {parent, 1, name, extension, "text/plain"});
    return c_->lastInsertId();
  }
  int idOf(const std::optional<std::string>& path) { return ProjectHelper::getProjectPathID(c_, path); }

  dbtest::TempDir dir_{"view-path"};
  std::shared_ptr<db::SqliteConnection> c_;
  int lib_, util_, json_, readme_, gone_, dotted_, hidden_, old_, x_;
};

TEST_F(ProjectPath, IdsGivePathsOfLiveItems) {
  EXPECT_EQ(ProjectHelper::getProjectPathFromID(c_, -1), "/");
  EXPECT_EQ(ProjectHelper::getProjectPathFromID(c_, util_), "/lib/util/");
  EXPECT_EQ(ProjectHelper::getProjectPathFromID(c_, json_), "/lib/util/json.lua");
  EXPECT_EQ(ProjectHelper::getProjectPathFromID(c_, readme_), "/lib/readme");
  EXPECT_EQ(ProjectHelper::getProjectPathFromID(c_, hidden_), "/.hidden.txt");
  // Four ways to have no path: a file in the bin, a live file below a folder in the bin, an id
  // without a row, and no id at all. The -99 merely labels the last one in a failure message.
  for (std::optional<int> id : {std::optional<int>(gone_), std::optional<int>(x_), std::optional<int>(999),
                                std::optional<int>()})
    EXPECT_EQ(ProjectHelper::getProjectPathFromID(c_, id), std::nullopt) << (id ? *id : -99);
}

TEST_F(ProjectPath, PathsGiveIdsOfLiveItems) {
  struct Case {
    std::optional<std::string> path;
    int id;
  };
  // The second case is trimmed and its backslashes are read as slashes, which leaves
  // /lib/util/json.lua. In the third, empty segments and the slash after the file are dropped. The
  // answer -1 covers both the root and a path that leads nowhere.
  std::vector<Case> cases = {
      {"/lib/util/json.lua", json_},
      {" \t\\lib\\util\\json.lua \r\n", json_},
      {"//lib//util/json.lua/", json_},
      {"/lib/util/", util_},
      {"/lib/readme", readme_},
      {"lib/util/json.lua", -1},  // not absolute
      {"", -1},
      {"   ", -1},
      {"/", -1},
      {std::nullopt, -1},
      {"/lib/util/json.lua/x", -1},  // below a file
      {"/a.b", -1},                   // a folder named with a dot reads as name and extension
      {"/lib/readme.", -1},           // the empty extension is not NULL
      {"/.hidden.txt", -1},           // a leading dot starts a name, not an extension
      {"/.hidden", -1},
      {"/lib/gone.lua", -1},  // in the bin
      {"/old/x.lua", -1},     // below a folder in the bin
      {"/lib/../lib/readme", -1},  // ".." is a name like any other
      {"/lib/./readme", -1},
      {"/LIB/readme", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(idOf(c.path), c.id) << (c.path ? "\"" + *c.path + "\"" : "null");
  EXPECT_EQ(ProjectHelper::getProjectPathID(nullptr, "/lib/readme"), -1);
  EXPECT_EQ(ProjectHelper::getProjectIDFromPath(c_, {"", "lib", "", "util", "json.lua"}), json_);
  EXPECT_EQ(ProjectHelper::getProjectIDFromPath(c_, {"", ""}), -1) << "no segment: the root";
  std::string before = projecttest::fileBytes(dir_.path("p.quarnel"));
  // Put into the statement's text, the quote would end the name and the DELETE would run, which
  // would show as a change in the file's bytes.
  idOf("/lib/x'); DELETE FROM ProjectStructure; --");
  EXPECT_EQ(projecttest::fileBytes(dir_.path("p.quarnel")), before) << "names are bound, never spliced";
}

TEST_F(ProjectPath, ParentLoopsEndTheWalk) {
  // A damaged or crafted file: parents that never reach the root.
  int a = folder(-1, "a");
  int b = folder(a, "b");
  // b needs the id of a, so a starts below the root and is moved under b afterwards. The walk up
  // from a is then a, b, a and so on.
  c_->request("UPDATE ProjectStructure SET parentId = ? WHERE id = ?", {b, a});
  int self = folder(-1, "self");
  c_->request("UPDATE ProjectStructure SET parentId = id WHERE id = ?", {self});
  int orphan = folder(-1, "orphan");
  c_->request("UPDATE ProjectStructure SET parentId = NULL WHERE id = ?", {orphan});
  for (int id : {a, b, self, orphan}) EXPECT_EQ(ProjectHelper::getProjectPathFromID(c_, id), std::nullopt) << id;
  EXPECT_EQ(idOf("/a"), -1);
}

TEST_F(ProjectPath, LookupsUseTheIndex) {
  // EXPLAIN QUERY PLAN describes the lookup without running it. The statement is written out here,
  // so a change to the helper's query calls for the same change in this text.
  auto plan = c_->request("EXPLAIN QUERY PLAN SELECT count(*) as Cnt FROM (SELECT id FROM ProjectStructure "
                          "WHERE parentId=? and name=? and extension=? and deleted IS NULL)",
                          {-1, "a", "b"})
                  ->results();
  std::string details;
  for (const Dynamic& row : plan) details += row.get("detail").asString() + "; ";
  EXPECT_NE(details.find("USING INDEX ProjectStructure_parent_name"), std::string::npos) << details;
}

TEST_F(ProjectPath, ReachableByName) {
  Dynamic helper = rt::ClassInfo::byName("view.ProjectHelper")->value();
  EXPECT_EQ(helper.get("getProjectPathID")(Dynamic(c_), "/lib/readme").asInt(), readme_);
  EXPECT_EQ(helper.get("getProjectPathFromID")(Dynamic(c_), json_).asString(), "/lib/util/json.lua");
  EXPECT_TRUE(helper.get("getProjectPathFromID")(Dynamic(c_), Dynamic()).isNull());
  EXPECT_EQ(helper.get("getProjectIDFromPath")(Dynamic(c_), rt::makeArray({"lib", "util"})).asInt(), util_);
  // A null list of segments is an error, unlike a list of empty segments, which gives the root.
  EXPECT_EQ(errorOf([&] { helper.get("getProjectIDFromPath")(Dynamic(c_), Dynamic()); }), rt::NULL_OBJECT_REFERENCE);
}

}  // namespace

/*
 * Checks what the project database itself guarantees: column defaults, rows that disappear
 * together with their item, ids that are not reused, and the difference between a null and an
 * empty extension. SetUp builds the file either from the current script or by upgrading one in the
 * first schema, and the same tests then run on both. The helpers write rows with direct SQL, so
 * the results depend on the tables and triggers and not on the project screen.
 */
#include <gtest/gtest.h>

#include "db/SqliteBlob.h"
#include "hlua/DefaultLuaVars.h"
#include "rt/Record.h"
#include "view/ProjectTestSupport.h"

using rt::Dynamic;

namespace {

// The statements of the recycle bin, as the project screen sends them.
std::string deleteForGood(int id) {
  // Collects the item and everything below it, then deletes them in one statement. Because union
  // drops rows it has already found, the recursion ends even if parents form a loop. The id is
  // written into the text, as runSQL is given a script and no parameters.
  return "with recursive tc( i )\r\n                    as ( select id from ProjectStructure where id = " +
         std::to_string(id) +
         "\r\n                         union select id from ProjectStructure, tc\r\n"
         "                         where ProjectStructure.parentId = tc.i )\r\n"
         "                 delete from ProjectStructure where id in tc;";
}

// Every test runs on a new project and on one upgraded from the first schema.
class ProjectSchema : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string file = dir_.path("p.quarnel");
    if (GetParam()) {
      projecttest::createOldProject(file);
      projecttest::useSourceAssets();
      // The first round upgrades the old file. The second opens a file that is already upgraded,
      // which must leave it just as usable.
      for (int i = 0; i < 2; ++i) view::ProjectHelper::openProject(file).get("connection").as<db::SqliteConnection>()->close();
      // The connections opened above are closed by now, so none may stay behind in the shared Lua
      // variables.
      hlua::DefaultLuaVars::set_connection(nullptr);
    } else {
      projecttest::createProject(file);
    }
    c_ = db::Sqlite::open(file);
  }
  void TearDown() override { c_->close(); }

  int insertFile(int parent, const std::string& name, const Dynamic& content) {
    c_->request("BEGIN TRANSACTION");
    c_->request("INSERT INTO ProjectStructure (parentId, type, name, extension, content_type) VALUES (?, ?, ?, ?, ?)",
                {parent, 1, name, "lua", "text/plain"});
    // Has to be read between the two inserts, while the last inserted row is still the one in
    // ProjectStructure. The next statement relies on the same thing: last_insert_rowid() there
    // gives the file's id as content_id.
    int id = c_->lastInsertId();
    c_->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (last_insert_rowid(), ?)", {content});
    c_->request("COMMIT");
    return id;
  }
  int insertFolder(int parent, const std::string& name) {
    c_->request("INSERT INTO ProjectStructure (parentId, type, name) VALUES (?, ?, ?)", {parent, 0, name});
    return c_->lastInsertId();
  }
  void link(int id, const std::string& key) {
    c_->request("INSERT INTO CloudStructure (cloudId, projectId, cloudKey)\r\n                        "
                "SELECT ?,?,? WHERE NOT EXISTS (SELECT * FROM CloudStructure WHERE cloudId = ? AND projectId = ? "
                "AND cloudKey = ? LIMIT 1);",
                {1, id, key, 1, id, key});
  }
  int count(const std::string& sql, int id) { return c_->request(sql, {id})->getIntResult(0); }
  int dependents(int id) {
    // The numbered parameter ?1 lets one bound value serve all four places. For a file with
    // content, one link and two quick access rows the sum is 1 + 1 + 2 = 4.
    return count("SELECT (SELECT count(*) FROM ProjectStructureContent WHERE content_id = ?1) + "
                 "(SELECT count(*) FROM CloudStructure WHERE projectId = ?1) + "
                 "(SELECT count(*) FROM ProjectQuickAccess WHERE projectId = ?1 OR projectAccessId = ?1)",
                 id);
  }

  dbtest::TempDir dir_{"view-schema"};
  std::shared_ptr<db::SqliteConnection> c_;
};

TEST_P(ProjectSchema, RowsGetTheirDefaults) {
  int id = insertFile(-1, "main", "print(1)");
  Dynamic row = c_->request("SELECT * FROM ProjectStructure WHERE id = ?", {id})->next();
  for (const char* column : {"id", "parentId", "type", "name", "extension", "content_type", "flag", "locked", "markers",
                             "created", "created_localtime", "modified", "modified_localtime", "deleted",
                             "deleted_localtime"})
    EXPECT_TRUE(row.asRecord()->has(column)) << column;
  EXPECT_EQ(row.get("locked").asInt(), 0);
  EXPECT_TRUE(row.get("flag").isNull()) << "not executable";
  EXPECT_TRUE(row.get("deleted").isNull());
  // CURRENT_TIMESTAMP gives YYYY-MM-DD HH:MM:SS, which is 19 characters.
  EXPECT_EQ(row.get("created").asString().size(), 19u) << row.get("created").toString();
  EXPECT_EQ(c_->request("SELECT count(*) FROM ProjectStructure WHERE id = ? AND locked = 0", {id})->getIntResult(0), 1);
  // The content row is the file's, at the file's row id.
  auto blob = c_->blobOpen("ProjectStructureContent", "content", id);
  auto bytes = std::make_shared<rt::Bytes>(blob->size());
  blob->read(bytes, blob->size(), 0, 0);
  blob->close();
  EXPECT_EQ(bytes->toString(), "print(1)");
  EXPECT_EQ(c_->request("SELECT content FROM ProjectStructureContent WHERE content_id = ?", {id})
                ->next()
                .get("content")
                .toString(),
            "print(1)")
      << "content saved as text reads back as bytes";
}

TEST_P(ProjectSchema, ItemsDeletedForGoodTakeTheirRowsWithThem) {
  int folder = insertFolder(-1, "lib");
  int inner = insertFile(folder, "inner", "a");
  int keep = insertFile(-1, "keep", "b");
  link(inner, "cloud-key");
  link(inner, "cloud-key");
  EXPECT_EQ(count("SELECT count(*) FROM CloudStructure WHERE projectId = ?", inner), 1) << "a link is made once";
  c_->request("INSERT INTO ProjectQuickAccess (projectId, projectAccessId) VALUES (?, ?)", {keep, inner});
  c_->request("INSERT INTO ProjectQuickAccess (projectId, projectAccessId) VALUES (?, ?)", {inner, keep});
  c_->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP WHERE id=?", {folder});

  // The script deletes from ProjectStructure alone. That the content, link and quick access rows
  // go too is the work of the schema.
  env::Env::runSQL(c_, deleteForGood(folder), false);
  EXPECT_EQ(count("SELECT count(*) FROM ProjectStructure WHERE id = ?", inner), 0);
  EXPECT_EQ(dependents(inner), 0);
  // keep stood on either side of the two quick access rows shared with inner, and both rows must
  // be gone although keep itself stays.
  EXPECT_EQ(dependents(keep), 1) << "only keep's own content row is left";
}

TEST_P(ProjectSchema, IdsAreNeverGivenOutTwice) {
  // SQLite may hand out the highest rowid again once its row is deleted, unless the table prevents
  // it. Deleting the newest item is the case where that would show, and a reused id could pick up
  // rows left by the old item.
  int newest = insertFile(-1, "newest", "old content");
  env::Env::runSQL(c_, deleteForGood(newest), false);
  int next = insertFile(-1, "next", "new content");
  EXPECT_GT(next, newest);
  int folder = insertFolder(-1, "folder");
  EXPECT_EQ(dependents(folder), 0) << "a new item inherits nothing";
  EXPECT_EQ(c_->request("SELECT content FROM ProjectStructureContent WHERE content_id = ?", {next})
                ->next()
                .get("content")
                .toString(),
            "new content");
}

TEST_P(ProjectSchema, NullAndEmptyExtensionsDiffer) {
  c_->request("INSERT INTO ProjectStructure (parentId, type, name) VALUES (-1, 1, 'plain')");
  c_->request("INSERT INTO ProjectStructure (parentId, type, name, extension) VALUES (-1, 1, 'dotted', '')");
  // The condition must hold exactly one question mark, since one value is bound. In SQL a
  // comparison with NULL is not true, so a search for items without an extension needs IS NULL.
  auto ids = [&](const std::string& where, Dynamic param) {
    return c_->request("SELECT count(*) FROM ProjectStructure WHERE " + where, {param})->getIntResult(0);
  };
  EXPECT_EQ(ids("name = ? AND extension IS NULL", "plain"), 1);
  EXPECT_EQ(ids("name = ? AND extension IS NULL", "dotted"), 0);
  EXPECT_EQ(ids("extension = ?", Dynamic()), 0) << "NULL bound with = finds nothing";
}

INSTANTIATE_TEST_SUITE_P(NewAndUpgraded, ProjectSchema, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Upgraded" : "New"; });

}  // namespace

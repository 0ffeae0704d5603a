/*
 * Makes the screen's writes fail inside the database and checks that each shows its alert and
 * changes nothing. Triggers cause the failure in a statement or at COMMIT, and an already open
 * transaction causes it at BEGIN. Most cases call the view's methods directly, taken from one
 * shared table, so that no dialog stands between the call and its error. Test rows have to be
 * added before the triggers, which would stop them too. A snapshot before and after each run shows
 * whether anything was kept.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "view/ProjectViewTestSupport.h"

using projecttest::ProjectViewTest;

namespace {

// Every write of the screen fails once in a statement and once in its
// COMMIT: the alert names the operation, nothing is written, and no
// transaction stays open to trip the next write.
class FailureTest : public ProjectViewTest {
 protected:
  FailureTest() { build(); }

  // Takes in every column of the item table, but only id and length of the content. The fixed
  // order makes two snapshots of unchanged tables equal as text.
  std::string snapshot() {
    std::string s;
    for (const auto& r : rows("SELECT * FROM ProjectStructure ORDER BY id")) s += r.toString() + "\n";
    for (const auto& r : rows("SELECT content_id, length(content) AS n FROM ProjectStructureContent ORDER BY 1"))
      s += r.toString() + "\n";
    return s;
  }
  // Statements on ProjectStructure abort; or, for the COMMIT, each leaves a
  // deferred foreign key that only the COMMIT checks.
  void failStatements() {
    // ABORT undoes the failing statement but leaves the transaction open, so the view has to roll
    // back itself. DELETE is not covered here.
    for (const char* op : {"INSERT", "UPDATE"})
      connection()->request(std::string("CREATE TRIGGER fail_") + op + " BEFORE " + op +
                            " ON ProjectStructure BEGIN SELECT RAISE(ABORT, 'injected'); END");
  }
  void failCommit() {
    // SQLite enforces foreign keys only when told to, and ignores this setting inside a
    // transaction, so it is made while none is open.
    connection()->request("PRAGMA foreign_keys=ON");
    connection()->request("CREATE TABLE Anchor (id INTEGER PRIMARY KEY)");
    connection()->request(
        "CREATE TABLE Dangling (a INTEGER REFERENCES Anchor(id) DEFERRABLE INITIALLY DEFERRED)");
    // Anchor stays empty, so 42 refers to nothing. Because the key is deferred the insert itself
    // passes, and the COMMIT fails and leaves the transaction open until it is rolled back.
    for (const char* op : {"INSERT", "UPDATE"})
      connection()->request(std::string("CREATE TRIGGER dangle_") + op + " AFTER " + op +
                            " ON ProjectStructure BEGIN INSERT INTO Dangling VALUES (42); END");
  }

  struct Case {
    const char* title;
    std::function<void()> run;
  };
  // Each write of the screen on a file and a folder in the bin.
  std::vector<Case> writes(int file, int folder) {
    return {
        {"Create script error", [=, this] { EXPECT_EQ(view->createScript(-1, "New", "lua"), -1); }},
        {"Create folder error", [=, this] { view->createFolder(-1, "New"); }},
        {"Rename error", [=, this] { view->renameProjectItem(file, "Other"); }},
        {"Update file settings error", [=, this] { view->updateFileSettings(file, "txt", "text/plain", 1); }},
        {"Move error", [=, this] { view->moveItem(file, folder); }},
        {"Delete error", [=, this] { view->markAsDeleted(file); }},
        {"Restore error", [=, this] { view->restoreGarbageBinItem(-1, folder); }},
        {"Insert file error",
         [=, this] { EXPECT_EQ(view->insertFile(-1, "n", std::string("txt"), "text/plain"), -1); }},
    };
  }
  // Stamps the folder with an UPDATE, so it has to run before failStatements().
  int binnedFolder() {
    int folder = addFolder("lib");
    connection()->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP WHERE id=?", {folder});
    return folder;
  }
};

TEST_F(FailureTest, WritesReportAndLeaveNothingHalfDone) {
  int file = addFile("main", "lua", -1, "x");
  int folder = binnedFolder();
  const std::vector<Case> cases = writes(file, folder);
  for (bool atCommit : {false, true}) {
    if (atCommit) {
      // The first triggers would abort the statement before it ever came to the COMMIT.
      connection()->request("DROP TRIGGER fail_INSERT");
      connection()->request("DROP TRIGGER fail_UPDATE");
      failCommit();
    } else {
      failStatements();
    }
    for (const Case& c : cases) {
      std::string before = snapshot();
      c.run();
      EXPECT_EQ(alertText().rfind(std::string(c.title) + " / ", 0), 0u) << c.title << ": " << alertText();
      EXPECT_NE(alertText().find(atCommit ? "FOREIGN KEY" : "injected"), std::string::npos) << alertText();
      closeAlert();
      EXPECT_EQ(snapshot(), before) << c.title << (atCommit ? " at COMMIT" : "");
      // BEGIN fails if a transaction is still open, so success proves there is none. The ROLLBACK
      // ends the probe's own one before the next case.
      EXPECT_EQ(qntest::errorOf([&] {
                  connection()->request("BEGIN TRANSACTION");
                  connection()->request("ROLLBACK");
                }),
                "(no error)")
          << c.title << ": a transaction was left open";
    }
  }
}

// A transaction already open on the connection (a script's, say) makes each
// write's BEGIN fail: the write is refused with an alert and leaves that
// transaction, and what it wrote, as they were.
TEST_F(FailureTest, AWriteWhoseBeginFailsAlertsAndLeavesTheOpenTransactionAlone) {
  int file = addFile("main", "lua", -1, "x");
  int folder = binnedFolder();
  std::vector<Case> cases = writes(file, folder);
  // Kept out of the shared table because the clone runs as a job and its alert comes only once the
  // job is done.
  cases.push_back({"Clone error", [&] {
                     view->cloneProjectItem(file, "copy");
                     waitForJobs();
                   }});
  connection()->request("BEGIN TRANSACTION");
  // Added after BEGIN, so its fate follows the transaction, while file and folder were written
  // before and stay.
  addFolder("theirs");
  for (const Case& c : cases) {
    std::string before = snapshot();
    c.run();
    EXPECT_EQ(alertText(), std::string(c.title) +
                               " / Error while executing BEGIN TRANSACTION (cannot start a transaction within a "
                               "transaction)");
    closeAlert();
    EXPECT_EQ(snapshot(), before) << c.title;
    EXPECT_EQ(qntest::errorOf([&] { connection()->request("SAVEPOINT still_open"); }), "(no error)") << c.title;
    connection()->request("RELEASE still_open");
  }
  // Still there, so no write rolled the transaction back. Gone after the ROLLBACK below, so none
  // of them committed it either.
  EXPECT_EQ(rows("SELECT id FROM ProjectStructure WHERE name='theirs'").size(), 1u);
  connection()->request("ROLLBACK");
  EXPECT_EQ(rows("SELECT id FROM ProjectStructure WHERE name='theirs'").size(), 0u)
      << "the folder was the open transaction's own";
}

TEST_F(FailureTest, CloneAndPermanentDeletionReportTheirErrors) {
  int file = addFile("main", "lua", -1, "x");
  int gone = addFolder("gone");
  connection()->request("UPDATE ProjectStructure SET deleted=CURRENT_TIMESTAMP WHERE id=?", {gone});
  failStatements();
  // The permanent deletions need a trigger of their own, as failStatements() covers inserts and
  // updates.
  connection()->request(
      "CREATE TRIGGER fail_DELETE BEFORE DELETE ON ProjectStructure BEGIN SELECT RAISE(ABORT, 'injected'); END");
  std::string before = snapshot();
  view->cloneProjectItem(file, "copy");
  waitForJobs();
  // The message quotes the statement as it was sent, line break and indentation included, so a
  // change to the layout of the view's SQL shows up here.
  EXPECT_EQ(alertText(), "Clone error / Error while executing INSERT INTO ProjectStructure "
                         "(parentId,type,name,extension,markers,flag,locked,content_type)\r\n                     "
                         "select parentId,type,?,extension,markers,flag,locked,content_type from ProjectStructure "
                         "where id = ? (injected)");
  closeAlert();
  view->deleteGarbageBinItem(gone);
  waitForJobs();
  EXPECT_EQ(alertText().rfind("Delete Recycle Bin items error / ", 0), 0u) << alertText();
  closeAlert();
  // The single deletion failed, so the folder is still in the bin and there is something to empty.
  view->emptyGarbageBinItem();
  waitForJobs();
  EXPECT_EQ(alertText().rfind("Empty Recycle Bin items error / ", 0), 0u) << alertText();
  closeAlert();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "hlua/DefaultLuaVars.h"
#include "native/sqlite3/SqliteModule.h"
#include "rt/Error.h"
#include "view/ProjectTestSupport.h"

namespace faults = native::sqlite::faults;
using view::ProjectHelper;

namespace {

// A database file with its rollback journal and write-ahead log, byte for
// byte; a file that does not exist is empty here.
struct FileState {
  std::optional<std::string> db, journal, wal;
  bool operator==(const FileState&) const = default;
};

std::optional<std::string> bytesOf(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return projecttest::fileBytes(path);
}

FileState stateOf(const std::string& path) {
  return {bytesOf(path), bytesOf(path + "-journal"), bytesOf(path + "-wal")};
}

void restore(const std::string& path, const FileState& state) {
  for (const char* suffix : {"", "-journal", "-wal"}) std::filesystem::remove(path + suffix);
  std::ofstream(path, std::ios::binary) << *state.db;
}

std::string describe(const FileState& s) {
  return "database " + std::to_string(s.db ? s.db->size() : 0) + " bytes, journal " +
         (s.journal ? std::to_string(s.journal->size()) + " bytes" : "none") + ", log " +
         (s.wal ? std::to_string(s.wal->size()) + " bytes" : "none");
}

struct Run {
  bool ok = false;
  std::string error;
  bool fired = false;
  long calls = 0;
  FileState after;
};

struct Loop {
  std::string file;
  FileState start;
  std::function<void()> op;
  std::function<FileState()> observe;
  std::function<void()> before = [] {};
  std::function<void()> cleanUp = [] {};
  // Besides the start, what a failure may leave: nothing else.
  std::optional<FileState> alsoAfterFailure;
};

// Runs op with the nth call into SQLite failing (0: none); observe tells
// what op left behind, before cleanUp closes what op left open.
Run runFailing(long n, const Loop& loop) {
  Run run;
  loop.before();
  faults::failCall(n);
  try {
    loop.op();
    run.ok = true;
  } catch (const rt::Error& e) {
    run.error = e.message();
  }
  run.fired = faults::fired();
  run.calls = faults::calls();
  faults::off();
  run.after = loop.observe();
  loop.cleanUp();
  return run;
}

// Runs the operation cleanly, then once with each of its SQLite calls
// failing in turn, until the call to fail comes after the last: every run
// must either succeed with the clean run's result or fail with the injected
// error and leave the file as it was.
void failEveryCall(const Loop& loop) {
  restore(loop.file, loop.start);
  Run clean = runFailing(0, loop);
  ASSERT_TRUE(clean.ok) << clean.error;
  ASSERT_GT(clean.calls, 0);
  ASSERT_NE(clean.after, loop.start) << "the operation changes the file";
  long failures = 0;
  for (long n = 1; n <= clean.calls + 1; ++n) {
    restore(loop.file, loop.start);
    Run run = runFailing(n, loop);
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(clean.calls) + " failing");
    if (run.ok) {
      EXPECT_EQ(run.after, clean.after) << "a run that reports success must have done all of its work: "
                                        << describe(run.after);
    } else {
      ++failures;
      EXPECT_TRUE(run.fired) << run.error;
      EXPECT_TRUE(run.error.find("disk I/O error") != std::string::npos ||
                  run.error.find("out of memory") != std::string::npos)
          << "the failure is reported as it happened: " << run.error;
      bool asBefore = run.after == loop.start;
      bool allowed = asBefore || (loop.alsoAfterFailure && run.after == *loop.alsoAfterFailure);
      EXPECT_TRUE(allowed) << run.error << ": " << describe(run.after);
    }
    if (n == clean.calls + 1) {
      EXPECT_TRUE(run.ok && !run.fired) << "past the last call nothing fails";
    }
  }
  EXPECT_GT(failures, 0);
}

class FailingDatabase : public ::testing::Test {
 protected:
  void SetUp() override { projecttest::useSourceAssets(); }
  void TearDown() override {
    faults::off();
    hlua::DefaultLuaVars::set_connection(nullptr);
  }

  // Opens the project as the project list does and closes it again.
  void openAndClose(const std::string& file) {
    rt::Dynamic record = ProjectHelper::openProject(file);
    record.get("connection").as<db::SqliteConnection>()->close();
    hlua::DefaultLuaVars::set_connection(nullptr);
  }

  dbtest::TempDir dir_{"failing-db"};
};

// Both upgrade steps: a project in the first schema, and one upgraded once.
TEST_F(FailingDatabase, OpeningAndUpgradingAProjectIsWholeOrNotAtAll) {
  std::string file = dir_.path("Old.quarnel");
  projecttest::createOldProject(file);
  projecttest::useSourceAssets();
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE("upgrade step " + std::to_string(step + 1));
    FileState start = stateOf(file);
    Loop loop;
    loop.file = file;
    loop.start = start;
    loop.op = [&] { openAndClose(file); };
    loop.observe = [&] { return stateOf(file); };
    // A committed upgrade stays when reading the new configuration fails
    // afterwards: the file is then exactly as a whole upgrade leaves it.
    openAndClose(file);
    loop.alsoAfterFailure = stateOf(file);
    failEveryCall(loop);
    restore(file, *loop.alsoAfterFailure);
  }
}

TEST_F(FailingDatabase, AScriptIsAppliedWholeOrNotAtAll) {
  std::string file = dir_.path("Script.quarnel");
  projecttest::createProject(file);
  const std::string script =
      "CREATE TABLE Note (id INTEGER PRIMARY KEY, body TEXT, n INTEGER);\n"
      "INSERT INTO Note (body, n) VALUES ('first\n"
      "-- kept, not a comment\n"
      "line', 1);\n"
      "INSERT INTO Note (body, n) SELECT name, id FROM ProjectStructure;\n"
      "CREATE VIEW NoteKind AS SELECT id, CASE WHEN n > 1 THEN 'many' ELSE 'one' END AS kind FROM Note;\n"
      "CREATE TRIGGER Note_gone AFTER DELETE ON Note BEGIN\n"
      "  UPDATE ProjectConfiguration SET startId = old.id;\n"
      "END;\n"
      "UPDATE Note SET body = body || '!';\n"
      "DELETE FROM Note WHERE n = 1;\n";
  std::shared_ptr<db::SqliteConnection> c;
  Loop loop;
  loop.file = file;
  loop.start = stateOf(file);
  loop.op = [&] { env::Env::runSQL(c, script, false); };
  // Looked at with the connection still open: a transaction left open
  // shows as a journal.
  loop.observe = [&] { return stateOf(file); };
  loop.before = [&] { c = db::Sqlite::open(file); };
  loop.cleanUp = [&] {
    // The connection takes a new transaction afterwards.
    EXPECT_NO_THROW({
      c->request("BEGIN TRANSACTION");
      c->request("ROLLBACK");
    });
    c->close();
  };
  failEveryCall(loop);
}

}  // namespace

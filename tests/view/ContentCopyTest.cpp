/*
 * Tests the copying of files into and out of a SQLite project, piece by piece, and what is left
 * when a copy fails. Each test has its own directory with a new project file and an open
 * connection. The progress callback is the main lever: it runs after a piece and lets a test
 * cancel, cut the source short, report to a parent process or hold a child still. The rows, the
 * locked flag and the directory listing then show whether anything half done remains. Tests that
 * fork close the connection first and open it again afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hlua/DefaultLuaVars.h"
#include "rt/ScopeGuard.h"
#include "sys/io/File.h"
#include "sys/io/FileOutput.h"
#include "view/ContentCopy.h"
#include "view/ProjectTestSupport.h"

using projecttest::fileBytes;
using view::ContentCopy;

namespace {

// Gives repeatable bytes in which a misplaced piece shows. The term i >> 9 changes every 512
// bytes: with seed 3, byte 0 is 21, byte 512 is 22 and byte 4096 is 29. The pattern repeats only
// after 131072 bytes.
std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

// Replaces what the file held before. The stream is flushed and closed when it goes out of scope,
// so the bytes are on disk for the code that reads them next.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class ContentCopyTest : public ::testing::Test {
 protected:
  ContentCopyTest() : dir_("contentcopy") {
    file = dir_.path("Copy.quarnel");
    projecttest::createProject(file);
    c = db::Sqlite::open(file);
  }
  // Closes whatever c holds at the end, so a test that closes the connection itself opens it again
  // before it returns. The shared connection is cleared to keep it from reaching the next test.
  ~ContentCopyTest() override {
    c->close();
    hlua::DefaultLuaVars::set_connection(nullptr);
  }

  int addFile(const std::string& name, const std::string& content) {
    c->request("INSERT INTO ProjectStructure (parentId, type, name, extension) VALUES (-1, 1, ?, 'bin')", {name});
    // Read before the second INSERT, which could change the last id. The same id ties the item's
    // row to its content row.
    int id = c->lastInsertId();
    c->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (?, ?)",
               {id, rt::Dynamic(rt::Bytes::ofString(content))});
    return id;
  }
  std::string content(int id) {
    auto r = c->request("SELECT content FROM ProjectStructureContent WHERE content_id=?", {id})->results();
    // A missing row is told apart from an empty one by this word. A value that is not bytes comes
    // back as its text form.
    if (r.empty()) return "absent";
    auto b = r[0].get("content").as<rt::Bytes>();
    return b ? b->toString() : r[0].get("content").toString();
  }
  int count(const std::string& sql) { return c->request(sql)->getIntResult(0); }
  ContentCopy::NewFile newFile(const std::string& name) { return {-1, name, std::string("bin"), "application/x"}; }
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_.path("")))
      names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Names with a leading dot are included, so hidden
    // temporary files show up in the comparisons.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are destroyed in reverse order, so the connection goes before the directory that holds
  // its file.
  dbtest::TempDir dir_;
  std::string file;
  std::shared_ptr<db::SqliteConnection> c;
};

TEST_F(ContentCopyTest, RoundTripInPiecesGivesTheSameBytes) {
  const int chunk = 4096;
  struct Case {
    std::size_t size;
    int chunk;
    int pieces;
  };
  // The pieces are the size divided by the chunk, rounded up: 3 * 4096 + 17 = 12305 bytes take 4
  // pieces, and 524289 bytes in chunks of 524288 take 2. An empty file takes none, so its progress
  // callback never runs.
  const Case cases[] = {{0, chunk, 0},          {1, chunk, 1},          {chunk - 1, chunk, 1},
                        {chunk, chunk, 1},      {chunk + 1, chunk, 2},  {3 * chunk + 17, chunk, 4},
                        {524289, 524288, 2}};
  for (const Case& k : cases) {
    std::string bytes = pattern(k.size, static_cast<unsigned>(k.size));
    std::string source = dir_.path("in.bin"), target = dir_.path("out.bin");
    writeFile(source, bytes);
    std::vector<double> shares;
    int id = ContentCopy::importFile(c, newFile("f" + std::to_string(k.size)), -1, source, k.chunk,
                                     [&](double s) { shares.push_back(s); });
    EXPECT_EQ(static_cast<int>(shares.size()), k.pieces) << k.size;
    if (!shares.empty()) {
      EXPECT_EQ(shares.back(), 1.0);
    }
    EXPECT_EQ(content(id) == bytes || (k.size == 0 && content(id).empty()), true) << k.size;
    // The item must not stay locked once the import has returned.
    EXPECT_EQ(count("SELECT locked FROM ProjectStructure WHERE id=" + std::to_string(id)), 0);
    shares.clear();
    ContentCopy::exportFile(c, id, target, k.chunk, [&](double s) { shares.push_back(s); });
    EXPECT_EQ(fileBytes(target), bytes) << k.size;
    EXPECT_EQ(static_cast<int>(shares.size()), k.pieces) << k.size;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"Copy.quarnel", "in.bin", "out.bin"})) << "no temporary file stays";
}

TEST_F(ContentCopyTest, FailedImportsLeaveTheProjectAsItWas) {
  int existing = addFile("old", "old bytes");
  std::string source = dir_.path("in.bin");
  writeFile(source, pattern(10000, 3));
  int items = count("SELECT count(*) FROM ProjectStructure");
  std::atomic<bool> cancel{false};
  struct Case {
    const char* what;
    std::function<void(double)> progress;
    const char* error;
  };
  // Both callbacks act after the first 4096 of 10000 bytes, so the failure comes when part of the
  // file has already been copied. Cut to 100 bytes, the source then ends before the next piece.
  const Case cases[] = {
      {"cancelled after the first piece", [&](double) { cancel = true; }, "Cancelled"},
      // Cut short under the copy: an error, not a loop that never ends.
      {"shrunk", [&](double) { std::filesystem::resize_file(source, 100); },
       "the file is shorter than when the copy began"},
  };
  for (const Case& k : cases) {
    // Each failure is tried on a new item, which must vanish again, and on the existing one, which
    // must keep its old bytes.
    for (bool toNew : {true, false}) {
      // Both are set afresh for each pass, because the passes before may leave the source at 100
      // bytes or the flag set.
      writeFile(source, pattern(10000, 3));
      cancel = false;
      std::string error = qntest::errorOf([&] {
        ContentCopy::importFile(c, toNew ? std::optional(newFile("n")) : std::nullopt, existing, source, 4096,
                                k.progress, &cancel);
      });
      EXPECT_NE(error.find(k.error), std::string::npos) << k.what << ": " << error;
      EXPECT_EQ(count("SELECT count(*) FROM ProjectStructure"), items) << k.what;
      EXPECT_EQ(content(existing), "old bytes") << k.what;
      EXPECT_EQ(count("SELECT locked FROM ProjectStructure WHERE id=" + std::to_string(existing)), 0) << k.what;
    }
  }
  EXPECT_NE(qntest::errorOf([&] { ContentCopy::importFile(c, newFile("n"), -1, dir_.path("missing"), 4096, {}); }), "");
  EXPECT_EQ(count("SELECT count(*) FROM ProjectStructure"), items);
  // The connection is left without a transaction: the next write works.
  c->request("BEGIN TRANSACTION");
  c->request("COMMIT");
}

TEST_F(ContentCopyTest, FailedExportsLeaveNoFileBehind) {
  int id = addFile("data", pattern(20000, 5));
  std::string target = dir_.path("out.bin");
  writeFile(target, "keep me");
  std::atomic<bool> cancel{false};
  EXPECT_EQ(qntest::errorOf([&] {
              ContentCopy::exportFile(c, id, target, 4096, [&](double) { cancel = true; }, &cancel);
            }),
            "Cancelled");
  EXPECT_EQ(fileBytes(target), "keep me") << "an existing file stays until the copy is complete";
  // The row exists but its content is NULL, which must be an error and not an empty file. The
  // listing below shows that no null.bin was made.
  c->request("INSERT INTO ProjectStructureContent (content_id) VALUES (999)");
  EXPECT_NE(qntest::errorOf([&] { ContentCopy::exportFile(c, 999, dir_.path("null.bin"), 4096, {}); }), "");
  EXPECT_NE(qntest::errorOf([&] { ContentCopy::exportFile(c, id, dir_.path("no/such/dir/x"), 4096, {}); }), "");
  EXPECT_EQ(entries(), (std::vector<std::string>{"Copy.quarnel", "out.bin"}));
  // Neither a callback nor a cancel flag is needed. This export completes, and only now are the
  // old bytes replaced.
  ContentCopy::exportFile(c, id, target, 4096, {});
  EXPECT_EQ(fileBytes(target), pattern(20000, 5));
  // The finished file must be as readable to others as the project file beside it, so a temporary
  // file's narrower mode would show here.
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::others_read,
            std::filesystem::status(dir_.path("Copy.quarnel")).permissions() & std::filesystem::perms::others_read);
}

// A disk that fills during the export (a writer on /dev/full): the error
// names the file the user chose and the cause, not the hidden temporary,
// which is gone; the old file stays.
TEST_F(ContentCopyTest, AFullDiskIsSaidForTheChosenFile) {
  int id = addFile("data", pattern(200000, 3));
  std::string target = dir_.path("out.bin");
  writeFile(target, "keep me");
  // The hook ignores the path it is given. Every write to /dev/full fails with ENOSPC, which
  // stands for a disk that fills up.
  ContentCopy::openOutput = [](const std::string&) { return sys::io::File::write("/dev/full"); };
  // The hook is static, so without this guard later exports in the process would write to
  // /dev/full too.
  auto reset = rt::onExit([] { ContentCopy::openOutput = nullptr; });
  EXPECT_EQ(qntest::errorOf([&] { ContentCopy::exportFile(c, id, target, 4096, {}); }),
            "Can't write " + target + ": " + std::strerror(ENOSPC));
  EXPECT_EQ(entries(), (std::vector<std::string>{"Copy.quarnel", "out.bin"}));
  EXPECT_EQ(fileBytes(target), "keep me");
}

// A process killed in the middle of imports leaves a project that opens,
// with every file either whole or absent (and an overwritten file either
// old or new, never a mix).
TEST_F(ContentCopyTest, KilledImportLeavesEveryItemWholeOrAbsent) {
  const std::string big = pattern(3 * 1024 * 1024, 9);
  std::string source = dir_.path("big.bin");
  writeFile(source, big);
  int existing = addFile("over", "old bytes");
  // A SQLite connection must not be carried across a fork, so the child opens its own and the
  // parent reopens after the kill.
  c->close();
  // 3 MiB in pieces of 65536 make 48 calls for each import, so all these counts fall within the
  // first one, into a new item. The child does not wait for the parent, though, so the kill may
  // land some pieces later, even in the second round, which overwrites.
  for (int killAfter : {0, 1, 3, 10, 30, 45}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      auto own = db::Sqlite::open(file);
      for (int round = 0; round < 2; ++round) {
        ContentCopy::importFile(own, round ? std::nullopt : std::optional(newFile("new")), existing, source, 65536,
                                [&](double) {
                                  char b = 1;
                                  (void)!write(fds[1], &b, 1);
                                });
      }
      // A 2 ends the parent's counting if the child gets through both rounds first.
      char done = 2;
      (void)!write(fds[1], &done, 1);
      // Leaves without running the destructors or exit handlers the child inherited, which belong
      // to the parent's test run.
      _exit(0);
    }
    // With the parent's own write end closed, read returns 0 once the child is gone and cannot
    // block forever.
    close(fds[1]);
    char b = 0;
    // For 0 nothing is read, and the kill follows the fork at once.
    for (int seen = 0; seen < killAfter && read(fds[0], &b, 1) == 1 && b == 1;) ++seen;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);

    rt::Dynamic record = view::ProjectHelper::openProject(file);
    c = record.get("connection").as<db::SqliteConnection>();
    for (const auto& row : c->request("SELECT id, name, locked FROM ProjectStructure")->results()) {
      std::string name = row.get("name").toString();
      std::string bytes = content(row.get("id").asInt());
      EXPECT_EQ(row.get("locked").asInt(), 0) << name << " after " << killAfter;
      // Only the overwritten item may hold old bytes. For any other row content() must give the
      // full source, so an item without its content row, reported as absent, fails too.
      if (name == "over")
        EXPECT_TRUE(bytes == "old bytes" || bytes == big) << "after " << killAfter;
      else
        EXPECT_TRUE(bytes == big) << name << " is partial after " << killAfter;
    }
    EXPECT_LE(count("SELECT count(*) FROM ProjectStructure WHERE name='new'"), 1);
    // Puts the project back to one old item, so that each kill starts from the same state.
    c->request("DELETE FROM ProjectStructure WHERE name='new'");
    c->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
               {rt::Dynamic(rt::Bytes::ofString("old bytes")), existing});
    c->close();
  }
  c = db::Sqlite::open(file);
}

// An export killed midway strands its hidden partial file; the next export
// to the same target removes it, and leaves alone what only looks alike and
// the file of an export that is still running (it holds a lock on it).
TEST_F(ContentCopyTest, TheNextExportRemovesWhatAKilledOneLeft) {
  const std::string bytes = pattern(1024 * 1024, 3);
  int id = addFile("data", bytes);
  std::string target = dir_.path("out.bin");
  c->close();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto own = db::Sqlite::open(file);
    // The child reports its first piece and then sleeps inside the callback, so the partial file
    // is certain to exist when it is killed. At 4096 bytes a piece, 255 of 256 are still to come.
    ContentCopy::exportFile(own, id, target, 4096, [&](double) {
      char b = 1;
      (void)!write(fds[1], &b, 1);
      pause();
    });
    _exit(0);
  }
  close(fds[1]);
  char b = 0;
  ASSERT_EQ(read(fds[0], &b, 1), 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(fds[0]);
  c = db::Sqlite::open(file);
  std::vector<std::string> left = entries();
  // The project file is one of the two; the target itself must not exist yet.
  ASSERT_EQ(left.size(), 2u) << "the killed export's partial file";
  EXPECT_EQ(left[0].rfind(".out.bin.", 0), 0u) << left[0];

  // The first name has the target's prefix but a shorter ending, the second belongs to another
  // target, and the third gets a lock below like the file of a running export.
  for (const char* name : {".out.bin.keep", ".other.bin.abc123", ".out.bin.Live01"}) writeFile(dir_.path(name), "x");
  int live = open(dir_.path(".out.bin.Live01").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  // An flock belongs to the open file description, so it holds against the export although both
  // run in this process. It is released by the close, after the export is done.
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  ContentCopy::exportFile(c, id, target, 65536, {});
  close(live);
  EXPECT_EQ(fileBytes(target), bytes);
  EXPECT_EQ(entries(), (std::vector<std::string>{".other.bin.abc123", ".out.bin.Live01", ".out.bin.keep", "Copy.quarnel",
                                                 "out.bin"}));
}

}  // namespace

// Copying a folder of 1,000 files (20 MB) into a project and out again,
// file by file through the content BLOBs, beside `cp -r` of the same folder
// in the same run. The import also reports the peak memory it added
// (measured in a child process of its own) and the largest file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "view/ContentCopy.h"
#include "view/ProjectHelper.h"
#include "view/ProjectView.h"

namespace fs = std::filesystem;

namespace {

constexpr int FILES = 1000;
constexpr std::size_t TOTAL = 20 * 1000 * 1000;

// files holds bare names, without the folder; the copies add "in" or "out" themselves.
struct Folder {
  fs::path root;
  std::vector<std::string> files;
  std::size_t largest = 0;
};

// One file of 4 MB, the rest shared out in sizes from a few bytes to about
// 60 KB.
const Folder& folder() {
  static Folder f = [] {
    Folder d;
    d.root = fs::temp_directory_path() / ("qn-bench-copy-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(d.root);
    fs::create_directories(d.root / "in");
    std::size_t big = 4 * 1024 * 1024, rest = TOTAL - big;
    std::vector<std::size_t> sizes{big};
    // All integer arithmetic: the even share is 15,805,696 / 999 = 15,821, so file 1 gets 15,821 /
    // 2 + 1 = 7,911 bytes and file 5 gets 47,463 / 2 + 5 = 23,736.
    for (int i = 1; i < FILES; ++i) sizes.push_back(rest / (FILES - 1) * (i % 5 == 0 ? 3 : 1) / 2 + i % 97);
    for (int i = 0; i < FILES; ++i) {
      std::string name = "file" + std::to_string(i) + ".bin";
      std::string bytes(sizes[i], '\0');
      for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 31 + i) & 0xFF);
      std::ofstream(d.root / "in" / name, std::ios::binary) << bytes;
      d.files.push_back(name);
      d.largest = std::max(d.largest, sizes[i]);
    }
    return d;
  }();
  return f;
}

// Replaces any project of that name with an empty one and returns its path, closed, for the caller
// to open. The first call also creates the input files through folder(), before any timing starts.
std::string newProject(const std::string& name) {
  nme::Assets::setRoot(fs::path(__FILE__).parent_path().parent_path().parent_path().string());
  std::string path = (folder().root / (name + ".quarnel")).string();
  fs::remove(path);
  auto c = db::Sqlite::open(path);
  env::Env::runSQL(c, view::ProjectHelper::newProjectScript(), false);
  c->close();
  return path;
}

// The ids come back in the order of folder().files; the export relies on this to pair ids[i] with
// its name.
std::vector<int> importAll(const std::shared_ptr<db::SqliteConnection>& c) {
  std::vector<int> ids;
  for (const auto& name : folder().files)
    ids.push_back(view::ContentCopy::importFile(c, view::ContentCopy::NewFile{-1, name, "bin", "application/x"}, -1,
                                                (folder().root / "in" / name).string(),
                                                view::ProjectView::PROGRESS_CHUNK, nullptr));
  return ids;
}

// Finds the line that starts with key and reads the number after it: "VmHWM:   12345 kB" gives
// 12345, as stol skips the blanks and stops at the unit. Gives 0 when there is no such line.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}

void BM_ImportFolder(benchmark::State& state) {
  std::string path = newProject("import");
  for (auto _ : state) {
    // Making and opening the empty project is not timed; the import and the close are.
    state.PauseTiming();
    fs::remove(path);
    path = newProject("import");
    auto c = db::Sqlite::open(path);
    state.ResumeTiming();
    importAll(c);
    c->close();
  }
  // Peak memory of a fresh process doing the same import.
  int fds[2];
  // Without a pipe the two counters are simply left out.
  if (pipe(fds) == 0) {
    pid_t child = fork();
    if (child == 0) {
      fs::remove(path);
      std::string p = newProject("import");
      // VmHWM is a peak and does not fall, so it is read after the project is made and again after
      // the import; the difference is what the import added.
      long before = statusKb("VmHWM:");
      auto c = db::Sqlite::open(p);
      importAll(c);
      c->close();
      long grown = statusKb("VmHWM:") - before;
      (void)!write(fds[1], &grown, sizeof grown);
      // Leaves without running static destructors or flushing output buffers copied from the
      // parent, which could print the report's text twice.
      _exit(0);
    }
    long grown = 0;
    // With its own write end closed, the parent's read ends even if the child dies without
    // writing, and grown stays 0.
    close(fds[1]);
    (void)!read(fds[0], &grown, sizeof grown);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    state.counters["peak_added_KB"] = static_cast<double>(grown);
    state.counters["largest_file_KB"] = static_cast<double>(folder().largest) / 1024;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}
BENCHMARK(BM_ImportFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportFolder(benchmark::State& state) {
  std::string path = newProject("export");
  auto c = db::Sqlite::open(path);
  // One untimed import fills the project; the passes then export the same rows again.
  std::vector<int> ids = importAll(c);
  for (auto _ : state) {
    state.PauseTiming();
    // Emptied so that a pass creates its files instead of overwriting the last pass's.
    fs::remove_all(folder().root / "out");
    fs::create_directories(folder().root / "out");
    state.ResumeTiming();
    for (std::size_t i = 0; i < ids.size(); ++i)
      view::ContentCopy::exportFile(c, ids[i], (folder().root / "out" / folder().files[i]).string(),
                                    view::ProjectView::PROGRESS_CHUNK, nullptr);
  }
  c->close();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}
BENCHMARK(BM_ExportFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor: the same folder copied by cp -r.
void BM_CpRecursive(benchmark::State& state) {
  std::string in = (folder().root / "in").string(), out = (folder().root / "cp").string();
  for (auto _ : state) {
    state.PauseTiming();
    // If the target existed, cp -r would put the folder inside it instead of creating it.
    fs::remove_all(out);
    state.ResumeTiming();
    pid_t pid = fork();
    if (pid == 0) {
      execlp("cp", "cp", "-r", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
      // Reached only if execlp fails; otherwise the child would go on as a second copy of the
      // benchmark.
      _exit(127);
    }
    // Timing covers the copy because the parent waits here for cp to end.
    waitpid(pid, nullptr, 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}
BENCHMARK(BM_CpRecursive)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Opening a project of 10,000 items and resolving the paths of all of them.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "view/ProjectHelper.h"

namespace {

constexpr int FOLDERS = 100;
constexpr int FILES_PER_FOLDER = 99;  // 100 folders + 9,900 files

struct Project {
  std::string path;
  // Runs parallel to ids: itemPaths[i] is the path of the row whose id is ids[i]. resolveAll
  // relies on this, so both must grow together.
  std::vector<std::string> itemPaths;
  std::vector<int> ids;
};

// 100 top folders of 99 files each, made the way the project screen makes them.
Project makeProject(const char* name, bool withIndex) {
  // The schema scripts of the source tree: bench/system/ is two levels down.
  nme::Assets::setRoot(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string());
  Project p;
  // The name keeps the two variants apart within one process, and the process id keeps parallel
  // runs apart.
  p.path = (std::filesystem::temp_directory_path() / (std::string("qn-bench-") + name + "-" +
                                                       std::to_string(getpid()) + ".quarnel"))
               .string();
  // A file left under this name would make the schema script run on a database that already has
  // its tables.
  std::filesystem::remove(p.path);
  auto c = db::Sqlite::open(p.path);
  env::Env::runSQL(c, view::ProjectHelper::newProjectScript(), false);
  // The schema script creates this index, so the variant without it has to drop it afterwards.
  if (!withIndex) c->request("DROP INDEX ProjectStructure_parent_name");
  // One transaction for all rows; otherwise SQLite would commit each insert to the disk by itself.
  c->request("BEGIN TRANSACTION");
  for (int f = 0; f < FOLDERS; ++f) {
    std::string folder = "folder " + std::to_string(f);
    c->request("INSERT INTO ProjectStructure (parentId, type, name) VALUES (?, ?, ?)", {-1, 0, folder});
    int folderId = c->lastInsertId();
    // A folder's path ends in a slash and a file's does not: "/folder 3/" holds "/folder
    // 3/script7.lua".
    p.itemPaths.push_back("/" + folder + "/");
    p.ids.push_back(folderId);
    for (int i = 0; i < FILES_PER_FOLDER; ++i) {
      std::string file = "script" + std::to_string(i);
      c->request("INSERT INTO ProjectStructure (parentId, type, name, extension, content_type) VALUES (?, ?, ?, ?, ?)",
                 {folderId, 1, file, "lua", "text/plain"});
      // The id must be read before the content row goes in, since that insert can change the
      // connection's last row id. The content insert itself still sees the file's row in
      // last_insert_rowid().
      p.ids.push_back(c->lastInsertId());
      c->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (last_insert_rowid(), ?)",
                 {"print('" + file + "')"});
      p.itemPaths.push_back("/" + folder + "/" + file + ".lua");
    }
  }
  c->request("COMMIT");
  c->close();
  return p;
}

const Project& indexed() {
  // Built on the first call and shared by later benchmarks and repetitions. Callers fetch it
  // before their loop, so the building is not timed.
  static const Project p = makeProject("indexed", true);
  return p;
}

void OpenProject(benchmark::State& state) {
  const Project& p = indexed();
  for (auto _ : state) {
    benchmark::DoNotOptimize(view::ProjectHelper::openProject(p.path).get("connection").as<db::SqliteConnection>());
    // Closing is part of the timed turn, and it keeps connections from piling up over the
    // iterations.
    hlua::DefaultLuaVars::get_connection()->close();
  }
}

void resolveAll(benchmark::State& state, const Project& p) {
  auto c = db::Sqlite::open(p.path);
  for (auto _ : state) {
    // Each answer is compared with the id noted at insertion, so a lookup that is fast but wrong
    // ends in an error and not in a figure.
    for (std::size_t i = 0; i < p.itemPaths.size(); ++i)
      if (view::ProjectHelper::getProjectPathID(c, p.itemPaths[i]) != p.ids[i]) state.SkipWithError("wrong id");
  }
  // One turn resolves 10,000 paths, so the rate reads as paths per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.itemPaths.size()));
  c->close();
}

void ResolvePaths(benchmark::State& state) { resolveAll(state, indexed()); }

void ResolvePathsWithoutIndex(benchmark::State& state) {
  static const Project p = makeProject("unindexed", false);
  resolveAll(state, p);
}

void PathsOfIds(benchmark::State& state) {
  const Project& p = indexed();
  auto c = db::Sqlite::open(p.path);
  for (auto _ : state)
    for (int id : p.ids) benchmark::DoNotOptimize(view::ProjectHelper::getProjectPathFromID(c, id));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.ids.size()));
  c->close();
}

}  // namespace

BENCHMARK(OpenProject)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ResolvePaths)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// A single turn already makes 10,000 lookups, so the iteration count is fixed at one instead of
// being left to the library to raise.
BENCHMARK(ResolvePathsWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(PathsOfIds)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

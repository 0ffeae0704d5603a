// The project screen's cloud transfers: 50 MB of project files (ten files
// of 5 MB) written over their linked cloud files and brought back in
// ranges, against the loopback fake of the storage service, beside curl
// moving the same bytes to and from the same fake. Everything talks to
// 127.0.0.1 only. Without curl its two runs are skipped.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/Bootstrap.h"
#include "busy/Busy.h"
#include "cloud/FakeDropbox.h"
#include "cloud/ICloudAPI.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "hlua/DefaultLuaVars.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "nme/events/MouseEvent.h"
#include "rt/Bytes.h"
#include "support/ViewProbe.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/list/ListItem.h"
#include "view/ProjectHelper.h"
#include "view/ProjectView.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FILES = 10;
constexpr std::size_t FILE_SIZE = 5 * 1024 * 1024;
// 10 * 5,242,880 bytes / 1,048,576 = 50.0, so the rates below are in units of 1,048,576 bytes.
constexpr double TOTAL_MB = FILES * FILE_SIZE / 1048576.0;

// Three steps up from this source file: bench/system, bench, then the root that holds bench.
std::string sourceRoot() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path().string();
}

// The process id in the name keeps two runs at the same time apart.
fs::path benchDir() {
  static fs::path dir = fs::temp_directory_path() / ("qn-bench-cloud-" + std::to_string(getpid()));
  return dir;
}

void writePrivate(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The unnamed stream is closed at the end of this statement, so the text is on file before the
  // permissions are narrowed to the owner.
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

std::string content(int seed) {
  std::string s(FILE_SIZE, '\0');
  // Byte i is (i * 31 + seed) mod 256: seed 3 gives 3, 34, 65 and so on. The seed makes the ten
  // files differ.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return s;
}

struct Setup {
  Setup() {
    setenv("QN_STORAGE_DIR", (benchDir() / "storage").c_str(), 1);
    fs::create_directories(benchDir() / "storage");
  }
};

// The screen over a project of ten linked files, made once.
struct Screen {
  // Must stay the first member: members are built in order of declaration, so QN_STORAGE_DIR is
  // set before headless, the fake and the constructor's body can look for the storage folder.
  Setup setup;
  nme::app::Headless headless{1280, 800};
  qntest::FakeDropbox fake;
  std::string path;
  rt::Dynamic record;
  std::shared_ptr<view::ProjectView> projectView;
  std::vector<int> ids;
  std::vector<std::string> keys;

  // Works in a fixed order: settings and theme, then the cloud configuration that points both
  // hosts at the fake, then the project file, and last the view over it.
  Screen() {
    theme::Settings::makeCongigXml();
    theme::Theme::updateTheme();
    writePrivate(benchDir() / "storage" / "cloud.conf",
                 "dropbox.client_id=abcdefghijklmno\ndropbox.client_secret=pqrstuvwxyz0123\ndropbox.api_host=" +
                     fake.url() + "\ndropbox.content_host=" + fake.url() + "\n");
    writePrivate(benchDir() / "storage" / "dropbox" / "api" / "token.txt",
                 "accessToken=" + fake.validToken + "\nexpires=14400");
    path = (benchDir() / "bench.quarnel").string();
    auto c = db::Sqlite::open(path);
    env::Env::runSQL(c, view::ProjectHelper::newProjectScript(), false);
    c->request("UPDATE ProjectConfiguration SET defaultCloudSystemId = 3");
    for (int i = 0; i < FILES; ++i) {
      std::string name = "f" + std::to_string(i);
      std::string bytes = content(i);
      // The same bytes go to three places: a .bin file for curl to upload, the content BLOB of the
      // project, and the fake's own store for the downloads.
      std::ofstream(benchDir() / (name + ".bin"), std::ios::binary) << bytes;
      c->request("INSERT INTO ProjectStructure (parentId, type, name, extension, content_type) VALUES (-1, 1, ?, "
                 "'bin', 'application/octet-stream')",
                 {name});
      int id = c->lastInsertId();
      c->request("INSERT INTO ProjectStructureContent (content_id, content) VALUES (?, ?)",
                 {id, rt::Dynamic(rt::Bytes::ofString(bytes))});
      // ids and keys run in step: ids[i] is the project's row and keys[i] the fake's id for the
      // same file.
      ids.push_back(id);
      fake.addFile("/" + name + ".bin", bytes);
      keys.push_back(fake.idOf("/" + name + ".bin"));
    }
    // The connection used for filling is closed here; openProject makes the one that the view
    // works with.
    c->close();
    record = view::ProjectHelper::openProject(path);
    // Set before the view is made. The function holds this, so the destructor has to clear it
    // again.
    view::ProjectView::projectSource = [this] { return record; };
    projectView = std::make_shared<view::ProjectView>();
    projectView->switchToProjectView();
    for (int i = 0; i < FILES; ++i) projectView->linkProjectToCloudFileIfNotExists(ids[i], keys[i]);
  }
  // Takes things down in the reverse sense: first the view, then the source it reads, then the
  // connection, and the folder with the database file last.
  ~Screen() {
    projectView->clearProjectView();
    view::ProjectView::projectSource = nullptr;
    record.get("connection").as<db::SqliteConnection>()->close();
    hlua::DefaultLuaVars::set_connection(nullptr);
    fs::remove_all(benchDir());
  }

  // Returns at once when Busy::w is not set, so it is called after a job has been started. The
  // frames are stepped here because no main loop is running.
  void waitForJobs() {
    while (busy::Busy::w) headless.stepFrames(1);
  }
  // Null when the view's cloudAPI is not an ICloudAPI.
  std::shared_ptr<cloud::ICloudAPI> api() {
    return std::dynamic_pointer_cast<cloud::ICloudAPI>(projectView->cloudAPI.as<rt::Object>());
  }
};

// The static Screen is built on the first call, after the three settings above it, and removes its
// folder at program exit. The benchmarks call this before their timed loop, so the building is not
// counted.
Screen& screen() {
  app::bootstrap();
  nme::Assets::setRoot(sourceRoot());
  env::Env::setScreenDpi(96);
  static Screen s;
  return s;
}

bool haveCurl() { return std::system("command -v curl >/dev/null 2>&1") == 0; }

// Gives the command without a body; the upload appends its own. With -f an HTTP error becomes a
// non-zero exit, which the callers test. The empty Expect header stops curl from waiting for a 100
// Continue before a large body. arg stands in single quotes for the shell, so its JSON may hold
// double quotes but no single ones.
std::string curlBase(Screen& s, const std::string& route, const std::string& arg) {
  return "curl -s -f -o /dev/null -X POST -H 'Expect:' -H 'Authorization: Bearer " + s.fake.validToken +
         "' -H 'Dropbox-API-Arg: " + arg + "' " + s.fake.url() + "/2/files/" + route;
}

// Carried from the curl runs to ours. Zero means that no curl run has finished, and the ratio is
// then left out.
double curlUpMBps = 0, curlDownMBps = 0;

void BM_Upload50MB_Curl(benchmark::State& state) {
  if (!haveCurl()) return state.SkipWithError("curl missing");
  Screen& s = screen();
  for (auto _ : state) {
    auto t0 = Clock::now();
    // One curl process for each file, so starting ten processes is part of the measured time.
    for (int i = 0; i < FILES; ++i) {
      std::string name = "f" + std::to_string(i) + ".bin";
      std::string cmd = curlBase(s, "upload", "{\"path\":\"/" + name + "\",\"mode\":{\".tag\":\"overwrite\"}}") +
                        " -H 'Content-Type: application/octet-stream' --data-binary @" +
                        (benchDir() / name).string();
      if (std::system(cmd.c_str()) != 0) return state.SkipWithError("curl upload failed");
    }
    // Each iteration overwrites the rate, so the ratio is taken against curl's last one.
    curlUpMBps = TOTAL_MB / std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["MB_per_s"] = curlUpMBps;
  }
}

// Drives the upload as a user would: puts a row in the selection, clicks the button and waits for
// the job, one file at a time.
void BM_Upload50MB_Ours(benchmark::State& state) {
  Screen& s = screen();
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < FILES; ++i) {
      // The selected, linked file is written over its cloud file.
      auto row = std::make_shared<ui::list::ListItem>();
      // The row carries only the project's id for the file.
      row->data = s.ids[i];
      widgets(s.projectView).set<ui::list::ListItemPtr>("selectedListProjectItem", row);
      widgets(s.projectView)
          .button("btnCloudUpload")
          ->dispatchEvent(std::make_shared<nme::events::MouseEvent>(nme::events::MouseEvent::CLICK));
      s.waitForJobs();
    }
    // The rate is taken before the check below, which therefore does not lower it.
    double mbps = TOTAL_MB / std::chrono::duration<double>(Clock::now() - t0).count();
    if (s.fake.contentOf("/f9.bin").size() != FILE_SIZE) return state.SkipWithError("upload incomplete");
    state.counters["MB_per_s"] = mbps;
    if (curlUpMBps > 0) state.counters["ratio_to_curl"] = mbps / curlUpMBps;
  }
}

void BM_Download50MB_Curl(benchmark::State& state) {
  if (!haveCurl()) return state.SkipWithError("curl missing");
  Screen& s = screen();
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < FILES; ++i)
      if (std::system(curlBase(s, "download", "{\"path\":\"" + s.keys[i] + "\"}").c_str()) != 0)
        return state.SkipWithError("curl download failed");
    curlDownMBps = TOTAL_MB / std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["MB_per_s"] = curlDownMBps;
  }
}

void BM_Download50MB_Ours(benchmark::State& state) {
  Screen& s = screen();
  auto api = s.api();
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < FILES; ++i) {
      // The lookup of the file's details is inside the measured time, one request ahead of each
      // download.
      rt::Dynamic item = api->getFileInfo(s.keys[i], nullptr);
      s.projectView->downloadFromCloud(s.ids[i], 0, std::nullopt, 0, item, "bin", "application/octet-stream");
      s.waitForJobs();
    }
    double mbps = TOTAL_MB / std::chrono::duration<double>(Clock::now() - t0).count();
    // Counts the rows whose recorded progress equals a whole file, 5,242,880 bytes; a count other
    // than 10 ends the run with an error.
    auto r = s.record.get("connection").as<db::SqliteConnection>()->request(
        "SELECT count(*) AS n FROM CloudStructure WHERE cloudDownloadProgress = ?", {static_cast<double>(FILE_SIZE)});
    int complete = r->results()[0].get("n").asInt();
    if (complete != FILES) return state.SkipWithError(("download incomplete: " + std::to_string(complete)).c_str());
    state.counters["MB_per_s"] = mbps;
    if (curlDownMBps > 0) state.counters["ratio_to_curl"] = mbps / curlDownMBps;
  }
}

// Curl first in each pair, so that ours can report its ratio.
BENCHMARK(BM_Upload50MB_Curl)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Upload50MB_Ours)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
// Real time is used because curl works in child processes, whose CPU time would not show in this
// one's. The count of three is fixed, as a pass moves 50 MB.
BENCHMARK(BM_Download50MB_Curl)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Download50MB_Ours)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

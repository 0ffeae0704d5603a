/*
 * Drives the cloud tab of the project screen through whole transfers, with fakes of Dropbox,
 * Google Drive and OneDrive listening on the local machine. A fixture writes the settings and a
 * token below the storage directory, selects the provider in the project, and the tests then click
 * the screen's own buttons. Transfers run in background jobs, so the helpers step frames and wait
 * before anything is read. Outcomes are checked in three places: the files the fake holds, the
 * project's tables and the alert on screen. Where a transfer has to break at a chosen point, a
 * separate content host answers in place of the fake.
 */
#include <gtest/gtest.h>

#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cloud/BaseCloudAPI.h"
#include "cloud/FakeDropbox.h"
#include "cloud/FakeGoogleDrive.h"
#include "cloud/FakeOneDrive.h"
#include "db/SqliteConnection.h"
#include "diff/WindowDiff.h"
#include "httpd/WebServer.h"
#include "net/Http.h"
#include "nme/ui/Keyboard.h"
#include "rt/Bytes.h"
#include "rt/Json.h"
#include "rt/MainThread.h"
#include "sys/Sys.h"
#include "ui/window/Confirm.h"
#include "view/EditorType.h"
#include "view/ProjectHelper.h"
#include "view/ProjectViewSupport.h"
#include "view/ProjectViewTestSupport.h"

namespace {

namespace fs = std::filesystem;
using projecttest::ProjectViewTest;

// The number of bytes in one ranged request: a large download starts with bytes=0-524287. File
// sizes below are chosen around multiples of it to decide how many ranges a transfer takes.
constexpr int C = 524288;

// QN_STORAGE_DIR has to be set, as getenv otherwise returns null and a std::string cannot be built
// from that.
std::string storage() { return std::getenv("QN_STORAGE_DIR"); }

void writePrivate(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the permissions are narrowed. An existing file is replaced as a whole.
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// Letters that make misplaced data visible. With seed 0 the text starts a, h, o, v, c, and it
// moves on by one more letter after every 4096 bytes. Two bytes that lie C apart differ by (7 *
// 524288 + 128) % 26 = 10 letters, so a range stored one place off is wrong in every byte.
std::string pattern(std::size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096 + seed) % 26);
  return s;
}

// The content host in front of the fake's files: serves downloads (with
// ranges) and uploads by the fake's rules, and can be told to fail the nth
// download, to cut replies short or to refuse uploads.
class ContentHost {
 public:
  explicit ContentHost(qntest::FakeDropbox& fake)
      : fake_(fake), server_([this](const qntest::HttpExchange& ex) { return handle(ex); }) {}
  std::string url() const {
    std::string u = server_.url();
    u.pop_back();
    return u;
  }
  // Takes a copy of the file as it is now, so the file must already be in the fake, and later
  // changes there are not served. The key is the file's id, because that is what a linked download
  // asks for.
  void serve(const std::string& path) {
    std::lock_guard lock(m_);
    files_[fake_.idOf(path)] = fake_.contentOf(path);
  }
  // Returns a copy made under the lock, since the server's handler may be adding to the list.
  // There is one entry per download request in order of arrival, including requests that were
  // answered with an error.
  std::vector<std::string> ranges() {
    std::lock_guard lock(m_);
    return ranges_;
  }
  // The count runs over the whole life of the host and is not reset between downloads. Zero fails
  // nothing, as the list already holds the current request when the two are compared.
  std::atomic<int> failDownload{0};  // 1-based count of the download to fail
  std::atomic<int> shortBy{0};
  std::atomic<bool> refuseUploads{false};

 private:
  qntest::HttpAnswer handle(const qntest::HttpExchange& ex) {
    // Uploads are answered before the list of ranges is touched, so they do not shift the count
    // that failDownload refers to.
    if (ex.path == "/2/files/upload") {
      if (refuseUploads) return qntest::HttpAnswer(500, R"({"error_summary": "internal/", "error": {".tag": "internal"}})");
      return qntest::HttpAnswer(502, "upload not served here", "text/plain");
    }
    std::lock_guard lock(m_);
    // A download carries its arguments as JSON in a request header, and its path field holds the
    // file's id.
    std::string key = rt::Json::parse(ex.header("dropbox-api-arg")).get("path").toString();
    ranges_.push_back(ex.header("range"));
    if (static_cast<int>(ranges_.size()) == failDownload)
      return qntest::HttpAnswer(500, R"({"error_summary": "internal/", "error": {".tag": "internal"}})");
    auto it = files_.find(key);
    if (it == files_.end()) return qntest::HttpAnswer(409, R"({"error_summary": "path/not_found/"})");
    std::string body = it->second;
    int status = 200;
    std::string range = ex.header("range");
    if (range.rfind("bytes=", 0) == 0) {
      std::size_t dash = range.find('-');
      // Both ends of a range are inclusive, hence the + 1: bytes=524288-1048575 yields 1048575 -
      // 524288 + 1 = 524288 bytes. An end beyond the file is cut by substr, while a start beyond
      // it would throw.
      std::size_t from = std::stoul(range.substr(6, dash - 6)), to = std::stoul(range.substr(dash + 1));
      body = body.substr(from, to - from + 1);
      status = 206;
    }
    // The min keeps the size from wrapping below zero: a body of 2 bytes with shortBy 3 becomes
    // empty.
    if (shortBy > 0) body.resize(body.size() - std::min<std::size_t>(body.size(), shortBy));
    return qntest::HttpAnswer(status, body, "application/octet-stream");
  }

  qntest::FakeDropbox& fake_;
  std::mutex m_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> ranges_;
  // Declared last so that it is built after the lock and the maps its handler uses, and destroyed
  // before them.
  qntest::LoopbackHttpServer server_;
};

class CloudViewTest : public ProjectViewTest {
 protected:
  // The storage directory outlives a single test, so leftovers are removed before the settings are
  // written and again in the destructor. The base class must have opened the project by now, since
  // useDropbox needs its connection and record.
  CloudViewTest() {
    clean();
    configure(fake.url());
    writePrivate(storage() + "/dropbox/api/token.txt", "accessToken=" + fake.validToken + "\nexpires=14400");
    useDropbox();
  }
  ~CloudViewTest() override { clean(); }

  static void clean() {
    fs::remove_all(storage() + "/dropbox");
    fs::remove(storage() + "/cloud.conf");
  }
  // Rewrites the settings as a whole, including anything withoutToken added. Passing another
  // content host redirects just the file transfers, while listings and other API calls still reach
  // the fake.
  void configure(const std::string& contentHost) {
    writePrivate(storage() + "/cloud.conf", "dropbox.client_id=abcdefghijklmno\ndropbox.client_secret=pqrstuvwxyz0123\n"
                                            "dropbox.api_host=" + fake.url() + "\ndropbox.content_host=" + contentHost + "\n");
  }
  // No token, and the service's pages on the fake: an authorisation starts
  // in the browser and comes back to a server of the program's own on a
  // free port, which this returns.
  int withoutToken() {
    fs::remove(storage() + "/dropbox/api/token.txt");
    int port = qntest::freePort();
    // Appends, so the client id and secret stay in place. A repeated call adds a further
    // redirect_port line, and the test that does so expects the latest one to be used.
    std::ofstream(storage() + "/cloud.conf", std::ios::app)
        << "dropbox.web_host=" << fake.url() << "\nredirect_port=" << port << "\n";
    return port;
  }
  // The record was loaded before this update, so the choice has to be set there as well as in the
  // table.
  void useDropbox() {
    connection()->request("UPDATE ProjectConfiguration SET defaultCloudSystemId = 3");
    record.set("defaultCloudSystemId", 3);
  }

  void buildOnCloudTab() {
    build();
    clickOn(widgets(view).sprite("tabCloud"));
  }
  // The frame between the click and the wait gives the screen a chance to act on the click before
  // the jobs are waited for.
  void clickAndWait(const ui::button::ButtonPtr& b) {
    clickOn(b);
    app.stepFrames(1);
    waitForJobs();
  }
  void confirmOk() {
    auto& box = ui::window::Confirm::box();
    // A failed ASSERT leaves just this helper. The test that called it goes on and reports its own
    // failures after this one.
    ASSERT_TRUE(box.isOpen());
    box.okClick();
    app.stepFrames(1);
    waitForJobs();
  }
  std::vector<std::string> cloudRows() { return rowTexts(widgets(view).list("cloudItemList")); }
  // Clicks the first row whose label matches exactly: a folder opens, ".." goes back up, and a
  // file is picked. There is no wait for jobs, because callers expect the new rows after one
  // frame.
  void openCloudRow(const std::string& text) {
    auto list = widgets(view).list("cloudItemList");
    for (int i = 0; i < list->numItems(); ++i)
      if (list->getItemAtIndex(i)->getLabel()->get_text() == text) {
        clickOn(list->getItemAtIndex(i));
        app.stepFrames(1);
        return;
      }
    FAIL() << "no cloud row " << text;
  }
  // Download with nothing selected: pick path's rows and OK.
  void downloadNew(const std::vector<std::string>& rowsToOpen) {
    clickAndWait(widgets(view).button("btnCloudDownload"));
    for (const std::string& r : rowsToOpen) openCloudRow(r);
    clickAndWait(widgets(view).button("btnOk"));
  }
  // A file without a link needs a second click on OK to accept the cloud folder shown. A linked
  // file is sent at once and btnOk stays hidden, so the second click is skipped.
  void uploadSelected(const std::string& rowText) {
    select(rowText);
    clickAndWait(widgets(view).button("btnCloudUpload"));
    if (widgets(view).button("btnOk")->get_visible()) clickAndWait(widgets(view).button("btnOk"));
  }

  // Returns the word "absent" when the file has no content row, which keeps that case apart from
  // empty content. The value may come back as bytes or as text, and both are turned into a string.
  std::string contentOf(int id) {
    auto r = connection()->request("SELECT content FROM ProjectStructureContent WHERE content_id=?", {id})->results();
    if (r.empty()) return "absent";
    auto b = r[0].get("content").as<rt::Bytes>();
    return b ? b->toString() : r[0].get("content").toString();
  }
  // Gives a null Dynamic when the file is not linked, and the first row found otherwise.
  rt::Dynamic link(int id) {
    auto r = connection()->request("SELECT * FROM CloudStructure WHERE projectId=?", {id})->results();
    return r.empty() ? rt::Dynamic() : r[0];
  }
  int locked(int id) { return scalar("SELECT locked AS n FROM ProjectStructure WHERE id=" + std::to_string(id)); }
  std::shared_ptr<diff::WindowDiff> diffWindow() {
    auto stage = app.stage();
    // Searches from the topmost child downwards, so with several comparison windows open the one
    // in front is returned.
    for (int i = stage->get_numChildren() - 1; i >= 0; --i)
      if (auto w = std::dynamic_pointer_cast<diff::WindowDiff>(stage->getChildAt(i))) return w;
    return nullptr;
  }

  qntest::FakeDropbox fake;
};

TEST_F(CloudViewTest, ListShowsOneLevelSortedAndFetchesThePickedFileIntoANewItem) {
  fake.addFolder("/src");
  fake.addFolder("/Docs");
  fake.addFile("/b.txt", "bee");
  fake.addFile("/a.txt", "ay");
  fake.addFile("/src/report.txt", "the report\n");
  fake.addFile("/src/archive.tar.gz", "zipped");
  buildOnCloudTab();

  clickAndWait(widgets(view).button("btnCloudDownload"));
  // Folders come before files, and both groups are in name order whatever order they were added
  // in.
  EXPECT_EQ(cloudRows(), (std::vector<std::string>{"Docs", "src", "a.txt", "b.txt"}));
  EXPECT_FALSE(widgets(view).list("projectItemList")->get_visible());
  // Half transparent means OK has nothing to fetch yet. The click that follows checks that the
  // handler refuses too and does not rely on the look of the button.
  EXPECT_DOUBLE_EQ(widgets(view).button("btnOk")->get_alpha(), 0.5);
  clickAndWait(widgets(view).button("btnOk"));  // a folder: the picker stays
  EXPECT_TRUE(widgets(view).list("cloudItemList")->get_visible());

  openCloudRow("src");
  EXPECT_EQ(cloudRows(), (std::vector<std::string>{"..", "archive.tar.gz", "report.txt"}));
  openCloudRow("..");
  EXPECT_EQ(cloudRows().front(), "Docs");
  openCloudRow("src");
  openCloudRow("report.txt");
  // Picking a file replaces the listing with two rows, the second of which describes the file.
  ASSERT_EQ(cloudRows().size(), 2u);
  EXPECT_NE(cloudRows()[1].find("Title: report.txt"), std::string::npos);
  EXPECT_DOUBLE_EQ(widgets(view).button("btnOk")->get_alpha(), 1.0);
  clickAndWait(widgets(view).button("btnOk"));
  EXPECT_TRUE(widgets(view).list("projectItemList")->get_visible());
  EXPECT_FALSE(widgets(view).list("cloudItemList")->get_visible());

  int report = idOf("report");
  ASSERT_GT(report, 0);
  EXPECT_EQ(contentOf(report), "the report\n");
  EXPECT_EQ(locked(report), 0);
  EXPECT_EQ(scalar("SELECT extension = 'txt' AS n FROM ProjectStructure WHERE id=" + std::to_string(report)), 1);
  rt::Dynamic l = link(report);
  ASSERT_FALSE(l.isNull());
  EXPECT_EQ(l.get("cloudKey").toString(), fake.idOf("/src/report.txt"));
  // The text is 11 bytes long with its line end. Once a download is complete the progress equals
  // the size.
  EXPECT_EQ(l.get("cloudSize").asInt(), 11);
  EXPECT_EQ(l.get("cloudDownloadProgress").asInt(), 11);

  downloadNew({"src", "archive.tar.gz"});
  // The name is split at its last dot, so archive.tar.gz becomes the name archive.tar with the
  // extension gz.
  EXPECT_EQ(contentOf(idOf("archive.tar")), "zipped");

  // The same name again in the same folder is refused.
  downloadNew({"src", "report.txt"});
  EXPECT_EQ(alertText(), "New Script / Already exists!");
  closeAlert();
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure WHERE name='report'"), 1);
}

TEST_F(CloudViewTest, UploadsAProjectTreeAndDownloadsItIntoAFreshProject) {
  struct Case {
    std::string name;
    rt::Dynamic extension;
    std::string content;
  };
  // These cover a plain file, one with a null extension, one of several ranges and one without any
  // bytes. The big one has 4 * C + 1 = 2097153 bytes, so that a split into ranges leaves a single
  // byte for the last.
  const std::vector<Case> files = {
      {"main", "lua", "print('hello')\n"},
      {"README", rt::Dynamic(), "no extension"},
      {"big", "bin", pattern(C + 1 + 3 * C, 5)},
      {"empty", "txt", ""},
  };
  int lib = addFolder("lib");
  int nested = addFile("util", "lua", lib, "return {}\n");
  std::map<std::string, int> ids;
  for (const Case& c : files) ids[c.name] = addFile(c.name, c.extension, -1, c.content);
  buildOnCloudTab();

  for (const Case& c : files) {
    std::string shown = c.name + (c.extension.isNull() ? "" : "." + c.extension.toString());
    uploadSelected(shown);
    EXPECT_EQ(alertText(), "") << shown;
    EXPECT_EQ(fake.contentOf("/" + shown), c.content) << shown;
    ASSERT_FALSE(link(ids[c.name]).isNull()) << shown;
    EXPECT_EQ(link(ids[c.name]).get("cloudKey").toString(), fake.idOf("/" + shown));
    EXPECT_TRUE(widgets(view).button("btnCloudRemoveLink")->get_visible());
    // Comparing needs text, so the button is expected just for the types that have an editor.
    EXPECT_EQ(widgets(view).button("btnCloudDiff")->get_visible(),
              view::ProjectHelper::getEditorType(view::projectview::optText(c.extension), "text/plain") !=
                  view::EditorType::UNKNOWN)
        << shown;
    // Selecting a selected row clears the selection. Without this the next file would be added to
    // the one already chosen.
    select(shown);  // back to nothing selected
  }
  // Into the cloud folder of the same name.
  fake.addFolder("/lib");
  // Opens the folder, since util.lua is listed inside it. The view stays in this folder, which is
  // why currentFolderId is set back to -1 for the second project.
  clickOn(row("lib"));
  app.stepFrames(1);
  select("util.lua");
  clickAndWait(widgets(view).button("btnCloudUpload"));
  openCloudRow("lib");
  clickAndWait(widgets(view).button("btnOk"));
  EXPECT_EQ(fake.contentOf("/lib/util.lua"), "return {}\n");

  // A linked file is written over at once.
  connection()->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
                        {std::string("return 2\n"), nested});
  clickAndWait(widgets(view).button("btnCloudUpload"));
  EXPECT_FALSE(widgets(view).button("btnOk")->get_visible());
  EXPECT_EQ(fake.contentOf("/lib/util.lua"), "return 2\n");

  // A fresh project gets every file back.
  view->clearProjectView();
  // The view is cleared first because it works on this connection. The new record then takes the
  // place of the old one before the tab is built again.
  connection()->close();
  std::string second = dir_.path("Fresh.quarnel");
  projecttest::createProject(second);
  record = view::ProjectHelper::openProject(second);
  useDropbox();
  view->currentFolderId = -1;
  buildOnCloudTab();
  for (const Case& c : files) {
    std::string shown = c.name + (c.extension.isNull() ? "" : "." + c.extension.toString());
    downloadNew({shown});
    EXPECT_EQ(alertText(), "") << shown;
    // A cloud name without an extension gives the empty extension.
    int id = scalar("SELECT id AS n FROM ProjectStructure WHERE name='" + c.name + "'");
    ASSERT_GT(id, 0) << shown;
    EXPECT_EQ(contentOf(id), c.content) << shown;
    EXPECT_EQ(locked(id), 0) << shown;
    EXPECT_EQ(link(id).get("cloudDownloadProgress").asInt(), static_cast<int>(c.content.size())) << shown;
  }
  downloadNew({"lib", "util.lua"});
  EXPECT_EQ(contentOf(idOf("util")), "return 2\n");
}

TEST_F(CloudViewTest, ComparesALinkedFileWithItsCloudCopy) {
  fake.addFile("/main.lua", "local a = 1\nprint(a)\n");
  int id = addFile("main", "lua", -1, "local a = 1\r\nprint(b)");
  int image = addFile("photo", "png", -1, "\x89PNG");
  connection()->request("UPDATE ProjectStructure SET content_type='image/png' WHERE id=?", {image});
  buildOnCloudTab();
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(id, fake.idOf("/main.lua")));
  // Linking the same pair again also reports success but adds no second row.
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(id, fake.idOf("/main.lua")));
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM CloudStructure"), 1);
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(image, fake.idOf("/main.lua")));

  select("main.lua");
  EXPECT_TRUE(widgets(view).button("btnCloudDiff")->get_visible());
  clickAndWait(widgets(view).button("btnCloudDiff"));
  auto w = diffWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->tf1Label->get_text(), "main.lua");
  // Line ends are marked on both sides; "\r\n" against "\n" is no change.
  EXPECT_NE(w->tf1->get_text().find("local a = 1\xC2\xB6"), std::string::npos);
  EXPECT_NE(w->tf2->get_text().find("print(a)\xC2\xB6"), std::string::npos);
  EXPECT_EQ(w->tf1->get_text().find("\r"), std::string::npos);
  w->destroy();

  // An image is not compared: no window, no message.
  select("main.lua");
  // The call before this one took main.lua out of the selection, so photo.png is now the single
  // selected file.
  select("photo.png");
  EXPECT_FALSE(widgets(view).button("btnCloudDiff")->get_visible());
  // The button is hidden but is clicked all the same, to show that its handler also turns down a
  // file that cannot be compared.
  clickAndWait(widgets(view).button("btnCloudDiff"));
  EXPECT_EQ(diffWindow(), nullptr);
  EXPECT_EQ(alertText(), "");

  // Remove link: the row goes, the buttons hide.
  select("photo.png");
  select("main.lua");
  clickOn(widgets(view).button("btnCloudRemoveLink"));
  app.stepFrames(1);
  confirmOk();
  EXPECT_TRUE(link(id).isNull());
  EXPECT_FALSE(widgets(view).button("btnCloudRemoveLink")->get_visible());
  EXPECT_FALSE(widgets(view).button("btnCloudDiff")->get_visible());
}


// Two large, wholly different copies take long to compare: the comparison
// runs off the main thread and Escape cancels it, with no window and no
// message.
TEST_F(CloudViewTest, EscapeCancelsALongComparison) {
  // The fixed seed gives the same texts on every run. The generator goes on between the two calls,
  // so the copies differ, and with a line end about every fifth character each has some 60000
  // lines.
  std::mt19937 rng(3);
  auto randomText = [&](std::size_t n) {
    std::string t(n, 'a');
    for (auto& ch : t) ch = "acgt\n"[rng() % 5];
    return t;
  };
  fake.addFile("/big.lua", randomText(300000));
  int id = addFile("big", "lua", -1, randomText(300000));
  buildOnCloudTab();
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(id, fake.idOf("/big.lua")));
  select("big.lua");
  // A plain click here, followed by frames just until the busy display goes, because the
  // comparison must still be running at the next check. The limit of 10000 frames keeps a stuck
  // download from hanging the test.
  clickOn(widgets(view).button("btnCloudDiff"));
  for (int i = 0; i < 10000 && busy::Busy::w; ++i) app.stepFrames(1);
  ASSERT_TRUE(view->comparing()) << "the download is done and the comparison runs";
  app.stepFrames(5);
  EXPECT_TRUE(view->comparing());
  press(27);
  EXPECT_FALSE(view->comparing());
  // Gives a late result at least a second, 200 times 5 milliseconds, to open a window or an alert
  // that should not come.
  for (int i = 0; i < 200; ++i) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(diffWindow(), nullptr);
  EXPECT_EQ(alertText(), "");
}

TEST_F(CloudViewTest, AnInterruptedChunkedDownloadResumesWhereItStopped) {
  ContentHost host(fake);
  configure(host.url());
  // The size 3 * C + 1000 makes four ranges, the last of 1000 bytes. With the third request
  // failing, exactly two ranges are stored.
  const std::string big = pattern(3 * C + 1000, 3);
  fake.addFile("/big.bin", big);
  host.serve("/big.bin");
  int id = addFile("big", "bin", -1, "old");
  buildOnCloudTab();
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(id, fake.idOf("/big.bin")));

  host.failDownload = 3;
  select("big.bin");
  clickAndWait(widgets(view).button("btnCloudDownload"));
  confirmOk();
  EXPECT_EQ(alertText().rfind("Error: / ", 0), 0u) << alertText();
  closeAlert();
  EXPECT_EQ(locked(id), 1);
  rt::Dynamic l = link(id);
  // While a download is unfinished, the progress is the position of the last stored byte, here
  // 1048575. Resuming therefore starts at the byte after it.
  EXPECT_EQ(l.get("cloudDownloadProgress").asInt(), 2 * C - 1);
  EXPECT_EQ(l.get("cloudSize").asInt(), static_cast<int>(big.size()));
  std::string half = contentOf(id);
  ASSERT_EQ(half.size(), big.size());
  EXPECT_EQ(half.substr(0, 2 * C), big.substr(0, 2 * C));
  // Space for the whole file is reserved before the first range is stored, so the part that has
  // not arrived reads as zero bytes.
  EXPECT_EQ(half.substr(2 * C), std::string(big.size() - 2 * C, '\0'));
  // Again: the download goes on from byte 2C without reserving again.
  host.failDownload = 0;
  // Off and on again, so that the buttons are set for the file as it is now: locked and half
  // downloaded, it can no longer be uploaded.
  select("big.bin");
  select("big.bin");
  EXPECT_FALSE(widgets(view).button("btnCloudUpload")->get_visible());
  clickAndWait(widgets(view).button("btnCloudDownload"));
  confirmOk();
  EXPECT_EQ(alertText(), "");
  auto r = host.ranges();
  // Three requests came from the first attempt, its failed one included, and two from the second.
  // The range that failed is asked for again, and the two already stored are not.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], "bytes=0-524287");
  EXPECT_EQ(r[2], "bytes=1048576-1572863");
  EXPECT_EQ(r[3], "bytes=1048576-1572863");
  EXPECT_EQ(r[4], "bytes=1572864-" + std::to_string(big.size() - 1));
  EXPECT_EQ(contentOf(id), big);
  EXPECT_EQ(locked(id), 0);
  EXPECT_EQ(link(id).get("cloudDownloadProgress").asInt(), static_cast<int>(big.size()));
}

// The ranges a job fetched are stored while the next job fetches more: a
// range that cannot be stored stops the chain, the ranges on their way are
// dropped, and the download resumes later from the last stored byte.
TEST_F(CloudViewTest, ARangeThatCannotBeStoredStopsTheDownloadAndItResumesLater) {
  ContentHost host(fake);
  configure(host.url());
  const std::string big = pattern(9 * C + 7, 9);  // ten ranges: more than one job fetches
  fake.addFile("/big.bin", big);
  host.serve("/big.bin");
  int id = addFile("big", "bin", -1, "old");
  buildOnCloudTab();
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(id, fake.idOf("/big.bin")));
  // Acts as a disk that fills up at the second range. Storing the first sets the progress to C - 1
  // and passes, while the second would set it to 2 * C - 1 and is aborted.
  connection()->request("CREATE TRIGGER fullDisk BEFORE UPDATE OF cloudDownloadProgress ON CloudStructure "
                        "WHEN NEW.cloudDownloadProgress >= " + std::to_string(2 * C - 1) +
                        " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

  select("big.bin");
  clickAndWait(widgets(view).button("btnCloudDownload"));
  confirmOk();
  EXPECT_NE(alertText().find("disk is full"), std::string::npos) << alertText();
  closeAlert();
  EXPECT_FALSE(busy::Busy::w);
  // The first job brought eight ranges; the second, on its way with the
  // last two, was dropped.
  EXPECT_EQ(host.ranges().size(), 10u);
  EXPECT_EQ(locked(id), 1);
  EXPECT_EQ(link(id).get("cloudDownloadProgress").asInt(), C - 1);
  std::string part = contentOf(id);
  EXPECT_EQ(part.substr(0, C), big.substr(0, C));
  // The second range had arrived, yet none of its bytes may be in the content when its progress
  // was not recorded. Otherwise the table and the content would disagree about where to resume.
  EXPECT_EQ(part.substr(C), std::string(big.size() - C, '\0'));

  connection()->request("DROP TRIGGER fullDisk");
  select("big.bin");
  select("big.bin");
  clickAndWait(widgets(view).button("btnCloudDownload"));
  confirmOk();
  EXPECT_EQ(alertText(), "");
  auto r = host.ranges();
  // Ten requests from the first attempt and nine from the second, which fetches all ranges but the
  // stored first one.
  ASSERT_EQ(r.size(), 19u);
  EXPECT_EQ(r[10], "bytes=524288-1048575");
  EXPECT_EQ(contentOf(id), big);
  EXPECT_EQ(locked(id), 0);
  EXPECT_EQ(link(id).get("cloudDownloadProgress").asInt(), static_cast<int>(big.size()));
}

TEST_F(CloudViewTest, FailuresMidTransferLoseNothingAndSaySo) {
  ContentHost host(fake);
  configure(host.url());
  fake.addFile("/small.txt", "cloud text");
  fake.addFile("/big.bin", pattern(C + 10));
  host.serve("/small.txt");
  host.serve("/big.bin");
  int small = addFile("small", "txt", -1, "local text");
  int big = addFile("big", "bin", -1, "local big");
  int fresh = addFile("fresh", "txt", -1, "unsent");
  buildOnCloudTab();
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(small, fake.idOf("/small.txt")));
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(big, fake.idOf("/big.bin")));

  struct Case {
    const char* row;
    int id;
    int failAt;
    int shortBy;
    bool lockedAfter;
    // Empty means that the content is not compared, as a started ranged download has already
    // replaced the old content.
    std::string contentAfter;
  };
  // A small file is fetched whole and stored at the end, so a failure leaves the local text and no
  // lock. The big one has C + 10 bytes and takes two ranges. Its space is reserved beforehand, so
  // a failure leaves it locked until a later download completes.
  const std::vector<Case> cases = {
      {"small.txt", small, 1, 0, false, "local text"},  // whole file, server error
      {"small.txt", small, 0, 3, false, "local text"},  // whole file cut short
      {"big.bin", big, 0, 4, true, ""},                 // first range cut short
      {"big.bin", big, 2, 0, true, ""},                 // last range fails
  };
  for (const Case& c : cases) {
    // failAt counts from this case on, while the host counts from its start. After three earlier
    // requests a failAt of 2 gives 5. Zero is passed on as it is and switches the failure off.
    host.failDownload = c.failAt == 0 ? 0 : static_cast<int>(host.ranges().size()) + c.failAt;
    host.shortBy = c.shortBy;
    select(c.row);
    clickAndWait(widgets(view).button("btnCloudDownload"));
    confirmOk();
    EXPECT_EQ(alertText().rfind("Error: / ", 0), 0u) << c.row << " " << alertText();
    closeAlert();
    EXPECT_EQ(locked(c.id), c.lockedAfter ? 1 : 0) << c.row;
    if (!c.contentAfter.empty()) {
      EXPECT_EQ(contentOf(c.id), c.contentAfter) << c.row;
    }
    // Null is accepted as well, since a link whose download stored nothing may have no progress.
    rt::Dynamic progress = link(c.id).get("cloudDownloadProgress");
    // Never recorded as complete.
    EXPECT_TRUE(progress.isNull() || progress.asInt() < link(c.id).get("cloudSize").asInt()) << c.row;
    // Clears the selection, so that the select at the top of the next round selects its row and
    // does not undo this one.
    select(c.row);
  }

  // A new file whose download fails part way is in the list at once.
  fake.addFile("/other.bin", pattern(C + 10));
  host.serve("/other.bin");
  // Two ranges are needed and the second one fails, by which time the new item must already exist
  // in the project.
  host.failDownload = static_cast<int>(host.ranges().size()) + 2;
  host.shortBy = 0;
  downloadNew({"other.bin"});
  EXPECT_EQ(alertText().rfind("Error: / ", 0), 0u) << alertText();
  closeAlert();
  std::vector<std::string> rows = rowTexts(widgets(view).list("projectItemList"));
  EXPECT_NE(std::find(rows.begin(), rows.end(), "other.bin"), rows.end());

  // An upload the service refuses writes no link.
  host.refuseUploads = true;
  // The refusal must reach the user with the service's own reason, and a link row here would make
  // a file that was never sent look like one stored in the cloud.
  uploadSelected("fresh.txt");
  EXPECT_NE(alertText().find("internal"), std::string::npos) << alertText();
  closeAlert();
  EXPECT_TRUE(link(fresh).isNull());
}

TEST_F(CloudViewTest, ProvidersThatCannotServeSaySoAndNamesFromOutsideAreChecked) {
  // A cloud name a project path cannot hold.
  fake.addFile("/tab\there.txt", "x");
  buildOnCloudTab();
  downloadNew({"tab\there.txt"});
  EXPECT_EQ(alertText(), "New Script / The cloud file's name can't be used for a project file.");
  closeAlert();
  // The name is checked before anything is inserted, so a refused file leaves no item behind.
  EXPECT_EQ(scalar("SELECT count(*) AS n FROM ProjectStructure"), 0);
  view->clearProjectView();

  // Settings but no token: the authorisation starts in the browser and the
  // user is told to come back.
  int port = withoutToken();
  std::vector<std::string> opened;
  // The opener keeps a reference to the local list, so the previous one has to be put back before
  // the test ends. It also keeps a real browser from being started.
  auto previous = sys::Sys::setUrlOpener([&](const std::string& url) { opened.push_back(url); });
  buildOnCloudTab();
  clickAndWait(widgets(view).button("btnCloudDownload"));
  EXPECT_EQ(alertText().rfind("Cloud storage / The cloud service's authorisation page has opened in your browser.", 0),
            0u)
      << alertText();
  closeAlert();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind(fake.url() + "/oauth2/authorize?", 0), 0u) << opened[0];
  EXPECT_TRUE(httpd::WebServer::isStarted("localhost", port));
  // No browser will answer in this test, so the waiting server has to be stopped by hand.
  httpd::WebServer::stop("localhost", port);
  sys::Sys::setUrlOpener(previous);
  view->clearProjectView();

  // No settings: the authorisation cannot start.
  fs::remove(storage() + "/dropbox/api/token.txt");
  // With the settings gone too there is no client id to authorise with, so the alert names the
  // provider as not configured and the project list stays on screen.
  fs::remove(storage() + "/cloud.conf");
  buildOnCloudTab();
  clickAndWait(widgets(view).button("btnCloudDownload"));
  EXPECT_EQ(alertText().rfind("Cloud storage / Dropbox is not configured", 0), 0u) << alertText();
  closeAlert();
  EXPECT_TRUE(widgets(view).list("projectItemList")->get_visible());
  view->clearProjectView();
}

// The browser comes back with a code that the service's token endpoint
// refuses (400 invalid_grant): besides the browser's page, the window says
// that the link was not made and why, over the screen shown then.
TEST_F(CloudViewTest, ARefusedCodeExchangeIsSaidInTheWindow) {
  view::installCloudReports();
  int port = withoutToken();
  std::vector<std::string> opened;
  auto previous = sys::Sys::setUrlOpener([&](const std::string& url) { opened.push_back(url); });
  buildOnCloudTab();
  clickAndWait(widgets(view).button("btnCloudDownload"));
  closeAlert();
  ASSERT_EQ(opened.size(), 1u);
  std::size_t at = opened[0].find("state=");
  ASSERT_NE(at, std::string::npos) << opened[0];
  // Skips the 6 characters of "state=" and takes the 32 of the value. The answer has to carry the
  // same state to be accepted as belonging to this authorisation.
  std::string state = opened[0].substr(at + 6, 32);
  // The service no longer knows the program's secret: the exchange is refused.
  fake.clientSecret = "another-secret";
  std::string page = net::Http::requestUrl("http://127.0.0.1:" + std::to_string(port) +
                                           "/serverscript/oauth.lua?code=c0de&state=" + state);
  EXPECT_NE(page.find("The link to cloud was not made: the service refused to exchange the authorisation code for a "
                      "token (invalid_grant: client)"),
            std::string::npos)
      << page;
  EXPECT_EQ(fake.lastTokenError, "client");
  // The answer is handled by the local server, and the alert appears once the main thread runs
  // frames. The loop stops at the first alert and gives up after 2000 frames.
  for (int i = 0; i < 2000 && alertText().empty(); ++i) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(alertText(), "Cloud storage / The link to Dropbox was not made: the service refused to exchange the "
                         "authorisation code for a token (invalid_grant: client). Nothing was stored; try again.");
  closeAlert();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The server ends by itself after the answer. Waiting for that, for 10 seconds at the longest,
  // keeps it from running on into the next test.
  while (httpd::WebServer::isStarted("localhost", port) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(fs::exists(storage() + "/dropbox/api/token.txt"));
  sys::Sys::setUrlOpener(previous);
  // The report is shared by the whole program and would otherwise stay installed after this test's
  // view is gone.
  cloud::BaseCloudAPI::setAuthorisationReport(nullptr);
  view->clearProjectView();
}

// The outcome of an authorisation takes the place of the alert that says
// the browser is waiting, whether the user left that alert up or closed it
// with Escape: a code the token endpoint refuses, an answer of another
// state, and a link made are all said in the window.
TEST_F(CloudViewTest, TheOutcomeOfAnAuthorisationReplacesTheWaitingAlert) {
  view::installCloudReports();
  const std::string secret = fake.clientSecret;
  const std::string notMade = "Cloud storage / The link to Dropbox was not made: ";
  struct Case {
    std::string name;
    std::string secret;
    bool ownState;
    std::string alert;
  };
  const Case cases[] = {
      {"refused exchange", "another-secret", true,
       notMade + "the service refused to exchange the authorisation code for a token (invalid_grant: client). "
                 "Nothing was stored; try again."},
      {"another state", secret, false,
       notMade + "the browser came back with an answer that does not belong to this authorisation. Nothing was "
                 "stored; try again."},
      {"link made", secret, true, "Cloud storage / The link to Dropbox was made. Try the action again."},
  };
  // This opener does nothing. It is set to get hold of the previous one, which is put back after
  // the last round.
  auto previousOpener = sys::Sys::setUrlOpener([](const std::string&) {});
  for (bool escape : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (escape ? ", after Escape" : ", the alert up"));
      // The round before may have left another secret in the fake, so each round starts from the
      // right one. The case's own secret is set later, once consent has been given, and so affects
      // just the token exchange.
      fake.clientSecret = secret;
      int port = withoutToken();
      std::vector<std::string> opened;
      // The list belongs to this round, so the opener that refers to it is replaced in every
      // round.
      sys::Sys::setUrlOpener([&](const std::string& url) { opened.push_back(url); });
      buildOnCloudTab();
      clickAndWait(widgets(view).button("btnCloudDownload"));
      ASSERT_EQ(alertText().rfind("Cloud storage / The cloud service's authorisation page has opened", 0), 0u)
          << alertText();
      if (escape) {
        press(nme::ui::Keyboard::ESCAPE);
        ASSERT_EQ(alertText(), "");
      }
      ASSERT_EQ(opened.size(), 1u);
      // Has the usual length of 32 characters, so the answer differs from a proper one in its
      // value and not in its form.
      if (!c.ownState) fake.stateBack = std::string(32, '0');
      // Plays the user's consent on the service's page and returns the address the browser would
      // be sent back to.
      std::string back = fake.allow(opened[0]);
      fake.stateBack.reset();
      fake.clientSecret = c.secret;
      ASSERT_EQ(back.rfind("http://localhost:" + std::to_string(port) + "/serverscript/oauth.lua?", 0), 0u) << back;
      net::Http::requestUrl("http://127.0.0.1" + back.substr(std::string("http://localhost").size()));
      // The alert that is still waiting begins with "Cloud storage / The cloud", so the loop looks
      // for "The link" and does not stop at just any text.
      for (int i = 0; i < 3000 && alertText().rfind("Cloud storage / The link", 0) != 0; ++i) {
        app.stepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(alertText(), c.alert);
      closeAlert();
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // The next round starts a server of its own, so this one has to be gone first.
      while (httpd::WebServer::isStarted("localhost", port) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      view->clearProjectView();
    }
  fake.clientSecret = secret;
  sys::Sys::setUrlOpener(previousOpener);
  cloud::BaseCloudAPI::setAuthorisationReport(nullptr);
}

// A provider whose token refresh can start a new authorisation: the local
// server it may have begun on its own port ends with the test.
class AuthorisingViewTest : public CloudViewTest {
 protected:
  // Runs before the base class removes the settings. The stop is followed by a wait of up to 10
  // seconds, because the server may take a while to end.
  ~AuthorisingViewTest() override {
    httpd::WebServer::stop(cloud::BaseCloudAPI::LOOPBACK_HOST, port);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (httpd::WebServer::isStarted(cloud::BaseCloudAPI::LOOPBACK_HOST, port) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // Set before the constructors of the derived fixtures run, as they write it into the settings.
  int port = qntest::freePort();
};

// The same road through the Google Drive provider: upload, overwrite,
// compare, and fetch into a new item, against its own fake.
class GoogleDriveViewTest : public AuthorisingViewTest {
 protected:
  // The base constructor has already set up Dropbox. Writing cloud.conf again replaces those
  // settings as a whole, and the provider number is changed to 1 in both the table and the record.
  GoogleDriveViewTest() {
    writePrivate(storage() + "/cloud.conf", "googledrive.client_id=" + drive.clientId + "\ngoogledrive.client_secret=" +
                                                drive.clientSecret + "\ngoogledrive.api_host=" + drive.url() +
                                                "\ngoogledrive.accounts_host=" + drive.url() +
                                                "\nredirect_port=" + std::to_string(port) + "\n");
    writePrivate(storage() + "/googledrive/api/token.txt",
                 "accessToken=" + drive.validToken + "\nexpires=3599\nrefreshToken=" + drive.refreshToken);
    connection()->request("UPDATE ProjectConfiguration SET defaultCloudSystemId = 1");
    record.set("defaultCloudSystemId", 1);
  }
  ~GoogleDriveViewTest() override { fs::remove_all(storage() + "/googledrive"); }
  qntest::FakeGoogleDrive drive;
};

TEST_F(GoogleDriveViewTest, UploadsOverwritesComparesAndFetches) {
  std::string lib = drive.addFolder("lib");
  std::string util = drive.addFile("util.lua", "return {}\n", {lib});
  int id = addFile("main", "lua", -1, "print('hello')\n");
  buildOnCloudTab();

  uploadSelected("main.lua");
  EXPECT_EQ(alertText(), "");
  auto sent = drive.byTitle("main.lua");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->content, "print('hello')\n");
  ASSERT_FALSE(link(id).isNull());
  EXPECT_EQ(link(id).get("cloudKey").toString(), sent->id);
  EXPECT_EQ(link(id).get("cloudId").asInt(), 1);

  // A linked file is written over in place.
  connection()->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
                        {std::string("print('changed')\n"), id});
  // main.lua is still selected from the first upload. As it now has a link, this click sends it
  // straight away, with no picker in between.
  clickAndWait(widgets(view).button("btnCloudUpload"));
  EXPECT_EQ(alertText(), "");
  EXPECT_EQ(drive.entry(sent->id)->content, "print('changed')\n");
  // The changed text was sent to the existing file's id, once, so no second file of the same title
  // had to be made.
  EXPECT_EQ(drive.calls("/upload/drive/v2/files/" + sent->id).size(), 1u);

  clickAndWait(widgets(view).button("btnCloudDiff"));
  auto w = diffWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->tf2->get_text().find("print('changed')"), std::string::npos);
  w->destroy();

  select("main.lua");  // back to nothing selected
  downloadNew({"lib", "util.lua"});
  EXPECT_EQ(alertText(), "");
  int fetched = idOf("util");
  ASSERT_GT(fetched, 0);
  EXPECT_EQ(contentOf(fetched), "return {}\n");
  EXPECT_EQ(link(fetched).get("cloudKey").toString(), util);
  // "return {}" and its line end make 10 bytes.
  EXPECT_EQ(link(fetched).get("cloudSize").asInt(), 10);
  // Every call checked its token first, and none was refused.
  EXPECT_GE(drive.calls("tokeninfo").size(), 4u);
  EXPECT_TRUE(drive.calls("/o/oauth2/token").empty());
}

TEST_F(GoogleDriveViewTest, ARefusedRefreshInTheBackgroundOpensANewAuthorisationFromTheMainThread) {
  std::string token = storage() + "/googledrive/api/token.txt";
  // The access token has run out and the refresh token is one the fake refuses, so a new
  // authorisation is the way left.
  writePrivate(token, "accessToken=" + drive.expiredToken + "\nexpires=3599\nrefreshToken=1//revoked");
  std::vector<bool> openedOnMain;
  // Notes the thread of every call, since the refusal is met in a background job while the browser
  // has to be opened from the main thread.
  auto previous = sys::Sys::setUrlOpener([&openedOnMain](const std::string&) { openedOnMain.push_back(rt::isMainThread()); });
  buildOnCloudTab();
  clickAndWait(widgets(view).button("btnCloudDownload"));  // the listing runs in the background job
  // Gives the main thread frames in which to open the page, before the previous opener is put
  // back.
  app.stepFrames(2);
  sys::Sys::setUrlOpener(previous);
  EXPECT_FALSE(fs::exists(token));
  EXPECT_EQ(drive.calls("/o/oauth2/token").size(), 1u);
  // Compares the whole list, so a second opening would fail the test just as one from a background
  // thread would.
  EXPECT_EQ(openedOnMain, std::vector<bool>{true});
}

// The same road through the OneDrive provider: its listing, its multipart
// upload, its content replacement and its redirected, ranged downloads.
class OneDriveViewTest : public AuthorisingViewTest {
 protected:
  OneDriveViewTest() {
    // The base class cleans up after Dropbox alone, so this provider's own directory is cleared
    // here and again in the destructor.
    fs::remove_all(storage() + "/onedrive");
    writePrivate(storage() + "/cloud.conf", "onedrive.client_id=" + onedrive.clientId + "\nonedrive.client_secret=" +
                                                onedrive.clientSecret + "\nonedrive.api_host=" + onedrive.apiUrl() +
                                                "\nonedrive.login_host=" + onedrive.loginUrl() +
                                                "\nredirect_port=" + std::to_string(port) + "\n");
    writePrivate(storage() + "/onedrive/api/token.txt", "accessToken=" + onedrive.accessToken() + "\nexpires=3600");
    connection()->request("UPDATE ProjectConfiguration SET defaultCloudSystemId = 2");
    record.set("defaultCloudSystemId", 2);
  }
  ~OneDriveViewTest() override { fs::remove_all(storage() + "/onedrive"); }
  qntest::FakeOneDrive onedrive;
};

TEST_F(OneDriveViewTest, UploadsUpdatesDownloadsAndCompares) {
  // Ten bytes more than one range, so the download of this file takes two.
  const std::string big = pattern(C + 10, 7);
  onedrive.addFolder("/src");
  onedrive.addFile("/src/notes.txt", "cloud notes\n");
  onedrive.addFile("/big.bin", big);
  onedrive.addFile("/changed.lua", "print('same')\n");
  int main = addFile("main", "lua", -1, "print('hello')\n");
  int changed = addFile("changed", "lua", -1, "print('same')\r\n");
  buildOnCloudTab();
  ASSERT_TRUE(view->linkProjectToCloudFileIfNotExists(changed, onedrive.idOf("/changed.lua")));

  uploadSelected("main.lua");
  EXPECT_EQ(alertText(), "");
  EXPECT_EQ(onedrive.contentOf("/main.lua"), "print('hello')\n");
  ASSERT_FALSE(link(main).isNull());
  EXPECT_EQ(link(main).get("cloudKey").toString(), onedrive.idOf("/main.lua"));
  EXPECT_EQ(link(main).get("cloudId").asInt(), 2);

  // Linked: written over in place.
  connection()->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
                        {std::string("print('again')\n"), main});
  clickAndWait(widgets(view).button("btnCloudUpload"));
  EXPECT_EQ(alertText(), "");
  EXPECT_EQ(onedrive.contentOf("/main.lua"), "print('again')\n");
  // Clears the selection, as the picker for new files opens when nothing is selected.
  select("main.lua");

  downloadNew({"src", "notes.txt"});
  EXPECT_EQ(alertText(), "");
  EXPECT_EQ(contentOf(idOf("notes")), "cloud notes\n");
  // Larger than one range: fetched range by range through the redirect.
  downloadNew({"big.bin"});
  EXPECT_EQ(alertText(), "");
  EXPECT_EQ(contentOf(idOf("big")), big);
  EXPECT_EQ(link(idOf("big")).get("cloudDownloadProgress").asInt(), static_cast<int>(big.size()));
  // The redirect leads to another host, and the access token must not be sent along to it.
  EXPECT_FALSE(onedrive.tokensSeenByContent());

  select("changed.lua");
  clickAndWait(widgets(view).button("btnCloudDiff"));
  auto w = diffWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->tf1Label->get_text(), "changed.lua");
  // The local copy differs from the cloud's in its line end alone, and the cloud side still shows
  // that end as a mark.
  EXPECT_NE(w->tf2->get_text().find("print('same')\xC2\xB6"), std::string::npos) << w->tf2->get_text();
  w->destroy();
}

TEST_F(OneDriveViewTest, ARefusedRefreshInTheBackgroundOpensANewAuthorisationFromTheMainThread) {
  std::string token = storage() + "/onedrive/api/token.txt";
  writePrivate(token, "accessToken=" + onedrive.expiredToken + "\nexpires=3600\nrefreshToken=M.C105_BAY.revoked-elsewhere");
  std::vector<bool> openedOnMain;
  auto previous = sys::Sys::setUrlOpener([&openedOnMain](const std::string&) { openedOnMain.push_back(rt::isMainThread()); });
  buildOnCloudTab();
  clickAndWait(widgets(view).button("btnCloudDownload"));  // the listing runs in the background job
  app.stepFrames(2);
  sys::Sys::setUrlOpener(previous);
  EXPECT_FALSE(fs::exists(token));
  auto sent = onedrive.api().exchanges();
  // One request to the token endpoint: a refused refresh is not tried again before the new
  // authorisation starts.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const qntest::HttpExchange& e) { return e.path == "/oauth20_token.srf"; }),
            1);
  EXPECT_EQ(openedOnMain, std::vector<bool>{true});
}
}  // namespace

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud/CloudItemNode.h"
#include "cloud/CloudOneDriveAPI.h"
#include "cloud/FakeOneDrive.h"
#include "httpd/WebServer.h"
#include "net/Http.h"
#include "oauth/Client.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/RefreshToken.h"
#include "rt/Bytes.h"
#include "rt/Record.h"
#include "support/TestUtil.h"
#include "sys/Sys.h"

namespace {

using qntest::freePort;

namespace fs = std::filesystem;
using cloud::CloudItemNode;
using cloud::CloudOneDriveAPI;

std::string storage() { return std::getenv("QN_STORAGE_DIR"); }
std::string tokenPath() { return storage() + "/onedrive/api/token.txt"; }

void writeFile(const std::string& path, const std::string& text, fs::perms perms) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<absent>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::shared_ptr<rt::Bytes> bytes(const std::string& s) {
  return std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::string text(const std::shared_ptr<rt::Bytes>& b) { return b ? std::string(b->data.begin(), b->data.end()) : "<null>"; }

// Until the condition holds (a server stops on its own thread), at most 10 s.
bool eventually(const std::function<bool()>& condition) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The browser's GET: the status, the redirect and the page.
struct Page {
  std::string location, body, failure;
};
Page browse(const std::string& url) {
  net::Http http(url);
  Page p;
  http.onData = [&p](const std::string& body) { p.body = body; };
  http.onError = [&p](const std::string& m) { p.failure = m; };
  http.request(false);
  if (http.responseHeaders && http.responseHeaders->count("Location")) p.location = http.responseHeaders->at("Location");
  return p;
}

std::shared_ptr<CloudItemNode> at(const std::shared_ptr<CloudItemNode>& node, const std::string& id) {
  if (!node || !node->child) return nullptr;
  auto it = node->child->find(id);
  return it == node->child->end() ? nullptr : it->second;
}

class OneDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    clean();
    port = freePort();
    // The browser: what the program opens is recorded, never shown.
    previous = sys::Sys::setUrlOpener([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    httpd::WebServer::stop(cloud::BaseCloudAPI::LOOPBACK_HOST, port);
    eventually([this] { return !serverUp(); });
    sys::Sys::setUrlOpener(previous);
    clean();
  }
  static void clean() {
    fs::remove_all(storage() + "/onedrive");
    fs::remove(storage() + "/cloud.conf");
  }
  bool serverUp() const { return httpd::WebServer::isStarted(cloud::BaseCloudAPI::LOOPBACK_HOST, port); }

  void configure(const std::string& apiHost = "") {
    writeFile(storage() + "/cloud.conf",
              "onedrive.client_id=" + fake.clientId + "\nonedrive.client_secret=" + fake.clientSecret +
                  "\nonedrive.api_host=" + (apiHost.empty() ? fake.apiUrl() : apiHost) +
                  "\nonedrive.login_host=" + fake.loginUrl() + "\nredirect_port=" + std::to_string(port) + "\n",
              fs::perms::owner_read | fs::perms::owner_write);
  }
  void authorise(const std::string& access, const std::string& refresh = "") {
    writeFile(tokenPath(), "accessToken=" + access + "\nexpires=3600" + (refresh.empty() ? "" : "\nrefreshToken=" + refresh),
              fs::perms::owner_read | fs::perms::owner_write);
  }
  static std::string tokenOf(const std::shared_ptr<oauth::Client>& c) {
    return c && c->accessToken ? c->accessToken->token.value_or("<null>") : "<no client>";
  }

  qntest::FakeOneDrive fake;
  int port = 0;
  std::vector<std::string> opened;
  sys::Sys::UrlOpener previous;
};

TEST_F(OneDrive, WithoutSettingsOrTokenNothingIsSent) {
  CloudOneDriveAPI plain;
  EXPECT_FALSE(plain.isConfigured());
  EXPECT_EQ(plain.token_uri, "https://login.live.com/oauth20_token.srf");
  EXPECT_EQ(plain.auth_uri, "https://login.live.com/oauth20_authorize.srf");
  EXPECT_EQ(plain.apiHost, "https://api.onedrive.com");
  EXPECT_EQ(plain.permission_scope, "wl.signin wl.basic wl.offline_access wl.skydrive wl.skydrive_update");
  EXPECT_EQ(plain.apiStoragePath, plain.storagePath + "/onedrive/api/");
  EXPECT_EQ(qntest::errorOf([&] { plain.obtainKey(); }).rfind("OneDrive is not configured: set onedrive.client_id", 0),
            0u);

  configure();
  CloudOneDriveAPI api;
  EXPECT_TRUE(api.isConfigured());
  EXPECT_FALSE(api.isKeyObtained());
  EXPECT_FALSE(api.getAuthClient());
  EXPECT_TRUE(api.requestJSON(fake.apiUrl() + "/v1.0/drives/me", false, rt::Dynamic()).isNull());
  auto root = api.buildItemTree(nullptr);
  EXPECT_TRUE(root->child && root->child->empty() && root->item.isNull());
  auto folder = std::make_shared<CloudItemNode>(root, rt::makeRecord({{"id", rt::Dynamic(fake.ROOT_ID)}}), true);
  EXPECT_TRUE(api.insertFile(folder, "a.lua", "text/plain", bytes("x"), nullptr).isNull());
  EXPECT_TRUE(api.updateFile("A!1", "text/plain", bytes("x"), nullptr).isNull());
  EXPECT_FALSE(api.downloadFile("A!1", rt::Dynamic(), nullptr));
  EXPECT_TRUE(api.getFileInfo("A!1", nullptr).isNull());
  EXPECT_EQ(fake.api().count(), 0u);
}

TEST_F(OneDrive, TheTokenIsCheckedOnlyWhenItCanBeRefreshed) {
  configure();
  CloudOneDriveAPI api;
  // No refresh token: the stored token is used as it is, unasked.
  authorise(fake.accessToken());
  auto client = api.getAuthClient();
  EXPECT_EQ(tokenOf(client), fake.accessToken());
  EXPECT_FALSE(client->refreshToken);
  EXPECT_FALSE(client->customContentType);
  EXPECT_EQ(fake.api().count(), 0u);

  // With one, the drive endpoint is asked, the token in the header only.
  authorise(fake.accessToken(), fake.refreshToken());
  std::string before = readFile(tokenPath());
  client = api.getAuthClient();
  EXPECT_EQ(tokenOf(client), fake.accessToken());
  ASSERT_TRUE(client->refreshToken);
  EXPECT_EQ(client->refreshToken->token.value_or(""), fake.refreshToken());
  ASSERT_EQ(fake.api().count(), 1u);
  qntest::HttpExchange check = fake.api().last();
  EXPECT_EQ(check.path, "/v1.0/drives/me");
  EXPECT_EQ(check.header("authorization"), "Bearer " + fake.accessToken());
  EXPECT_EQ(check.target.find(fake.accessToken()), std::string::npos) << check.target;
  EXPECT_EQ(readFile(tokenPath()), before);
  EXPECT_EQ(fake.refreshes(), 0);

  // A check that gets no answer leaves the token as it is.
  configure("http://127.0.0.1:1");
  CloudOneDriveAPI unreachable;
  EXPECT_EQ(tokenOf(unreachable.getAuthClient()), fake.accessToken());
  EXPECT_EQ(fake.refreshes(), 0);
  EXPECT_EQ(readFile(tokenPath()), before);
}

TEST_F(OneDrive, AnExpiredTokenIsRefreshedAndTheFileRewritten) {
  configure();
  authorise(fake.expiredToken, fake.refreshToken());
  CloudOneDriveAPI api;
  std::string spent = fake.refreshToken();
  auto client = api.getAuthClient();
  ASSERT_EQ(fake.refreshes(), 1);
  EXPECT_EQ(tokenOf(client), fake.accessToken());
  // The service rotates refresh tokens: the new one is kept, the spent one gone.
  EXPECT_NE(fake.refreshToken(), spent);
  EXPECT_EQ(readFile(tokenPath()),
            "accessToken=" + fake.accessToken() + "\nexpires=3600\nrefreshToken=" + fake.refreshToken());
  std::vector<qntest::HttpExchange> sent = fake.api().exchanges();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].path, "/oauth20_token.srf");
  auto form = sent[1].fields();
  EXPECT_EQ(form["grant_type"], "refresh_token");
  EXPECT_EQ(form["refresh_token"], spent);
  EXPECT_FALSE(sent[1].has("authorization"));

  // The rewritten file is good as it stands.
  EXPECT_EQ(tokenOf(api.getAuthClient()), fake.accessToken());
  EXPECT_EQ(fake.refreshes(), 1);
  auto root = api.buildItemTree(nullptr);
  EXPECT_EQ(root->child->size(), 0u);
  EXPECT_EQ(api.getItemKey(root->item).value_or(""), fake.ROOT_ID);
}

TEST_F(OneDrive, TheAuthorisationFlowStoresATokenThatWorks) {
  fake.addFile("/a.txt", "a");
  configure();
  CloudOneDriveAPI api;
  api.obtainKey();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(serverUp());
  const std::string& url = opened[0];
  std::string start = fake.loginUrl() + "/oauth20_authorize.srf?response_type=code&client_id=" + fake.clientId +
                      "&redirect_uri=http%3A%2F%2Flocalhost%3A" + std::to_string(port) +
                      "%2Fserverscript%2Foauth.lua&scope=wl.signin%20wl.basic%20wl.offline_access%20wl.skydrive%20"
                      "wl.skydrive_update&state=";
  ASSERT_EQ(url.rfind(start, 0), 0u) << url;
  EXPECT_EQ(url.substr(start.size() + 32, 20), "&response_type=code&") << url;
  EXPECT_EQ(url.find("display="), std::string::npos) << url;
  EXPECT_NE(url.find("&code_challenge_method=S256"), std::string::npos) << url;

  Page service = browse(url);
  ASSERT_FALSE(service.location.empty()) << service.failure;
  EXPECT_EQ(fake.lastScope(), CloudOneDriveAPI::PERMISSION_SCOPE);
  Page done = browse(service.location);
  EXPECT_EQ(done.body, "<html><body><h2>Link to cloud created!</h2></body></html>") << done.failure;
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  EXPECT_EQ(readFile(tokenPath()), "accessToken=" + fake.accessToken() + "\nexpires=3600\nrefreshToken=" +
                                       fake.refreshToken());
  EXPECT_EQ(fs::status(tokenPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(api.isKeyObtained());
  EXPECT_EQ(api.buildItemTree(nullptr)->child->size(), 1u);
}

TEST_F(OneDrive, ARefusedRefreshDeletesTheFileAndAuthorisesAgain) {
  // Without the application's credentials nothing is refreshed or lost.
  writeFile(storage() + "/cloud.conf", "onedrive.api_host=" + fake.apiUrl() + "\nonedrive.login_host=" + fake.loginUrl(),
            fs::perms::owner_read | fs::perms::owner_write);
  authorise(fake.expiredToken, fake.refreshToken());
  EXPECT_EQ(tokenOf(CloudOneDriveAPI().getAuthClient()), fake.expiredToken);
  EXPECT_TRUE(fs::exists(tokenPath()));
  EXPECT_EQ(fake.api().count(), 1u);

  configure();
  fake.revokeRefreshToken();
  CloudOneDriveAPI api;
  EXPECT_FALSE(api.getAuthClient());
  EXPECT_FALSE(fs::exists(tokenPath()));
  EXPECT_FALSE(api.isKeyObtained());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind(api.auth_uri + "?", 0), 0u) << opened[0];
  EXPECT_TRUE(serverUp());
  // Without a file nothing more is sent, and every operation says why it
  // has nothing, instead of passing for an empty or missing cloud.
  std::size_t sent = fake.api().count();
  std::vector<std::string> said;
  auto into = [&said](const std::string& m) { said.push_back(m); };
  EXPECT_TRUE(api.getFileInfo(fake.ROOT_ID, into).isNull());
  EXPECT_FALSE(api.downloadFile(fake.ROOT_ID, rt::Dynamic(), into));
  EXPECT_TRUE(api.buildItemTree(into)->child->empty());
  EXPECT_EQ(fake.api().count(), sent);
  ASSERT_EQ(said.size(), 3u);
  for (const std::string& m : said)
    EXPECT_EQ(m.rfind("OneDrive refused the stored authorisation: it was dropped, and the browser was opened", 0), 0u)
        << m;
}

TEST_F(OneDrive, AFailingServiceIsSaidAsSuchNotAsAnEmptyCloud) {
  std::vector<std::string> warnings;
  auto warn = [&warnings](const std::string& m) { warnings.push_back(m); };
  // No service at all on the API's address.
  configure("http://127.0.0.1:" + std::to_string(freePort()));
  authorise("token");
  EXPECT_TRUE(CloudOneDriveAPI().buildItemTree(warn)->child->empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("The OneDrive listing failed: ", 0), 0u) << warnings[0];
  // The service answers the first page with an error.
  warnings.clear();
  configure();
  authorise("not-a-token-the-service-knows");
  EXPECT_TRUE(CloudOneDriveAPI().buildItemTree(warn)->child->empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("The OneDrive listing failed: ", 0), 0u) << warnings[0];
}

TEST_F(OneDrive, TheWholeTreeOverSeveralPagesInAnyOrder) {
  std::string src = fake.addFolder("/Src");
  std::string lib = fake.addFolder("/Src/lib");
  std::string x = fake.addFile("/Src/lib/x.lua", "xx");
  std::string a = fake.addFile("/Src/archive.tar.gz", "zipped");
  std::string readme = fake.addFile("/README", "read me");
  fake.addFile("/Lost/gone.txt", "its folder was never listed");
  configure();
  authorise(fake.accessToken());
  for (bool backwards : {false, true}) {
    fake.listBackwards = backwards;
    std::size_t before = fake.api().count();
    CloudOneDriveAPI api;
    std::vector<std::string> warnings;
    auto root = api.buildItemTree([&](const std::string& w) { warnings.push_back(w); });
    // Seven entries, two a page: every continuation was followed.
    EXPECT_EQ(fake.api().count() - before, 4u) << backwards;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(api.getItemKey(root->item).value_or(""), fake.ROOT_ID);
    ASSERT_EQ(root->child->size(), 2u) << backwards;
    auto srcNode = at(root, src);
    auto libNode = at(srcNode, lib);
    auto xNode = at(libNode, x);
    ASSERT_TRUE(srcNode && libNode && xNode && at(srcNode, a) && at(root, readme)) << backwards;
    EXPECT_EQ(srcNode->child->size(), 2u);
    EXPECT_EQ(xNode->get_parent(), libNode);
    EXPECT_EQ(libNode->get_parent(), srcNode);
    EXPECT_TRUE(api.isFolder(libNode));
    EXPECT_FALSE(api.isFolder(xNode));
    EXPECT_EQ(fake.api().last().target, "/v1.0/drive/root/view.delta?token=page-6");
  }
}

TEST_F(OneDrive, AContinuationToAnotherOriginIsNotFollowed) {
  fake.addFile("/a.txt", "a");
  fake.addFile("/b.txt", "b");
  fake.nextLinkOrigin = fake.contentUrl();
  configure();
  authorise(fake.accessToken());
  CloudOneDriveAPI api;
  std::vector<std::string> warnings;
  auto root = api.buildItemTree([&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(fake.api().count(), 1u);
  EXPECT_EQ(fake.content().count(), 0u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Some files may be missing"), std::string::npos);
  EXPECT_EQ(root->child->size(), 1u);  // the first page: the root and a.txt
}

TEST_F(OneDrive, ItemRecordsAndDescriptions) {
  CloudOneDriveAPI api;
  rt::Dynamic file = rt::makeRecord(
      {{"id", rt::Dynamic("X!7")},
       {"name", rt::Dynamic("<img src=x onerror=alert(1)>.tar.gz")},
       {"size", rt::Dynamic(3000000000.0)},
       {"file", rt::makeRecord({{"mimeType", rt::Dynamic("application/gzip")}})},
       {"lastModifiedDateTime", rt::Dynamic("2026-12-01T10:00:05Z")},
       {"fileSystemInfo", rt::makeRecord({{"createdDateTime", rt::Dynamic("2026-11-30T09:00:00Z")}})},
       {"lastModifiedBy", rt::makeRecord({{"user", rt::makeRecord({{"displayName", rt::Dynamic("Bob & Co")}})}})}});
  EXPECT_EQ(api.getItemKey(file).value_or(""), "X!7");
  EXPECT_EQ(api.getItemFileExtension(file).value_or("<null>"), "gz");
  EXPECT_EQ(api.getItemContentType(file).value_or("<null>"), "application/gzip");
  // Sizes beyond 2 GiB stay whole.
  EXPECT_EQ(api.getItemSize(file).value_or(-1), 3000000000LL);
  EXPECT_EQ(api.getItemModifiedDate(file).value_or(""), "2026-12-01T10:00:05Z");
  auto node = std::make_shared<CloudItemNode>(nullptr, file, false);
  EXPECT_EQ(api.getFileDescription(node).value_or(""),
            "<b>Title:</b> &lt;img src=x onerror=alert(1)&gt;.tar.gz<br/><b>File extension:</b> gz<br/>"
            "<b>Mime type:</b> application/gzip<br/><b>File size:</b> 3000000000<br/>"
            "<b>Created date:</b> 2026-11-30T09:00:00Z<br/><b>Last modifying user name:</b> Bob &amp; Co<br/>"
            "<b>Modified date:</b> 2026-12-01T10:00:05Z<br/><b>Owner name:</b> unknown");

  rt::Dynamic folder = rt::makeRecord({{"id", rt::Dynamic("X!8")}, {"name", rt::Dynamic("Src")},
                                       {"folder", rt::makeRecord({{"childCount", rt::Dynamic(0)}})}});
  EXPECT_FALSE(api.getItemFileExtension(folder));
  EXPECT_FALSE(api.getItemSize(folder));
  EXPECT_FALSE(api.getItemContentType(folder));
  EXPECT_EQ(api.getFileDescription(std::make_shared<CloudItemNode>(nullptr, folder, true)).value_or(""),
            "<b>Title:</b> Src<br/><b>File extension:</b> null<br/><b>Mime type:</b> null<br/><b>File size:</b> "
            "null<br/><b>Created date:</b> unknown<br/><b>Last modifying user name:</b> unknown<br/><b>Modified "
            "date:</b> null<br/><b>Owner name:</b> unknown");
  rt::Dynamic plain = rt::makeRecord({{"name", rt::Dynamic("Makefile")}, {"file", rt::makeRecord()},
                                      {"size", rt::Dynamic("12x")}});
  EXPECT_EQ(api.getItemFileExtension(plain).value_or("<null>"), "");
  EXPECT_EQ(api.getItemSize(plain).value_or(-1), 12);
  EXPECT_FALSE(api.getItemKey(rt::Dynamic()));
  EXPECT_EQ(qntest::errorOf([&] { api.getFileDescription(std::make_shared<CloudItemNode>()); }),
            "Null Object Reference");

  EXPECT_FALSE(api.getJSONErrorDescription(rt::makeRecord({{"value", rt::Dynamic(1)}})));
  EXPECT_FALSE(api.getJSONErrorDescription(rt::makeRecord({{"error", rt::Dynamic(false)}})));
  EXPECT_EQ(api.getJSONErrorDescription(rt::makeRecord(
                                            {{"error", rt::makeRecord({{"code", rt::Dynamic("x")},
                                                                       {"message", rt::Dynamic("y")}})}}))
                .value_or(""),
            "Code: x\nMessage: y");
}

TEST_F(OneDrive, UploadsUpdatesDownloadsAndMetadata) {
  std::string proj = fake.addFolder("/Proj");
  std::string main = fake.addFile("/Proj/main.lua", "0123456789");
  configure();
  authorise(fake.accessToken());
  CloudOneDriveAPI api;
  auto root = api.buildItemTree(nullptr);
  auto projNode = at(root, proj);
  ASSERT_TRUE(projNode);

  // Content that holds what a fixed boundary would be, and a name beyond
  // ASCII, arrive whole.
  const std::string name = "caf\xC3\xA9 & co.lua";
  const std::string content = "a\r\n--A100x\r\nb\r\n--A100x--";
  rt::Dynamic made = api.insertFile(projNode, name, "text/x-lua", bytes(content), nullptr);
  EXPECT_EQ(api.getItemTitle(made).value_or(""), name);
  EXPECT_EQ(fake.contentOf("/Proj/" + name), content);
  EXPECT_EQ(fake.mimeTypeOf("/Proj/" + name), "text/x-lua");
  qntest::HttpExchange upload = fake.api().last();
  EXPECT_EQ(upload.path, "/v1.0/drive/items/" + rt::StringTools::urlEncode(proj) + "/children");
  std::string type = upload.header("content-type");
  ASSERT_EQ(type.rfind("multipart/related; boundary=\"", 0), 0u) << type;
  std::string boundary = type.substr(29, type.size() - 30);
  EXPECT_EQ(upload.body.rfind("--" + boundary + "\r\nContent-ID: <metadata>\r\nContent-Type: application/json\r\n\r\n"
                              R"({"@name.conflictBehavior":"replace","@content.sourceUrl":"cid:content","file":{},)",
                              0),
            0u)
      << upload.body;
  EXPECT_EQ(upload.body.substr(upload.body.size() - boundary.size() - 6), "\r\n--" + boundary + "--");
  // Empty content, and the same name again replaces in place.
  rt::Dynamic empty = api.insertFile(projNode, "main.lua", "text/x-lua", bytes(""), nullptr);
  EXPECT_EQ(api.getItemKey(empty).value_or(""), main);
  EXPECT_EQ(fake.contentOf("/Proj/main.lua"), "");

  rt::Dynamic updated = api.updateFile(main, "text/x-lua", bytes("changed!"), nullptr);
  EXPECT_EQ(api.getItemKey(updated).value_or(""), main);
  EXPECT_EQ(fake.contentOf("/Proj/main.lua"), "changed!");
  EXPECT_EQ(fake.api().last().method, "PUT");
  EXPECT_EQ(fake.api().last().header("content-type"), "text/x-lua");
  EXPECT_EQ(api.getItemSize(api.getFileInfo(main, nullptr)).value_or(-1), 8);

  // Downloads follow the redirect; the token never leaves the API's origin.
  EXPECT_EQ(text(api.downloadFile(main, rt::Dynamic(), nullptr)), "changed!");
  rt::Dynamic range = rt::makeRecord({{"from", rt::Dynamic(2)}, {"to", rt::Dynamic(5)}});
  EXPECT_EQ(text(api.downloadFile(main, range, nullptr)), "ange");
  EXPECT_EQ(fake.content().last().header("range"), "bytes=2-5");
  EXPECT_FALSE(fake.api().last().has("range"));
  EXPECT_FALSE(fake.tokensSeenByContent());
  fake.downloadsOnApiOrigin = true;
  EXPECT_EQ(text(api.downloadFile(main, range, nullptr)), "ange");
  EXPECT_EQ(fake.api().last().header("authorization"), "Bearer " + fake.accessToken());
  EXPECT_EQ(fake.api().last().header("range"), "bytes=2-5");
  fake.downloadsOnApiOrigin = false;

  struct Refusal {
    std::string key;
    rt::Dynamic range;
    std::string failure;
  };
  const std::vector<Refusal> refusals = {
      {main, rt::makeRecord({{"from", rt::Dynamic(50)}, {"to", rt::Dynamic(60)}}), "Http Error #416"},
      {"5D1B2E3F4A5B6C7D!999", rt::Dynamic(), "Http Error #404"},
      {proj, rt::Dynamic(), "Http Error #404"},
      {"../drives/me", rt::Dynamic(), "Invalid item id"},
      {"x?select=id", rt::Dynamic(), "Invalid item id"},
  };
  for (const Refusal& r : refusals) {
    std::string failure;
    EXPECT_FALSE(api.downloadFile(r.key, r.range, [&](const std::string& m) { failure = m; })) << r.key;
    EXPECT_EQ(failure, r.failure) << r.key;
  }

  // Refusals come back as the service's error, through the callback too.
  std::string failure;
  rt::Dynamic missing = api.getFileInfo("5D1B2E3F4A5B6C7D!999", [&](const std::string& m) { failure = m; });
  EXPECT_EQ(failure, "Http Error #404");
  EXPECT_EQ(api.getJSONErrorDescription(missing).value_or(""), "Code: itemNotFound\nMessage: Item does not exist");
  std::size_t sent = fake.api().count();
  for (const char* bad : {"..", "a/b", "a#b", ""}) {
    failure.clear();
    EXPECT_EQ(api.updateFile(bad, "text/plain", bytes("x"), [&](const std::string& m) { failure = m; }).asRecord()->size(),
              0u);
    EXPECT_EQ(failure, "Invalid item id") << bad;
  }
  EXPECT_EQ(fake.api().count(), sent);
  failure.clear();
  rt::Dynamic intoFile = api.insertFile(at(projNode, main), "x.txt", "text/plain", bytes("x"),
                                        [&](const std::string& m) { failure = m; });
  EXPECT_EQ(failure, "Http Error #400");
  EXPECT_EQ(api.getJSONErrorDescription(intoFile).value_or(""), "Code: invalidRequest\nMessage: The parent is not a folder");
  // A name the service does not take: its JSON is still well formed.
  rt::Dynamic quoted = api.insertFile(projNode, "say \"hi\".lua", "text/plain", bytes("x"), nullptr);
  EXPECT_EQ(api.getJSONErrorDescription(quoted).value_or(""), "Code: invalidRequest\nMessage: Invalid name");
  EXPECT_EQ(qntest::errorOf([&] { api.insertFile(nullptr, "x", "text/plain", bytes("x"), nullptr); }),
            "Null Object Reference");
  EXPECT_EQ(qntest::errorOf([&] { api.insertFile(projNode, "x", "text/plain", nullptr, nullptr); }),
            "Null Object Reference");
}

TEST_F(OneDrive, RefusedTokensAndAnswersThatAreNotObjects) {
  fake.addFile("/a.txt", "a");
  configure();
  authorise(fake.expiredToken);
  CloudOneDriveAPI api;
  EXPECT_TRUE(api.buildItemTree(nullptr)->child->empty());
  rt::Dynamic answer = api.requestJSON(fake.apiUrl() + "/v1.0/drive/root/view.delta", false, rt::Dynamic());
  EXPECT_EQ(api.getJSONErrorDescription(answer).value_or(""), "Code: unauthenticated\nMessage: Authentication failed");
  std::string failure;
  EXPECT_FALSE(api.downloadFile(fake.idOf("/a.txt"), rt::Dynamic(), [&](const std::string& m) { failure = m; }));
  EXPECT_EQ(failure, "Http Error #401");
  failure.clear();
  rt::Dynamic refused = api.updateFile(fake.idOf("/a.txt"), "text/plain", bytes("x"), [&](const std::string& m) { failure = m; });
  EXPECT_EQ(failure, "Http Error #401");
  EXPECT_EQ(api.getJSONErrorDescription(refused).value_or(""), "Code: unauthenticated\nMessage: Authentication failed");

  // Blanks, an array and a failure without a body all read as {}.
  qntest::LoopbackHttpServer odd([](const qntest::HttpExchange& ex) {
    if (ex.path == "/blank") return qntest::HttpAnswer(200, "  \n ");
    if (ex.path == "/array") return qntest::HttpAnswer(200, "[1,2]");
    return qntest::HttpAnswer(500, "");
  });
  for (const char* path : {"/blank", "/array", "/empty"}) {
    rt::Dynamic v = api.requestJSON(odd.url(path), false, rt::Dynamic());
    ASSERT_TRUE(v.isRecord()) << path;
    EXPECT_EQ(v.asRecord()->size(), 0u) << path;
  }
}

}  // namespace

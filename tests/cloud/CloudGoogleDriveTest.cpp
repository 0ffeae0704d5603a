#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/BaseCloudAPI.h"
#include "cloud/CloudGoogleDriveAPI.h"
#include "cloud/CloudItemNode.h"
#include "cloud/FakeGoogleDrive.h"
#include "oauth/Client.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/RefreshToken.h"
#include "rt/Bytes.h"
#include "rt/Json.h"
#include "rt/Record.h"
#include "httpd/WebServer.h"
#include "net/Http.h"
#include "support/TestUtil.h"
#include "sys/Sys.h"

namespace {

using qntest::freePort;

namespace fs = std::filesystem;
using cloud::CloudGoogleDriveAPI;
using cloud::CloudItemNode;
using qntest::FakeGoogleDrive;

std::string storage() { return std::getenv("QN_STORAGE_DIR"); }
std::string tokenPath() { return storage() + "/googledrive/api/token.txt"; }

void writeFile(const std::string& path, const std::string& text, fs::perms perms) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::shared_ptr<rt::Bytes> bytes(const std::string& s) {
  return std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::string text(const std::shared_ptr<rt::Bytes>& b) { return b ? std::string(b->data.begin(), b->data.end()) : "<null>"; }

rt::Dynamic range(int from, int to) { return rt::makeRecord({{"from", rt::Dynamic(from)}, {"to", rt::Dynamic(to)}}); }

class GoogleDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    clean();
    port = freePort();
    // The authorisation's browser step, caught.
    previousOpener_ = sys::Sys::setUrlOpener([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    // An authorisation the test began ends with it.
    httpd::WebServer::stop(cloud::BaseCloudAPI::LOOPBACK_HOST, port);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (httpd::WebServer::isStarted(cloud::BaseCloudAPI::LOOPBACK_HOST, port) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sys::Sys::setUrlOpener(previousOpener_);
    clean();
  }
  static void clean() {
    fs::remove_all(storage() + "/googledrive");
    fs::remove(storage() + "/cloud.conf");
  }

  void configure(fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    writeFile(storage() + "/cloud.conf",
              "googledrive.client_id=" + fake.clientId + "\ngoogledrive.client_secret=" + fake.clientSecret +
                  "\ngoogledrive.api_host=" + fake.url() + "\ngoogledrive.accounts_host=" + fake.url() + "\nredirect_port=" + std::to_string(port) + "\n",
              perms);
  }
  void authorise(const std::string& token, const std::string& refresh = "") {
    writeFile(tokenPath(), "accessToken=" + token + "\nexpires=3599" + (refresh.empty() ? "" : "\nrefreshToken=" + refresh),
              fs::perms::owner_read | fs::perms::owner_write);
  }
  std::function<void(const std::string&)> into(std::vector<std::string>& sink) {
    return [&sink](const std::string& m) { sink.push_back(m); };
  }

  FakeGoogleDrive fake;
  int port = 0;
  std::vector<std::string> opened;

 private:
  sys::Sys::UrlOpener previousOpener_;
};

TEST_F(GoogleDrive, WithoutSettingsOrTokenNothingIsSent) {
  CloudGoogleDriveAPI plain;
  EXPECT_FALSE(plain.isConfigured());
  EXPECT_EQ(plain.token_uri, "https://accounts.google.com/o/oauth2/token");
  EXPECT_EQ(plain.auth_uri, "https://accounts.google.com/o/oauth2/auth");
  EXPECT_EQ(plain.permission_scope, "https://www.googleapis.com/auth/drive");
  EXPECT_EQ(plain.tokeninfo_url, "https://www.googleapis.com/oauth2/v2/tokeninfo");
  EXPECT_EQ(plain.apiStoragePath, plain.storagePath + "/googledrive/api/");
  EXPECT_EQ(qntest::errorOf([&] { plain.obtainKey(); }).rfind("Google Drive is not configured: set googledrive.client_id", 0),
            0u);

  // Secrets that others can read are not taken.
  configure(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  CloudGoogleDriveAPI loose;
  EXPECT_FALSE(loose.isConfigured());
  EXPECT_NE(qntest::errorOf([&] { loose.obtainKey(); }).find("readable by other users"), std::string::npos);

  configure();
  CloudGoogleDriveAPI api;
  EXPECT_TRUE(api.isConfigured());
  EXPECT_EQ(api.token_uri, fake.url() + "/o/oauth2/token");
  EXPECT_FALSE(api.isKeyObtained());
  EXPECT_FALSE(api.getAuthClient());
  std::vector<std::string> called;
  auto root = api.buildItemTree(into(called));
  EXPECT_TRUE(root->child && root->child->empty());
  EXPECT_TRUE(api.insertFile(root, "a.lua", "text/plain", bytes("x"), into(called)).isNull());
  EXPECT_TRUE(api.updateFile("1f1", "text/plain", bytes("x"), into(called)).isNull());
  EXPECT_FALSE(api.downloadFile("1f1", rt::Dynamic(), into(called)));
  EXPECT_TRUE(api.getFileInfo("1f1", into(called)).isNull());
  EXPECT_TRUE(api.requestJSON(fake.url() + "/drive/v2/files", false, std::nullopt).isNull());
  EXPECT_TRUE(called.empty());
  EXPECT_EQ(fake.server().count(), 0u);
}

TEST_F(GoogleDrive, TheWholeTreeOverSeveralPages) {
  std::string src = fake.addFolder("src");
  std::string lib = fake.addFolder("lib", {src});
  std::string x = fake.addFile("x.lua", "xx", {lib});
  std::string a = fake.addFile("a.lua", "print(1)", {src});
  std::string readme = fake.addFile("README", "read me");
  std::string empty = fake.addFile("empty.txt", "");
  std::string both = fake.addFile("both.txt", "b", {lib, src});     // under its first parent only
  std::string unparented = fake.addFolder("loose", {});             // an empty list: the top
  fake.addFile("doc", "", {src}, "application/vnd.google-apps.document");  // no size: left out
  std::string orphanFolder = fake.addFolder("orphan", {"gone"});
  fake.addFile("under-orphan.txt", "o", {orphanFolder});
  FakeGoogleDrive::Entry trashed{"", "old.txt", "text/plain", {FakeGoogleDrive::ROOT_ID}, "o", true};
  fake.add(trashed);
  configure();
  authorise(fake.validToken);
  CloudGoogleDriveAPI api;
  std::vector<std::string> warnings;
  auto root = api.buildItemTree(into(warnings));
  EXPECT_TRUE(warnings.empty());

  // Eleven listed entries in pages of three: four requests, each after the
  // first naming the token of the page before.
  auto lists = fake.calls("/drive/v2/files");
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[0].target, "/drive/v2/files?maxResults=1000&q=trashed%3dfalse");
  EXPECT_EQ(lists[1].query()["pageToken"], "page~3@1");
  EXPECT_EQ(lists[3].query()["pageToken"], "page~9@3");
  EXPECT_EQ(lists[0].header("authorization"), "Bearer " + fake.validToken);

  auto at = [](const std::shared_ptr<CloudItemNode>& node, const std::string& id) -> std::shared_ptr<CloudItemNode> {
    if (!node || !node->child) return nullptr;
    auto it = node->child->find(id);
    return it == node->child->end() ? nullptr : it->second;
  };
  ASSERT_TRUE(root->child);
  EXPECT_EQ(root->child->size(), 4u);  // src, README, empty.txt, loose
  auto srcNode = at(root, src);
  ASSERT_TRUE(srcNode);
  EXPECT_TRUE(api.isFolder(srcNode));
  EXPECT_TRUE(api.isFolder(at(root, unparented)));
  EXPECT_FALSE(api.isFolder(at(root, readme)));
  ASSERT_TRUE(at(root, empty));
  EXPECT_EQ(srcNode->child->size(), 2u);  // lib, a.lua
  EXPECT_TRUE(at(srcNode, a));
  auto libNode = at(srcNode, lib);
  ASSERT_TRUE(libNode);
  EXPECT_EQ(libNode->get_parent(), srcNode);
  EXPECT_EQ(libNode->child->size(), 2u);
  auto xNode = at(libNode, x);
  ASSERT_TRUE(xNode);
  EXPECT_FALSE(xNode->child);
  EXPECT_TRUE(at(libNode, both));

  EXPECT_EQ(api.getItemKey(xNode->item).value_or(""), x);
  EXPECT_EQ(api.getItemTitle(xNode->item).value_or(""), "x.lua");
  EXPECT_EQ(api.getItemFileExtension(xNode->item).value_or("<null>"), "lua");
  EXPECT_EQ(api.getItemContentType(xNode->item).value_or(""), "text/plain");
  EXPECT_EQ(api.getItemSize(xNode->item).value_or(-1), 2);
  EXPECT_EQ(api.getItemSize(at(root, empty)->item).value_or(-1), 0);
  EXPECT_EQ(api.getItemModifiedDate(xNode->item).value_or(""), "2026-12-01T10:00:00.000Z");
  EXPECT_FALSE(api.getItemSize(srcNode->item));
  EXPECT_FALSE(api.getItemKey(rt::Dynamic()));
  EXPECT_EQ(api.getFileDescription(xNode).value_or(""),
            "<b>Title:</b> x.lua<br/><b>Original file name:</b> x.lua<br/><b>File extension:</b> lua<br/>"
            "<b>Mime type:</b> text/plain<br/><b>File size:</b> 2<br/><b>Editable:</b> true<br/>"
            "<b>Created date:</b> 2026-11-30T08:00:00.000Z<br/><b>Last modifying user name:</b> Ada Lovelace<br/>"
            "<b>Modified date:</b> 2026-12-01T10:00:00.000Z<br/><b>Owner names:</b> [Ada Lovelace]");

  // A page that fails leaves the tree incomplete, and says so.
  fake.failListingAt = 2;
  warnings.clear();
  root = api.buildItemTree(into(warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "The cloud listing is incomplete (6 items read): Code: 500\nMessage: Backend Error");
}

TEST_F(GoogleDrive, UploadsAsOneMultipartRequestAndUpdatesInPlace) {
  std::string proj = fake.addFolder("Proj");
  configure();
  authorise(fake.validToken);
  CloudGoogleDriveAPI api;
  auto root = api.buildItemTree(nullptr);
  auto projNode = root->child->at(proj);

  // Content with line ends, NULs and delimiter-like lines arrives whole.
  const std::string content = std::string("line\r\n--\r\n\0\x01\xFF", 13) + "\r\n--end--";
  rt::Dynamic made = api.insertFile(projNode, "say \"hi\" \xC3\xA9.lua", "text/x-lua", bytes(content), nullptr);
  std::string id = api.getItemKey(made).value_or("");
  ASSERT_FALSE(id.empty()) << rt::Json::stringify(made);
  EXPECT_EQ(api.getItemTitle(made).value_or(""), "say \"hi\" \xC3\xA9.lua");
  auto stored = fake.entry(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->content, content);
  EXPECT_EQ(stored->mimeType, "text/x-lua");
  EXPECT_EQ(stored->parents, std::vector<std::string>{proj});

  qntest::HttpExchange up = fake.server().last();
  EXPECT_EQ(up.method, "POST");
  EXPECT_EQ(up.target, "/upload/drive/v2/files?uploadType=multipart");
  std::string type = up.header("content-type");
  ASSERT_EQ(type.rfind("multipart/related; boundary=", 0), 0u);
  std::string boundary = type.substr(28);
  EXPECT_TRUE(std::regex_match(boundary, std::regex("-{26,}[0-9]{4,12}"))) << boundary;
  EXPECT_EQ(boundary.size(), 38u);
  EXPECT_EQ(up.body.rfind("--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{\"parents\":[{", 0), 0u);
  EXPECT_EQ(up.body.substr(up.body.size() - boundary.size() - 6), "\r\n--" + boundary + "--");
  // The metadata holds the parent's whole record, compact.
  std::size_t metaStart = up.body.find("\r\n\r\n") + 4;
  rt::Dynamic meta = rt::Json::parse(up.body.substr(metaStart, up.body.find("\r\n\r\n--", metaStart) - metaStart));
  EXPECT_EQ(meta.get("parents").asArray()->items.at(0).get("title").toString(), "Proj");
  EXPECT_EQ(meta.get("title").toString(), "say \"hi\" \xC3\xA9.lua");

  // No parent: the top of the Drive. No type: the generic one.
  rt::Dynamic top = api.insertFile(nullptr, "top.bin", "", bytes("t"), nullptr);
  EXPECT_EQ(fake.entry(api.getItemKey(top).value_or(""))->parents, std::vector<std::string>{FakeGoogleDrive::ROOT_ID});
  EXPECT_NE(fake.server().last().body.find("{\"parents\":[],\"title\":\"top.bin\"}"), std::string::npos);
  EXPECT_NE(fake.server().last().body.find("Content-Type: application/octet-stream\r\n"), std::string::npos);

  // Two uploads never share a boundary.
  api.insertFile(nullptr, "again.txt", "text/plain", bytes("a"), nullptr);
  EXPECT_NE(fake.server().last().header("content-type"), type);

  rt::Dynamic updated = api.updateFile(id, "text/plain", bytes("changed"), nullptr);
  EXPECT_EQ(api.getItemKey(updated).value_or(""), id);
  EXPECT_EQ(api.getItemSize(updated).value_or(-1), 7);
  EXPECT_EQ(fake.entry(id)->content, "changed");
  qntest::HttpExchange put = fake.server().last();
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.target, "/upload/drive/v2/files/" + id + "?uploadType=media");
  EXPECT_EQ(put.header("content-type"), "text/plain");
  EXPECT_EQ(put.body, "changed");

  // A key the service no longer knows: the callback and the service's error.
  std::vector<std::string> failures;
  rt::Dynamic refused = api.updateFile("1fGone", "text/plain", bytes("x"), into(failures));
  EXPECT_EQ(failures, std::vector<std::string>{"Http Error #404"});
  EXPECT_EQ(api.getJSONErrorDescription(refused).value_or(""), "Code: 404\nMessage: File not found: 1fGone");
}

TEST_F(GoogleDrive, DownloadsWholeAndByRangeAndReadsMetadata) {
  std::string id = fake.addFile("main.lua", "0123456789");
  configure();
  authorise(fake.validToken);
  CloudGoogleDriveAPI api;

  EXPECT_EQ(text(api.downloadFile(id, rt::Dynamic(), nullptr)), "0123456789");
  EXPECT_EQ(fake.server().last().target, "/drive/v2/files/" + id + "?alt=media");
  EXPECT_FALSE(fake.server().last().has("range"));
  EXPECT_EQ(text(api.downloadFile(id, range(0, 3), nullptr)), "0123");
  EXPECT_EQ(fake.server().last().header("range"), "bytes=0-3");
  EXPECT_EQ(text(api.downloadFile(id, range(8, 99), nullptr)), "89");

  struct Refused {
    std::string key;
    rt::Dynamic range;
    std::string failure;
    bool sent;
  };
  const std::vector<Refused> refusals = {
      {id, range(10, 20), "Http Error #416", true},  // past the end
      {"1fGone", rt::Dynamic(), "Http Error #404", true},
      {id, range(5, 2), "Invalid byte range", false},
      {"../../oauth2/v2/tokeninfo", rt::Dynamic(), "Invalid cloud item key: ../../oauth2/v2/tokeninfo", false},
      {id + "?alt=json", rt::Dynamic(), "Invalid cloud item key: " + id + "?alt=json", false},
  };
  for (const Refused& r : refusals) {
    std::size_t before = fake.server().count();
    std::vector<std::string> failures;
    EXPECT_FALSE(api.downloadFile(r.key, r.range, into(failures))) << r.key;
    EXPECT_EQ(failures, std::vector<std::string>{r.failure}) << r.key;
    EXPECT_EQ(fake.server().count() > before, r.sent) << r.key;
  }

  // A redirect is neither followed (the token would go along) nor taken
  // for the content.
  qntest::LoopbackHttpServer elsewhere([](const qntest::HttpExchange&) { return qntest::HttpAnswer(200, "other"); });
  fake.redirectMediaTo = elsewhere.url("/content");
  std::vector<std::string> failures;
  EXPECT_FALSE(api.downloadFile(id, rt::Dynamic(), into(failures)));
  EXPECT_EQ(failures, std::vector<std::string>{"Http Error #302"});
  EXPECT_EQ(elsewhere.count(), 0u);

  rt::Dynamic info = api.getFileInfo(id, nullptr);
  EXPECT_EQ(api.getItemKey(info).value_or(""), id);
  EXPECT_EQ(api.getItemSize(info).value_or(-1), 10);
  EXPECT_EQ(fake.server().last().target, "/drive/v2/files/" + id);
  failures.clear();
  rt::Dynamic missing = api.getFileInfo("1fGone", into(failures));
  EXPECT_EQ(failures, std::vector<std::string>{"Http Error #404"});
  EXPECT_EQ(api.getJSONErrorDescription(missing).value_or(""), "Code: 404\nMessage: File not found: 1fGone");
  failures.clear();
  EXPECT_EQ(api.getJSONErrorDescription(api.getFileInfo("a/b", into(failures))).value_or(""),
            "Code: 400\nMessage: Invalid cloud item key: a/b");
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(GoogleDrive, ATokenWithoutRefreshTokenIsUsedAsItIs) {
  std::string id = fake.addFile("a.txt", "a");
  configure();
  authorise(fake.expiredToken);
  CloudGoogleDriveAPI api;
  auto client = api.getAuthClient();
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->refreshToken);
  EXPECT_EQ(fake.server().count(), 0u);  // no token information asked

  // The service's refusal comes back as the answer, readable.
  std::vector<std::string> failures;
  rt::Dynamic answer = api.getFileInfo(id, into(failures));
  EXPECT_EQ(failures, std::vector<std::string>{"Http Error #401"});
  EXPECT_EQ(api.getJSONErrorDescription(answer).value_or(""), "Code: 401\nMessage: Invalid Credentials");
  EXPECT_TRUE(fake.calls("tokeninfo").empty());
  EXPECT_TRUE(fake.calls("/o/oauth2/token").empty());
  EXPECT_FALSE(api.getJSONErrorDescription(rt::makeRecord()));
  EXPECT_FALSE(api.getJSONErrorDescription(rt::Dynamic()));
  EXPECT_EQ(api.getJSONErrorDescription(rt::makeRecord({{"error", rt::makeRecord({{"code", rt::Dynamic(403)}})}})).value_or(""),
            "Code: 403\nMessage: null");
}

TEST_F(GoogleDrive, AnExpiredTokenIsRefreshedAndTheFileRewritten) {
  std::string id = fake.addFile("a.txt", "content");
  fake.rotateRefreshTokens = true;
  configure();
  authorise(fake.expiredToken, fake.refreshToken);
  CloudGoogleDriveAPI api;

  rt::Dynamic info = api.getFileInfo(id, nullptr);
  EXPECT_EQ(api.getItemKey(info).value_or(""), id);
  auto checks = fake.calls("tokeninfo");
  ASSERT_EQ(checks.size(), 1u);
  // The token goes in the body, never in the address.
  EXPECT_EQ(checks[0].method, "POST");
  EXPECT_EQ(checks[0].target.find("access_token"), std::string::npos);
  EXPECT_EQ(checks[0].fields()["access_token"], fake.expiredToken);
  EXPECT_FALSE(checks[0].has("authorization"));
  auto refreshes = fake.calls("/o/oauth2/token");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].fields()["grant_type"], "refresh_token");
  EXPECT_EQ(refreshes[0].fields()["refresh_token"], "1//refresh-token");
  EXPECT_FALSE(refreshes[0].has("authorization"));
  EXPECT_EQ(fake.server().last().header("authorization"), "Bearer " + fake.currentAccessToken());

  // The new tokens, the rotated refresh token among them, in the file's
  // format and for its owner only.
  EXPECT_EQ(readFile(tokenPath()),
            "accessToken=" + fake.currentAccessToken() + "\nexpires=3599\nrefreshToken=" + fake.currentRefreshToken());
  EXPECT_EQ(fs::status(tokenPath()).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  // Next time the token is good: checked once, not refreshed.
  EXPECT_EQ(text(api.downloadFile(id, rt::Dynamic(), nullptr)), "content");
  EXPECT_EQ(fake.calls("tokeninfo").size(), 2u);
  EXPECT_EQ(fake.calls("/o/oauth2/token").size(), 1u);
}

TEST_F(GoogleDrive, ARefusedRefreshDeletesTheFileAndAuthorisesAgain) {
  std::string id = fake.addFile("a.txt", "content");
  configure();
  authorise(fake.expiredToken, "1//revoked");
  CloudGoogleDriveAPI api;
  std::vector<std::string> failures;
  EXPECT_TRUE(api.getFileInfo("1f1", into(failures)).isNull());
  // The refusal is said, not shown as a missing file.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("Google Drive refused the stored authorisation: it was dropped, and the browser was opened", 0),
            0u)
      << failures[0];
  EXPECT_EQ(fake.calls("/o/oauth2/token").size(), 1u);
  EXPECT_EQ(fake.driveCalls(), 0u);
  EXPECT_FALSE(fs::exists(tokenPath()));
  EXPECT_FALSE(api.isKeyObtained());

  // A new authorisation has begun: the service's page asks for offline
  // access to the whole Drive.
  ASSERT_EQ(opened.size(), 1u);
  const std::string& url = opened[0];
  EXPECT_EQ(url.rfind(fake.url() + "/o/oauth2/auth?response_type=code&client_id=", 0), 0u) << url;
  EXPECT_NE(url.find("&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive"), std::string::npos) << url;
  EXPECT_NE(url.find("&access_type=offline"), std::string::npos) << url;
  EXPECT_TRUE(std::regex_search(url, std::regex("&state=[0-9a-f]{32}"))) << url;
  EXPECT_NE(url.find("&code_challenge_method=S256"), std::string::npos) << url;

  // Without a token file nothing more is sent; the listing says why it is empty.
  std::size_t before = fake.server().count();
  std::vector<std::string> warnings;
  EXPECT_EQ(api.buildItemTree(into(warnings))->child->size(), 0u);
  EXPECT_EQ(fake.server().count(), before);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], failures[0]);

  // The user agrees in the browser; the service sends it back to the local
  // server, whose script stores the new tokens, and the provider works again.
  net::Http page(url);
  page.request(false);
  ASSERT_TRUE(page.responseHeaders);
  std::string back = (*page.responseHeaders)["Location"];
  ASSERT_EQ(back.rfind(api.redirect_url + "?state=", 0), 0u) << back;
  std::string shown;
  net::Http redirect(back);
  redirect.onData = [&shown](const std::string& body) { shown = body; };
  redirect.request(false);
  EXPECT_EQ(shown, "<html><body><h2>Link to cloud created!</h2></body></html>");
  ASSERT_TRUE(api.isKeyObtained());
  EXPECT_EQ(readFile(tokenPath()),
            "accessToken=" + fake.currentAccessToken() + "\nexpires=3599\nrefreshToken=" + fake.currentRefreshToken());
  EXPECT_EQ(api.getItemKey(api.getFileInfo(id, nullptr)).value_or(""), id);
  // Authorised again, nothing is said any more.
  warnings.clear();
  api.buildItemTree(into(warnings));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(GoogleDrive, AFailingServiceIsSaidAsSuchNotAsAnEmptyDrive) {
  std::vector<std::string> warnings;
  // No service at all on the API's address: the token has no refresh, so
  // the listing is the first request.
  writeFile(storage() + "/cloud.conf",
            "googledrive.client_id=" + fake.clientId + "\ngoogledrive.client_secret=" + fake.clientSecret +
                "\ngoogledrive.api_host=http://127.0.0.1:" + std::to_string(freePort()) +
                "\ngoogledrive.accounts_host=" + fake.url() + "\n",
            fs::perms::owner_read | fs::perms::owner_write);
  authorise(fake.validToken);
  EXPECT_TRUE(CloudGoogleDriveAPI().buildItemTree(into(warnings))->child->empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("The Google Drive listing failed: ", 0), 0u) << warnings[0];
  // An empty Drive is no failure.
  warnings.clear();
  configure();
  EXPECT_TRUE(CloudGoogleDriveAPI().buildItemTree(into(warnings))->child->empty());
  EXPECT_TRUE(warnings.empty()) << warnings[0];
}

TEST_F(GoogleDrive, DescriptionsShowRemoteValuesAsText) {
  CloudGoogleDriveAPI api;
  auto node = std::make_shared<CloudItemNode>(
      nullptr,
      rt::makeRecord({{"title", rt::Dynamic("<img src=x onerror=alert(1)>.txt")},
                      {"fileSize", rt::Dynamic("3000000000")},
                      {"ownerNames", rt::Json::parse("[\"A & B\", \"C\"]")}}),
      false);
  std::string d = api.getFileDescription(node).value_or("");
  EXPECT_EQ(d.find("<img"), std::string::npos) << d;
  EXPECT_NE(d.find("<b>Title:</b> &lt;img src=x onerror=alert(1)&gt;.txt<br/>"), std::string::npos) << d;
  EXPECT_NE(d.find("<b>Owner names:</b> [A &amp; B,C]"), std::string::npos) << d;
  // Sizes beyond 2 GiB stay whole.
  EXPECT_EQ(api.getItemSize(node->item).value_or(-1), 3000000000LL);

  auto bare = std::make_shared<CloudItemNode>(nullptr, rt::makeRecord({{"title", rt::Dynamic("t")}}), false);
  EXPECT_EQ(api.getFileDescription(bare).value_or(""),
            "<b>Title:</b> t<br/><b>Original file name:</b> null<br/><b>File extension:</b> null<br/>"
            "<b>Mime type:</b> null<br/><b>File size:</b> null<br/><b>Editable:</b> null<br/>"
            "<b>Created date:</b> null<br/><b>Last modifying user name:</b> null<br/>"
            "<b>Modified date:</b> null<br/><b>Owner names:</b> null");
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudDropboxAPI.h"
#include "cloud/CloudItemNode.h"
#include "cloud/FakeDropbox.h"
#include "oauth/Client.h"
#include "oauth/OAuth2AccessToken.h"
#include "rt/Bytes.h"
#include "rt/Record.h"
#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;
using cloud::CloudDropboxAPI;
using cloud::CloudItemNode;

std::string storage() { return std::getenv("QN_STORAGE_DIR"); }

void writeFile(const std::string& path, const std::string& text, fs::perms perms) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

std::shared_ptr<rt::Bytes> bytes(const std::string& s) {
  return std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::string text(const std::shared_ptr<rt::Bytes>& b) { return b ? std::string(b->data.begin(), b->data.end()) : "<null>"; }

class Dropbox : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(storage() + "/dropbox");
    fs::remove(storage() + "/cloud.conf");
  }
  void TearDown() override { SetUp(); }

  void configure(fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    writeFile(storage() + "/cloud.conf",
              "# test service\ndropbox.client_id = abcdefghijklmno\ndropbox.client_secret=pqrstuvwxyz0123\n"
              "dropbox.api_host=" + fake.url() + "\ndropbox.content_host=" + fake.url() + "\n",
              perms);
  }
  void authorise(const std::string& token) {
    writeFile(storage() + "/dropbox/api/token.txt", "accessToken=" + token + "\nexpires=14400",
              fs::perms::owner_read | fs::perms::owner_write);
  }

  qntest::FakeDropbox fake;
};

TEST_F(Dropbox, WithoutSettingsOrTokenNothingIsSent) {
  CloudDropboxAPI plain;
  EXPECT_FALSE(plain.isConfigured());
  EXPECT_EQ(plain.token_uri, "https://api.dropboxapi.com/oauth2/token");
  EXPECT_EQ(plain.auth_uri, "https://www.dropbox.com/oauth2/authorize");
  EXPECT_EQ(plain.apiStoragePath, plain.storagePath + "/dropbox/api/");
  EXPECT_EQ(qntest::errorOf([&] { plain.obtainKey(); }).rfind("Dropbox is not configured: set dropbox.client_id", 0), 0u);

  // Secrets that others can read are not taken.
  configure(fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  CloudDropboxAPI loose;
  EXPECT_FALSE(loose.isConfigured());
  EXPECT_NE(qntest::errorOf([&] { loose.obtainKey(); }).find("readable by other users"), std::string::npos);

  configure();
  CloudDropboxAPI api;
  EXPECT_TRUE(api.isConfigured());
  EXPECT_FALSE(api.isKeyObtained());
  EXPECT_FALSE(api.getAuthClient());
  auto root = api.buildItemTree(nullptr);
  EXPECT_TRUE(root->child && root->child->empty());
  EXPECT_TRUE(api.insertFile(root, "a.lua", "text/plain", bytes("x"), nullptr).isNull());
  EXPECT_TRUE(api.updateFile("id:1", "text/plain", bytes("x"), nullptr).isNull());
  EXPECT_FALSE(api.downloadFile("id:1", rt::Dynamic(), nullptr));
  EXPECT_TRUE(api.getFileInfo("id:1", nullptr).isNull());
  EXPECT_EQ(fake.server().count(), 0u);
}

TEST_F(Dropbox, TheTokenFileMakesTheClient) {
  struct Case {
    std::string file;
    std::string token;
    int expires;
  };
  std::vector<Case> cases = {
      {"accessToken=sl.AbC==\nexpires=14400", "sl.AbC==", 14400},
      {"accessToken=t\nexpires=", "t", 0},
      {"accessToken=t\nexpires=soon\nrefreshToken=r", "t", 0},
      {"expires=5\naccessToken=old\naccessToken=new", "new", 5},
  };
  CloudDropboxAPI api;
  for (const Case& c : cases) {
    writeFile(storage() + "/dropbox/api/token.txt", c.file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(api.isKeyObtained());
    auto client = api.getAuthClient();
    ASSERT_TRUE(client) << c.file;
    auto token = std::dynamic_pointer_cast<oauth::OAuth2AccessToken>(client->accessToken);
    EXPECT_EQ(token->token.value_or("<null>"), c.token) << c.file;
    EXPECT_EQ(token->expires, c.expires) << c.file;
    EXPECT_EQ(client->customContentType.value_or(""), "application/json");
    EXPECT_FALSE(client->refreshToken);
  }
}

TEST_F(Dropbox, TheWholeTreeOverSeveralPages) {
  fake.addFolder("/Src");
  fake.addFolder("/Src2");
  fake.addFile("/Src2/b.lua", "bb");
  fake.addFolder("/Src/lib");
  fake.addFile("/Src/lib/x.lua", "xx");
  fake.addFile("/Src/a.lua", "print(1)");
  fake.addFile("/README", "read me");
  fake.addFile("/Orphan/gone.txt", "its folder was never listed");
  configure();
  authorise(fake.validToken);
  CloudDropboxAPI api;
  auto root = api.buildItemTree(nullptr);
  // Four pages of two: every continuation was followed.
  EXPECT_EQ(fake.server().count(), 4u);
  ASSERT_TRUE(root->child);
  ASSERT_EQ(root->child->size(), 3u);

  auto at = [](const std::shared_ptr<CloudItemNode>& node, const std::string& id) {
    auto it = node->child->find(id);
    return it == node->child->end() ? nullptr : it->second;
  };
  auto src = at(root, fake.idOf("/Src"));
  auto src2 = at(root, fake.idOf("/Src2"));
  auto readme = at(root, fake.idOf("/README"));
  ASSERT_TRUE(src && src2 && readme);
  EXPECT_TRUE(api.isFolder(src));
  EXPECT_FALSE(api.isFolder(readme));
  ASSERT_EQ(src->child->size(), 2u);
  ASSERT_EQ(src2->child->size(), 1u);
  EXPECT_TRUE(at(src2, fake.idOf("/Src2/b.lua")));
  EXPECT_TRUE(at(src, fake.idOf("/Src/a.lua")));
  auto lib = at(src, fake.idOf("/Src/lib"));
  ASSERT_TRUE(lib);
  auto x = at(lib, fake.idOf("/Src/lib/x.lua"));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->get_parent(), lib);

  EXPECT_EQ(api.getItemTitle(x->item).value_or(""), "x.lua");
  EXPECT_EQ(api.getItemFileExtension(x->item).value_or("<null>"), "lua");
  EXPECT_EQ(api.getItemSize(x->item).value_or(-1), 2);
  EXPECT_EQ(api.getItemModifiedDate(x->item).value_or(""), "Client: 2026-12-01T10:00:00Z Server: 2026-12-01T10:00:05Z");
  EXPECT_EQ(api.getItemFileExtension(readme->item).value_or("<null>"), "");
  EXPECT_EQ(api.getItemContentType(readme->item).value_or(""), "application/octet-stream");
  EXPECT_EQ(api.getFileDescription(readme).value_or(""),
            "<b>Title:</b> README<br/><b>File extension:</b> <br/><b>Mime type:</b> application/octet-stream<br/>"
            "<b>File size:</b> 7<br/><b>Modified date:</b> Client: 2026-12-01T10:00:00Z Server: 2026-12-01T10:00:05Z<br/>");
  EXPECT_EQ(api.getFileDescription(src).value_or(""),
            "<b>Title:</b> Src<br/><b>File extension:</b> null<br/><b>Mime type:</b> application/octet-stream<br/>"
            "<b>File size:</b> null<br/><b>Modified date:</b> null<br/>");
}

TEST_F(Dropbox, RefusedTokensAndMediaTypes) {
  fake.addFile("/a.txt", "a");
  configure();
  authorise(fake.expiredToken);
  CloudDropboxAPI api;
  rt::Dynamic answer = api.requestJSON(fake.url() + "/2/files/list_folder", true, std::string("{\"path\": \"\"}"));
  EXPECT_EQ(api.getJSONErrorDescription(answer).value_or(""), "Tag: expired_access_token\nSummary: expired_access_token/.");
  std::string failure;
  EXPECT_FALSE(api.downloadFile(fake.idOf("/a.txt"), rt::Dynamic(), [&](const std::string& m) { failure = m; }));
  EXPECT_EQ(failure, "Http Error #401");

  authorise("sl.someone-else");
  answer = api.requestJSON(fake.url() + "/2/files/list_folder", true, std::string("{\"path\": \"\"}"));
  EXPECT_EQ(api.getJSONErrorDescription(answer).value_or(""), "Tag: invalid_access_token\nSummary: invalid_access_token/..");

  // The service takes JSON arguments in JSON bodies only.
  authorise(fake.validToken);
  auto client = api.getAuthClient();
  client->customContentType.reset();
  std::string refused = client->request(fake.url() + "/2/files/list_folder", true, rt::makeRecord({{"path", rt::Dynamic("")}}));
  EXPECT_NE(refused.find("Bad HTTP \"Content-Type\" header"), std::string::npos) << refused;
  EXPECT_TRUE(oauth::Client::parseAnswer(refused).asRecord()->size() == 0);
  EXPECT_FALSE(api.getJSONErrorDescription(rt::makeRecord({{"error_summary", rt::Dynamic("x")}})));
}

TEST_F(Dropbox, UploadsDownloadsAndMetadata) {
  fake.addFolder("/Proj");
  fake.addFile("/Proj/main.lua", "0123456789");
  configure();
  authorise(fake.validToken);
  CloudDropboxAPI api;
  auto root = api.buildItemTree(nullptr);
  auto proj = root->child->at(fake.idOf("/Proj"));

  // A quote and a letter outside ASCII keep the argument valid, ASCII JSON.
  const std::string name = "say \"hi\" \xC3\xA9.lua";
  rt::Dynamic made = api.insertFile(proj, name, "text/x-lua", bytes("print('hi')"), nullptr);
  EXPECT_EQ(api.getItemTitle(made).value_or(""), name);
  EXPECT_EQ(fake.contentOf("/Proj/" + name), "print('hi')");
  std::string arg = fake.server().last().header("dropbox-api-arg");
  EXPECT_NE(arg.find("\\\"hi\\\" \\u00e9"), std::string::npos) << arg;
  EXPECT_EQ(fake.server().last().header("content-type"), "application/octet-stream");

  // Adding under a taken name renames; updating overwrites in place.
  rt::Dynamic again = api.insertFile(proj, "main.lua", "text/x-lua", bytes("new"), nullptr);
  EXPECT_EQ(api.getItemTitle(again).value_or(""), "main (1).lua");
  rt::Dynamic updated = api.updateFile(fake.idOf("/Proj/main.lua"), "text/x-lua", bytes("changed"), nullptr);
  EXPECT_EQ(api.getItemKey(updated).value_or(""), fake.idOf("/Proj/main.lua"));
  EXPECT_EQ(fake.contentOf("/Proj/main.lua"), "changed");

  EXPECT_EQ(text(api.downloadFile(fake.idOf("/Proj/main.lua"), rt::Dynamic(), nullptr)), "changed");
  rt::Dynamic range = rt::makeRecord({{"from", rt::Dynamic(0)}, {"to", rt::Dynamic(3)}});
  EXPECT_EQ(text(api.downloadFile(fake.idOf("/Proj/main.lua"), range, nullptr)), "chan");
  EXPECT_EQ(fake.server().last().header("range"), "bytes=0-3");
  std::string failure;
  EXPECT_FALSE(api.downloadFile("id:999", rt::Dynamic(), [&](const std::string& m) { failure = m; }));
  EXPECT_EQ(failure, "Http Error #409");

  rt::Dynamic info = api.getFileInfo(fake.idOf("/Proj/main.lua"), nullptr);
  EXPECT_EQ(api.getItemSize(info).value_or(-1), 7);
  EXPECT_EQ(api.getFileInfo("id:999", nullptr).asRecord()->size(), 0u);

  // An update of a key the service no longer knows is refused, through the
  // callback and as the answer, and nothing is sent.
  failure.clear();
  std::size_t calls = fake.server().count();
  rt::Dynamic refused = api.updateFile("id:999", "text/plain", bytes("x"), [&](const std::string& m) { failure = m; });
  EXPECT_EQ(failure, "The linked cloud file no longer exists.");
  EXPECT_TRUE(refused.isNull());
  EXPECT_EQ(fake.server().count(), calls + 1);
}

TEST_F(Dropbox, AFailingServiceIsSaidAsSuchNotAsEmptinessOrAbsence) {
  for (int i = 0; i < 5; ++i) fake.addFile("/f" + std::to_string(i) + ".txt", "x");
  configure();
  authorise(fake.validToken);
  CloudDropboxAPI api;
  std::vector<std::string> warnings;
  auto warn = [&](const std::string& w) { warnings.push_back(w); };

  // A later page of the listing fails: what came is kept, and the cut is said.
  fake.failingRoute = "files/list_folder/continue";
  auto root = api.buildItemTree(warn);
  EXPECT_EQ(root->child->size(), fake.PAGE);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("stopped before its end"), std::string::npos) << warnings[0];
  // The service is failing from the start: not an empty cloud.
  warnings.clear();
  fake.failingRoute = "files/list_folder";
  EXPECT_TRUE(api.buildItemTree(warn)->child->empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("The Dropbox listing failed"), std::string::npos) << warnings[0];

  // The metadata call fails: that is the error, not "the file is gone",
  // and an update sends nothing anywhere.
  fake.failingRoute = "files/get_metadata";
  std::string key = fake.idOf("/f0.txt");
  std::string failure;
  EXPECT_TRUE(api.getFileInfo(key, [&](const std::string& m) { failure = m; }).isNull());
  EXPECT_NE(failure.find("could not be read"), std::string::npos) << failure;
  failure.clear();
  std::size_t calls = fake.server().count();
  EXPECT_TRUE(api.updateFile(key, "text/plain", bytes("new"), [&](const std::string& m) { failure = m; }).isNull());
  EXPECT_NE(failure.find("could not be read"), std::string::npos) << failure;
  EXPECT_EQ(fake.server().count(), calls + 1);
  EXPECT_EQ(fake.contentOf("/f0.txt"), "x");
  EXPECT_EQ(fake.contentOf(""), "<none>");
  fake.failingRoute.clear();
  EXPECT_EQ(api.getItemKey(api.getFileInfo(key, nullptr)).value_or(""), key);
}

TEST_F(Dropbox, DescriptionsShowNamesAsText) {
  CloudDropboxAPI api;
  auto node = std::make_shared<CloudItemNode>(
      nullptr,
      rt::makeRecord({{".tag", rt::Dynamic("file")}, {"name", rt::Dynamic("<img src=x onerror=alert(1)>.txt")},
                      {"size", rt::Dynamic(3000000000.0)}}),
      false);
  std::string d = api.getFileDescription(node).value_or("");
  EXPECT_EQ(d.find("<img"), std::string::npos) << d;
  EXPECT_NE(d.find("&lt;img src=x onerror=alert(1)&gt;.txt"), std::string::npos) << d;
  // Sizes beyond 2 GiB stay whole.
  EXPECT_NE(d.find("<b>File size:</b> 3000000000<br/>"), std::string::npos) << d;
}

}  // namespace

// What every provider says of a service that fails it, against loopback
// stand-ins: an answer cut short, a service that never answers (with the
// call time-out of the settings shortened), no service at all; and a
// Dropbox token refused as expired.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/CloudDropboxAPI.h"
#include "cloud/CloudGoogleDriveAPI.h"
#include "cloud/CloudItemNode.h"
#include "cloud/CloudOneDriveAPI.h"
#include "cloud/FakeDropbox.h"
#include "httpd/WebServer.h"
#include "support/LoopbackHttpServer.h"
#include "sys/Sys.h"

namespace {

namespace fs = std::filesystem;

std::string storage() { return std::getenv("QN_STORAGE_DIR"); }

void writePrivate(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

void clean() {
  for (const char* folder : {"/dropbox", "/googledrive", "/onedrive"}) fs::remove_all(storage() + folder);
  fs::remove(storage() + "/cloud.conf");
}

using Listing = std::function<std::shared_ptr<cloud::CloudItemNode>(const cloud::ICloudAPI::TextCallback&)>;

// The listing of a new provider object.
template <class Api>
Listing listing() {
  auto api = std::make_shared<Api>();
  return [api](const cloud::ICloudAPI::TextCallback& warn) { return api->buildItemTree(warn); };
}

// One provider pointed at a service: its settings and token (with a
// refresh token where the provider checks one first, against the same
// host), and its listing.
struct Provider {
  const char* name;
  std::function<void(const std::string& url)> configure;
  std::function<Listing()> make;
};

const std::string TIMEOUT = "call_timeout=0.2\n";

std::vector<Provider> providers() {
  return {
      {"Dropbox",
       [](const std::string& url) {
         writePrivate(storage() + "/cloud.conf", TIMEOUT + "dropbox.client_id=abcdefghijklmno\ndropbox.client_secret=x\n"
                                                           "dropbox.api_host=" + url + "\n");
         writePrivate(storage() + "/dropbox/api/token.txt", "accessToken=t\nexpires=14400");
       },
       listing<cloud::CloudDropboxAPI>},
      {"Google Drive",
       [](const std::string& url) {
         writePrivate(storage() + "/cloud.conf", TIMEOUT + "googledrive.client_id=c\ngoogledrive.client_secret=s\n"
                                                           "googledrive.api_host=" + url +
                                                           "\ngoogledrive.accounts_host=" + url + "\n");
         writePrivate(storage() + "/googledrive/api/token.txt", "accessToken=t\nexpires=3599\nrefreshToken=r");
       },
       listing<cloud::CloudGoogleDriveAPI>},
      {"OneDrive",
       [](const std::string& url) {
         writePrivate(storage() + "/cloud.conf", TIMEOUT + "onedrive.client_id=c\nonedrive.client_secret=s\n"
                                                           "onedrive.api_host=" + url + "\nonedrive.login_host=" + url +
                                                           "\n");
         writePrivate(storage() + "/onedrive/api/token.txt", "accessToken=t\nexpires=3600\nrefreshToken=r");
       },
       listing<cloud::CloudOneDriveAPI>},
  };
}

class CloudFailure : public ::testing::Test {
 protected:
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }
};

// Each provider's listing fails with one warning that names the provider
// and the cause, the same words for the same cause: an answer cut short is
// said as such, and a service that is silent or not there at all is "no
// answer" within the one time-out of the settings, which every call of the
// listing keeps to (the silent service is still holding the first call
// when the listing gives up).
TEST_F(CloudFailure, EveryProviderSaysACutAnswerAndNoAnswerAlike) {
  std::atomic<bool> release{false};
  qntest::LoopbackHttpServer cut(
      [](const qntest::HttpExchange&) { return qntest::HttpAnswer(200, R"({"items": [{"id": "a", "title)"); });
  qntest::LoopbackHttpServer silent([&release](const qntest::HttpExchange&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return qntest::HttpAnswer(200, "{}");
  });
  const std::string dead = "http://127.0.0.1:" + std::to_string(qntest::freePort());
  struct Case {
    const char* what;
    std::string url;
    std::string why;
  };
  const std::vector<Case> cases = {{"cut short", cut.url(""), "the answer was cut short"},
                                   {"silent", silent.url(""), "no answer within 0.2 s"},
                                   {"dead", dead, "no answer within 0.2 s"}};
  for (const Provider& p : providers()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.name) + ", " + c.what);
      clean();
      std::string url = c.url;
      if (!url.empty() && url.back() == '/') url.pop_back();
      p.configure(url);
      std::vector<std::string> warnings;
      auto root = p.make()([&warnings](const std::string& w) { warnings.push_back(w); });
      ASSERT_TRUE(root && root->child);
      EXPECT_TRUE(root->child->empty());
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], std::string("The ") + p.name + " listing failed: " + c.why);
    }
  }
  release = true;
}

// A Dropbox token that the service refuses as expired is dropped, the
// browser opens on the authorisation page, and the listing says so, as the
// other providers do with a refused token.
TEST_F(CloudFailure, AnExpiredDropboxTokenIsDroppedAndAuthorisedAgain) {
  qntest::FakeDropbox fake;
  fake.addFile("/a.txt", "a");
  int port = qntest::freePort();
  writePrivate(storage() + "/cloud.conf", "dropbox.client_id=abcdefghijklmno\ndropbox.client_secret=pqrstuvwxyz0123\n"
                                          "dropbox.api_host=" + fake.url() + "\ndropbox.web_host=" + fake.url() +
                                          "\nredirect_port=" + std::to_string(port) + "\n");
  const std::string token = storage() + "/dropbox/api/token.txt";
  writePrivate(token, "accessToken=" + fake.expiredToken + "\nexpires=14400");
  std::vector<std::string> opened;
  auto previous = sys::Sys::setUrlOpener([&opened](const std::string& url) { opened.push_back(url); });

  cloud::CloudDropboxAPI api;
  std::vector<std::string> warnings;
  auto warn = [&warnings](const std::string& w) { warnings.push_back(w); };
  EXPECT_TRUE(api.buildItemTree(warn)->child->empty());
  EXPECT_FALSE(fs::exists(token)) << "the refused token stays";
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind(fake.url() + "/oauth2/authorize?", 0), 0u) << opened[0];
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Dropbox refused the stored authorisation: it was dropped, and the browser was opened", 0),
            0u)
      << warnings[0];
  // Until the new authorisation is done, the listing says so again.
  warnings.clear();
  EXPECT_TRUE(api.buildItemTree(warn)->child->empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Dropbox refused the stored authorisation", 0), 0u) << warnings[0];

  httpd::WebServer::stop(cloud::BaseCloudAPI::LOOPBACK_HOST, port);
  for (int i = 0; i < 2000 && httpd::WebServer::isStarted(cloud::BaseCloudAPI::LOOPBACK_HOST, port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sys::Sys::setUrlOpener(previous);
}

}  // namespace

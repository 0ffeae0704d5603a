/*
 * Runs the providers' browser authorisation from start to end against servers on this machine.
 * obtainKey starts a loopback web server and opens a URL; the fixture records that URL, and a
 * small socket client plays the browser, following the service's redirect back to the script that
 * exchanges the code and stores the token. The configuration file points Dropbox at a fake service
 * and a free port, so it is written before a provider is built. The web server stops on its own
 * thread, so tests wait for that before they look at what it left on disk. Storage is shared
 * between tests and cleaned around each one.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud/CloudDropboxAPI.h"
#include "cloud/CloudGoogleDriveAPI.h"
#include "cloud/CloudOneDriveAPI.h"
#include "cloud/CloudItemNode.h"
#include "cloud/FakeDropbox.h"
#include "httpd/WebServer.h"
#include "nme/Assets.h"
#include "oauth/AccessToken.h"
#include "oauth/Client.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestUtil.h"
#include "sys/Sys.h"

namespace {

using qntest::freePort;

namespace fs = std::filesystem;
using cloud::BaseCloudAPI;
using cloud::CloudDropboxAPI;
using cloud::CloudGoogleDriveAPI;
using cloud::CloudOneDriveAPI;

// QN_STORAGE_DIR must be set for the run, since a std::string cannot be built from the null that
// getenv returns for an unset name.
std::string storage() { return std::getenv("QN_STORAGE_DIR"); }

// Reads in binary, so carriage returns and a missing last newline show up in comparisons. A file
// that cannot be opened reads as empty.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The result for an existing file is masked to 0777, so 07777 can never equal a real mode: a
// missing file fails the comparison instead of passing by chance.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 07777;
  return st.st_mode & 0777;
}

// A status of 0 means that the connection failed or that no complete head arrived.
struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// One GET over a fresh connection to 127.0.0.1, as a browser sends it.
Reply get(const std::string& url, const std::string& hostHeader = "") {
  std::string rest = url.substr(url.find("://") + 3);
  std::string authority = rest.substr(0, rest.find('/'));
  std::string target = rest.substr(authority.size());
  int port = std::stoi(authority.substr(authority.find(':') + 1));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Reply r;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return r;
  }
  // hostHeader is put in as it stands, so a value holding a line break adds a further header line;
  // the test with two Host headers relies on that. Connection: close asks the server to end the
  // connection after its answer.
  std::string req = "GET " + target + " HTTP/1.1\r\nHost: " + (hostHeader.empty() ? authority : hostHeader) +
                    "\r\nConnection: close\r\n\r\n";
  ::send(fd, req.data(), req.size(), 0);
  std::string in;
  char buf[4096];
  // Stays npos until the whole head is in, then holds the full length of the answer, head
  // included.
  std::size_t need = std::string::npos;
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
    in.append(buf, static_cast<std::size_t>(n));
    std::size_t end = in.find("\r\n\r\n");
    // A head can arrive in pieces, so parsing waits for the blank line and happens once; later
    // rounds just add body bytes.
    if (end != std::string::npos && need == std::string::npos) {
      std::istringstream head(in.substr(0, end));
      std::string line;
      std::getline(head, line);
      // In a line such as HTTP/1.1 302 Found the status stands at offsets 9 to 11.
      r.status = std::stoi(line.substr(9, 3));
      while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // Header names do not depend on case, so they are lowered once here and looked up as
        // location or content-length.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
      }
      // With a head of 80 bytes and a content-length of 5, need is 80 + 4 + 5 = 89, the 4 being
      // the blank line's bytes. Stopping there spares waiting for the server to close.
      need = end + 4 + (r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0);
    }
    if (need != std::string::npos && in.size() >= need) break;
  }
  ::close(fd);
  std::size_t end = in.find("\r\n\r\n");
  if (end != std::string::npos) r.body = in.substr(end + 4);
  return r;
}

// Until the condition holds (a server stops on its own thread), at most 10 s.
bool eventually(const std::function<bool()>& condition) {
  // The steady clock is unaffected by changes to the system time. The condition is tried before
  // the first sleep, so one that already holds costs nothing.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The folders made for the authorisation script, recognised by their prefix: one while an
// authorisation waits, none once it has ended.
std::vector<std::string> scriptFolders() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(storage()))
    if (e.path().filename().string().rfind("authserver-", 0) == 0) out.push_back(e.path().string());
  return out;
}

// The token file's handling, reached as the providers reach it.
class Provider : public CloudDropboxAPI {
 public:
  using BaseCloudAPI::deleteTokenFile;
  using BaseCloudAPI::readTokenFile;
  using BaseCloudAPI::requestJSONWith;
  using BaseCloudAPI::TokenFile;
  using BaseCloudAPI::writeTokenFile;
};

// Gives each test a clean storage, a free port for the loopback server and an opener that collects
// URLs in opened instead of starting a browser. Tests work with the Dropbox provider unless they
// build another themselves.
class CloudAuth : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleaning comes first as well as last, because a run that was cut short may have left a
    // token, and a stored token would change what isKeyObtained answers.
    clean();
    nme::Assets::setRoot(QN_SOURCE_DIR);
    port = freePort();
    // The browser: what the program opens is recorded, never shown.
    previous = sys::Sys::setUrlOpener([this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override {
    // A test that stopped early may leave the server listening. The stop finishes on the server's
    // thread, so the wait keeps the files from being removed while it still runs.
    httpd::WebServer::stop(BaseCloudAPI::LOOPBACK_HOST, port);
    eventually([this] { return !serverUp(); });
    // The opener holds a pointer to this fixture, so the former one is put back before the fixture
    // goes away.
    sys::Sys::setUrlOpener(previous);
    clean();
  }
  void clean() {
    // Just Dropbox's folder and the configuration go; a test that stores tokens for other
    // providers removes their folders itself.
    fs::remove_all(storage() + "/dropbox");
    fs::remove(storage() + "/cloud.conf");
  }
  // Writes the configuration that a provider reads, so it is called before the provider is built:
  // redirect_url already holds the port right after construction. The secret is the program's
  // copy, and the fake service keeps its own in fake.clientSecret, so a test can make the two
  // differ.
  void configure(const std::string& secret) {
    std::string path = storage() + "/cloud.conf";
    std::ofstream(path) << "dropbox.client_id=" << fake.clientId << "\ndropbox.client_secret=" << secret
                        << "\ndropbox.api_host=" << fake.url() << "\ndropbox.content_host=" << fake.url()
                        << "\ndropbox.web_host=" << fake.url() << "\nredirect_port=" << port << "\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
  bool serverUp() const { return httpd::WebServer::isStarted(BaseCloudAPI::LOOPBACK_HOST, port); }
  // The browser's part: the service's page, then its redirect to us.
  Reply authoriseInBrowser(const std::string& url) {
    // The service answers with a redirect whose location carries the code and the state; following
    // it is what reaches the waiting script.
    Reply page = get(url);
    EXPECT_EQ(page.status, 302) << page.body;
    return get(page.headers["location"]);
  }
  std::string tokenPath() const { return storage() + "/dropbox/api/token.txt"; }

  qntest::FakeDropbox fake;
  int port = 0;
  std::vector<std::string> opened;
  sys::Sys::UrlOpener previous;
};

TEST_F(CloudAuth, TheWholeFlowStoresAnOwnerOnlyTokenThatWorks) {
  // Quotes, backslashes and brackets in a value stay data in the script.
  fake.clientSecret = "p\"q\\r]]..os.exit(1)..'\\n";
  // In Lua, ]] closes a long-bracket string, so a secret pasted in bare would let os.exit run. The
  // doubled backslashes put a backslash and a letter in the value, not control characters. The
  // exchange succeeds below just when the service receives this text unchanged.
  configure(fake.clientSecret);
  fake.addFolder("/Proj");
  fake.addFile("/Proj/main.lua", "print(1)");
  CloudDropboxAPI api;
  EXPECT_EQ(api.redirect_url, "http://localhost:" + std::to_string(port) + "/serverscript/oauth.lua");
  api.obtainKey();
  // Stops the test here if nothing was opened, since opened[0] is read next.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(serverUp());
  // Opening the page is not enough: the key counts as obtained once the browser has come back and
  // the token is stored.
  EXPECT_FALSE(api.isKeyObtained());

  const std::string& url = opened[0];
  std::string start = fake.url() + "/oauth2/authorize?response_type=code&client_id=" + fake.clientId +
                      "&redirect_uri=http%3A%2F%2Flocalhost%3A" + std::to_string(port) +
                      "%2Fserverscript%2Foauth.lua&state=";
  // The offsets below count from the end of this prefix, so a mismatch has to stop the test.
  ASSERT_EQ(url.rfind(start, 0), 0u) << url;
  // The state is 32 hexadecimal digits and differs with each authorisation, so its form is checked
  // and not its value.
  std::string state = url.substr(start.size(), 32);
  EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), std::string::npos) << url;
  // 62 characters of fixed parameters and the 4 of &cod make 66. The comparison stops there
  // because the code challenge that follows varies from one authorisation to the next.
  EXPECT_EQ(url.substr(start.size() + 32, 66),
            "&response_type=code&force_reapprove=false&disable_signup=false&cod");
  EXPECT_NE(url.find("&code_challenge_method=S256"), std::string::npos) << url;

  // The script and the token folder are the owner's alone.
  auto folders = scriptFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(modeOf(folders[0]), 0700u);
  EXPECT_EQ(modeOf(folders[0] + "/serverscript/oauth.lua"), 0600u);
  EXPECT_EQ(modeOf(storage() + "/dropbox/api"), 0700u);

  Reply done = authoriseInBrowser(url);
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.body, "<html><body>Link to cloud created!</body></html>");
  EXPECT_EQ(fake.exchanges, 1) << fake.lastTokenError;
  // The page reaches the browser before the server has stopped, so the check that the script
  // folder is gone has to wait for this.
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  EXPECT_TRUE(scriptFolders().empty());

  // The whole text is compared: one name=value pair a line, in this order, with no newline after
  // the last.
  EXPECT_EQ(slurp(tokenPath()), "accessToken=" + fake.validToken + "\nexpires=14400\nrefreshToken=" + fake.refreshToken);
  EXPECT_EQ(modeOf(tokenPath()), 0600u);
  EXPECT_TRUE(api.isKeyObtained());
  auto root = api.buildItemTree(nullptr);
  // The root must have its one child before begin() is read; that child is /Proj, which holds
  // main.lua.
  ASSERT_EQ(root->child->size(), 1u);
  EXPECT_EQ(root->child->begin()->second->child->size(), 1u);
}

TEST_F(CloudAuth, AWrongStateOrAFailedExchangeStoresNothingAndEndsTheServer) {
  configure(fake.clientSecret);
  CloudDropboxAPI api;

  // Makes the service send back a state of the right length and alphabet that is not the one
  // waited for, so the refusal rests on the value and not on its form.
  fake.stateBack = std::string(32, '0');
  api.obtainKey();
  Reply page = authoriseInBrowser(opened.back());
  // The browser is told, not left on a blank page.
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body.rfind("<html><body><h2>This answer does not belong", 0), 0u) << page.body;
  EXPECT_NE(page.body.find("nothing was stored.</h2></body></html>"), std::string::npos) << page.body;
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  // The state is checked before the code is used: the token endpoint was not called at all.
  EXPECT_EQ(fake.exchanges, 0);
  EXPECT_FALSE(fs::exists(tokenPath()));

  // The service refuses the exchange: the page ends early, nothing is kept.
  fake.stateBack.reset();
  // The configuration keeps the earlier secret while the service now expects another, so the state
  // passes and the exchange itself fails.
  fake.clientSecret = "something-else";
  api.obtainKey();
  page = authoriseInBrowser(opened.back());
  EXPECT_EQ(fake.lastTokenError, "client");
  EXPECT_EQ(page.body.find("Link to cloud created!"), std::string::npos) << page.body;
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  EXPECT_FALSE(fs::exists(tokenPath()));
  EXPECT_FALSE(api.isKeyObtained());
  EXPECT_TRUE(scriptFolders().empty());
}

// An authorisation that makes no link says why in the browser, in words,
// and to the program's report, which the window shows: a code the token
// endpoint refuses (400 invalid_grant), a refusal on the service's page, an
// answer with another state. A link made is reported too.
TEST_F(CloudAuth, AnAuthorisationWithoutALinkSaysWhyInTheBrowserAndTheWindow) {
  // The report can come from the server's thread while the test reads the list, so both sides take
  // this lock.
  std::mutex m;
  std::vector<std::string> reports;
  BaseCloudAPI::setAuthorisationReport([&](const std::string& text) {
    std::lock_guard lock(m);
    reports.push_back(text);
  });
  // Returns a copy made under the lock, so the comparison works on a list that no other thread can
  // change.
  auto reported = [&] {
    std::lock_guard lock(m);
    return reports;
  };
  // Kept because the first case replaces the service's secret; the later ones need it back.
  const std::string secret = fake.clientSecret;
  configure(secret);
  CloudDropboxAPI api;
  // browse starts an authorisation of its own and returns the last page the browser sees. page and
  // report are compared whole, since the browser and the window get different wordings of one
  // outcome.
  struct Case {
    std::string name;
    std::function<Reply()> browse;
    std::string page, report;
  };
  const std::string notMade = "The link to Dropbox was not made: ";
  std::vector<Case> cases = {
      {"refused exchange",
       [&] {
         fake.clientSecret = "something-else";
         api.obtainKey();
         return authoriseInBrowser(opened.back());
       },
       "<html><body><h2>The link to cloud was not made: the service refused to exchange the authorisation code for a "
       "token (invalid_grant: client). Nothing was stored.</h2></body></html>",
       notMade + "the service refused to exchange the authorisation code for a token (invalid_grant: client). "
                 "Nothing was stored; try again."},
      {"refused on the service's page",
       [&] {
         api.obtainKey();
         std::smatch state;
         // The refusal has to carry the state of the authorisation just opened; with another one
         // the answer would be the third case's.
         std::regex_search(opened.back(), state, std::regex("state=([0-9a-f]{32})"));
         return get("http://127.0.0.1:" + std::to_string(port) + "/serverscript/oauth.lua?error=access_denied&state=" +
                    state[1].str());
       },
       "<html><body><h2>The authorisation was refused: nothing was stored.</h2></body></html>",
       notMade + "the authorisation was refused on the service's page. Nothing was stored."},
      {"another state",
       [&] {
         fake.stateBack = std::string(32, '0');
         api.obtainKey();
         return authoriseInBrowser(opened.back());
       },
       "<html><body><h2>This answer does not belong to the authorisation the program is waiting for: nothing was "
       "stored.</h2></body></html>",
       notMade + "the browser came back with an answer that does not belong to this authorisation. Nothing was "
                 "stored; try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the case before changed, the secret or the state sent back, so that each case
    // fails for its own reason.
    fake.clientSecret = secret;
    fake.stateBack.reset();
    {
      std::lock_guard lock(m);
      // Done before the browser goes out, so the list afterwards holds the reports of this case
      // alone.
      reports.clear();
    }
    Reply page = c.browse();
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, c.page);
    ASSERT_TRUE(eventually([&] { return !serverUp(); }));
    // Comparing with a list of one also shows that the outcome is reported once, not repeated.
    EXPECT_EQ(reported(), std::vector<std::string>{c.report});
    EXPECT_FALSE(fs::exists(tokenPath()));
    EXPECT_TRUE(scriptFolders().empty());
  }
  // The link made: the window is told so.
  {
    std::lock_guard lock(m);
    reports.clear();
  }
  fake.clientSecret = secret;
  fake.stateBack.reset();
  api.obtainKey();
  Reply done = authoriseInBrowser(opened.back());
  EXPECT_EQ(done.body, "<html><body>Link to cloud created!</body></html>");
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  EXPECT_EQ(reported(), std::vector<std::string>{"The link to Dropbox was made. Try the action again."});
  // The report function refers to the local mutex and list, so it is taken back before they go out
  // of scope.
  BaseCloudAPI::setAuthorisationReport(nullptr);
}

TEST_F(CloudAuth, ASecondAuthorisationReplacesTheFirst) {
  configure(fake.clientSecret);
  CloudDropboxAPI first;
  CloudDropboxAPI second;
  first.obtainKey();
  second.obtainKey();
  ASSERT_EQ(opened.size(), 2u);
  // Each authorisation has its own state, which is what lets the server tell the first page's
  // answer from the second's.
  EXPECT_NE(opened[0], opened[1]);
  // Starting the second removed the first one's script folder, and the server now waits for the
  // second's state.
  EXPECT_EQ(scriptFolders().size(), 1u);
  EXPECT_TRUE(serverUp());

  // The first page's code comes back with a state nobody waits for.
  authoriseInBrowser(opened[0]);
  // An answer with the wrong state still ends the wait: the second authorisation is over too and
  // would have to be started again.
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  EXPECT_FALSE(fs::exists(tokenPath()));
}

TEST_F(CloudAuth, OtherRequestsLeaveTheServerWaiting) {
  configure(fake.clientSecret);
  CloudDropboxAPI api;
  api.obtainKey();
  std::string local = "http://127.0.0.1:" + std::to_string(port);
  // Neither path is the script's, so each gets a 404 and the authorisation goes on waiting.
  EXPECT_EQ(get(local + "/serverscript/other.lua").status, 404);
  EXPECT_EQ(get(local + "/index.html").status, 404);
  // A page that reached the port under another name is turned away, and
  // the authorisation it tried to end still waits.
  Reply foreign = get(local + "/serverscript/oauth.lua?state=x", "attacker.example:" + std::to_string(port));
  // The connection comes from this machine either way; it is the Host header, naming something
  // other than the loopback, that gets the request turned away.
  EXPECT_EQ(foreign.status, 403);
  EXPECT_TRUE(serverUp());
  // Nor does a second Host header that names the loopback pass it.
  Reply doubled = get(local + "/serverscript/oauth.lua?state=x",
                      "attacker.example:" + std::to_string(port) + "\r\nHost: 127.0.0.1:" + std::to_string(port));
  // Two Host headers make the request malformed, hence 400 where a single foreign name gives 403.
  EXPECT_EQ(doubled.status, 400);
  EXPECT_TRUE(serverUp());

  // The same port taken by another program: the authorisation says so.
  httpd::WebServer::stop(BaseCloudAPI::LOOPBACK_HOST, port);
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  qntest::LoopbackHttpServer squatter([](const qntest::HttpExchange&) { return qntest::HttpAnswer(200, "mine"); });
  // Adds a second redirect_port below the one configure wrote. The later line wins, as the port in
  // the error message shows, and it counts for the provider built next.
  std::ofstream(storage() + "/cloud.conf", std::ios::app) << "redirect_port=" << squatter.port << "\n";
  CloudDropboxAPI blocked;
  // The list still holds the first authorisation's URL, which would hide whether the blocked one
  // opened a page.
  opened.clear();
  std::string error = qntest::errorOf([&] { blocked.obtainKey(); });
  EXPECT_EQ(error.rfind("The local authorisation server cannot listen on port " + std::to_string(squatter.port), 0), 0u)
      << error;
  // The port is taken before the browser is sent anywhere, so a failure to listen opens no page
  // and leaves no script folder.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(scriptFolders().empty());
}

TEST_F(CloudAuth, ARefusalIsSaidToTheBrowserAndOnlyTheScriptsOwnPathEndsTheWait) {
  configure(fake.clientSecret);
  CloudDropboxAPI api;
  api.obtainKey();
  std::string local = "http://127.0.0.1:" + std::to_string(port);
  // Pages whose names hold the script's are not the browser coming back.
  for (const char* path : {"/serverscript/oauth.lua.bak", "/serverscript/old/oauth.lua", "/oauth.lua"}) {
    // These names merely contain the script's name or miss its folder; a loose match on the path
    // would end the wait for any of them.
    EXPECT_EQ(get(local + path).status, 404) << path;
    EXPECT_TRUE(serverUp()) << path;
  }
  // The user says no on the service's page: it sends the browser back with
  // an error and no code. Nothing is exchanged, and the page says why.
  std::smatch state;
  // state[1] is used below, so the test cannot go on without a match.
  ASSERT_TRUE(std::regex_search(opened.back(), state, std::regex("state=([0-9a-f]{32})"))) << opened.back();
  Reply page = get(local + "/serverscript/oauth.lua?error=access_denied&state=" + state[1].str());
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<html><body><h2>The authorisation was refused: nothing was stored.</h2></body></html>");
  ASSERT_TRUE(eventually([&] { return !serverUp(); }));
  // No code came with the answer, so the token endpoint must not have been called.
  EXPECT_EQ(fake.exchanges, 0);
  EXPECT_FALSE(fs::exists(tokenPath()));
}

TEST_F(CloudAuth, TheTokenFileIsRewrittenWholeAndOwnerOnly) {
  Provider p;
  std::string folder = storage() + "/dropbox/api/";
  // Without a refresh token its line is left out entirely, rather than written with no value.
  p.writeTokenFile(folder, {"sl.A==", 3600, std::nullopt});
  EXPECT_EQ(slurp(tokenPath()), "accessToken=sl.A==\nexpires=3600");
  EXPECT_EQ(modeOf(tokenPath()), 0600u);
  EXPECT_EQ(modeOf(storage() + "/dropbox/api"), 0700u);
  p.writeTokenFile(folder, {"sl.B", 0, std::string("r=1")});
  // The second write replaces the file, so nothing of the first remains. The value r=1 holds an
  // equals sign itself and must come back whole below, so a line is split at its first one.
  EXPECT_EQ(slurp(tokenPath()), "accessToken=sl.B\nexpires=0\nrefreshToken=r=1");
  auto back = p.readTokenFile(folder);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->accessToken, "sl.B");
  EXPECT_EQ(back->refreshToken.value_or(""), "r=1");
  // One entry in the folder: writing leaves no helper file beside the token.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // Lines as they stand: a carriage return stays part of the value, a
  // file without an access token gives a client without one.
  std::ofstream(tokenPath(), std::ios::trunc) << "accessToken=t\r\nexpires=7\r\nrefreshToken=r\r";
  back = p.readTokenFile(folder);
  EXPECT_EQ(back->accessToken, "t\r");
  // The number is read up to the carriage return, so 7 comes out clean where the text values keep
  // theirs.
  EXPECT_EQ(back->expires, 7);
  EXPECT_EQ(back->refreshToken.value_or(""), "r\r");
  std::ofstream(tokenPath(), std::ios::trunc) << "expires=9\nnoise\n";
  auto client = p.getAuthClient();
  // An existing file is enough for a client, even with no token in it; without a file
  // getAuthClient returns null, as checked further down.
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->accessToken->token);

  p.deleteTokenFile(folder);
  EXPECT_FALSE(p.readTokenFile(folder));
  EXPECT_FALSE(p.getAuthClient());
  p.deleteTokenFile(folder);  // already gone: nothing to do
}

TEST_F(CloudAuth, AnswersReadAsJson) {
  // Answers by path: bodies that are blank, not an object, or sent with a failing status, and
  // otherwise an object that repeats the authorization header so the test can see how the request
  // was signed.
  qntest::LoopbackHttpServer service([](const qntest::HttpExchange& ex) {
    if (ex.path == "/blank") return qntest::HttpAnswer(200, "  \n ");
    if (ex.path == "/array") return qntest::HttpAnswer(200, "[1, 2]");
    if (ex.path == "/fails-empty") return qntest::HttpAnswer(500, "");
    if (ex.path == "/fails-json") return qntest::HttpAnswer(409, " {\"error\": {\".tag\": \"path\"}}");
    return qntest::HttpAnswer(200, "{\"ok\": true, \"auth\": \"" + ex.header("authorization") + "\"}");
  });
  Provider p;
  // Without a client the answer is null, and the count of 0 shows that no request went out.
  EXPECT_TRUE(p.requestJSONWith(nullptr, service.url("/ok"), true, "").isNull());
  EXPECT_EQ(service.count(), 0u);
  p.writeTokenFile(storage() + "/dropbox/api/", {"sl.T", 1, std::nullopt});
  auto client = p.getAuthClient();
  struct Case {
    std::string path;
    std::size_t members;
  };
  // A caller gets a record in each case: a blank body, an array and an empty failure give one with
  // no members. The 409 keeps its one member, error, so the reason for a failure stays readable.
  for (const Case& c : std::vector<Case>{{"/blank", 0}, {"/array", 0}, {"/fails-empty", 0}, {"/fails-json", 1}}) {
    rt::Dynamic answer = p.requestJSONWith(client, service.url(c.path), true, "{}");
    ASSERT_TRUE(answer.isRecord()) << c.path;
    EXPECT_EQ(answer.asRecord()->size(), c.members) << c.path;
  }
  // The short form takes no client; the header that comes back shows that it signed with the token
  // stored above.
  rt::Dynamic ok = p.requestJSON(service.url("/ok"), true, std::string("{}"));
  EXPECT_EQ(ok.get("auth").toString(), "Bearer sl.T");
  EXPECT_EQ(service.last().header("content-type").rfind("application/json", 0), 0u);
}

}  // namespace

// A script reaches each provider and its client by name: the client signs
// with the stored token, and the app's own client secret is in neither.
TEST_F(CloudAuth, ScriptsReachTheProvidersWithoutTheAppSecret) {
  // Repeats the authorization header in its answer, which shows the token each client signs with.
  qntest::LoopbackHttpServer service(
      [](const qntest::HttpExchange& ex) { return qntest::HttpAnswer(200, "{\"auth\": \"" + ex.header("authorization") + "\"}"); });
  std::string conf = storage() + "/cloud.conf";
  {
    std::ofstream out(conf);
    for (const char* p : {"dropbox", "googledrive", "onedrive"})
      out << p << ".client_id=id-" << p << "\n" << p << ".client_secret=app-secret\n";
  }
  // The file holds client secrets, so it is the owner's alone, as in the fixture.
  fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    std::function<std::shared_ptr<BaseCloudAPI>()> make;
    std::string folder;
  };
  std::vector<Case> cases{{[] { return std::make_shared<CloudDropboxAPI>(); }, "dropbox"},
                          {[] { return std::make_shared<CloudGoogleDriveAPI>(); }, "googledrive"},
                          {[] { return std::make_shared<CloudOneDriveAPI>(); }, "onedrive"}};
  // writeTokenFile takes the folder as an argument, so this one Dropbox object can store tokens
  // for the other providers too.
  Provider files;
  for (const Case& c : cases) {
    // The token is in place before the provider is asked for its client, because getAuthClient
    // builds the client from the stored file.
    files.writeTokenFile(storage() + "/" + c.folder + "/api/", {"tok", 3600, std::nullopt});
    rt::Dynamic provider = rt::Dynamic::fromObject(c.make());
    EXPECT_FALSE(rt::Reflect::hasField(provider, "client_secret")) << c.folder;
    rt::Dynamic client = rt::Reflect::callMethod(provider, rt::Reflect::field(provider, "getAuthClient"), rt::DynamicArgs());
    ASSERT_TRUE(rt::Reflect::isObject(client)) << c.folder;
    rt::Dynamic consumer = rt::Reflect::field(client, "consumer");
    // The field reads as null here although the configuration has a secret for each provider,
    // while the key below, which is no secret, does come through.
    EXPECT_TRUE(rt::Reflect::field(consumer, "secret").isNull()) << c.folder;
    EXPECT_EQ(rt::Reflect::field(consumer, "key").toString(), "id-" + c.folder);
    rt::Dynamic url(service.url("/me"));
    rt::Dynamic answer = rt::Reflect::callMethod(client, rt::Reflect::field(client, "requestJSON"), rt::DynamicArgs(&url, 1));
    EXPECT_EQ(answer.get("auth").toString(), "Bearer tok") << c.folder;
    // The fixture clears Dropbox's folder alone, so tokens stored for the others would otherwise
    // stay for later tests.
    fs::remove_all(storage() + "/" + c.folder);
  }
}

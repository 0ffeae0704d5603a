/*
 * Runs a real web server on a loopback port over a temporary folder tree, sends it raw HTTP
 * requests and checks the status, headers and body that come back. The fixture builds the tree and
 * the server before a test and stops the server after it; its tests run twice, once for each way
 * of keeping requests inside the root. Server callbacks and test bodies share the list of
 * completed requests, so both sides take the fixture's mutex before touching it. A few tests call
 * static helpers without a server, and one puts the project's own HTTP client against it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include "httpd/WebServer.h"
#include "httpd/WebServerClient.h"
#include "net/Http.h"
#include "nme/Assets.h"
#include "support/TestUtil.h"
#include "sys/net/RawHttp.h"

namespace {

namespace fs = std::filesystem;

// The parent folders are made first, so nested paths need no preparation. Binary mode keeps sizes
// exact, and the unnamed stream is closed at the end of its statement, so the content is on file
// before a request can ask for it.
void writeFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A server started on a thread of its own, ready once made; shut down and
// joined when it goes, however the test ends.
class ServerThread {
 public:
  // The thread holds its own copy of the shared pointer. The constructor polls until both the port
  // and the socket are there, so a caller can read boundPort() straight afterwards.
  explicit ServerThread(std::shared_ptr<httpd::WebServer> server)
      : server_(std::move(server)), thread_([s = server_] { s->start(); }) {
    while (server_->boundPort() == 0 || !server_->sock()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The shutdown has to come before the join, which waits for start() to return. Destroying a
  // thread that is still joinable would end the process.
  ~ServerThread() {
    server_->shutdown();
    thread_.join();
  }
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

 private:
  // Declared before thread_ because members are initialised in this order and the thread's lambda
  // copies this pointer.
  std::shared_ptr<httpd::WebServer> server_;
  std::thread thread_;
};

// A served folder with a file beside it and a sibling folder whose name
// begins with the root's, and a server over it that keeps requests inside
// the root by the kernel's lookup or, with the parameter set, by resolving
// paths as on kernels without it.
class ServedFolder : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    nme::Assets::setRoot(QN_SOURCE_DIR);
    // This flag is static and so shared by the whole process; it is set before the server starts
    // and put back in TearDown.
    httpd::WebServerClient::containByResolving = GetParam();
    base = tmp.dir();
    root = base / "root";
    writeFile(base / "secret.txt", "outside");
    // As plain text the path of root2 begins with the path of root, so a containment check that
    // compared prefixes without a separator would let this file through.
    writeFile(base / "root2/secret.txt", "outside");
    writeFile(root / "index.html", "<p>home</p>");
    writeFile(root / "style.css", "p{}");
    writeFile(root / "a b c.txt", "spaces");
    writeFile(root / "empty.txt", "");
    // Has no index.html beside it, so a request for the folder must fall back to index.htm.
    writeFile(root / "only/index.htm", "htm");
    writeFile(root / "docs/one.txt", std::string(1025, 'x'));
    writeFile(root / "docs/<b>.txt", "tag");
    // Ends in index.html without being an index file; docs must still be listed rather than
    // answered with this.
    writeFile(root / "docs/myindex.html", "not an index");
    fs::create_directories(root / "docs/sub");
    writeFile(root / "docs/sub/x", "1");
    fs::create_symlink(base / "secret.txt", root / "link.txt");
    fs::create_symlink(base, root / "up");
    fs::create_symlink(base / "root2/secret.txt", root / "sibling.txt");
    // A relative target is resolved from the link's own folder, so this leads to base/root2, while
    // the links above use absolute targets.
    fs::create_symlink("../root2", root / "sibling");
    // Port 0 lets the system pick a free one; the real number is read once the server is up.
    server = std::make_shared<httpd::WebServer>("127.0.0.1", 0, root.string(), nullptr);
    server->nthreads = 2;
    server->changeSettings([this](httpd::WebServer::Settings& s) {
      // Runs on a thread of the server, hence the lock. It is installed before the server starts,
      // so no request can slip by unrecorded.
      s.onProcessRequestComplete = [this](const std::string& url, int code, const std::string& text) {
        std::lock_guard lock(m);
        completed.push_back(url + " " + std::to_string(code) + " " + text);
      };
    });
    t.emplace(server);
    port = server->boundPort();
  }
  // The server's thread is joined before the static flag changes, so the flag does not switch
  // under a running server.
  void TearDown() override {
    t.reset();
    httpd::WebServerClient::containByResolving = false;
  }
  // The target goes into the request line exactly as given, so dots, escapes and doubled forms
  // reach the server without being normalised on the way.
  qntest::RawResponse get(const std::string& target, const std::string& method = "GET") {
    return qntest::rawRequest(port, method + " " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }

  qntest::TempDir tmp{"httpd"};
  fs::path base, root;
  std::shared_ptr<httpd::WebServer> server;
  // TearDown resets this explicitly. The mutex and the list below are declared later and would be
  // destroyed first, while a callback could still be using them.
  std::optional<ServerThread> t;
  int port = 0;
  std::mutex m;
  // One entry per reported request, as url, code and text: a POST to /docs/one.txt?x=1 gives
  // "docs/one.txt 200 OK", without the leading slash or the query. Guarded by m.
  std::vector<std::string> completed;
};

TEST_P(ServedFolder, FilesAndIndexFiles) {
  struct Case {
    const char* target;
    int status;
    const char* type;  // "" for no Content-Type
    std::string body;
  };
  // In /a%20b+c.txt both the escape and the plus stand for a space, giving the file "a b c.txt".
  // In /style.css?v=2 the query must be dropped before the file is looked up.
  const Case cases[] = {
      {"/", 200, "text/html", "<p>home</p>"},
      {"/index.html", 200, "text/html", "<p>home</p>"},
      {"/style.css?v=2", 200, "text/css", "p{}"},
      {"/a%20b+c.txt", 200, "text/plain", "spaces"},
      {"/empty.txt", 200, "text/plain", ""},
      {"/only", 200, "unknown/unknown", "htm"},
      {"/only/", 200, "unknown/unknown", "htm"},
  };
  // Reported to a callback, requests are answered on the worker; without
  // one, files are answered where they were read.
  for (bool reported : {true, false}) {
    SCOPED_TRACE(reported ? "reported" : "not reported");
    if (!reported) server->changeSettings([](httpd::WebServer::Settings& s) { s.onProcessRequestComplete = nullptr; });
    for (const auto& c : cases) {
      SCOPED_TRACE(c.target);
      auto r = get(c.target);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.header("Content-Type"), c.type);
      EXPECT_EQ(r.header("Server"), "Lua Server");
      EXPECT_EQ(r.header("Content-Length"), std::to_string(c.body.size()));
      EXPECT_EQ(r.body, c.body);
    }
    // A POST to a file is answered like a GET.
    EXPECT_EQ(get("/style.css", "POST").body, "p{}");
  }
}

TEST_P(ServedFolder, NothingOutsideTheRootIsServed) {
  for (bool reported : {true, false}) {
    SCOPED_TRACE(reported ? "reported" : "not reported");
    if (!reported) server->changeSettings([](httpd::WebServer::Settings& s) { s.onProcessRequestComplete = nullptr; });
    // Escapes count after decoding: /..%2fsecret.txt becomes /../secret.txt. /docs/.. would only
    // lead back to the root, yet it is refused as well, and %00 must not cut the name short to
    // style.css.
    for (const char* target : {"/nothing", "/../secret.txt", "/a/%2e%2e/%2e%2e/secret.txt", "/..%2fsecret.txt",
                               "/link.txt", "/up/secret.txt", "/up/", "/style.css%00.txt", "/docs/..", "/%2e%2e/",
                               "/sibling.txt", "/sibling/secret.txt", "/sibling/"}) {
      SCOPED_TRACE(target);
      auto r = get(target);
      EXPECT_EQ(r.status, 404);
      EXPECT_EQ(r.statusLine, "HTTP/1.1 404 Not Found");
      EXPECT_FALSE(r.has("Content-Type"));
      // Both secret files contain just this word, so finding it in a body would mean that one of
      // them leaked.
      EXPECT_EQ(r.body.find("outside"), std::string::npos);
      EXPECT_NE(r.body.find("<h1>404 Not Found</h1>"), std::string::npos);
    }
  }
  // Only the first round had a callback, and its first target was /nothing, so that is the front
  // entry.
  std::lock_guard lock(m);
  EXPECT_EQ(completed.front(), "nothing 404 Not Found");
}

// Files answered where they are read, on connections taken in by the
// accept thread: a burst beyond the room is still answered, every one.
TEST_P(ServedFolder, AThousandConnectionsAtOnceAreAllAnsweredWithFiles) {
  // A second server beside the fixture's, because its limits are set before it starts.
  auto burst = std::make_shared<httpd::WebServer>("127.0.0.1", 0, root.string(), nullptr);
  burst->nthreads = 2;
  // The room is what is tried, not the accept backlog.
  burst->numConnections = 1024;
  // However the test ends, the server stops and its thread is joined.
  ServerThread bt(burst);
  // Both ends of every connection are open here: twice the descriptors.
  const int count = qntest::loopbackConnections(1000);
  std::vector<std::unique_ptr<qntest::RawConnection>> conns;
  // All connections are opened before the first request is sent, and all requests are sent before
  // the first answer is read, so the server faces them together.
  for (int i = 0; i < count; ++i) conns.push_back(std::make_unique<qntest::RawConnection>(burst->boundPort()));
  for (auto& c : conns) c->send("GET /style.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // An answer counts only as the right file or as a 503 with Retry-After. The sum must reach
  // count, so a dropped connection or any other answer fails the test.
  int ok = 0, busy = 0;
  for (auto& c : conns) {
    auto r = c->read();
    ASSERT_TRUE(r.complete) << ok << " answered, " << busy << " busy";
    if (r.status == 200 && r.body == "p{}") ++ok;
    if (r.status == 503 && r.has("Retry-After")) ++busy;
  }
  EXPECT_EQ(ok + busy, count);
  // Two threads of 64.
  EXPECT_GE(ok, std::min(count, 128));
}

TEST_P(ServedFolder, FoldersWithoutIndexAreListed) {
  auto r = get("/docs");
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.has("Content-Type"));
  EXPECT_NE(r.body.find(">one.txt<"), std::string::npos);
  EXPECT_NE(r.body.find("1KB"), std::string::npos);
  EXPECT_NE(r.body.find("myindex.html"), std::string::npos);
  EXPECT_NE(r.body.find(">sub/<"), std::string::npos);
  EXPECT_NE(r.body.find("1 items"), std::string::npos);
  // Names are shown as text, never as markup.
  EXPECT_EQ(r.body.find("<b>.txt"), std::string::npos);
  EXPECT_NE(r.body.find("&lt;b&gt;.txt"), std::string::npos);
  // Links lead into the folder, whichever form its address took.
  EXPECT_NE(r.body.find("href=\"/docs/one.txt\""), std::string::npos);
  // The same name is percent-encoded inside the address but HTML-escaped in the visible text.
  EXPECT_NE(r.body.find("href=\"/docs/%3Cb%3E.txt\""), std::string::npos);
  EXPECT_NE(get("/docs/").body.find("href=\"/docs/sub/\""), std::string::npos);
  EXPECT_NE(r.body.find("Lua Server 127.0.0.1:" + std::to_string(port)), std::string::npos);
  // The heading repeats the address as it was asked for; the "<" that follows pins its end, which
  // tells /docs from /docs/.
  EXPECT_NE(r.body.find("Index of /docs<"), std::string::npos);
  EXPECT_NE(get("/docs/").body.find("Index of /docs/<"), std::string::npos);
}

TEST_P(ServedFolder, ListingsShowOnlyWhatIsServed) {
  writeFile(root / "mixed/own.txt", "own");
  fs::create_symlink("../docs/one.txt", root / "mixed/inside.txt");
  fs::create_symlink(base / "secret.txt", root / "mixed/outside.txt");
  fs::create_symlink(base, root / "mixed/outdir");
  fs::create_symlink(base / "root2", root / "mixed/besidedir");
  fs::create_symlink("../../root2/secret.txt", root / "mixed/beside.txt");
  fs::create_symlink("../docs", root / "mixed/indir");
  auto r = get("/mixed");
  for (const char* shown : {">own.txt<", ">inside.txt<", ">indir/<"}) EXPECT_NE(r.body.find(shown), std::string::npos) << shown;
  // These names are searched without the surrounding brackets, so they may appear neither as text
  // nor inside an address.
  for (const char* hidden : {"outside.txt", "outdir", "besidedir", "beside.txt"}) EXPECT_EQ(r.body.find(hidden), std::string::npos) << hidden;
  EXPECT_EQ(get("/mixed/inside.txt").status, 200);
  EXPECT_EQ(get("/mixed/outside.txt").status, 404);
  EXPECT_EQ(get("/mixed/beside.txt").status, 404);
}

TEST_P(ServedFolder, ListingSizes) {
  // The unit changes only once a size exceeds it: 1024 is still shown in bytes and 1025 as 1KB,
  // 1048576 as 1024KB and 1048577 as 1MB.
  const std::pair<std::size_t, const char*> sizes[] = {
      {1024, ">1024<"}, {1025, ">1KB<"}, {1048576, ">1024KB<"}, {1048577, ">1MB<"}};
  for (const auto& [size, shown] : sizes) {
    fs::remove_all(root / "sizes");
    writeFile(root / "sizes/f", std::string(size, 'a'));
    EXPECT_NE(get("/sizes").body.find(shown), std::string::npos) << size;
  }
}

TEST_P(ServedFolder, LargeFilesAreStreamedWhole) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  writeFile(root / "big.bin", big);
  auto r = get("/big.bin");
  EXPECT_EQ(r.header("Content-Length"), std::to_string(big.size()));
  EXPECT_EQ(r.body, big);
}

// The server's end of the connection whose peer is the socket fd of this
// process, found among the process's descriptors; -1 when there is none.
int serverEndOf(int peerFd, int serverPort) {
  sockaddr_in mine{};
  socklen_t len = sizeof(mine);
  if (::getsockname(peerFd, reinterpret_cast<sockaddr*>(&mine), &len) != 0) return -1;
  // The server runs in this same process, so its end of the connection is among these entries too.
  // Descriptors that are not sockets fail getsockname, and a listening socket fails getpeername;
  // both are skipped.
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(e.path().filename().string());
    sockaddr_in local{}, remote{};
    socklen_t a = sizeof(local), b = sizeof(remote);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &a) != 0 || local.sin_family != AF_INET ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &b) != 0)
      continue;
    // The two sin_port values are both in network order and compare directly; serverPort is in
    // host order, so only the local port is converted. The client's own socket does not match, as
    // its local port is not the server's.
    if (ntohs(local.sin_port) == serverPort && remote.sin_port == mine.sin_port) return fd;
  }
  return -1;
}

TEST_P(ServedFolder, ALargeFileGoesToTheKernelAsThePeerTakesIt) {
  // A peer that reads a while and then stops finds the server holding the
  // rest of a large file back, not megabytes of it queued unsent in the
  // kernel; once it reads again it gets the file whole, and the connection
  // goes on.
  std::string big(16 << 20, '\0');
  // The i / 4093 term shifts the pattern every 4093 bytes: byte 4093 is 'a' where i * 7 alone
  // would give 'z'. Pieces that are swapped or repeated therefore show up in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  writeFile(root / "big.bin", big);
  qntest::RawConnection c(port);
  int fd = c.socket().fd();
  c.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string got;
  std::vector<char> piece(1 << 16);
  auto readUpTo = [&](std::size_t total) {
    while (got.size() < total) {
      // Never asks for more than is still missing, so the bytes of the next response stay in the
      // socket for c.read() at the end.
      ssize_t n = ::recv(fd, piece.data(), std::min(piece.size(), total - got.size()), 0);
      ASSERT_GT(n, 0);
      got.append(piece.data(), static_cast<std::size_t>(n));
    }
  };
  readUpTo(4 << 20);
  // Leaves the server time to queue whatever it is going to queue while nobody reads; measuring at
  // once could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int server = serverEndOf(fd, port);
  ASSERT_GE(server, 0);
  int unsent = -1;
  // SIOCOUTQNSD counts the bytes the kernel has not sent yet, leaving out those sent but not
  // acknowledged. About 12 MiB of the file remain at this point, against a limit of 512 KiB.
  ASSERT_EQ(::ioctl(server, SIOCOUTQNSD, &unsent), 0);
  EXPECT_LE(unsent, 512 * 1024) << "bytes queued unsent while the peer waits";
  std::size_t head = got.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  readUpTo(head + 4 + big.size());
  EXPECT_TRUE(got.compare(head + 4, std::string::npos, big) == 0);
  c.send("GET /style.css HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(c.read().body, "p{}");
}

TEST_P(ServedFolder, APeerThatGoesAwayMidFileEndsOnlyItsConnection) {
  writeFile(root / "big.bin", std::string(1 << 20, 'b'));
  for (bool reset : {false, true}) {
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(reset ? "reset" : "close");
      qntest::RawConnection c(port);
      c.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
      // At most 100 bytes of a 1 MiB file are taken, so the peer leaves while the answer is still
      // under way.
      std::uint8_t some[100];
      c.socket().input().readBytes(some, 0, sizeof(some));
      if (reset) {
        // Lingering switched on with a time of zero makes close() reset the connection instead of
        // ending it in the normal way.
        linger hard{1, 0};
        ::setsockopt(c.socket().fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
      }
      c.socket().close();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The process is still here and the server still answers.
  EXPECT_EQ(get("/style.css").body, "p{}");
  EXPECT_EQ(get("/big.bin").body.size(), 1u << 20);
}

TEST_P(ServedFolder, EveryRequestIsLoggedAndReported) {
  testing::internal::CaptureStdout();
  get("/docs/one.txt?x=1", "POST");
  get("/");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find(" - POST - \"docs/one.txt\"\n"), std::string::npos) << log;
  // The root is logged as "/", yet it is reported with an empty url, which is why its entry below
  // starts with a space.
  EXPECT_NE(log.find(" - GET - \"/\"\n"), std::string::npos) << log;
  std::lock_guard lock(m);
  EXPECT_EQ(completed, (std::vector<std::string>{"docs/one.txt 200 OK", " 200 OK"}));
}

// Requests the server refuses, and one whose answer fails, are reported as
// they are answered, like the ones it serves.
TEST_P(ServedFolder, RefusedAndFailedRequestsAreReportedToo) {
  writeFile(root / "p.lua", "print('hi')");
  struct Case {
    std::string request;
    const char* reported;
  };
  const Case cases[] = {
      {"PUT /put.txt HTTP/1.1\r\nHost: x\r\n\r\n", "put.txt 405 Method Not Allowed"},
      {"DELETE /del?x=1 HTTP/1.1\r\nHost: x\r\n\r\n", "del 405 Method Not Allowed"},
      {"POST /chunked HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "chunked 501 Not Implemented"},
      {"POST /length HTTP/1.1\r\nHost: x\r\nContent-Length: x\r\n\r\n", "length 400 Bad Request"},
      {"GET /old HTTP/1.0\r\n\r\n", "old 505 HTTP Version Not Supported"},
      {"POST /large HTTP/1.1\r\nHost: x\r\nContent-Length: 999999\r\n\r\n", "large 413 Payload Too Large"},
      {"GET /head HTTP/1.1\r\nHost: x\r\nX: " + std::string(20000, 'h') + "\r\n\r\n", "head 431 Request Header Fields Too Large"},
      {"GET\r\n\r\n", " 400 Bad Request"},
      {"GET /p.lua HTTP/1.1\r\nHost: x\r\n\r\n", "p.lua 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    {
      // The lock lives in a scope of its own: the callback needs the same mutex, so holding it
      // across the request would keep the report from being recorded.
      std::lock_guard lock(m);
      completed.clear();
    }
    auto r = qntest::rawRequest(port, c.request);
    // Dropping nine characters removes "HTTP/1.1 ", and the expected text starts after the first
    // space of the report: "put.txt 405 Method Not Allowed" gives "405 Method Not Allowed".
    EXPECT_EQ(r.statusLine.substr(9), std::string(c.reported).substr(std::string(c.reported).find(' ') + 1));
    // The answer may reach the client before the callback has run, so the report is awaited for up
    // to two seconds.
    EXPECT_TRUE(qntest::waitUntil([&] {
      std::lock_guard lock(m);
      return !completed.empty();
    }, std::chrono::seconds(2)));
    std::lock_guard lock(m);
    EXPECT_EQ(completed, std::vector<std::string>{c.reported});
  }
}

TEST_P(ServedFolder, LuaPagesNeedASessionManager) {
  writeFile(root / "p.lua", "print('hi')");
  // %61 is the letter a, so the path ends in .lua only after decoding. The script must still be
  // treated as a page and its source not sent as a file.
  auto r = get("/p.lu%61");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body.find("print"), std::string::npos);
}

TEST(WebServerClientStatics, DateTimeAndEscaping) {
  std::string now = httpd::WebServerClient::getDateTime(std::nullopt);
  // Nineteen characters is the length of a date and time like 2000-01-31 12:34:56, with a dash at
  // index 4 and a colon at index 13.
  EXPECT_EQ(now.size(), 19u);
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[13], ':');
  EXPECT_EQ(httpd::WebServerClient::htmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#039;");
}

TEST(WebServerClientStatics, LoopbackHostHeaders) {
  for (const char* local : {"localhost", "LocalHost:2000", "127.0.0.1", "127.8.9.10:80", "[::1]", "[::1]:2000"})
    EXPECT_TRUE(httpd::WebServerClient::isLoopbackHostHeader(local)) << local;
  // A matching beginning is not enough: a name may not go on after localhost or an address, a port
  // must be digits, and an address needs four decimal parts of at most 255.
  for (const char* foreign : {"", "localhost.example", "127.0.0.1.example", "evil.example", "128.0.0.1", "127.0.0",
                              "127.0.0.1:80x", "[::2]", "[::1]x", "0x7f.0.0.1", "127.0.0.256"})
    EXPECT_FALSE(httpd::WebServerClient::isLoopbackHostHeader(foreign)) << foreign;
}

}  // namespace

namespace {

TEST_P(ServedFolder, TheClientFetchesFromTheServer) {
  std::string big(200000, 'k');
  writeFile(root / "big.txt", big);
  net::Http h("127.0.0.1:" + std::to_string(port) + "/big.txt");
  std::optional<std::string> data;
  std::vector<std::string> errors;
  h.onData = [&](const std::string& d) { data = d; };
  h.onError = [&](const std::string& e) { errors.push_back(e); };
  h.request(false);
  // data stays empty unless onData is called, so this also fails when the callback never comes.
  EXPECT_EQ(data, big);
  ASSERT_TRUE(h.responseHeaders);
  EXPECT_EQ(h.responseHeaders->at("Content-Type"), "text/plain");

  net::Http missing("127.0.0.1:" + std::to_string(port) + "/missing");
  missing.onError = [&](const std::string& e) { errors.push_back(e); };
  missing.request(true);
  // Both clients add to the same list, so a single entry also proves that the first download
  // reported no error.
  EXPECT_EQ(errors, std::vector<std::string>{"Http Error #404"});
  // The body of a failed answer is still kept for the caller.
  EXPECT_NE(missing.responseData->find("404 Not Found"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Containment, ServedFolder, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           // The parameter becomes a readable suffix of the test name, so a
                           // failure shows which way of containment it belongs to.
                           return info.param ? "ByResolving" : "ByTheKernel";
                         });

}  // namespace

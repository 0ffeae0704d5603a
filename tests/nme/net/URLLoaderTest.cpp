/*
 * Runs URLLoader against a scripted server on the loopback address and against a temporary file,
 * and checks the events, statuses, data and error texts it reports. Each load is paired with a
 * Watch whose listeners record what the loader dispatches, while waitFor steps the frames of a
 * Headless app until a final event is recorded. The Watch therefore has to be attached before load
 * is called. The rules for where a redirect may lead, and what it may carry along, are also tested
 * directly through URLLoader::redirectOf, with no server involved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "nme/app/Headless.h"
#include "nme/events/HTTPStatusEvent.h"
#include "nme/events/IOErrorEvent.h"
#include "nme/net/URLLoader.h"
#include "nme/utils/ByteArray.h"
#include "sys/net/ServerFixture.h"

namespace {

using nme::net::URLLoader;
using nme::net::URLRequest;
using qntest::RunningServer;
using qntest::ScriptedClient;

// What a loader reported, once it has finished.
struct Watch {
  std::vector<std::string> events;
  std::vector<int> statuses;
  std::string error;

  // The listeners capture this, so a Watch must not be copied or moved after construction and must
  // still exist when the loader dispatches an event.
  explicit Watch(URLLoader& l) {
    l.addEventListener("complete", [this](nme::events::Event&) { events.push_back("complete"); });
    l.addEventListener("ioError", [this](nme::events::IOErrorEvent& e) {
      events.push_back("ioError");
      error = e.text;
    });
    l.addEventListener("httpStatus", [this](nme::events::HTTPStatusEvent& e) { statuses.push_back(e.status); });
  }
  // A status alone does not end a load: httpStatus goes into its own list, and just complete and
  // ioError fill events.
  bool done() const { return !events.empty(); }
};

// The wait is bounded at 2000 steps of at least a millisecond each. A load that never ends leaves
// events empty, so the caller's comparison fails instead of the test hanging.
void waitFor(nme::app::Headless& app, const Watch& w) {
  for (int i = 0; i < 2000 && !w.done(); ++i) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Redirects: /r/N leads to /r/N-1 until /r/0, which answers with the
// request's Cookie header; /loop leads to itself; /far to another host.
void site(ScriptedClient& c) {
  // The url arrives here without its leading slash, while the redirect targets below are written
  // with one.
  const std::string& url = c.request->url;
  if (url.rfind("r/", 0) == 0 && url != "r/0") {
    // For r/3, substr(2) gives "3", so the answer points to /r/2.
    c.setRedirect("/r/" + std::to_string(std::stoi(url.substr(2)) - 1));
    c.responseCode.code = 302;
  } else if (url == "loop") {
    c.setRedirect("/loop");
  } else if (url == "far") {
    c.setRedirect("http://localhost:" + std::to_string(c.socket->host().port) + "/r/0");
  } else if (url == "missing") {
    c.responseCode = {404, "Not Found"};
    c.writeString("no");
  } else {
    auto cookie = c.request->headers.find("Cookie");
    // The body names the path that finally answered and the cookie it received, or "-" for none,
    // so one string shows both how far the redirects went and whether the cookie survived.
    c.writeString(url + ":" + (cookie == c.request->headers.end() ? "-" : cookie->second));
  }
  c.finalize();
}

TEST(URLLoader, LoadsFollowingRedirectsWithinTheirLimits) {
  nme::app::Headless app(100, 100);
  RunningServer srv(site);
  std::string base = "http://127.0.0.1:" + std::to_string(srv.port);
  struct Case {
    const char* path;
    std::vector<std::string> events;
    std::string data;
    std::string error;
  };
  // The event lists are compared whole, so a load that reported both an error and a completion, or
  // completed twice, would fail.
  const Case cases[] = {
      {"/plain", {"complete"}, "plain:session=1", ""},
      {"/r/3", {"complete"}, "r/0:session=1", ""},
      // Another host gets no cookie.
      {"/far", {"complete"}, "r/0:-", ""},
      {"/loop", {"ioError"}, "", "Too many redirects"},
      {"/missing", {"ioError"}, "", "Http Error #404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto loader = std::make_shared<URLLoader>();
    Watch w(*loader);
    auto req = std::make_shared<URLRequest>(base + c.path);
    req->cookieString = "session=1";
    loader->load(req);
    waitFor(app, w);
    EXPECT_EQ(w.events, c.events);
    EXPECT_EQ(w.error, c.error);
    // An empty expected string means that the loader's data is not compared, which is the case for
    // both failing loads.
    if (!c.data.empty()) {
      EXPECT_EQ(loader->data.toString(), c.data);
    }
    // Failed loads must report a status too, including the endless redirect.
    ASSERT_FALSE(w.statuses.empty());
  }
}

TEST(URLLoader, RedirectTargets) {
  // The starting request has a body and all three kinds of identity, a cookie, credentials and a
  // header, so that whatever a redirect drops becomes visible.
  URLRequest current("http://h:8080/a/b.lua");
  current.method = "POST";
  current.data = rt::Dynamic("x=1");
  current.cookieString = "c=1";
  current.credentials = "u:p";
  current.requestHeaders.push_back(std::make_shared<nme::net::URLRequestHeader>("Authorization", "secret"));
  struct Case {
    int status;
    const char* location;
    const char* url;
    const char* method;
    bool keepsIdentity;
  };
  // A 301 or 302 turns the POST into a GET without data, while 307 keeps both. Blanks before the
  // target are ignored. The last three rows change host, port and scheme one at a time, and each
  // change alone is enough to lose the identity.
  const Case cases[] = {
      {302, "/next", "http://h:8080/next", "GET", true},
      {307, "  /next", "http://h:8080/next", "POST", true},
      {301, "http://h:8080/other", "http://h:8080/other", "GET", true},
      {302, "http://elsewhere/", "http://elsewhere/", "GET", false},
      {302, "http://h:9090/", "http://h:9090/", "GET", false},
      {302, "https://h:8080/", "https://h:8080/", "GET", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    auto r = URLLoader::redirectOf(current, c.status, c.location);
    ASSERT_TRUE(r.request) << r.error;
    EXPECT_EQ(r.request->url, c.url);
    EXPECT_EQ(r.request->method, c.method);
    EXPECT_EQ(r.request->data.isNull(), c.status != 307);
    EXPECT_EQ(r.request->cookieString.empty(), !c.keepsIdentity);
    EXPECT_EQ(r.request->credentials.empty(), !c.keepsIdentity);
    EXPECT_EQ(r.request->requestHeaders.empty(), !c.keepsIdentity);
  }
  URLRequest secure("https://h/a");
  // A redirect from https down to http yields no request at all, while a relative target stays on
  // https.
  EXPECT_FALSE(URLLoader::redirectOf(secure, 302, "http://h/a").request);
  EXPECT_EQ(URLLoader::redirectOf(secure, 302, "/b").request->url, "https://h/b");
}

TEST(URLLoader, LocalFilesAndClosing) {
  nme::app::Headless app(100, 100);
  // The process id in the name keeps test runs that execute at the same time from sharing a file.
  auto path = std::filesystem::temp_directory_path() / ("qn-urlloader-" + std::to_string(::getpid()));
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before any loader opens it.
  std::ofstream(path, std::ios::binary) << "a=1&b=two+words";
  for (const auto& [format, check] : std::vector<std::pair<std::string, std::function<void(const rt::Dynamic&)>>>{
           {"text", [](const rt::Dynamic& d) { EXPECT_EQ(d.toString(), "a=1&b=two+words"); }},
           {"binary",
            [](const rt::Dynamic& d) {
              auto b = rt::Conv<std::shared_ptr<nme::utils::ByteArray>>::from(d);
              ASSERT_TRUE(b);
              // The text a=1&b=two+words is 15 bytes long, and binary data must arrive undecoded,
              // with its plus sign.
              EXPECT_EQ(b->data.size(), 15u);
            }},
           {"variables", [](const rt::Dynamic& d) { EXPECT_EQ(d.get("b").toString(), "two words"); }}}) {
    auto loader = std::make_shared<URLLoader>();
    loader->dataFormat = format;
    Watch w(*loader);
    loader->load(std::make_shared<URLRequest>(path.string()));
    waitFor(app, w);
    EXPECT_EQ(w.events, std::vector<std::string>{"complete"}) << format;
    check(loader->data);
  }
  // A closed loader reports nothing more.
  auto loader = std::make_shared<URLLoader>();
  Watch w(*loader);
  loader->load(std::make_shared<URLRequest>(path.string()));
  // Closing comes after load but before any frame is stepped. The 20 steps that follow give a late
  // result time to show up.
  URLLoader::closeAll();
  for (int i = 0; i < 20; ++i) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(w.events.empty());
  std::filesystem::remove(path);
}

}  // namespace

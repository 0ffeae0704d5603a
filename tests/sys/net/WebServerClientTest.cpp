/*
 * Checks the responses that WebServerClient sends and how it behaves without a request. For the
 * responses, a RunningServer hands each request to a script that writes the answer, and rawRequest
 * reads back what arrived on the wire. The remaining tests call a client built on an unconnected
 * socket directly, with no server at all.
 */
#include <gtest/gtest.h>

#include "sys/net/RawHttp.h"
#include "sys/net/ServerFixture.h"

namespace {

using qntest::RunningServer;
using qntest::ScriptedClient;

// One script and the answer it must give. Headers beyond those listed are allowed unless named in
// absent, while the status line and the body must match exactly.
struct ResponseCase {
  const char* name;
  ScriptedClient::Script script;
  const char* statusLine;
  std::map<std::string, std::string> headers;  // expected among the sent ones
  std::vector<std::string> absent;
  std::string body;
};

TEST(WebServerClient, ResponsesGoOutInHttpForm) {
  // Content-Length counts bytes, line ends included. "Error: 404\r\n" is 12 and "Status: Not
  // Found\r\n" is 19, which gives 31. In the accented text é takes two bytes and the euro sign
  // three, so its seven characters make 10.
  const std::vector<ResponseCase> cases = {
      {"finalize", [](ScriptedClient& c) { c.writeString("hi"); c.finalize(); }, "HTTP/1.1 200 OK",
       {{"Content-Length", "2"}}, {"Content-Type", "Location"}, "hi"},
      {"redirect", [](ScriptedClient& c) { c.setRedirect("x"); c.finalize(); }, "HTTP/1.1 301 Moved Permanently",
       {{"Location", "x"}, {"Content-Length", "0"}}, {}, ""},
      {"error without message",
       [](ScriptedClient& c) { c.setError(404, "Not Found", std::nullopt); c.finalize(); }, "HTTP/1.1 404 Not Found",
       {{"Content-Type", "text/plain"}, {"Content-Length", "31"}}, {}, "Error: 404\r\nStatus: Not Found\r\n"},
      {"error drops what came before",
       [](ScriptedClient& c) {
         // Both this header and the text after it are set before the error, and neither may show
         // up in the answer.
         c.setHeader("X-Before", "1");
         c.writeString("gone");
         c.setError(500, "Internal Server Error", std::string("boom"));
         c.finalize();
       },
       "HTTP/1.1 500 Internal Server Error", {{"Content-Length", "56"}}, {"X-Before"},
       "Error: 500\r\nStatus: Internal Server Error\r\nMessage: boom"},
      {"header set twice", [](ScriptedClient& c) { c.setHeader("X-A", "1"); c.setHeader("X-A", "2"); c.finalize(); },
       "HTTP/1.1 200 OK", {{"X-A", "2"}}, {}, ""},
      {"null text", [](ScriptedClient& c) { c.writeString(std::nullopt); c.finalize(); }, "HTTP/1.1 200 OK",
       {{"Content-Length", "4"}}, {}, "null"},
      {"length counts bytes", [](ScriptedClient& c) { c.sendData("h\xc3\xa9llo \xe2\x82\xac"); }, "HTTP/1.1 200 OK",
       {{"Content-Length", "10"}}, {}, "h\xc3\xa9llo \xe2\x82\xac"},
      // A header that would split the response is refused before anything
      // is sent, and the request is answered as a failure.
      {"header splitting", [](ScriptedClient& c) { c.setHeader("X-A", "1\r\nSet-Cookie: a=b"); c.finalize(); },
       "HTTP/1.1 500 Internal Server Error", {}, {"Set-Cookie", "X-A"}, "Error: 500\r\nStatus: Internal Server Error\r\n"},
      {"redirect splitting", [](ScriptedClient& c) { c.setRedirect("/x\r\n\r\n<script>"); c.finalize(); },
       "HTTP/1.1 500 Internal Server Error", {}, {"Location"}, "Error: 500\r\nStatus: Internal Server Error\r\n"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The script is fixed when the server is built, so each case gets a server of its own. The
    // empty errorOutput keeps reports of the failures caused on purpose out of the test log.
    RunningServer srv(tc.script, [](sys::net::WebServer& s) { s.errorOutput = [](const std::string&) {}; });
    auto r = qntest::rawRequest(srv.port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // Stops the whole test if no full answer came, as the comparisons below would then only repeat
    // that failure.
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.statusLine, tc.statusLine);
    // A header that was not sent reads as an empty string, so it fails here as a mismatch. Names
    // are looked up in the exact case in which they were sent.
    for (const auto& [k, v] : tc.headers) EXPECT_EQ(r.header(k), v) << k;
    for (const auto& k : tc.absent) EXPECT_FALSE(r.has(k)) << k;
    EXPECT_TRUE(r.has("Date"));
    EXPECT_EQ(r.body, tc.body);
  }
}

TEST(WebServerClient, DateIsTheHttpForm) {
  RunningServer srv([](ScriptedClient& c) { c.finalize(); });
  auto r = qntest::rawRequest(srv.port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string date = r.header("Date");
  // e.g. "Thu, 17 Dec 2026 06:07:41 GMT"
  ASSERT_EQ(date.size(), 29u) << date;
  // Needs the length check above to stop the test first: substr throws when its start lies past
  // the end of the string.
  EXPECT_EQ(date.substr(25), " GMT");
  EXPECT_EQ(date[3], ',');
}

// No request has been processed, so each operation must raise the runtime's null object error,
// even though the socket was never connected.
TEST(WebServerClient, OperationsBeforeAnyRequestFailAsNullObject) {
  sys::net::WebServerClient c(std::make_shared<sys::net::Socket>());
  for (const auto& op : std::vector<std::function<void()>>{
           [&] { c.setHeader("a", "b"); }, [&] { c.writeString("x"); }, [&] { c.setRedirect("x"); },
           [&] { c.finalize(); }, [&] { c.sendData("x"); }, [&] { c.sendHeaders(); }}) {
    try {
      op();
      // Records the failure without leaving the loop, so the remaining operations are still tried.
      ADD_FAILURE() << "no error";
    } catch (const rt::Error& e) {
      EXPECT_STREQ(e.what(), rt::NULL_OBJECT_REFERENCE);
    }
  }
}

TEST(WebServerClient, ContentTypeByExtension) {
  sys::net::WebServerClient c(std::make_shared<sys::net::Socket>());
  // Only the text after the last dot counts, and its case matters: "JPG" is unknown, and
  // "x.tar.gz" is looked up as gz. The dot in "a.b/c" belongs to a directory and gives no type,
  // while a backslash in the path does no harm to "png".
  const std::pair<const char*, const char*> cases[] = {
      {"style.css", "text/css"},         {"a/b.JPG", "unknown/unknown"}, {"index.htm", "unknown/unknown"},
      {"x.tar.gz", "unknown/unknown"},   {"a.b/c", "unknown/unknown"},   {"README", "unknown/unknown"},
      {"d\\e.png", "image/png"},         {"p.js", "application/javascript"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(c.getFileContentType(path), type) << path;
}

}  // namespace
